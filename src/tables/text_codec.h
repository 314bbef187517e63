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

// Every byte string decodes and encodes back unchanged in every page: a byte a single-byte
// page leaves without a character reads as the character of the same number (U+0081 for 0x81
// in Windows-1252); a byte that is no part of valid UTF-8 reads as the lone surrogate
// U+DC00 + byte (U+DCE9 for a stray 0xE9). In UTF-8 a leading U+FEFF stays text.
QString decode(CodePage page, const char* data, qsizetype size);
// Whether the page holds every character of s (for UTF-8: every surrogate is paired, or
// stands for a byte as decode() gives it).
bool canEncode(CodePage page, QStringView s);
// Appends; false (and out partly written) at the first character the page lacks.
bool append(CodePage page, QStringView s, QByteArray& out);

} // namespace gildrake::codec
