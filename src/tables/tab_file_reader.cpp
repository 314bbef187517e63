#include "tab_file_reader.h"

#include "code_page_detection.h"
#include "file_error_text.h"
#include "piece_source.h"
#include "tab_cut.h"
#include "table_budget.h"
#include "text_codec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

namespace gildrake
{

namespace
{

bool isSeparator(char c)
{
    return c == '\t' || c == '\n';
}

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
    // The bytes of 0x80 and above fed so far in CR LF mode, where each is read once; -1 in LF
    // mode, whose cut passes over most bytes unseen.
    qint64 nonAscii() const
    {
        return m_crlf ? m_nonAscii : -1;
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
        quint64 carry = m_previousCr ? 1 : 0; // a CR that ended the block before
        // Kept in registers through the loop, where the sink's stores cannot reach them.
        qint64 fieldStart = m_fieldStart;
        bool endedRow = m_lastEventEndedRow;
        qint64 nonAscii = m_nonAscii;
        for (; end - p >= 64; p += 64) {
            const cut::Avx2Marks lo = cut::avx2Marks(p);
            const cut::Avx2Marks hi = cut::avx2Marks(p + 32);
            const quint64 tab = lo.tabs | quint64(hi.tabs) << 32;
            const quint64 cr = lo.crs | quint64(hi.crs) << 32;
            const quint64 rowEnd = (lo.lfs | quint64(hi.lfs) << 32) & (cr << 1 | carry);
            carry = cr >> 63;
            // The page is found from these bytes later: counted here, they are read once.
            nonAscii += __builtin_popcountll(lo.high | quint64(hi.high) << 32);
            const quint64 mask = tab | rowEnd;
            if (!mask)
                continue;
            const qint64 at = pos + (p - data);
            if (!m_sink.separators(fieldStart, at, mask, rowEnd)) {
                m_stopped = true;
                return false;
            }
            const int last = 63 - __builtin_clzll(mask);
            fieldStart = at + last + 1;
            endedRow = (rowEnd >> last) & 1;
        }
        m_fieldStart = fieldStart;
        m_lastEventEndedRow = endedRow;
        m_nonAscii = nonAscii;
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

// Runs the cut over bytes held in memory; false when the sink stopped it. *nonAscii is the
// count of bytes of 0x80 and above when the cut could count them, else -1.
template <class Sink>
bool cutInMemory(const char* d, qsizetype start, qsizetype n, bool crlf, CutPath path, Sink& sink,
                 bool* finalLineEnd, qint64* nonAscii)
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
    *nonAscii = cutter.nonAscii();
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
        for (; i + 16 <= from + sample; i += 16) {
            const cut::Sse2Marks marks = cut::sse2Marks(d + i);
            separators += __builtin_popcount(marks.separators);
            lfs += __builtin_popcount(marks.lfs);
        }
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

bool startsWithBom(const char* d, qsizetype n)
{
    return n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0;
}

} // namespace

Utf16Mark utf16Mark(const char* d, qsizetype n)
{
    const auto* u = reinterpret_cast<const unsigned char*>(d);
    if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        return Utf16Mark::Le;
    if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        return Utf16Mark::Be;
    const qsizetype sample = std::min(n, Utf16Sample);
    if (sample < 2)
        return Utf16Mark::None;
    bool le = true, be = true;
    for (qsizetype i = 0; i < sample && (le || be); ++i) {
        const bool nul = u[i] == 0;
        le = le && nul == (i % 2 == 1);
        be = be && nul == (i % 2 == 0);
    }
    return le || be ? Utf16Mark::WithoutBom : Utf16Mark::None;
}

namespace
{

// readsAsUtf8() of the bytes, counted a block at a time. Once a stray byte is seen, the count
// of all the non-ASCII bytes tells when the rest, even all inside sequences, could no longer
// make the share: a table in a single-byte page is known from its first stretch.
bool bytesReadAsUtf8(const char* d, qsizetype n, qint64 knownNonAscii, bool* ascii)
{
    if (knownNonAscii == 0) {
        *ascii = true;
        return false;
    }
    // Small blocks when the total is known: the first stray byte then decides at once.
    const qsizetype Block = knownNonAscii > 0 ? 4 * 1024 : 64 * 1024;
    codec::Utf8Count seen;
    qint64 nonAscii = -1; // of all the bytes, once counted
    for (qsizetype from = 0; from < n;) {
        // A block ends before an ASCII byte, so no sequence is cut between two.
        qsizetype to = std::min(n, from + Block);
        while (to < n && static_cast<unsigned char>(d[to]) >= 0x80)
            ++to;
        seen += codec::countUtf8(d + from, to - from);
        from = to;
        if (seen.inSequences == seen.nonAscii)
            continue;
        if (nonAscii < 0)
            nonAscii = knownNonAscii >= 0
                           ? knownNonAscii
                           : seen.nonAscii + codec::countNonAscii(d + from, n - from);
        const qint64 unseen = nonAscii - seen.nonAscii;
        if (!readsAsUtf8({seen.sequences + unseen / 2, seen.inSequences + unseen, nonAscii})) {
            *ascii = false;
            return false;
        }
    }
    *ascii = seen.nonAscii == 0;
    return readsAsUtf8(seen);
}

// knownNonAscii: the bytes of 0x80 and above from start on, or -1 when they are not counted.
CodePage pageOf(const char* d, qsizetype start, qsizetype n, bool bom, qint64 knownNonAscii)
{
    if (bom)
        return CodePage::Utf8;
    bool ascii = false;
    if (bytesReadAsUtf8(d + start, n - start, knownNonAscii, &ascii))
        return CodePage::Utf8;
    if (ascii)
        return CodePage::Windows1252;
    return detectSingleBytePage(
        nonAsciiFields(QByteArrayView(d + start, n - start), MaxDetectionSample));
}

FileResult refusal(FileError kind, const QString& text)
{
    return {kind, text};
}

} // namespace

bool readsAsUtf8(const codec::Utf8Count& count)
{
    if (count.nonAscii == 0)
        return false;
    return count.inSequences == count.nonAscii ||
           (count.sequences >= MinUtf8Sequences &&
            100 * count.inSequences >= MinUtf8Percent * count.nonAscii);
}

namespace
{

FileResult tooManyCells(qint64 fileSize)
{
    return refusal(FileError::TooManyCells,
                   QStringLiteral("Le fichier compte trop de cellules ou de lignes pour être "
                                  "ouvert : les lire demanderait plus de %1 Mio de mémoire.")
                       .arg(tableBudget(fileSize) / MiB));
}

FileResult utf16WithoutBom()
{
    return refusal(FileError::Encoding,
                   QStringLiteral("Le fichier semble écrit en UTF-16 sans marque d'ordre des "
                                  "octets (BOM) : il ne peut pas être lu ainsi. Enregistrez-le en "
                                  "UTF-16 avec BOM, en UTF-8 ou dans l'encodage Windows du jeu."));
}

FileResult malformedUtf16(CodePage page)
{
    return refusal(FileError::Encoding,
                   QStringLiteral("Le fichier commence par la marque de l'%1 mais n'est pas de "
                                  "l'UTF-16 valide : il contient une moitié de paire de "
                                  "substitution isolée ou un octet de trop.")
                       .arg(codePageName(page)));
}

// Cuts the bytes held (a file's own, or the UTF-8 a UTF-16 file is held as) from `start` on;
// the line-end mode and the final line end are found here, and the page when findPage; the rest
// of the form is given.
ReadTable cutTable(const QByteArray& held, qsizetype start, qint64 fileSize, TableForm form,
                   bool findPage, CutPath path)
{
    const char* d = held.constData();
    const qsizetype n = held.size();
    form.crlf =
        std::string_view(d + start, size_t(n - start)).find("\r\n") != std::string_view::npos;

    auto table = std::make_shared<ParsedTable>();
    const ExpectedShape expected = expectedShape(d + start, n - start);
    Collector collector(fileSize, n, expected.fields, expected.rows, start, form.crlf ? 2 : 1);
    qint64 nonAscii = -1;
    if (!cutInMemory(d, start, n, form.crlf, path, collector, &form.finalLineEnd, &nonAscii) ||
        collector.tooLarge() || !collector.finish(*table))
        return {tooManyCells(fileSize), nullptr};
    // After the cut, which counts what the page's finding needs on the way.
    if (findPage)
        form.page = pageOf(d, start, n, form.bom, nonAscii);
    table->bytes = held;
    table->form = form;
    return {{}, std::move(table)};
}

} // namespace

ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page)
{
    return readTable(bytes, page, fastestCutPath());
}

FileResult readingOutOfMemory()
{
    return refusal(FileError::Unreadable,
                   QStringLiteral("Impossible de lire le fichier : mémoire insuffisante."));
}

namespace
{

ReadTable readHeld(const QByteArray& bytes, std::optional<CodePage> page, CutPath path)
{
    if (!cutPathAvailable(path))
        path = fastestCutPath();
    if (bytes.size() > MaxTableFileSize)
        return {refusal(FileError::TooLarge,
                        QStringLiteral("Le fichier est trop volumineux pour être ouvert (%1 Mio "
                                       "au plus).")
                            .arg(MaxTableFileSize / MiB)),
                nullptr};
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    TableForm form;
    switch (utf16Mark(d, n)) {
    case Utf16Mark::WithoutBom:
        return {utf16WithoutBom(), nullptr};
    case Utf16Mark::Le:
    case Utf16Mark::Be: {
        // The BOM decides, whatever page was given; the table is held as UTF-8.
        form.page = utf16Mark(d, n) == Utf16Mark::Be ? CodePage::Utf16Be : CodePage::Utf16Le;
        form.bom = true;
        codec::Utf16ToUtf8 converter(form.page == CodePage::Utf16Be);
        QByteArray utf8;
        utf8.reserve(codec::Utf16ToUtf8::maxOut(n - 2)); // only the pages written cost memory
        if (!converter.feed(d + 2, n - 2, utf8) || !converter.finish())
            return {malformedUtf16(form.page), nullptr};
        utf8.squeeze();
        return cutTable(utf8, 0, n, form, false, path);
    }
    case Utf16Mark::None:
        break;
    }
    form.bom = startsWithBom(d, n);
    const qsizetype start = form.bom ? 3 : 0;
    // UTF-16 is known by its BOM alone.
    form.pageByHand = page.has_value() && !isUtf16(*page);
    if (form.pageByHand)
        form.page = *page;
    return cutTable(bytes, start, n, form, !form.pageByHand, path);
}

} // namespace

// Memory that runs out holding the table is told like any other reason a file cannot be read.
ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page, CutPath path)
{
    try {
        return readHeld(bytes, page, path);
    } catch (const std::bad_alloc&) {
        return {readingOutOfMemory(), nullptr};
    }
}

ReadTable readTableFile(const QString& path, std::optional<CodePage> page)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {
            refusal(
                FileError::Missing,
                QStringLiteral("Impossible de lire le fichier : il n'existe pas (%1).").arg(path)),
            nullptr};
    if (!info.isFile())
        return {refusal(FileError::NotAFile,
                        QStringLiteral("Impossible de lire le fichier : ce n'est pas un "
                                       "fichier (%1).")
                            .arg(path)),
                nullptr};
    if (info.size() > MaxTableFileSize)
        return {refusal(FileError::TooLarge,
                        QStringLiteral("Le fichier est trop volumineux pour être ouvert : %1 "
                                       "(%2 Mio au plus).")
                            .arg(path)
                            .arg(MaxTableFileSize / MiB)),
                nullptr};
    QFile file(path);
    auto unreadable = [&](int systemError) {
        return ReadTable{refusal(FileError::Unreadable,
                                 QStringLiteral("Impossible de lire le fichier : %1.")
                                     .arg(fileErrorText(systemError, file.errorString()))),
                         nullptr};
    };
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(errno);
    if (info.size() > CountedFirstFileSize) {
        DeviceSource source(file);
        if (FileResult counted = precheckTable(source, info.size()); !counted.ok())
            return {counted, nullptr};
        file.seek(0);
    }
    errno = 0;
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return {readingOutOfMemory(), nullptr};
    }
    if (file.error() != QFileDevice::NoError)
        return unreadable(errno);
    return readTable(bytes, page);
}

namespace
{

// The shape of the table a source holds from `start` on.
TableShape countShape(PieceSource& source, qint64 fileSize, qint64 start)
{
    bool crlf = false;
    bool previousCr = false;
    source.stream(start, [&](const char* data, qsizetype size, qint64) {
        crlf = (previousCr && data[0] == '\n') ||
               std::string_view(data, size_t(size)).find("\r\n") != std::string_view::npos;
        previousCr = data[size - 1] == '\r';
        return !crlf;
    });

    Counter counter{fileSize, 0};
    Cutter<Counter> cutter(crlf, start, counter, fastestCutPath());
    for (qint64 from = start;;) {
        qint64 end = from;
        source.stream(from, [&](const char* data, qsizetype size, qint64 pos) {
            end = pos + size;
            counter.held = std::max(counter.held, end);
            return cutter.feed(data, size, pos);
        });
        if (cutter.stopped() || cutter.finish(end))
            break;
        from = cutter.resumeAt();
    }
    // Held bytes known in full only now: what they take from the budget counts once more.
    if (!counter.tooLarge && counter.over(counter.rows, counter.widest))
        counter.tooLarge = true;
    return {counter.rows, counter.widest, counter.tooLarge};
}

} // namespace

FileResult precheckTable(PieceSource& source, qint64 fileSize, TableShape* shape)
{
    QByteArray head;
    source.stream(0, [&](const char* data, qsizetype size, qint64) {
        head.append(data, std::min(size, Utf16Sample - head.size()));
        return head.size() < Utf16Sample;
    });
    TableShape counted;
    switch (utf16Mark(head.constData(), head.size())) {
    case Utf16Mark::WithoutBom:
        return utf16WithoutBom();
    case Utf16Mark::Le:
    case Utf16Mark::Be: {
        const bool bigEndian = utf16Mark(head.constData(), head.size()) == Utf16Mark::Be;
        Utf16Source utf8(source, bigEndian);
        counted = countShape(utf8, fileSize, 0);
        if (utf8.malformed() && !counted.tooLarge)
            return malformedUtf16(bigEndian ? CodePage::Utf16Be : CodePage::Utf16Le);
        break;
    }
    case Utf16Mark::None:
        counted =
            countShape(source, fileSize, startsWithBom(head.constData(), head.size()) ? 3 : 0);
        break;
    }
    if (shape)
        *shape = counted;
    return counted.tooLarge ? tooManyCells(fileSize) : FileResult{};
}

TableShape measureTable(QIODevice& file, qint64 fileSize, qsizetype pieceSize)
{
    DeviceSource source(file, 0, -1, pieceSize);
    TableShape shape;
    precheckTable(source, fileSize, &shape);
    file.seek(0);
    return shape;
}

} // namespace gildrake
