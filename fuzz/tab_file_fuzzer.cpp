// Arbitrary bytes through the tab-file reader and writer: nothing crashes, and whatever the
// writer accepts reads back cell for cell in the code page it was saved in.
#include "tables/grid.h"
#include "tables/tab_file_reader.h"
#include "tables/tab_file_writer.h"
#include "tables/text_codec.h"

#include <QBuffer>

#include <iterator>

#include <cstdio>
#include <cstdlib>

using gildrake::CodePage;
using gildrake::Grid;

namespace
{

[[noreturn]] void failure(const char* what, int row = 0, int col = 0)
{
    std::fprintf(stderr, "tab file round trip: %s (row %d, column %d)\n", what, row, col);
    std::abort();
}

// pageFound: read without a page given, so that the writer checks how its bytes read again.
void checkReadsBack(const Grid& g, const char* what, bool pageFound)
{
    QByteArray out;
    if (!tableBytes(g, &out).ok())
        return;
    Grid back;
    if (!back.loadBytes(out, g.codePage()).ok())
        failure("saved bytes do not load");
    if (back.rowCount() != g.rowCount())
        failure(what);
    const int cols = std::max(back.columnCount(), g.columnCount());
    for (int r = 1; r <= g.rowCount(); ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (back.text(r, c) != g.text(r, c))
                failure(what, r, c);
        }
    }
    // Found again, the page is UTF-8 when it was (ASCII reads alike in every page).
    if (pageFound && !gildrake::codec::isAscii(out.constData(), out.size())) {
        Grid found;
        found.loadBytes(out);
        if ((found.codePage() == CodePage::Utf8) != (g.codePage() == CodePage::Utf8))
            failure("saved table found in another encoding");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Half the inputs are read in a page given by hand, as the player may choose one.
    std::optional<CodePage> page;
    if (size % 2)
        page = gildrake::ChoosableCodePages[(size / 2) % gildrake::ChoosableCodePages.size()];
    Grid g;
    if (!g.loadBytes(bytes, page).ok())
        return 0;
    // Only a UTF-16 BOM overrides it.
    if (page && g.codePage() != *page && !gildrake::isUtf16(g.codePage()))
        failure("given page not kept");

    // Every way of cutting gives the same table.
    {
        const gildrake::ReadTable best = gildrake::readTable(bytes, page);
        for (auto path : {gildrake::CutPath::Plain, gildrake::CutPath::Sse2}) {
            if (!gildrake::cutPathAvailable(path))
                continue;
            const gildrake::ReadTable read = gildrake::readTable(bytes, page, path);
            if (read.result.kind != best.result.kind || !read.table || !best.table)
                failure("cut paths disagree on the outcome");
            const gildrake::ParsedTable &a = *best.table, &b = *read.table;
            if (a.rows != b.rows || a.columns != b.columns || a.narrowStarts != b.narrowStarts ||
                a.wideStarts != b.wideStarts || a.blocks != b.blocks ||
                a.firstRowStart != b.firstRowStart || a.rowEnds != b.rowEnds ||
                a.rowFirsts != b.rowFirsts || a.form.crlf != b.form.crlf ||
                a.form.finalLineEnd != b.form.finalLineEnd || a.form.page != b.form.page)
                failure("cut paths disagree on the table");
        }
    }
    // Counted in pieces, as a large file is before it is read, the shape is the same: piece
    // edges fall inside and at the ends of the 16- and 64-byte blocks of the fast cuts.
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        constexpr qsizetype Pieces[] = {1, 15, 16, 17, 33, 63, 64, 65};
        const qsizetype piece = Pieces[size % std::size(Pieces)];
        const auto shape = gildrake::measureTable(buffer, copy.size(), piece);
        if (shape.tooLarge || shape.rows != g.rowCount() || shape.columns != g.columnCount())
            failure("streamed count differs from the cut");
    }
    // A few kilobytes can make millions of empty cells; comparing them all teaches nothing.
    if (qint64(g.rowCount()) * g.columnCount() > 20000)
        return 0;

    QByteArray out;
    if (tableBytes(g, &out).ok()) {
        // An unedited table comes back byte for byte, in its own line-end form.
        if (out != bytes)
            failure("unedited table changed");
        Grid back;
        back.loadBytes(out, g.codePage());
        if (back.columnCount() != g.columnCount())
            failure("column count changed");
    }
    checkReadsBack(g, "unedited table", !page);

    // The same texts as edited cells, moved around: the writer's other path.
    Grid edited(g);
    const int rows = edited.rowCount();
    const int cols = edited.columnCount();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if ((r + c + int(size)) % 3 == 0)
                edited.setText(r, c, g.text(rows + 1 - r, cols + 1 - c));
        }
    }
    if (size % 3 == 1)
        edited.setRowCount(rows + 1);
    checkReadsBack(edited, "edited table", !page);
    return 0;
}
