#pragma once

#include "code_page.h"
#include "parsed_table.h"

#include <memory>

namespace gildrake
{

// Where a grid finds a cell: its slice and, for an unedited cell, the file its bytes lie in
// and that file's code page. An edited cell's slice indexes the grid's texts instead.
struct CellRead {
    CellSlice slice;
    const char* file = nullptr;
    CodePage page = CodePage::Windows1252;

    const char* data() const { return file + slice.offset; }
    qsizetype size() const { return qsizetype(slice.length); }
};

// A column of a grid that shows another table's column as that table was read: its cells are
// read from the source's parse, which never changes, rather than copied. Row r shows the
// source's row r + rowOffset; past the source's rows or columns it shows nothing.
class ShownColumn
{
public:
    ShownColumn() = default;
    ShownColumn(int col, std::shared_ptr<const ParsedTable> source, int sourceColumn,
                int firstSourceRow)
        : m_col(col), m_source(std::move(source)), m_sourceColumn(sourceColumn),
          m_rowOffset(firstSourceRow - 1)
    {
    }

    // Columns count from 1, so no column is held while none is shown.
    bool holds(int col) const { return col == m_col; }
    // Forgets the column once the grid keeps fewer columns than it.
    void keepWithin(int cols)
    {
        if (m_col > cols)
            *this = {};
    }
    // Row row's cell, within the grid's rows.
    CellRead read(int row) const;

private:
    int m_col = 0;
    std::shared_ptr<const ParsedTable> m_source;
    int m_sourceColumn = 0;
    int m_rowOffset = 0;
};

} // namespace gildrake
