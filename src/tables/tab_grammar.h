#pragma once

// The cut of a tab file into rows and fields, and what is done with them as they come: the
// shape counted, or the parse written. Templates, so that each sink is inlined into the cut;
// included by the reader alone.

#include "parsed_table.h"
#include "tab_cut.h"
#include "table_budget.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gildrake::grammar
{

// Internal to the one file that includes it: the sinks and the helpers used once are then
// inlined into the cut.
namespace
{

bool isSeparator(char c)
{
    return c == '\t' || c == '\n';
}

// The bytes of 0x80 and above a cut counted, and those of them below 0xC0 (the continuation
// bytes of UTF-8); -1 when it could not count them.
struct HighBytes {
    qint64 all = -1;
    qint64 continuations = -1;
};

#ifdef GILDRAKE_AVX2
// The four 64-bit lanes added up.
GILDRAKE_AVX2_FUNCTION inline qint64 laneSum(__m256i lanes)
{
    const __m128i sum =
        _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    return qint64(_mm_cvtsi128_si64(sum)) + qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}
#endif

// The one grammar of a tab file, fed in pieces so that a file can also be counted as it
// streams by. It tells the sink where each field ends and each row ends; a sink that returns
// false stops it.
//
// CR LF mode: rows end at CR LF only, fields at tabs. LF mode: rows end at LF, except inside a
// quoted field: a field that starts with '"' runs to the first '"' that is followed by a tab,
// an LF or the end of the file; when there is none, the quote is an ordinary character (and so
// is every later one, which keeps the cut linear).
template <class Sink> class Cutter
{
public:
    Cutter(bool crlf, qint64 contentStart, Sink& sink, CutPath path)
        : m_sink(sink), m_crlf(crlf), m_path(path), m_fieldStart(contentStart)
    {
    }

    // The bytes [pos, pos + size) of the file, in order; false once the sink stopped.
    bool feed(const char* data, qsizetype size, qint64 pos)
    {
        if (!m_crlf)
            return feedLf(data, size, pos);
        bool fed = false;
        switch (m_path) {
#ifdef GILDRAKE_AVX2
        case CutPath::Avx2:
            fed = feedCrLfAvx2(data, size, pos);
            break;
#endif
        case CutPath::Sse2:
            fed = feedCrLfSse2(data, size, pos);
            break;
        default:
            fed = feedCrLfTail(data, data, size, pos);
            break;
        }
        if (fed && size > 0)
            m_previousCr = data[size - 1] == '\r';
        return fed;
    }

    // The file ends at `end`. False when a quote found no closing one: the bytes from
    // resumeAt() on are to be fed again, that quote now an ordinary character.
    bool finish(qint64 end)
    {
        if (m_stopped)
            return true;
        if (!m_crlf && m_state == State::Quoted) {
            m_noClosers = true;
            m_state = State::Plain;
            return false;
        }
        if (m_fieldStart == end && m_lastEventEndedRow)
            return true; // nothing after the last line end (or nothing at all)
        m_finalLineEnd = false;
        if (!m_sink.field(m_fieldStart) || !m_sink.rowEnd(end))
            m_stopped = true;
        return true;
    }

    qint64 resumeAt() const
    {
        return m_quoteAt + 1;
    }
    bool finalLineEnd() const
    {
        return m_finalLineEnd;
    }
    bool stopped() const
    {
        return m_stopped;
    }
    // The bytes of 0x80 and above fed so far in CR LF mode, where each is read once; unknown
    // in LF mode, whose cut passes over most bytes unseen.
    HighBytes highBytes() const
    {
        return m_crlf ? HighBytes{m_nonAscii, m_continuations} : HighBytes{};
    }

private:
    enum class State { FieldStart, Plain, Quoted, QuoteEndsPiece };

    bool endField(qint64 end, bool endsRow)
    {
        m_lastEventEndedRow = endsRow;
        if (!m_sink.field(m_fieldStart) || (endsRow && !m_sink.rowEnd(end))) {
            m_stopped = true;
            return false;
        }
        return true;
    }

    // A tab ends a field; an LF after a CR ends a row; a lone LF is text.
    bool separator(const char* data, const char* q, qint64 pos)
    {
        const qint64 at = pos + (q - data);
        if (*q == '\t') {
            if (!endField(at, false))
                return false;
            m_fieldStart = at + 1;
        } else if (q > data ? q[-1] == '\r' : m_previousCr) {
            if (!endField(at - 1, true))
                return false;
            m_fieldStart = at + 1;
        }
        return true;
    }

    // The bytes from p to the piece's end, one at a time.
    bool feedCrLfTail(const char* data, const char* p, qsizetype size, qint64 pos)
    {
        for (const char* end = data + size; p < end; ++p) {
            m_nonAscii += static_cast<unsigned char>(*p) >= 0x80;
            m_continuations += static_cast<unsigned char>(*p) - 0x80u < 0x40u;
            if ((*p == '\t' || *p == '\n') && !separator(data, p, pos))
                return false;
        }
        return true;
    }

    bool feedCrLfSse2(const char* data, qsizetype size, qint64 pos)
    {
        const char* p = data;
#ifdef __SSE2__
        // Sixteen bytes at a time, every separator of a block from one comparison.
        const char* end = data + size;
        for (; end - p >= 16; p += 16) {
            const cut::Sse2Marks marks = cut::sse2Marks(p);
            m_nonAscii += __builtin_popcount(marks.high);
            m_continuations += __builtin_popcount(marks.continuations);
            for (unsigned mask = marks.separators; mask; mask &= mask - 1) {
                if (!separator(data, p + __builtin_ctz(mask), pos))
                    return false;
            }
        }
#endif
        return feedCrLfTail(data, p, size, pos);
    }

#ifdef GILDRAKE_AVX2
    // Sixty-four bytes at a time; only tabs and the LFs of CR LF pairs are visited, a lone LF
    // being text.
    GILDRAKE_AVX2_FUNCTION bool feedCrLfAvx2(const char* data, qsizetype size, qint64 pos)
    {
        const char* p = data;
        const char* end = data + size;
        // Kept in registers through the loop, where the sink's stores cannot reach them.
        qint64 fieldStart = m_fieldStart;
        bool endedRow = m_lastEventEndedRow;
        qint64 nonAscii = m_nonAscii;
        qint64 continuations = m_continuations;
        const __m256i zero = _mm256_setzero_si256();
        const __m256i tabs = _mm256_set1_epi8('\t');
        const __m256i lfs = _mm256_set1_epi8('\n');
        const __m256i crs = _mm256_set1_epi8('\r');
        // The CRs of the 32 bytes before, of which the last alone is read: a CR that ended the
        // piece before stands there.
        __m256i crsBefore = m_previousCr ? _mm256_set1_epi8(-1) : zero;
        // The bytes of 0x80 and above, and those of them below 0xC0, counted in byte lanes and
        // summed before a lane can overflow: two a block.
        const __m256i belowC0 = _mm256_set1_epi8(char(0xC0));
        __m256i high = zero, highSums = zero, cont = zero, contSums = zero;
        int blocksInHigh = 0;
        for (; end - p >= 64; p += 64) {
            const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
            // Each byte's CR moved onto the byte after it: an LF there ends a row.
            const __m256i crLo = _mm256_cmpeq_epi8(lo, crs);
            const __m256i crHi = _mm256_cmpeq_epi8(hi, crs);
            const __m256i afterCrLo =
                _mm256_alignr_epi8(crLo, _mm256_permute2x128_si256(crsBefore, crLo, 0x21), 15);
            const __m256i afterCrHi =
                _mm256_alignr_epi8(crHi, _mm256_permute2x128_si256(crLo, crHi, 0x21), 15);
            crsBefore = crHi;
            const __m256i endLo = _mm256_and_si256(_mm256_cmpeq_epi8(lo, lfs), afterCrLo);
            const __m256i endHi = _mm256_and_si256(_mm256_cmpeq_epi8(hi, lfs), afterCrHi);
            // The page is found from these bytes later: counted here, they are read once.
            high = _mm256_sub_epi8(high, _mm256_cmpgt_epi8(zero, lo));
            high = _mm256_sub_epi8(high, _mm256_cmpgt_epi8(zero, hi));
            cont = _mm256_sub_epi8(cont, _mm256_cmpgt_epi8(belowC0, lo));
            cont = _mm256_sub_epi8(cont, _mm256_cmpgt_epi8(belowC0, hi));
            if (++blocksInHigh == 127) {
                highSums = _mm256_add_epi64(highSums, _mm256_sad_epu8(high, zero));
                contSums = _mm256_add_epi64(contSums, _mm256_sad_epu8(cont, zero));
                high = zero;
                cont = zero;
                blocksInHigh = 0;
            }
            const quint64 mask =
                quint64(unsigned(
                    _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(lo, tabs), endLo)))) |
                quint64(unsigned(
                    _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(hi, tabs), endHi))))
                    << 32;
            if (!mask)
                continue;
            const quint64 rowEnd = quint64(unsigned(_mm256_movemask_epi8(endLo))) |
                                   quint64(unsigned(_mm256_movemask_epi8(endHi))) << 32;
            const qint64 at = pos + (p - data);
            if (!m_sink.separators(fieldStart, at, mask, rowEnd)) {
                m_stopped = true;
                return false;
            }
            const int last = 63 - __builtin_clzll(mask);
            fieldStart = at + last + 1;
            endedRow = (rowEnd >> last) & 1;
        }
        nonAscii += laneSum(_mm256_add_epi64(highSums, _mm256_sad_epu8(high, zero)));
        continuations += laneSum(_mm256_add_epi64(contSums, _mm256_sad_epu8(cont, zero)));
        m_fieldStart = fieldStart;
        m_lastEventEndedRow = endedRow;
        m_nonAscii = nonAscii;
        m_continuations = continuations;
        return feedCrLfTail(data, p, size, pos);
    }
#endif

    bool feedLf(const char* data, qsizetype size, qint64 pos)
    {
        const char* end = data + size;
        const char* p = data;
        while (p < end) {
            switch (m_state) {
            case State::FieldStart:
                if (*p == '"' && !m_noClosers) {
                    m_quoteAt = pos + (p - data);
                    m_state = State::Quoted;
                    ++p;
                    break;
                }
                m_state = State::Plain;
                [[fallthrough]];
            case State::Plain: {
                const char* q = cut::findTabOrLf(m_path, p, end);
                if (q == end) {
                    p = end;
                    break;
                }
                const qint64 at = pos + (q - data);
                if (!endField(at, *q == '\n'))
                    return false;
                m_fieldStart = at + 1;
                m_state = State::FieldStart;
                p = q + 1;
                break;
            }
            case State::QuoteEndsPiece:
                // The quote that ended the last piece closes the field if a separator follows.
                m_state = isSeparator(*p) ? State::Plain : State::Quoted;
                break;
            case State::Quoted: {
                const auto* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
                if (!q) {
                    p = end;
                } else if (q + 1 == end) {
                    m_state = State::QuoteEndsPiece;
                    p = end;
                } else {
                    if (isSeparator(q[1]))
                        m_state = State::Plain;
                    p = q + 1;
                }
                break;
            }
            }
        }
        return true;
    }

    Sink& m_sink;
    bool m_crlf;
    CutPath m_path;
    State m_state = State::FieldStart;
    qint64 m_fieldStart;
    qint64 m_quoteAt = 0;
    bool m_previousCr = false;
    bool m_noClosers = false;
    bool m_lastEventEndedRow = true;
    bool m_finalLineEnd = true;
    bool m_stopped = false;
    qint64 m_nonAscii = 0;
    qint64 m_continuations = 0;
};

// What a sink is told of a block of 64 bytes from `at` on: each set bit of mask, lowest first,
// ends a field at at + bit (the first began at fieldStart, each other after the bit before);
// those of rowEnds also end their row, before the CR. One at a time.
template <class Sink>
bool eachSeparator(Sink& sink, qint64 fieldStart, qint64 at, quint64 mask, quint64 rowEnds)
{
    for (; mask; mask &= mask - 1) {
        const int i = __builtin_ctzll(mask);
        if (!sink.field(fieldStart) || (((rowEnds >> i) & 1) && !sink.rowEnd(at + i - 1)))
            return false;
        fieldStart = at + i + 1;
    }
    return true;
}

// Counts rows and the widest row, and stops as soon as the table would cost more than its
// file allows.
struct Counter {
    qint64 fileSize;
    qint64 held; // the bytes the table is held as, so far
    qint64 rows = 0;
    qint64 fields = 0;
    qint64 widest = 0;
    bool tooLarge = false;

    bool over(qint64 rowCount, qint64 cols) const
    {
        return tableShapeCost(rowCount, rowCount * cols, cols) > tableBudget(fileSize, held);
    }
    bool field(qint64)
    {
        if (over(rows + 1, std::max(widest, ++fields))) {
            tooLarge = true;
            return false;
        }
        return true;
    }
    bool rowEnd(qint64)
    {
        widest = std::max(widest, fields);
        fields = 0;
        ++rows;
        return true;
    }
    // Fields counted by the block, rows one at a time: the shape only grows, so one look at
    // the budget per row and per block says what one per field would.
    bool separators(qint64, qint64, quint64 mask, quint64 rowEnds)
    {
        for (; rowEnds; rowEnds &= rowEnds - 1) {
            const int i = __builtin_ctzll(rowEnds);
            const quint64 upTo = i == 63 ? ~quint64(0) : (quint64(2) << i) - 1;
            fields += __builtin_popcountll(mask & upTo);
            mask &= ~upTo;
            if (over(rows + 1, std::max(widest, fields))) {
                tooLarge = true;
                return false;
            }
            rowEnd(0);
        }
        fields += __builtin_popcountll(mask);
        if (over(rows + 1, std::max(widest, fields))) {
            tooLarge = true;
            return false;
        }
        return true;
    }
};

// Writes where each field starts in its row, and where each row ends, in one pass: the starts
// go one after another into the array of their block of rows, never to be moved again, but
// for a block that meets a field too far into its row for two bytes: its starts so far are
// then widened, once, and the rest of the block is written in four. At each block of rows, and
// before an array grows, the shape so far is held to the budget.
class Collector
{
public:
    Collector(qint64 fileSize, qint64 held, qint64 expectedFields, qint64 expectedRows,
              qint64 firstRowStart, int lineEndSize)
        : m_fileSize(fileSize), m_held(held), m_rowStart(firstRowStart),
          m_firstRowStart(firstRowStart), m_lineEndSize(lineEndSize)
    {
        m_narrow.resize(size_t(std::max<qint64>(expectedFields, 16)));
        m_out = m_narrow.data();
        m_limit = m_out + std::min(FieldBlock, m_narrow.size());
        const size_t rows = size_t(std::max<qint64>(expectedRows, 16));
        m_rowEnds.resize(rows);
        m_rowFirsts.resize(rows + 1);
        m_blocks.push_back({});
    }

    // The common case kept in registers: a block of two-byte starts with room for 64 more.
    bool separators(qint64 fieldStart, qint64 at, quint64 mask, quint64 rowEnds)
    {
        if (m_wideOut || m_limit - m_out < 64) [[unlikely]]
            return eachSeparator(*this, fieldStart, at, mask, rowEnds);
        quint16* out = m_out;
        qint64 rowStart = m_rowStart;
        for (; mask; mask &= mask - 1) {
            const int i = __builtin_ctzll(mask);
            const quint64 inRow = quint64(fieldStart - rowStart);
            if (inRow > 0xFFFF) [[unlikely]] {
                m_out = out;
                return eachSeparator(*this, fieldStart, at, mask, rowEnds);
            }
            *out++ = quint16(inRow);
            fieldStart = at + i + 1;
            if ((rowEnds >> i) & 1) {
                m_out = out;
                if (!rowEnd(at + i - 1))
                    return false;
                rowStart = m_rowStart;
            }
        }
        m_out = out;
        return true;
    }

    bool field(qint64 begin)
    {
        const quint64 inRow = quint64(begin - m_rowStart);
        if (m_wideOut) [[unlikely]]
            return wideField(inRow);
        if (inRow > 0xFFFF || m_out == m_limit) [[unlikely]]
            return narrowFieldSlowly(inRow);
        *m_out++ = quint16(inRow);
        return true;
    }
    [[gnu::always_inline]] bool rowEnd(qint64 end)
    {
        const quint32 fields = fieldsSoFar();
        const qint64 count = qint64(fields - m_rowFirst);
        m_widest = std::max(m_widest, count);
        if (m_rows == m_rowEnds.size()) [[unlikely]]
            growRows();
        m_rowEnds[m_rows] = quint32(end);
        m_rowFirsts[m_rows] = m_rowFirst;
        ++m_rows;
        m_rowFirst = fields;
        m_rowStart = end + m_lineEndSize;
        return m_rows % ParsedTable::BlockRows != 0 || nextRowBlock();
    }

    bool tooLarge() const { return m_tooLarge; }

    // The table, once the cut ended; false when its shape is over the budget.
    bool finish(ParsedTable& table)
    {
        if (!fits(0))
            return false;
        const quint32 fields = fieldsSoFar();
        m_rowFirsts[m_rows] = fields;
        m_rowFirsts.resize(m_rows + 1);
        m_rowEnds.resize(m_rows);
        m_narrow.resize(size_t(m_out - m_narrow.data()));
        if (m_wideOut)
            m_wideUsed = size_t(m_wideOut - m_wide.data());
        m_wide.resize(m_wideUsed);
        if (m_rows % ParsedTable::BlockRows == 0 && m_blocks.size() > 1)
            m_blocks.pop_back(); // begun, but no row came
        table.rows = int(m_rows);
        table.columns = int(m_widest);
        table.narrowStarts = std::move(m_narrow);
        table.wideStarts = std::move(m_wide);
        table.blocks = std::move(m_blocks);
        table.rowFirsts = std::move(m_rowFirsts);
        table.rowEnds = std::move(m_rowEnds);
        table.firstRowStart = quint32(m_firstRowStart);
        return true;
    }

private:
    static constexpr size_t FieldBlock = 65536;

    quint32 fieldsSoFar() const
    {
        const size_t at =
            m_wideOut ? size_t(m_wideOut - m_wide.data()) : size_t(m_out - m_narrow.data());
        return quint32(at + m_blockBase);
    }

    // Whether the table read so far, with `more` fields in its current row, fits the budget.
    bool fits(qint64 more)
    {
        const qint64 open = qint64(fieldsSoFar() - m_rowFirst) + more;
        const qint64 rows = qint64(m_rows) + (open > 0 ? 1 : 0);
        const qint64 cols = std::max(m_widest, open);
        m_tooLarge =
            m_tooLarge || tableShapeCost(rows, rows * cols, cols) > tableBudget(m_fileSize, m_held);
        return !m_tooLarge;
    }

    [[gnu::noinline]] bool nextRowBlock()
    {
        if (!fits(0))
            return false;
        // A new block starts with two-byte starts, where the last narrow one left off.
        if (m_wideOut) {
            m_wideUsed = size_t(m_wideOut - m_wide.data());
            m_wideOut = nullptr;
            m_wideLimit = nullptr;
        }
        const size_t at = size_t(m_out - m_narrow.data());
        m_blockBase = quint32(m_rowFirst - at);
        m_blocks.push_back({m_blockBase, false});
        return true;
    }

    [[gnu::noinline]] bool narrowFieldSlowly(quint64 inRow)
    {
        if (inRow > 0xFFFF) {
            if (!widenBlock())
                return false;
            return wideField(inRow);
        }
        // A long row is held to the budget before it ends, and the starts grow only once
        // checked.
        if (!fits(1))
            return false;
        const size_t used = size_t(m_out - m_narrow.data());
        if (used == m_narrow.size())
            m_narrow.resize(used + std::max<size_t>(used / 4, 1024));
        m_out = m_narrow.data() + used;
        m_limit = m_out + std::min(FieldBlock, m_narrow.size() - used);
        *m_out++ = quint16(inRow);
        return true;
    }

    // The block's starts so far move to the wide array, once; its rest is written there.
    [[gnu::noinline]] bool widenBlock()
    {
        ParsedTable::StartBlock& block = m_blocks.back();
        const size_t used = size_t(m_out - m_narrow.data());
        const size_t first = size_t(blockFirstField() - block.base);
        const size_t count = used - first;
        if (!fits(1))
            return false;
        if (m_wide.size() < m_wideUsed + count + FieldBlock)
            m_wide.resize(m_wideUsed + count + FieldBlock);
        quint32* to = m_wide.data() + m_wideUsed;
        for (size_t i = 0; i < count; ++i)
            to[i] = m_narrow[first + i];
        m_out = m_narrow.data() + first;
        m_blockBase = quint32(blockFirstField() - m_wideUsed);
        block = {m_blockBase, true};
        m_wideOut = to + count;
        m_wideLimit = m_wide.data() + m_wide.size();
        return true;
    }
    // The number of the current block's first field.
    quint32 blockFirstField() const
    {
        const size_t inBlock = m_rows % ParsedTable::BlockRows;
        return inBlock == 0 ? m_rowFirst : m_rowFirsts[m_rows - inBlock];
    }

    bool wideField(quint64 inRow)
    {
        if (m_wideOut == m_wideLimit) [[unlikely]] {
            if (!fits(1))
                return false;
            const size_t used = size_t(m_wideOut - m_wide.data());
            m_wide.resize(used + std::max<size_t>(used / 4, FieldBlock));
            m_wideOut = m_wide.data() + used;
            m_wideLimit = m_wide.data() + m_wide.size();
        }
        *m_wideOut++ = quint32(inRow);
        return true;
    }

    [[gnu::noinline]] void growRows()
    {
        const size_t rows = m_rowEnds.size() + std::max<size_t>(m_rowEnds.size() / 2, 1024);
        m_rowEnds.resize(rows);
        m_rowFirsts.resize(rows + 1);
    }

    qint64 m_fileSize;
    qint64 m_held;
    NarrowOffsetArray m_narrow;
    quint16* m_out;
    quint16* m_limit;
    OffsetArray m_wide;
    size_t m_wideUsed = 0;        // by the wide blocks before the current one
    quint32* m_wideOut = nullptr; // set while the current block is wide
    quint32* m_wideLimit = nullptr;
    std::vector<ParsedTable::StartBlock> m_blocks;
    quint32 m_blockBase = 0; // the current block's
    OffsetArray m_rowEnds;
    OffsetArray m_rowFirsts;
    size_t m_rows = 0;
    quint32 m_rowFirst = 0; // the current row's first field
    qint64 m_rowStart;
    qint64 m_firstRowStart;
    int m_lineEndSize;
    qint64 m_widest = 0;
    bool m_tooLarge = false;
};

// Runs the cut over bytes held in memory; false when the sink stopped it. *high is what the cut
// could count of the bytes of 0x80 and above.
template <class Sink>
bool cutInMemory(const char* d, qsizetype start, qsizetype n, bool crlf, CutPath path, Sink& sink,
                 bool* finalLineEnd, HighBytes* high)
{
    Cutter<Sink> cutter(crlf, start, sink, path);
    for (qint64 from = start;;) {
        if (!cutter.feed(d + from, n - from, from))
            return false;
        if (cutter.finish(n))
            break;
        from = cutter.resumeAt();
    }
    *finalLineEnd = cutter.finalLineEnd();
    *high = cutter.highBytes();
    return !cutter.stopped();
}

// About how many fields and rows the bytes hold, from the densest of three samples of 4 KiB
// (the start, whose header rows are sparse, the middle and the end), with some to spare: an
// array that has to grow holds its old and new copies at once.
struct ExpectedShape {
    qint64 fields = 16;
    qint64 rows = 16;
};
ExpectedShape expectedShape(const char* d, qsizetype n)
{
    const qsizetype sample = std::min<qsizetype>(n, 4096);
    if (sample == 0)
        return {};
    qint64 densest = 0, mostRows = 0;
    for (const qsizetype from : {qsizetype(0), (n - sample) / 2, n - sample}) {
        qint64 separators = 0, lfs = 0;
        qsizetype i = from;
#ifdef __SSE2__
        // Summed in the lanes, without a bit count: baseline x86-64 has no instruction for it.
        __m128i separatorLanes = _mm_setzero_si128(), lfLanes = separatorLanes;
        const __m128i one = _mm_set1_epi8(1);
        for (; i + 16 <= from + sample; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
            const __m128i separator = _mm_or_si128(lf, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
            separatorLanes = _mm_add_epi64(
                separatorLanes, _mm_sad_epu8(_mm_and_si128(separator, one), _mm_setzero_si128()));
            lfLanes =
                _mm_add_epi64(lfLanes, _mm_sad_epu8(_mm_and_si128(lf, one), _mm_setzero_si128()));
        }
        const auto sum = [](__m128i lanes) {
            return qint64(_mm_cvtsi128_si64(lanes)) +
                   qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
        };
        separators += sum(separatorLanes);
        lfs += sum(lfLanes);
#endif
        for (; i < from + sample; ++i) {
            separators += (d[i] == '\t') | (d[i] == '\n');
            lfs += d[i] == '\n';
        }
        densest = std::max(densest, separators);
        mostRows = std::max(mostRows, lfs);
    }
    const auto spared = [&](qint64 count) {
        const qint64 estimate = (count + 1) * n / sample;
        return std::min<qint64>(estimate + estimate / 16 + n / 1024 + 16, n + 16);
    };
    return {spared(densest), spared(mostRows)};
}

} // namespace

} // namespace gildrake::grammar
