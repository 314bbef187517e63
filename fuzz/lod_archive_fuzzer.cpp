// Arbitrary bytes as a game archive: nothing crashes, nothing is allocated past the limit, the
// result is either the table's bytes or an error with its text, never both, and an entry read
// whole or counted in pieces first gets the same verdict. Accepted entries go on through the
// table reader.
#include "tables/grid.h"
#include "tables/lod_archive.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

using namespace gildrake;

namespace
{

// Small enough to keep the runs fast; the checks against it are those of the real limit.
constexpr qint64 Limit = 4 * 1024 * 1024;

[[noreturn]] void failure(const char* what)
{
    std::fprintf(stderr, "archive reader: %s\n", what);
    std::abort();
}

ArchivedTable read(QByteArray& bytes, qint64 countedFirst)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const ArchivedTable table = readTableFromArchive(device, Limit, countedFirst);
    if (table.ok() == !table.result.text.isEmpty())
        failure("an error without a text, or a text without an error");
    if (!table.ok() && !table.bytes.isEmpty())
        failure("bytes returned with an error");
    if (table.bytes.size() > Limit)
        failure("more bytes than the limit");
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ArchivedTable whole = read(bytes, Limit);
    // Every entry through the shape count first, as a large one is.
    const ArchivedTable counted = read(bytes, 0);
    if (!whole.ok()) {
        // The count may refuse the table before it reaches what breaks the stream.
        if (counted.result.kind != whole.result.kind &&
            counted.result.kind != FileError::TableRefused)
            failure("counting first changed the verdict on a broken archive");
        return 0;
    }
    Grid g;
    const FileResult loaded = g.loadBytes(whole.bytes);
    if (counted.ok()) {
        if (counted.bytes != whole.bytes)
            failure("counting first changed the bytes");
        if (!loaded.ok())
            failure("the count let through a table the reader refuses");
    } else if (counted.result.kind != FileError::TableRefused ||
               counted.result.text != loaded.text) {
        failure("the count refused a table the reader does not refuse the same way");
    }
    return 0;
}
