#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace gildrake::codec
{

// What the bytes of a file say about their encoding.
enum class ByteClass { Ascii, ValidUtf8, Other };
ByteClass classify(const char* data, qsizetype size);

bool isAscii(const char* data, qsizetype size);

// Windows-1252, with the five bytes the code page leaves undefined kept as U+0081, U+008D,
// U+008F, U+0090 and U+009D so that any byte string survives a round trip.
QString decodeWindows1252(const char* data, qsizetype size);
bool canEncodeWindows1252(QStringView s);
// Appends; false (and out partly written) at the first character the code page lacks.
bool appendWindows1252(QStringView s, QByteArray& out);

// UTF-16 with every surrogate paired: what UTF-8 can hold without a substitute.
bool isWellFormedUtf16(QStringView s);
bool appendUtf8(QStringView s, QByteArray& out);

} // namespace gildrake::codec
