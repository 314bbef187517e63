#pragma once

#include "code_page.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace gildrake::codec
{

// What the bytes of a file say about their encoding.
enum class ByteClass { Ascii, ValidUtf8, Other };
ByteClass classify(const char* data, qsizetype size);

bool isAscii(const char* data, qsizetype size);

// Every byte string decodes and encodes back unchanged in every single-byte page: a byte the
// page leaves without a character reads as the character of the same number (U+0081 for 0x81
// in Windows-1252). In UTF-8 a leading U+FEFF stays text, and an invalid sequence reads as
// U+FFFD.
QString decode(CodePage page, const char* data, qsizetype size);
// Whether the page holds every character of s (for UTF-8: every surrogate is paired).
bool canEncode(CodePage page, QStringView s);
// Appends; false (and out partly written) at the first character the page lacks.
bool append(CodePage page, QStringView s, QByteArray& out);

} // namespace gildrake::codec
