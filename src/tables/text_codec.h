#pragma once

#include "code_page.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace gildrake::codec
{

bool isAscii(const char* data, qsizetype size);

// What the non-ASCII bytes of a text hold of UTF-8. The counts of two pieces add up to those
// of the whole when no well-formed sequence is cut between them.
struct Utf8Count {
    qint64 sequences = 0;   // well-formed multi-byte sequences
    qint64 inSequences = 0; // the bytes inside them
    qint64 nonAscii = 0;    // every byte from 0x80 up
    Utf8Count& operator+=(const Utf8Count& other)
    {
        sequences += other.sequences;
        inSequences += other.inSequences;
        nonAscii += other.nonAscii;
        return *this;
    }
};
Utf8Count countUtf8(const char* data, qsizetype size);
// The bytes from 0x80 up alone, at several times the speed.
qint64 countNonAscii(const char* data, qsizetype size);
// Of the bytes from 0x80 up in [from, to) of data, those that no well-formed UTF-8 can hold,
// told by their neighbours alone: a lead byte (0xC0 and above) not followed by a continuation
// byte (0x80 to 0xBF), a continuation byte after an ASCII one. The byte before `from` is
// looked at, the one at `to` too. At most all the stray bytes that countUtf8() finds; text in
// a single-byte page has almost every one of its non-ASCII bytes counted. With AVX2 when
// `avx2` and the processor has it.
struct LoneCount {
    qint64 nonAscii = 0;
    qint64 stray = 0;
};
LoneCount countStrayByNeighbours(const char* data, qsizetype size, qsizetype from, qsizetype to,
                                 bool avx2);

// Every byte string decodes and encodes back unchanged in every page: a byte a single-byte
// page leaves without a character reads as the character of the same number (U+0081 for 0x81
// in Windows-1252); a byte that is no part of valid UTF-8 reads as the lone surrogate
// U+DC00 + byte (U+DCE9 for a stray 0xE9). In UTF-8 a leading U+FEFF stays text.
QString decode(CodePage page, const char* data, qsizetype size);
// The first units of what decode() gives, at most maxChars of them and cut between two
// graphemes (a letter keeps its combining marks, a pair stays whole), decoding no more of the
// bytes than that takes; `more` tells whether anything was left.
QString decodePrefix(CodePage page, const char* data, qsizetype size, qsizetype maxChars,
                     bool* more);
// The same of a text, looking at no more of it than the units past maxChars that tell.
QString prefix(const QString& s, qsizetype maxChars, bool* more);
// Whether the page holds every character of s (for UTF-8: every surrogate is paired, or
// stands for a byte as decode() gives it).
bool canEncode(CodePage page, QStringView s);
// Appends; false (and out partly written) at the first character the page lacks.
bool append(CodePage page, QStringView s, QByteArray& out);

// UTF-16 in one byte order to UTF-8, fed in pieces: a unit or a pair cut between two pieces
// waits for the next. Refuses an unpaired surrogate and a byte left over at the end, which
// no UTF-8 could give back.
class Utf16ToUtf8
{
public:
    explicit Utf16ToUtf8(bool bigEndian) : m_bigEndian(bigEndian) {}
    // Appends what the piece completes; false once the text is known to be malformed.
    bool feed(const char* data, qsizetype size, QByteArray& out);
    // The text ended: false when something is left unpaired.
    bool finish() const { return !m_bad && m_pendingByte < 0 && m_high == 0; }
    // At most this many bytes of UTF-8 come out of `size` bytes fed.
    static qsizetype maxOut(qsizetype size) { return size / 2 * 3 + 4; }

private:
    bool m_bigEndian;
    bool m_bad = false;
    int m_pendingByte = -1;
    char16_t m_high = 0;
};

// Well-formed UTF-8 to UTF-16 in one byte order, appended to out; false on a byte that is no
// UTF-8.
bool utf8ToUtf16(QByteArrayView utf8, bool bigEndian, QByteArray& out);

} // namespace gildrake::codec
