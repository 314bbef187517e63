#pragma once

#include "grid.h"

#include <QIODevice>

#include <memory>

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

    // The parse of bytes, shared with earlier loads of the same bytes (construction loads one
    // file four times); null past MaxCells.
    static std::shared_ptr<const Grid> parseShared(const QByteArray& bytes);
    // The shared parse when the file holds the bytes last parsed, compared piece by piece so
    // that no second copy is read; else null, and the file's position is unspecified.
    static std::shared_ptr<const Grid> sharedIfSame(QIODevice& file, qint64 size);
};

} // namespace gildrake
