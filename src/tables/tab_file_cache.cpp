// One parse per file content: the grids that load the same bytes share them and their cells'
// slices. Held weakly, so it lives only as long as a grid uses it.
#include "tab_file_reader.h"

#include <cstring>
#include <mutex>

namespace gildrake
{

namespace
{

std::mutex g_mutex;
std::weak_ptr<const Grid> g_last;

} // namespace

std::shared_ptr<const Grid> TabFileReader::parseShared(const QByteArray& bytes)
{
    {
        const std::lock_guard lock(g_mutex);
        if (auto last = g_last.lock()) {
            const QByteArray& held = last->m_bytes;
            if (held.size() == bytes.size() &&
                (held.constData() == bytes.constData() ||
                 std::memcmp(held.constData(), bytes.constData(), size_t(bytes.size())) == 0))
                return last;
        }
    }
    auto parsed = std::make_shared<Grid>();
    if (!parse(bytes, *parsed))
        return nullptr;
    const std::lock_guard lock(g_mutex);
    g_last = parsed;
    return parsed;
}

std::shared_ptr<const Grid> TabFileReader::sharedIfSame(QIODevice& file, qint64 size)
{
    std::shared_ptr<const Grid> last;
    {
        const std::lock_guard lock(g_mutex);
        last = g_last.lock();
    }
    if (!last || last->m_bytes.size() != size)
        return nullptr;
    constexpr qint64 Piece = 1 << 20;
    QByteArray buffer(Piece, Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        const qint64 want = std::min(Piece, size - at);
        if (file.read(buffer.data(), want) != want ||
            std::memcmp(buffer.constData(), last->m_bytes.constData() + at, size_t(want)) != 0)
            return nullptr;
        at += want;
    }
    // Exactly those bytes, and nothing more.
    char extra;
    if (file.read(&extra, 1) != 0)
        return nullptr;
    return last;
}

} // namespace gildrake
