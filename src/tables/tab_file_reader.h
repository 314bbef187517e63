#pragma once

#include "grid.h"

class QIODevice;

namespace gildrake
{

// Cuts a tab file's bytes into rows and cells. The grid keeps slices of the bytes; nothing
// is decoded here.
class TabFileReader
{
public:
    // At most this much of the fields that hold non-ASCII bytes goes to the page detector:
    // ICU reads no more than 8 KB of it and takes about 0.4 ms per KB, while a few hundred
    // bytes of names already decide every edition's table we have.
    static constexpr qsizetype MaxDetectionSample = 2 * 1024;

    // The grid is dense (rows times the widest row), every row becomes a list row and every
    // column a row of the slot table, so a few kilobytes of tabs and line ends could ask for
    // gigabytes. A file of n bytes is refused when the program would need more than
    // budget(n) beyond the file to hold it: with the file itself, under 4n + 32 MiB.
    static qint64 budget(qint64 fileSize);
    // What rows, dense cells and columns cost, list names aside (they count by their length).
    static qint64 shapeCost(qint64 rows, qint64 cells, qint64 columns);
    // What one list name of that many bytes costs; the names of rows 3 and beyond are listed.
    static qint64 nameCost(qint64 nameBytes);

    // Why a parse gave no table.
    enum class Refusal { None, TooLarge };

    // Fills a fresh grid's content (bytes, cells, counts, code page, BOM, line-end mode). A
    // given page is used as it is; else UTF-8 when there is a BOM or the non-ASCII bytes are
    // all valid UTF-8, else the page detected from the non-ASCII fields.
    static Refusal parse(const QByteArray& bytes, Grid& out,
                         std::optional<CodePage> page = std::nullopt);

    // The rows and columns a file's bytes cut into, counted as they stream by in pieces of
    // pieceSize before the file is read whole: refusing a file this way costs a buffer, not
    // the file. The count stops once the shape is too large; a read error counts as the end.
    struct Shape {
        qint64 rows = 0;
        qint64 columns = 0;
        bool tooLarge = false;
    };
    static Shape measure(QIODevice& file, qint64 fileSize, qsizetype pieceSize = 1 << 20);

    // The French text of a refusal, for a file of that size.
    static QString refusalText(Refusal refusal, qint64 fileSize);
};

} // namespace gildrake
