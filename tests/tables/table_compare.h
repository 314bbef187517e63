#pragma once

#include "tables/grid.h"

#include <QString>

namespace gildrake::test
{

// Empty when both grids hold the same texts; else where they first differ.
inline QString cellDifference(const Grid& a, const Grid& b)
{
    if (a.rowCount() != b.rowCount())
        return QStringLiteral("rows %1 != %2").arg(a.rowCount()).arg(b.rowCount());
    const int cols = std::max(a.columnCount(), b.columnCount());
    for (int r = 1; r <= a.rowCount(); ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (a.text(r, c) != b.text(r, c))
                return QStringLiteral("cell (%1, %2): \"%3\" != \"%4\"")
                    .arg(r)
                    .arg(c)
                    .arg(a.text(r, c), b.text(r, c));
        }
    }
    return {};
}

} // namespace gildrake::test
