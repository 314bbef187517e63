#pragma once

#include "grid.h"

namespace gildrake
{

// Cuts a tab file's bytes into rows and cells. The grid keeps slices of the bytes; nothing
// is decoded here.
class TabFileReader
{
public:
    // The grid is dense (rows times the widest row), so a few kilobytes of tabs and line
    // ends could ask for terabytes; past this many cells a file is refused. A game table
    // of 256 MiB holds about 16 million.
    static constexpr size_t MaxCells = size_t(32) << 20;

    // Fills a fresh grid's content (bytes, cells, counts, encoding, BOM, line-end mode);
    // false when the table would exceed MaxCells.
    static bool parse(const QByteArray& bytes, Grid& out);
};

} // namespace gildrake
