// Arbitrary bytes as a game archive: nothing crashes, nothing is allocated past the limit,
// and the result is either the table's bytes or an error with its text, never both.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const ArchivedTable table = readTableFromArchive(device, Limit);
    if (table.ok() == !table.message.isEmpty())
        failure("an error without a text, or a text without an error");
    if (!table.ok() && !table.bytes.isEmpty())
        failure("bytes returned with an error");
    if (table.bytes.size() > Limit)
        failure("more bytes than the limit");
    return 0;
}
