/*
 * Compares two grids cell by cell and tells the first mismatch as a text, so that a failed test
 * says where the tables part. An empty string means equal. The fuller comparison checks shape
 * first and then runs the text comparison before its own loop, while the macro turns the text
 * comparison's answer into a test failure.
 */
#pragma once

#include "tables/grid.h"

#include <QString>
#include <QTest>

#include <algorithm>

namespace gildrake::testing
{

// Empty when both grids hold the same texts; else where they first differ.
inline QString cellDifference(const Grid& a, const Grid& b)
{
    if (a.rowCount() != b.rowCount())
        return QStringLiteral("rows %1 != %2").arg(a.rowCount()).arg(b.rowCount());
    // The wider grid sets the range, so a difference in column count alone is no mismatch: with 3
    // and 4 columns, column 4 is asked of both, and only differing texts count.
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

// Like cellDifference, and also the shape, text capacities, locks and colours.
inline QString tableDifference(const Grid& a, const Grid& b)
{
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount())
        return QStringLiteral("shape %1x%2 != %3x%4")
            .arg(a.rowCount())
            .arg(a.columnCount())
            .arg(b.rowCount())
            .arg(b.columnCount());
    if (QString texts = cellDifference(a, b); !texts.isEmpty())
        return texts;
    for (int r = 1; r <= a.rowCount(); ++r) {
        for (int c = 1; c <= a.columnCount(); ++c) {
            if (a.textCapacity(r, c) != b.textCapacity(r, c))
                return QStringLiteral("capacity at %1,%2").arg(r).arg(c);
            if (a.isLocked(r, c) != b.isLocked(r, c) || a.backColor(r, c) != b.backColor(r, c))
                return QStringLiteral("lock or colour at %1,%2").arg(r).arg(c);
        }
    }
    return {};
}

} // namespace gildrake::testing

// QFAIL returns from the function the macro stands in, so use it straight in a test function that
// returns void.
#define GILDRAKE_COMPARE_TABLES(actual, expected)                                                  \
    do {                                                                                           \
        const QString why_ = gildrake::testing::cellDifference((actual), (expected));              \
        if (!why_.isEmpty())                                                                       \
            QFAIL(qPrintable(why_));                                                               \
    } while (false)
