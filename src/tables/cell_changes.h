#pragma once

#include "code_page.h"
#include "parsed_table.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace gildrake
{
class Grid;

// Cells of one grid before and after a change, each held as the grid held it: a slice of
// the file it was read from, one shared ASCII character, or a text of its own. A step of
// an AutoMod over every row so costs a few words per cell, never a string per "x".
class CellChanges
{
public:
    bool isEmpty() const { return m_changes.empty(); }
    size_t size() const { return m_changes.size(); }
    int row(size_t i) const { return m_changes[i].row; }
    int column(size_t i) const { return m_changes[i].col; }

private:
    friend class Grid;
    struct Change {
        int row = 0;
        int col = 0;
        CellSlice before;
        CellSlice after;
    };
    std::vector<Change> m_changes;
    std::vector<QString> m_strings;
    QByteArray m_bytes; // the file the slices point into, kept alive by sharing it
    CodePage m_page = CodePage::Windows1252;
    bool m_hasBytes = false;
};

} // namespace gildrake
