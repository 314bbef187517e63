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

    // At most this much of the fields that hold non-ASCII bytes goes to the page detector:
    // ICU reads no more than 8 KB of it and takes about 0.4 ms per KB, while a few hundred
    // bytes of names already decide every edition's table we have.
    static constexpr qsizetype MaxDetectionSample = 2 * 1024;

    // Fills a fresh grid's content (bytes, cells, counts, code page, BOM, line-end mode);
    // false when the table would exceed MaxCells. A given page is used as it is; else UTF-8
    // when there is a BOM or the non-ASCII bytes are all valid UTF-8, else the page detected
    // from the non-ASCII cells.
    static bool parse(const QByteArray& bytes, Grid& out,
                      std::optional<CodePage> page = std::nullopt);
};

} // namespace gildrake
