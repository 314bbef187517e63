#pragma once

#include "code_page.h"
#include "file_result.h"
#include "text_codec.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace gildrake
{

// Where a cell's text lies in the file's bytes.
struct CellSlice {
    quint32 offset = 0;
    quint32 length = 0;
};

// How a file was written, remembered so that a save gives back the same bytes.
struct TableForm {
    bool crlf = true; // else LF mode
    CodePage page = CodePage::Windows1252;
    bool bom = false;
    bool finalLineEnd = true;
    // Chosen by the player: the bytes then go back as they came, even where reading them
    // without that choice would take another page.
    bool pageByHand = false;
};

// A vector whose new elements are left as they are: the reader writes every one it keeps, and
// pages it does not reach cost no memory.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using OffsetArray = std::vector<quint32, UninitializedAllocator<quint32>>;
using NarrowOffsetArray = std::vector<quint16, UninitializedAllocator<quint16>>;

// A tab file cut into rows and cells. Nothing is decoded: every cell is a slice of the bytes,
// found from where its field starts in its row and where its row ends. The starts lie as they
// were found, each row's fields after the one before's, held as two bytes in a block of rows
// whose fields all start within 64 KiB of their row, else as four: a dense table holds more
// cells than bytes, and its file must fit twice, while one long row widens its block alone.
struct ParsedTable {
    static constexpr int BlockRows = 256;
    // Where a block of rows finds its starts: field number f of the table (counted over all
    // rows) is element f - base of the array the block uses.
    struct StartBlock {
        quint32 base = 0;
        bool wide = false;
        bool operator==(const StartBlock&) const = default;
    };

    QByteArray bytes;
    int rows = 0;
    int columns = 0; // the widest row's fields
    NarrowOffsetArray narrowStarts;
    OffsetArray wideStarts;
    std::vector<StartBlock> blocks; // per BlockRows rows
    OffsetArray rowFirsts;          // per row, its first field's number; then the field count
    OffsetArray rowEnds;            // per row, where its last field ends
    quint32 firstRowStart = 0;      // past a BOM
    TableForm form;

    // Every row but the first starts right after the line end of the one before.
    quint32 rowStart(int row) const
    {
        return row == 1 ? firstRowStart : rowEnds[size_t(row - 2)] + (form.crlf ? 2u : 1u);
    }
    // Rows from 1: the fields it was read with.
    int fieldCount(int row) const
    {
        return int(rowFirsts[size_t(row)] - rowFirsts[size_t(row - 1)]);
    }

    // One row's fields, read without finding its block again for each.
    class Row
    {
    public:
        int fields() const { return m_fields; }
        // Fields from 0, within fields().
        CellSlice slice(int field) const
        {
            const quint32 begin = start(field);
            const quint32 end = field + 1 < m_fields ? start(field + 1) - 1 : m_end;
            return {begin, end - begin};
        }

    private:
        friend struct ParsedTable;
        quint32 start(int field) const
        {
            return m_first + (m_wide ? m_wide[field] : quint32(m_narrow[field]));
        }
        const quint16* m_narrow = nullptr;
        const quint32* m_wide = nullptr;
        quint32 m_first = 0;
        quint32 m_end = 0;
        int m_fields = 0;
    };
    Row row(int row) const
    {
        Row r;
        const StartBlock& block = blocks[size_t(row - 1) / BlockRows];
        const size_t at = rowFirsts[size_t(row - 1)] - block.base;
        if (block.wide)
            r.m_wide = wideStarts.data() + at;
        else
            r.m_narrow = narrowStarts.data() + at;
        r.m_first = rowStart(row);
        r.m_end = rowEnds[size_t(row - 1)];
        r.m_fields = fieldCount(row);
        return r;
    }

    // Rows and columns from 1, within the counts; a cell past its row's fields is empty.
    CellSlice slice(int row, int col) const
    {
        const Row r = this->row(row);
        return col > r.fields() ? CellSlice{} : r.slice(col - 1);
    }
};

// How the cut looks for separators: a byte at a time, 16 with SSE2, 64 with AVX2. Each gives
// the same table; readTable() takes the fastest the processor has.
enum class CutPath { Plain, Sse2, Avx2 };
CutPath fastestCutPath();
bool cutPathAvailable(CutPath path);

struct ReadTable {
    FileResult result;
    std::shared_ptr<const ParsedTable> table; // set when result is ok
};

inline constexpr qint64 MaxTableFileSize = 256LL * 1024 * 1024;
// Above this size a file's shape is counted as it streams by, before it is read whole.
inline constexpr qint64 CountedFirstFileSize = 32LL * 1024 * 1024;

// At most this many bytes of a file's start tell whether it is UTF-16 without a BOM.
inline constexpr qsizetype Utf16Sample = 1024;

// What the start of a file says of UTF-16: its BOM, or every other byte of its first
// Utf16Sample NUL and the others none, as ASCII text in UTF-16 reads (a few stray NULs in a
// table are not that).
enum class Utf16Mark { None, Le, Be, WithoutBom };
Utf16Mark utf16Mark(const char* data, qsizetype size);

// A table without a BOM reads as UTF-8 when its non-ASCII bytes are all UTF-8, or when they
// hold at least MinUtf8Sequences well-formed sequences and at least MinUtf8Percent % of them
// lie inside one: a few bytes typed in another page, kept as they are, leave a UTF-8 table
// UTF-8. The writer refuses a table that this would read back in another encoding.
inline constexpr qint64 MinUtf8Sequences = 4;
inline constexpr qint64 MinUtf8Percent = 90;
bool readsAsUtf8(const codec::Utf8Count& count);

// Cuts bytes into a table. A UTF-16 BOM decides the page; else a given page is used as it is;
// else UTF-8 when there is a BOM or readsAsUtf8() holds of the bytes, else the page detected
// from the non-ASCII fields. UTF-16 without a BOM, and malformed UTF-16, are refused.
ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page = std::nullopt);
ReadTable readTable(const QByteArray& bytes, std::optional<CodePage> page, CutPath path);
// The same from a file, with the checks of its path, size and shape before it is read whole.
ReadTable readTableFile(const QString& path, std::optional<CodePage> page = std::nullopt);
// Why a load failed when memory ran out holding the table; the readers say it, never throw it.
FileResult readingOutOfMemory();

// The grid is dense (rows times the widest row) and every column becomes a row of the slot
// table, so a few kilobytes of tabs and line ends could ask for gigabytes. A file of n bytes
// is refused when the program would need more than tableBudget(n) beyond the file to hold it:
// with the file itself, under 4n + 32 MiB.
qint64 tableBudget(qint64 fileSize);
// The same for a file held as more bytes than it has (UTF-16 held as UTF-8): the excess
// comes out of the budget.
qint64 tableBudget(qint64 fileSize, qint64 heldSize);
// What rows, dense cells and columns cost the program at most.
qint64 tableShapeCost(qint64 rows, qint64 cells, qint64 columns);

// Bytes handed over in pieces, from any position on and as often as asked: a file, or an
// archive's entry inflated as it goes.
class PieceSource
{
public:
    virtual ~PieceSource() = default;
    using Take = std::function<bool(const char* data, qsizetype size, qint64 pos)>;
    // Hands the bytes from `from` on to take, in order and never empty, while it returns
    // true. A read error ends them early.
    virtual void stream(qint64 from, const Take& take) = 0;
};

// `length` bytes of a device from `base` on (all of it from there when negative).
class DeviceSource : public PieceSource
{
public:
    explicit DeviceSource(QIODevice& device, qint64 base = 0, qint64 length = -1,
                          qsizetype pieceSize = 1 << 20);
    void stream(qint64 from, const Take& take) override;

private:
    QIODevice& m_device;
    qint64 m_base;
    qint64 m_length;
    std::vector<char> m_buffer;
};

// The rows and columns a file's bytes cut into, counted as they stream by: refusing a large
// file this way costs a buffer, not the file.
struct TableShape {
    qint64 rows = 0;
    qint64 columns = 0;
    bool tooLarge = false;
};
// Refuses what readTable() would refuse for its shape or its encoding, without holding the
// bytes: the count stops once the shape is over the budget of a file of fileSize.
FileResult precheckTable(PieceSource& source, qint64 fileSize, TableShape* shape = nullptr);
// The shape alone, from a device in pieces of pieceSize.
TableShape measureTable(QIODevice& file, qint64 fileSize, qsizetype pieceSize = 1 << 20);

} // namespace gildrake
