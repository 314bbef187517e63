#include "text_codec.h"

#include <array>
#include <cstring>

namespace gildrake::codec
{

namespace
{

// 0x80..0x9F; the undefined bytes map to the C1 control of the same number.
constexpr std::array<char16_t, 32> HighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int windows1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (size_t i = 0; i < HighTable.size(); ++i) {
        if (HighTable[i] == u)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

bool isAscii(const char* data, qsizetype size)
{
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

ByteClass classify(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    bool ascii = true;
    qsizetype i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return ByteClass::Other;
        }
        if (size - i - 1 < extra)
            return ByteClass::Other;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return ByteClass::Other;
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return ByteClass::Other;
        }
        i += extra + 1;
    }
    return ascii ? ByteClass::Ascii : ByteClass::ValidUtf8;
}

QString decodeWindows1252(const char* data, qsizetype size)
{
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    QString s(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        out[i] = (c >= 0x80 && c < 0xA0) ? HighTable[c - 0x80] : char16_t(c);
    }
    return s;
}

bool canEncodeWindows1252(QStringView s)
{
    for (QChar ch : s) {
        if (windows1252Byte(ch.unicode()) < 0)
            return false;
    }
    return true;
}

bool appendWindows1252(QStringView s, QByteArray& out)
{
    const qsizetype start = out.size();
    out.resize(start + s.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            dst[i] = char(u);
            continue;
        }
        const int b = windows1252Byte(u);
        if (b < 0) {
            out.truncate(start + i);
            return false;
        }
        dst[i] = char(b);
    }
    return true;
}

bool isWellFormedUtf16(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (ch.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool appendUtf8(QStringView s, QByteArray& out)
{
    if (!isWellFormedUtf16(s))
        return false;
    out += s.toUtf8();
    return true;
}

} // namespace gildrake::codec
