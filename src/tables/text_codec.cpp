#include "text_codec.h"

#include "code_page_tables.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// AVX2 only in the function that tests for it first.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// The units past a cut that tell whether a grapheme ends there: the code point that follows.
constexpr qsizetype CutLookahead = 2;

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

bool isAsciiWord(const char* p)
{
    quint64 word;
    std::memcpy(&word, p, 8);
    return !(word & 0x8080808080808080ull);
}

// The non-ASCII byte at p, and the well-formed sequence it starts, if any. Counted by position
// alone: a lead byte is never inside another sequence, so any scan reaches every lead that
// starts one, and no two sequences share a byte.
void countAt(const unsigned char* p, qsizetype left, Utf8Count& count)
{
    if (p[0] < 0x80)
        return;
    ++count.nonAscii;
    const int length = sequenceLength(p, left);
    if (length > 1) {
        ++count.sequences;
        count.inSequences += length;
    }
}

#ifdef __SSE2__
// Bytes compare as signed: continuation bytes 0x80-0xBF are -128 to -65, leads 0xC2-0xF4 -62
// to -12.
inline __m128i loadAt(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i below(__m128i v, int bound)
{
    return _mm_cmplt_epi8(v, _mm_set1_epi8(char(bound)));
}
inline __m128i above(__m128i v, int bound)
{
    return _mm_cmpgt_epi8(v, _mm_set1_epi8(char(bound)));
}
inline __m128i equal(__m128i v, int byte)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(byte)));
}
inline __m128i continuation(__m128i v)
{
    return below(v, -64);
}

// The sequences that start at the sixteen positions of `lead`, `next` the bytes one further,
// added into byte lanes: a true comparison is -1, subtracted to count one. Reads three bytes
// past the sixteen.
inline void countSequencesSse2(const char* p, __m128i lead, __m128i next, __m128i& sequences,
                               __m128i& inSequences)
{
    const __m128i c1 = continuation(next);
    const __m128i c2 = continuation(loadAt(p + 2));
    const __m128i c3 = continuation(loadAt(p + 3));
    const __m128i two = _mm_and_si128(above(lead, -63), below(lead, -32));   // C2-DF
    const __m128i three = _mm_and_si128(above(lead, -33), below(lead, -16)); // E0-EF
    const __m128i four = _mm_and_si128(above(lead, -17), below(lead, -11));  // F0-F4
    // Overlong forms, surrogates and code points past U+10FFFF, told by their second byte.
    const __m128i excluded =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(equal(lead, 0xE0), below(next, -96)),    // E0 80-9F
                                  _mm_and_si128(equal(lead, 0xED), above(next, -97))),   // ED A0-BF
                     _mm_or_si128(_mm_and_si128(equal(lead, 0xF0), below(next, -112)),   // F0 80-8F
                                  _mm_and_si128(equal(lead, 0xF4), above(next, -113)))); // F4 90-BF
    const __m128i c12 = _mm_andnot_si128(excluded, _mm_and_si128(c1, c2));
    const __m128i in2 = _mm_and_si128(two, c1);
    const __m128i in3 = _mm_and_si128(three, c12);
    const __m128i in4 = _mm_and_si128(four, _mm_and_si128(c12, c3));
    sequences = _mm_sub_epi8(sequences, _mm_or_si128(in2, _mm_or_si128(in3, in4)));
    inSequences =
        _mm_add_epi8(inSequences, _mm_or_si128(_mm_and_si128(in2, _mm_set1_epi8(2)),
                                               _mm_or_si128(_mm_and_si128(in3, _mm_set1_epi8(3)),
                                                            _mm_and_si128(in4, _mm_set1_epi8(4)))));
}

qint64 laneSum(__m128i lanes)
{
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}
#endif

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
    if (const Utf8Count count = countUtf8(data, size); count.inSequences < count.nonAscii)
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
        if (!isAsciiWord(data + i))
            return false;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

Utf8Count countUtf8(const char* data, qsizetype size)
{
    Utf8Count count;
    qsizetype i = 0;
#ifdef __SSE2__
    // 64 bytes at a time: passed over when all ASCII, only their non-ASCII bytes counted when
    // no lead byte is followed by a continuation byte (text in a single-byte page). The lanes
    // are summed before they could overflow (at most 4 a block, 60 blocks).
    constexpr qsizetype Group = 64;
    while (i + Group + 3 <= size) {
        __m128i sequences = _mm_setzero_si128(), inSequences = sequences, nonAscii = sequences;
        for (int g = 0; g < 15 && i + Group + 3 <= size; ++g, i += Group) {
            __m128i leads[4], nexts[4];
            __m128i any = _mm_setzero_si128(), candidates = any;
            for (int b = 0; b < 4; ++b) {
                leads[b] = loadAt(data + i + 16 * b);
                any = _mm_or_si128(any, leads[b]);
            }
            if (_mm_movemask_epi8(any) == 0)
                continue;
            for (int b = 0; b < 4; ++b) {
                nexts[b] = loadAt(data + i + 16 * b + 1);
                nonAscii = _mm_sub_epi8(nonAscii, below(leads[b], 0));
                candidates = _mm_or_si128(
                    candidates,
                    _mm_and_si128(_mm_and_si128(above(leads[b], -63), below(leads[b], -11)),
                                  continuation(nexts[b])));
            }
            if (_mm_movemask_epi8(candidates) == 0)
                continue;
            for (int b = 0; b < 4; ++b)
                countSequencesSse2(data + i + 16 * b, leads[b], nexts[b], sequences, inSequences);
        }
        count.sequences += laneSum(sequences);
        count.inSequences += laneSum(inSequences);
        count.nonAscii += laneSum(nonAscii);
    }
#endif
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    while (i < size) {
        if (i + 8 <= size && isAsciiWord(data + i)) {
            i += 8;
            continue;
        }
        countAt(p + i, size - i, count);
        ++i;
    }
    return count;
}

namespace
{

bool isLead(unsigned char b)
{
    return b >= 0xC0;
}

bool isContinuation(unsigned char b)
{
    return b >= 0x80 && b < 0xC0;
}

// Whether the byte at i is stray by its neighbours (see countStrayByNeighbours()).
bool strayByNeighbours(const unsigned char* p, qsizetype size, qsizetype i)
{
    if (isLead(p[i]))
        return i + 1 < size && !isContinuation(p[i + 1]);
    return isContinuation(p[i]) && i > 0 && p[i - 1] < 0x80;
}

#if defined(__x86_64__) || defined(__i386__)
// 32 bytes at a time, each beside the byte after it and the byte before it.
__attribute__((target("avx2,popcnt"))) LoneCount
countStrayAvx2(const unsigned char* p, qsizetype size, qsizetype from, qsizetype to)
{
    LoneCount count;
    qsizetype i = from;
    for (; i < to && i == 0; ++i) {
        count.nonAscii += p[i] >= 0x80;
        count.stray += p[i] >= 0x80 && strayByNeighbours(p, size, i);
    }
    for (; i + 32 <= to && i + 33 <= size; i += 32) {
        const auto* at = reinterpret_cast<const __m256i*>(p + i);
        const __m256i v = _mm256_loadu_si256(at);
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
        const quint32 high = quint32(_mm256_movemask_epi8(v));
        const quint32 lead = high & quint32(_mm256_movemask_epi8(_mm256_add_epi8(v, v)));
        const quint32 highNext = quint32(_mm256_movemask_epi8(next));
        const quint32 continuationNext =
            highNext & ~quint32(_mm256_movemask_epi8(_mm256_add_epi8(next, next)));
        const quint32 highBefore = quint32(_mm256_movemask_epi8(before));
        count.nonAscii += __builtin_popcount(high);
        count.stray +=
            __builtin_popcount((lead & ~continuationNext) | (high & ~lead & ~highBefore));
    }
    for (; i < to; ++i) {
        count.nonAscii += p[i] >= 0x80;
        count.stray += p[i] >= 0x80 && strayByNeighbours(p, size, i);
    }
    return count;
}
#endif

} // namespace

LoneCount countStrayByNeighbours(const char* data, qsizetype size, qsizetype from, qsizetype to,
                                 bool avx2)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }();
    if (avx2 && hasAvx2)
        return countStrayAvx2(p, size, from, to);
#endif
    LoneCount count;
    for (qsizetype i = from; i < to; ++i) {
        count.nonAscii += p[i] >= 0x80;
        count.stray += p[i] >= 0x80 && strayByNeighbours(p, size, i);
    }
    return count;
}

qint64 countNonAscii(const char* data, qsizetype size)
{
    qint64 count = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    while (i + 16 <= size) {
        __m128i lanes = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 16 <= size; ++k, i += 16)
            lanes = _mm_sub_epi8(lanes, below(loadAt(data + i), 0));
        count += laneSum(lanes);
    }
#endif
    for (; i < size; ++i)
        count += static_cast<unsigned char>(data[i]) >= 0x80;
    return count;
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
    // Whether a grapheme ends at maxChars depends on what comes before and on the code point
    // there alone, so no more of a long text is looked at.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s.constData(),
                                  std::min(s.size(), maxChars + CutLookahead));
    graphemes.setPosition(maxChars);
    if (graphemes.isAtBoundary())
        return s.left(maxChars);
    return s.left(std::max<qsizetype>(graphemes.toPreviousBoundary(), 0));
}

QString decodePrefix(CodePage page, const char* data, qsizetype size, qsizetype maxChars,
                     bool* more)
{
    // A single-byte page gives a unit a byte; UTF-8 at least one unit per four bytes, so a
    // sequence cut at the end of what is read only spoils units past those prefix() looks at.
    const qsizetype units = maxChars + CutLookahead;
    const qsizetype readable = page == CodePage::Utf8 || isUtf16(page) ? 4 * units + 3 : units;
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
