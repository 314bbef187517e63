#include "lod_archive.h"

#include "file_error_text.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace gildrake
{

namespace
{

constexpr char Mark[4] = {'L', 'O', 'D', '\0'};
constexpr qint64 CountOffset = 8;
constexpr qint64 TableOffset = 0x5C;
constexpr qint64 EntrySize = 32;
constexpr qint64 NameSize = 16;
constexpr qint64 EntriesPerRead = 2048; // 64 KiB of the entry table at a time
constexpr qint64 StreamChunk = 64 * 1024;
constexpr char TableName[] = "artraits.txt";

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

QString messageFor(ArchiveError error, const QString& detail)
{
    switch (error) {
    case ArchiveError::None:
        break;
    case ArchiveError::Unreadable:
        return QStringLiteral("Impossible de lire l'archive : %1.").arg(detail);
    case ArchiveError::NotAnArchive:
        return QStringLiteral("Ce fichier n'est pas une archive du jeu : "
                              "il ne commence pas par la marque LOD.");
    case ArchiveError::TableOutOfFile:
        return QStringLiteral("L'archive est endommagée : sa table des fichiers dépasse "
                              "la fin de l'archive.");
    case ArchiveError::NoTable:
        return QStringLiteral("L'archive ne contient pas de fichier Artraits.txt.");
    case ArchiveError::EntryOutOfFile:
        return QStringLiteral("L'archive est endommagée : les données du fichier Artraits.txt "
                              "dépassent la fin de l'archive.");
    case ArchiveError::TooLarge:
        return QStringLiteral("Le fichier Artraits.txt de l'archive est trop volumineux pour "
                              "être ouvert (256 Mio au plus).");
    case ArchiveError::BadStream:
        return QStringLiteral("L'archive est endommagée : les données compressées du fichier "
                              "Artraits.txt ne redonnent pas sa taille annoncée.");
    }
    return {};
}

ArchivedTable failure(ArchiveError error, const QString& detail = {})
{
    return {error, messageFor(error, detail), {}};
}

ArchivedTable readFailure(const QIODevice& device)
{
    return failure(ArchiveError::Unreadable, fileErrorText(errno, device.errorString()));
}

bool readAt(QIODevice& device, qint64 pos, char* into, qint64 size)
{
    errno = 0;
    return device.seek(pos) && device.read(into, size) == size;
}

// The name field is NUL-padded; letter case does not count (the game's tools write both).
bool isTableName(const char* field)
{
    const qint64 length = qint64(strnlen(field, NameSize));
    if (length != qint64(sizeof(TableName) - 1))
        return false;
    for (qint64 i = 0; i < length; ++i) {
        char c = field[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != TableName[i])
            return false;
    }
    return true;
}

struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit(&stream) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

ArchivedTable inflateEntry(QIODevice& device, qint64 offset, qint64 packedSize, qint64 fullSize)
{
    Inflater z;
    if (!z.ready)
        return failure(ArchiveError::Unreadable, QStringLiteral("mémoire insuffisante"));
    // One byte beyond the full size, so that a stream running long shows itself.
    QByteArray out(fullSize + 1, Qt::Uninitialized);
    z.stream.next_out = reinterpret_cast<Bytef*>(out.data());
    z.stream.avail_out = uInt(out.size());
    QByteArray chunk(qMin(packedSize, StreamChunk), Qt::Uninitialized);
    qint64 next = offset;
    qint64 remaining = packedSize;
    for (;;) {
        if (z.stream.avail_in == 0 && remaining > 0) {
            const qint64 n = qMin(remaining, qint64(chunk.size()));
            if (!readAt(device, next, chunk.data(), n))
                return readFailure(device);
            next += n;
            remaining -= n;
            z.stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
            z.stream.avail_in = uInt(n);
        }
        const int status = inflate(&z.stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        if (status == Z_MEM_ERROR)
            return failure(ArchiveError::Unreadable, QStringLiteral("mémoire insuffisante"));
        const bool stuck = z.stream.avail_out == 0 || (z.stream.avail_in == 0 && remaining == 0);
        if ((status != Z_OK && status != Z_BUF_ERROR) || stuck)
            return failure(ArchiveError::BadStream);
    }
    if (qint64(z.stream.total_out) != fullSize)
        return failure(ArchiveError::BadStream);
    out.truncate(fullSize);
    return {ArchiveError::None, {}, out};
}

} // namespace

bool isArchivePath(const QString& path)
{
    return path.endsWith(QLatin1StringView(".lod"), Qt::CaseInsensitive);
}

ArchivedTable readTableFromArchive(const QString& path, qint64 limit)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(file);
    return readTableFromArchive(file, limit);
}

ArchivedTable readTableFromArchive(QIODevice& device, qint64 limit)
{
    Q_ASSERT(limit <= Grid::MaxFileSize);
    const qint64 fileSize = device.size();
    char head[CountOffset + 4];
    if (fileSize < qint64(sizeof(Mark)))
        return failure(ArchiveError::NotAnArchive);
    if (!readAt(device, 0, head, sizeof(Mark)))
        return readFailure(device);
    if (std::memcmp(head, Mark, sizeof(Mark)) != 0)
        return failure(ArchiveError::NotAnArchive);
    if (fileSize < qint64(sizeof(head)))
        return failure(ArchiveError::TableOutOfFile);
    if (!readAt(device, 0, head, sizeof(head)))
        return readFailure(device);
    // 64-bit sums throughout: a u32 offset plus a u32 size may not wrap round.
    const qint64 count = le32(head + CountOffset);
    if (TableOffset + count * EntrySize > fileSize)
        return failure(ArchiveError::TableOutOfFile);

    QByteArray block(qMin(count, EntriesPerRead) * EntrySize, Qt::Uninitialized);
    for (qint64 first = 0; first < count; first += EntriesPerRead) {
        const qint64 n = qMin(count - first, EntriesPerRead);
        if (!readAt(device, TableOffset + first * EntrySize, block.data(), n * EntrySize))
            return readFailure(device);
        for (qint64 i = 0; i < n; ++i) {
            const char* entry = block.constData() + i * EntrySize;
            if (!isTableName(entry))
                continue;
            const qint64 offset = le32(entry + 16);
            const qint64 fullSize = le32(entry + 20);
            const qint64 packedSize = le32(entry + 28);
            const qint64 storedSize = packedSize == 0 ? fullSize : packedSize;
            if (offset + storedSize > fileSize)
                return failure(ArchiveError::EntryOutOfFile);
            // Before any inflating: a few bytes of stream may claim gigabytes.
            if (fullSize > limit)
                return failure(ArchiveError::TooLarge);
            if (packedSize != 0)
                return inflateEntry(device, offset, packedSize, fullSize);
            QByteArray bytes(fullSize, Qt::Uninitialized);
            if (!readAt(device, offset, bytes.data(), fullSize))
                return readFailure(device);
            return {ArchiveError::None, {}, bytes};
        }
    }
    return failure(ArchiveError::NoTable);
}

} // namespace gildrake
