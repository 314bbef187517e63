#include "tab_file_reader.h"

#include "code_page_detection.h"
#include "file_error_text.h"
#include "text_codec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gildrake
{

namespace
{

// What a construction costs the program at most, measured on tables of every shape: each
// row's field counts and list row (with the view's section); where each cell starts, shared by
// both tables; each column's row of the slot table.
constexpr qint64 RowCost = 48;
constexpr qint64 CellCost = 6;
constexpr qint64 ColumnCost = 160;
constexpr qint64 MiB = 1024 * 1024;

// The next tab or LF at or after p, or end.
inline const char* findTabOrLf(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    while (p < end && *p != '\t' && *p != '\n')
        ++p;
    return p;
}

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
    Cutter(bool crlf, qint64 contentStart, Sink& sink)
        : m_sink(sink), m_crlf(crlf), m_fieldStart(contentStart)
    {
    }

    // The bytes [pos, pos + size) of the file, in order; false once the sink stopped.
    bool feed(const char* data, qsizetype size, qint64 pos)
    {
        return m_crlf ? feedCrLf(data, size, pos) : feedLf(data, size, pos);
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
        if (!m_sink.field(m_fieldStart, end) || !m_sink.rowEnd())
            m_stopped = true;
        return true;
    }

    qint64 resumeAt() const { return m_quoteAt + 1; }
    bool finalLineEnd() const { return m_finalLineEnd; }
    bool stopped() const { return m_stopped; }

private:
    enum class State { FieldStart, Plain, Quoted, QuoteEndsPiece };

    bool endField(qint64 end, bool endsRow)
    {
        m_lastEventEndedRow = endsRow;
        if (!m_sink.field(m_fieldStart, end) || (endsRow && !m_sink.rowEnd())) {
            m_stopped = true;
            return false;
        }
        return true;
    }

    bool feedCrLf(const char* data, qsizetype size, qint64 pos)
    {
        const char* end = data + size;
        // A tab ends a field; an LF after a CR ends a row; a lone LF is text.
        auto separator = [&](const char* q) {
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
        };
        const char* p = data;
#ifdef __SSE2__
        // Sixteen bytes at a time, every separator of a block from one comparison.
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf))));
            for (; mask; mask &= mask - 1) {
                if (!separator(p + __builtin_ctz(mask)))
                    return false;
            }
        }
#endif
        for (; p < end; ++p) {
            if ((*p == '\t' || *p == '\n') && !separator(p))
                return false;
        }
        if (size > 0)
            m_previousCr = end[-1] == '\r';
        return true;
    }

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
                const char* q = findTabOrLf(p, end);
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
    State m_state = State::FieldStart;
    qint64 m_fieldStart;
    qint64 m_quoteAt = 0;
    bool m_previousCr = false;
    bool m_noClosers = false;
    bool m_lastEventEndedRow = true;
    bool m_finalLineEnd = true;
    bool m_stopped = false;
};

// Counts rows and the widest row, and stops as soon as the table would cost more than its
// file allows.
struct Counter {
    qint64 budget;
    qint64 rows = 0;
    qint64 fields = 0;
    qint64 widest = 0;
    bool tooLarge = false;

    bool field(qint64, qint64)
    {
        const qint64 cols = std::max(widest, ++fields);
        if ((rows + 1) * RowCost + (rows + 1) * cols * CellCost + cols * ColumnCost > budget) {
            tooLarge = true;
            return false;
        }
        return true;
    }
    bool rowEnd()
    {
        widest = std::max(widest, fields);
        fields = 0;
        ++rows;
        return true;
    }
};

// Writes where each field starts, and where each row ends, straight into the arrays that the
// count sized.
struct Filler {
    quint32* starts;
    quint32* rowEnds;
    int* fieldCounts;
    qint64 rows;
    qint64 cols;
    qint64 row = 0;
    qint64 col = 0;
    qint64 lastEnd = 0;

    bool field(qint64 begin, qint64 end)
    {
        if (row >= rows || col >= cols)
            return false;
        starts[row * cols + col] = quint32(begin);
        lastEnd = end;
        ++col;
        return true;
    }
    bool rowEnd()
    {
        rowEnds[row] = quint32(lastEnd);
        fieldCounts[row++] = int(col);
        col = 0;
        return true;
    }
};

// Runs the cut over bytes held in memory; false when the sink stopped it.
template <class Sink>
bool cutInMemory(const char* d, qsizetype start, qsizetype n, bool crlf, Sink& sink,
                 bool* finalLineEnd)
{
    Cutter<Sink> cutter(crlf, start, sink);
    for (qint64 from = start;;) {
        if (!cutter.feed(d + from, n - from, from))
            return false;
        if (cutter.finish(n))
            break;
        from = cutter.resumeAt();
    }
    *finalLineEnd = cutter.finalLineEnd();
    return !cutter.stopped();
}

bool startsWithBom(const char* d, qsizetype n)
{
    return n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0;
}

CodePage pageOf(const char* d, qsizetype start, qsizetype n, bool bom)
{
    if (bom)
        return CodePage::Utf8;
    switch (codec::classify(d + start, n - start)) {
    case codec::ByteClass::Ascii:
        break;
    case codec::ByteClass::ValidUtf8:
        return CodePage::Utf8;
    case codec::ByteClass::Other:
        return detectSingleBytePage(
            nonAsciiFields(QByteArrayView(d + start, n - start), MaxDetectionSample));
    }
    return CodePage::Windows1252;
}

FileResult refusal(FileError kind, const QString& text)
{
    return {kind, text};
}

} // namespace

qint64 tableBudget(qint64 fileSize)
{
    return 3 * fileSize + 30 * MiB; // 2 MiB kept for what the estimate leaves out
}

qint64 tableShapeCost(qint64 rows, qint64 cells, qint64 columns)
{
    return rows * RowCost + cells * CellCost + columns * ColumnCost;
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

} // namespace

ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page)
{
    if (bytes.size() > MaxTableFileSize)
        return {refusal(FileError::TooLarge, QStringLiteral("Le fichier est trop volumineux "
                                                            "pour être ouvert (256 Mio au plus).")),
                nullptr};
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    const bool bom = startsWithBom(d, n);
    const qsizetype start = bom ? 3 : 0;
    const bool crlf =
        std::string_view(d + start, size_t(n - start)).find("\r\n") != std::string_view::npos;

    // Sized first, so that nothing large is allocated for a table that is refused.
    Counter counter{tableBudget(n)};
    bool finalLineEnd = true;
    if (!cutInMemory(d, start, n, crlf, counter, &finalLineEnd))
        return {tooManyCells(n), nullptr};

    auto table = std::make_shared<ParsedTable>();
    table->rows = int(counter.rows);
    table->columns = int(counter.widest);
    table->starts.resize(size_t(counter.rows * counter.widest));
    table->rowEnds.resize(size_t(counter.rows));
    table->fieldCounts.resize(size_t(counter.rows));
    Filler filler{table->starts.data(), table->rowEnds.data(), table->fieldCounts.data(),
                  counter.rows, counter.widest};
    if (!cutInMemory(d, start, n, crlf, filler, &finalLineEnd) || filler.row != counter.rows)
        qFatal("tab file reader: the second cut disagrees with the first");
    table->bytes = bytes;
    table->form = {crlf, page ? *page : pageOf(d, start, n, bom), bom, finalLineEnd,
                   page.has_value()};
    return {{}, std::move(table)};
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
                                       "(256 Mio au plus).")
                            .arg(path)),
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
    if (info.size() > CountedFirstFileSize && measureTable(file, info.size()).tooLarge)
        return {tooManyCells(info.size()), nullptr};
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(errno);
    return readTable(bytes, page);
}

TableShape measureTable(QIODevice& file, qint64 fileSize, qsizetype pieceSize)
{
    std::vector<char> buffer(size_t(std::max<qsizetype>(pieceSize, 1)));
    char head[3];
    const qint64 start = file.seek(0) && file.read(head, 3) == 3 && startsWithBom(head, 3) ? 3 : 0;

    // Streams the file from `from`, one piece at a time, while `take` wants more.
    auto stream = [&](qint64 from, auto&& take) {
        if (!file.seek(from))
            return;
        for (qint64 pos = from;;) {
            const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
            if (got <= 0 || !take(buffer.data(), got, pos))
                return;
            pos += got;
        }
    };

    bool crlf = false;
    bool previousCr = false;
    stream(start, [&](const char* data, qint64 size, qint64) {
        crlf = (previousCr && data[0] == '\n') ||
               std::string_view(data, size_t(size)).find("\r\n") != std::string_view::npos;
        previousCr = data[size - 1] == '\r';
        return !crlf;
    });

    Counter counter{tableBudget(fileSize)};
    Cutter<Counter> cutter(crlf, start, counter);
    for (qint64 from = start;;) {
        qint64 end = from;
        stream(from, [&](const char* data, qint64 size, qint64 pos) {
            end = pos + size;
            return cutter.feed(data, size, pos);
        });
        if (cutter.stopped() || cutter.finish(end))
            break;
        from = cutter.resumeAt();
    }
    file.seek(0);
    return {counter.rows, counter.widest, counter.tooLarge};
}

} // namespace gildrake
