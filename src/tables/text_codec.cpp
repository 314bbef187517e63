#include "text_codec.h"

#include "code_page_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace gildrake::codec
{

namespace
{

// The upper half of a single-byte page, both ways.
struct PageTable {
    std::array<char16_t, 128> chars{};                    // byte 0x80 + i
    std::array<std::pair<char16_t, quint8>, 128> bytes{}; // sorted by character
};

PageTable buildTable(const std::array<char16_t, 128>& chars)
{
    PageTable t;
    t.chars = chars;
    for (int i = 0; i < 128; ++i)
        t.bytes[size_t(i)] = {t.chars[size_t(i)], quint8(0x80 + i)};
    std::sort(t.bytes.begin(), t.bytes.end());
    return t;
}

const PageTable& table(CodePage page)
{
    switch (page) {
    case CodePage::Windows1250: {
        static const PageTable t = buildTable(Windows1250High);
        return t;
    }
    case CodePage::Windows1251: {
        static const PageTable t = buildTable(Windows1251High);
        return t;
    }
    case CodePage::Windows1253: {
        static const PageTable t = buildTable(Windows1253High);
        return t;
    }
    case CodePage::Windows1254: {
        static const PageTable t = buildTable(Windows1254High);
        return t;
    }
    case CodePage::Windows1257: {
        static const PageTable t = buildTable(Windows1257High);
        return t;
    }
    case CodePage::Windows1252:
    case CodePage::Utf8:
    case CodePage::Utf16Le:
    case CodePage::Utf16Be:
        break;
    }
    static const PageTable t = buildTable(Windows1252High);
    return t;
}

// The page's byte for u, or -1.
int byteOf(const PageTable& t, char16_t u)
{
    if (u < 0x80)
        return u;
    const auto it = std::lower_bound(t.bytes.begin(), t.bytes.end(), u,
                                     [](const auto& entry, char16_t c) { return entry.first < c; });
    return it != t.bytes.end() && it->first == u ? it->second : -1;
}

// A byte that is no part of valid UTF-8 reads as a lone low surrogate of its own, U+DC80 to
// U+DCFF, and goes back out as that byte: no valid text holds a lone surrogate, so the two
// can never be confused.
constexpr char16_t EscapeBase = 0xDC00;

bool isEscape(char16_t u)
{
    return u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF;
}

// The length of the strict UTF-8 sequence at p (no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0 when the byte there starts none.
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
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
        return 0;
    }
    if (left - 1 < extra || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 2; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return extra + 1;
}

// The code point of a sequence sequenceLength() found.
char32_t codePoint(const unsigned char* p, int length)
{
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
        return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
               (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
}

QString decodeUtf8WithEscapes(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    QString s(size, Qt::Uninitialized); // never more units than bytes
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size;) {
        const int length = sequenceLength(p + i, size - i);
        if (length == 0) {
            out[n++] = char16_t(EscapeBase + p[i++]);
            continue;
        }
        const char32_t u = codePoint(p + i, length);
        i += length;
        if (u >= 0x10000) {
            out[n++] = QChar::highSurrogate(u);
            out[n++] = QChar::lowSurrogate(u);
        } else {
            out[n++] = char16_t(u);
        }
    }
    s.truncate(n);
    return s;
}

QString decodeUtf8(const char* data, qsizetype size)
{
    if (classify(data, size) == ByteClass::Other)
        return decodeUtf8WithEscapes(data, size);
    // fromUtf8() drops a leading U+FEFF; in a cell it is text, and it stays.
    qsizetype boms = 0;
    while (size - 3 * boms >= 3 && std::memcmp(data + 3 * boms, "\xEF\xBB\xBF", 3) == 0)
        ++boms;
    if (boms == 0)
        return QString::fromUtf8(data, size);
    return QString(boms, QChar(0xFEFF)) + QString::fromUtf8(data + 3 * boms, size - 3 * boms);
}

// Every surrogate paired, or, where escapes count, a lone low one that stands for an
// undecodable byte.
bool surrogatesPaired(QStringView s, bool escapesCount)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (ch.isLowSurrogate() && !(escapesCount && isEscape(ch.unicode()))) {
            return false;
        }
    }
    return true;
}

// UTF-16 with every surrogate paired: what UTF-8 can hold without a substitute.
bool isWellFormedUtf16(QStringView s)
{
    return surrogatesPaired(s, false);
}

// What a UTF-8 table can hold: its undecodable bytes go back out as they came in.
bool holdsUtf8(QStringView s)
{
    return surrogatesPaired(s, true);
}

bool appendUtf8(QStringView s, QByteArray& out)
{
    if (isWellFormedUtf16(s)) {
        out += s.toUtf8();
        return true;
    }
    if (!holdsUtf8(s))
        return false;
    // Runs of text between escapes through Qt's encoder, each escape as its byte.
    qsizetype from = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            ++i;
        } else if (isEscape(u)) {
            out += s.sliced(from, i - from).toUtf8();
            out += char(u - EscapeBase);
            from = i + 1;
        }
    }
    out += s.sliced(from).toUtf8();
    return true;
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
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        const int length = sequenceLength(p + i, size - i);
        if (length == 0)
            return ByteClass::Other;
        i += length;
    }
    return ascii ? ByteClass::Ascii : ByteClass::ValidUtf8;
}

QString decode(CodePage page, const char* data, qsizetype size)
{
    if (page == CodePage::Utf8 || isUtf16(page))
        return decodeUtf8(data, size);
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    const PageTable& t = table(page);
    QString s(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        out[i] = c < 0x80 ? char16_t(c) : t.chars[c - 0x80];
    }
    return s;
}

QString prefix(const QString& s, qsizetype maxChars, bool* more)
{
    *more = s.size() > maxChars;
    if (!*more)
        return s;
    qsizetype n = maxChars;
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate())
        --n;
    return s.left(n);
}

QString decodePrefix(CodePage page, const char* data, qsizetype size, qsizetype maxChars,
                     bool* more)
{
    // A single-byte page gives a unit a byte; UTF-8 at least one unit per four bytes, so a
    // sequence cut at the end of what is read only spoils units past maxChars.
    const qsizetype readable =
        page == CodePage::Utf8 || isUtf16(page) ? 4 * maxChars + 3 : maxChars;
    const qsizetype taken = std::min(size, readable);
    const QString decoded = prefix(decode(page, data, taken), maxChars, more);
    *more = *more || taken < size;
    return decoded;
}

bool canEncode(CodePage page, QStringView s)
{
    if (page == CodePage::Utf8)
        return holdsUtf8(s);
    if (isUtf16(page))
        return isWellFormedUtf16(s); // a lone surrogate would make the file unreadable
    const PageTable& t = table(page);
    return std::all_of(s.begin(), s.end(), [&](QChar ch) { return byteOf(t, ch.unicode()) >= 0; });
}

bool append(CodePage page, QStringView s, QByteArray& out)
{
    if (page == CodePage::Utf8)
        return appendUtf8(s, out);
    if (isUtf16(page)) {
        if (!isWellFormedUtf16(s))
            return false;
        out += s.toUtf8();
        return true;
    }
    const PageTable& t = table(page);
    const qsizetype start = out.size();
    out.resize(start + s.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int b = byteOf(t, s[i].unicode());
        if (b < 0) {
            out.truncate(start + i);
            return false;
        }
        dst[i] = char(b);
    }
    return true;
}

bool Utf16ToUtf8::feed(const char* data, qsizetype size, QByteArray& out)
{
    if (m_bad)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const qsizetype start = out.size();
    out.resize(start + maxOut(size));
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + start;
    unsigned char* const first = dst;
    qsizetype i = 0;
    auto nextUnit = [&](char16_t* unit) {
        unsigned char b0, b1;
        if (m_pendingByte >= 0) {
            if (i >= size)
                return false;
            b0 = static_cast<unsigned char>(m_pendingByte);
            b1 = p[i++];
            m_pendingByte = -1;
        } else {
            if (i + 2 > size) {
                if (i < size)
                    m_pendingByte = p[i++];
                return false;
            }
            b0 = p[i];
            b1 = p[i + 1];
            i += 2;
        }
        *unit = m_bigEndian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0);
        return true;
    };
    char16_t u;
    while (nextUnit(&u)) {
        char32_t c = u;
        if (m_high) {
            if (!QChar::isLowSurrogate(u)) {
                m_bad = true;
                break;
            }
            c = QChar::surrogateToUcs4(m_high, u);
            m_high = 0;
        } else if (QChar::isHighSurrogate(u)) {
            m_high = u;
            continue;
        } else if (QChar::isLowSurrogate(u)) {
            m_bad = true;
            break;
        }
        if (c < 0x80) {
            *dst++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *dst++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *dst++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *dst++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *dst++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *dst++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *dst++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *dst++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *dst++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *dst++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    out.truncate(start + (dst - first));
    return !m_bad;
}

bool utf8ToUtf16(QByteArrayView utf8, bool bigEndian, QByteArray& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    const qsizetype start = out.size();
    out.resize(start + 2 * size); // never more than two bytes a byte
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + start;
    unsigned char* const first = dst;
    auto put = [&](char16_t unit) {
        dst[bigEndian ? 0 : 1] = static_cast<unsigned char>(unit >> 8);
        dst[bigEndian ? 1 : 0] = static_cast<unsigned char>(unit & 0xFF);
        dst += 2;
    };
    for (qsizetype i = 0; i < size;) {
        const int length = sequenceLength(p + i, size - i);
        if (length == 0) {
            out.truncate(start);
            return false;
        }
        const char32_t c = codePoint(p + i, length);
        i += length;
        if (c >= 0x10000) {
            put(QChar::highSurrogate(c));
            put(QChar::lowSurrogate(c));
        } else {
            put(char16_t(c));
        }
    }
    out.truncate(start + (dst - first));
    return true;
}

} // namespace gildrake::codec
