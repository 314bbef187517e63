#pragma once

#include "code_page.h"
#include "file_result.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace gildrake
{

// The largest table file read or written.
inline constexpr qint64 MaxTableFileSize = 256LL * 1024 * 1024;
// Above this size a file's shape is counted as it streams by, before it is read whole.
inline constexpr qint64 CountedFirstFileSize = 32LL * 1024 * 1024;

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
        // Columns from 1: past the row's fields, a cell begins and ends at the row's end.
        CellSlice cell(int col) const
        {
            return col <= m_fields ? slice(col - 1) : CellSlice{m_end, 0};
        }
        // Where the row's bytes begin and end, its line end left out.
        quint32 begin() const { return m_first; }
        quint32 end() const { return m_end; }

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

struct ReadTable {
    FileResult result;
    std::shared_ptr<const ParsedTable> table; // set when result is ok
};

} // namespace gildrake
