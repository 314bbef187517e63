#pragma once

#include "code_page.h"

#include <QByteArrayView>

namespace gildrake
{

// The pieces of text between tabs and line ends that hold non-ASCII bytes, one per line, up to
// `limit` bytes: what the detector is given of a table.
QByteArray nonAsciiFields(QByteArrayView text, qsizetype limit);

// The single-byte Windows page of a table's non-ASCII text, as far as ICU's detector can tell
// (it has no Baltic model, so Windows-1257 is never found); Windows-1252 when it cannot.
// Give it only the fields that hold non-ASCII bytes: English text around Cyrillic names is
// enough to make it answer ISO-8859-1.
CodePage detectSingleBytePage(QByteArrayView sample);

} // namespace gildrake
