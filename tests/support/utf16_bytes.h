#pragma once

#include <QByteArray>
#include <QString>

namespace gildrake::testing
{

// A text as a UTF-16 file holds it, unit by unit in the byte order asked, its BOM first when
// asked: written here rather than by a converter under test.
inline QByteArray utf16Bytes(const QString& text, bool bigEndian, bool bom = true)
{
    QByteArray out;
    if (bom)
        out += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

} // namespace gildrake::testing
