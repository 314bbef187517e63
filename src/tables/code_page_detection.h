#pragma once

#include "code_page.h"

#include <QByteArrayView>

namespace gildrake
{

// At most this much of the words that hold non-ASCII bytes goes to the page detector, each
// word once: that already decides an edition's table, and the detector's time grows with
// every byte of such words it is fed.
inline constexpr qsizetype MaxDetectionSample = 192;

// The words that hold non-ASCII bytes, each once, a field's new ones on a line of their own
// (and a line, empty, for each of the first few fields that has none), up to `limit` bytes:
// what the detector is given of a table. Words of ASCII alone are left out: its single-byte
// models pass over them, and every page reads them alike.
QByteArray nonAsciiFields(QByteArrayView text, qsizetype limit);

// The single-byte Windows page of a table's non-ASCII text, as far as uchardet can tell;
// Windows-1252 when it cannot. Give it only the fields that hold non-ASCII bytes: English
// text around Cyrillic names would outweigh them.
CodePage detectSingleBytePage(QByteArrayView sample);

// The page the program offers for one of uchardet's answers (an iconv name, any letter
// case); Windows-1252 for an answer it has no page for, or none.
CodePage pageOfDetectorName(const char* name);

} // namespace gildrake
