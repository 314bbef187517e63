#include "lod_archive.h"

#include "file_error_text.h"
#include "piece_source.h"

#include <QFile>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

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

QString messageFor(FileError error, const QString& detail)
{
    switch (error) {
    default:
        break;
    case FileError::Unreadable:
        return QStringLiteral("Impossible de lire l'archive : %1.").arg(detail);
    case FileError::NotAnArchive:
        return QStringLiteral("Ce fichier n'est pas une archive du jeu : "
                              "il ne commence pas par la marque LOD.");
    case FileError::ArchiveTableOutOfFile:
        return QStringLiteral("L'archive est endommagée : sa table des fichiers dépasse "
                              "la fin de l'archive.");
    case FileError::TooManyEntries:
        return QStringLiteral("L'archive annonce %1 fichiers : elle ne peut pas être ouverte "
                              "(%2 fichiers au plus).")
            .arg(detail)
            .arg(MaxArchiveEntries);
    case FileError::NoTableInArchive:
        return QStringLiteral("L'archive ne contient pas de fichier Artraits.txt.");
    case FileError::EntryOutOfFile:
        return QStringLiteral("L'archive est endommagée : les données du fichier Artraits.txt "
                              "dépassent la fin de l'archive.");
    case FileError::EntryOverlapsTable:
        return QStringLiteral("L'archive est endommagée : les données du fichier Artraits.txt "
                              "empiètent sur son en-tête ou sa table des fichiers.");
    case FileError::TooLarge:
        return QStringLiteral("Le fichier Artraits.txt de l'archive est trop volumineux pour "
                              "être ouvert (%1 Mio au plus).")
            .arg(MaxTableFileSize / (1024 * 1024));
    case FileError::BadStream:
        return QStringLiteral("L'archive est endommagée : les données compressées du fichier "
                              "Artraits.txt sont corrompues ou tronquées.");
    case FileError::SizeMismatch:
        return QStringLiteral("L'archive est endommagée : les données compressées du fichier "
                              "Artraits.txt ne redonnent pas sa taille annoncée.");
    case FileError::TableRefused:
        return detail; // the loose file's own refusal
    }
    return {};
}

ArchivedTable failure(FileError error, const QString& detail = {})
{
    return {{error, messageFor(error, detail)}, {}};
}

ArchivedTable outOfMemory()
{
    return failure(FileError::Unreadable, QStringLiteral("mémoire insuffisante"));
}

ArchivedTable readFailure(const QIODevice& device)
{
    return failure(FileError::Unreadable, fileErrorText(errno, device.errorString()));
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

// How inflating an entry ended.
struct Inflation {
    FileError error = FileError::None;
    bool stopped = false; // take() wanted no more
};

// Inflates an entry's stream into `window` and hands each stretch that comes out to take,
// with its position in the inflated bytes. Each stretch overwrites the last, so that the entry
// passes through a window of any size.
Inflation inflateInto(QIODevice& device, qint64 offset, qint64 packedSize, qint64 fullSize,
                      char* window, qsizetype windowSize, const PieceSource::Take& take)
{
    Inflater z;
    if (!z.ready)
        return {FileError::Unreadable};
    QByteArray chunk(qMin(packedSize, StreamChunk), Qt::Uninitialized);
    qint64 next = offset;
    qint64 remaining = packedSize;
    qint64 pos = 0;
    z.stream.next_out = reinterpret_cast<Bytef*>(window);
    z.stream.avail_out = uInt(windowSize);
    for (;;) {
        if (z.stream.avail_in == 0 && remaining > 0) {
            const qint64 n = qMin(remaining, qint64(chunk.size()));
            if (!readAt(device, next, chunk.data(), n))
                return {FileError::Unreadable};
            next += n;
            remaining -= n;
            z.stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
            z.stream.avail_in = uInt(n);
        }
        Bytef* const from = z.stream.next_out;
        const int status = inflate(&z.stream, Z_NO_FLUSH);
        const qint64 produced = z.stream.next_out - from;
        // More than the full size, whatever the rest of the stream holds.
        if (pos + produced > fullSize)
            return {FileError::SizeMismatch};
        if (produced > 0 && !take(reinterpret_cast<const char*>(from), qsizetype(produced), pos))
            return {FileError::None, true};
        pos += produced;
        z.stream.next_out = reinterpret_cast<Bytef*>(window);
        z.stream.avail_out = uInt(windowSize);
        if (status == Z_STREAM_END)
            return {pos == fullSize ? FileError::None : FileError::SizeMismatch};
        if (status == Z_MEM_ERROR)
            return {FileError::Unreadable};
        if (status != Z_OK && status != Z_BUF_ERROR)
            return {FileError::BadStream};
        if (produced == 0 && z.stream.avail_in == 0 && remaining == 0)
            return {FileError::BadStream}; // the stream stops before its end
    }
}

ArchivedTable inflationFailure(FileError error, const QIODevice& device)
{
    // Without a system error, inflating ran out of memory.
    if (error == FileError::Unreadable)
        return errno ? readFailure(device) : outOfMemory();
    return failure(error);
}

// The whole stream read, then inflated at once: its full size is known and checked.
ArchivedTable inflateEntry(QIODevice& device, qint64 offset, qint64 packedSize, qint64 fullSize)
{
    QByteArray packed(packedSize, Qt::Uninitialized);
    if (!readAt(device, offset, packed.data(), packedSize))
        return readFailure(device);
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        return outOfMemory();
    QByteArray out(fullSize, Qt::Uninitialized);
    size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater.get(), packed.constData(), size_t(packedSize),
                                   out.data(), size_t(fullSize), &produced) == LIBDEFLATE_SUCCESS &&
        qint64(produced) == fullSize)
        return {{}, out};
    // A broken stream is judged as it streams by zlib, as when the entry is counted first:
    // libdeflate may say it runs long before it finds it corrupt.
    out = {};
    QByteArray window(qMin(fullSize + 1, StreamChunk), Qt::Uninitialized);
    errno = 0;
    const Inflation streamed =
        inflateInto(device, offset, packedSize, fullSize, window.data(), window.size(),
                    [](const char*, qsizetype, qint64) { return true; });
    return inflationFailure(
        streamed.error == FileError::None ? FileError::SizeMismatch : streamed.error, device);
}

// An entry's compressed bytes as a source of pieces: each stream inflates them anew from the
// start, through a window of its own.
class InflatingSource : public PieceSource
{
public:
    InflatingSource(QIODevice& device, qint64 offset, qint64 packedSize, qint64 fullSize)
        : m_device(device), m_offset(offset), m_packedSize(packedSize), m_fullSize(fullSize),
          m_window(1 << 20, Qt::Uninitialized)
    {
    }

    void stream(qint64 from, const Take& take) override
    {
        errno = 0;
        const Inflation inflated = inflateInto(
            m_device, m_offset, m_packedSize, m_fullSize, m_window.data(), m_window.size(),
            [&](const char* data, qsizetype size, qint64 pos) {
                const qint64 skip = std::clamp<qint64>(from - pos, 0, size);
                return skip == size || take(data + skip, qsizetype(size - skip), pos + skip);
            });
        if (m_error == FileError::None)
            m_error = inflated.error;
    }
    FileError error() const { return m_error; }

private:
    QIODevice& m_device;
    qint64 m_offset;
    qint64 m_packedSize;
    qint64 m_fullSize;
    QByteArray m_window;
    FileError m_error = FileError::None;
};

// The entry's table counted in pieces, as a loose file of its size would be: none when it
// passes.
std::optional<ArchivedTable> countFirst(QIODevice& device, qint64 offset, qint64 packedSize,
                                        qint64 fullSize)
{
    if (packedSize == 0) {
        DeviceSource stored(device, offset, fullSize);
        if (const FileResult counted = precheckTable(stored, fullSize); !counted.ok())
            return failure(FileError::TableRefused, counted.text);
        return std::nullopt;
    }
    InflatingSource inflating(device, offset, packedSize, fullSize);
    const FileResult counted = precheckTable(inflating, fullSize);
    // A stream that breaks is told as broken, unless the count had already refused the table.
    if (!counted.ok())
        return failure(FileError::TableRefused, counted.text);
    if (inflating.error() != FileError::None)
        return inflationFailure(inflating.error(), device);
    return std::nullopt;
}

} // namespace

bool isArchivePath(const QString& path)
{
    return path.endsWith(QLatin1StringView(".lod"), Qt::CaseInsensitive);
}

bool isArchiveFile(const QString& path)
{
    if (isArchivePath(path))
        return true;
    QFile file(path);
    char head[sizeof(Mark)];
    return file.open(QIODevice::ReadOnly) &&
           file.read(head, sizeof(head)) == qint64(sizeof(head)) &&
           std::memcmp(head, Mark, sizeof(Mark)) == 0;
}

ArchivedTable readTableFromArchive(const QString& path, qint64 limit)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(file);
    return readTableFromArchive(file, limit);
}

ArchivedTable readTableFromArchive(QIODevice& device, qint64 limit, qint64 countedFirst)
{
    Q_ASSERT(limit <= MaxTableFileSize);
    const qint64 fileSize = device.size();
    char head[CountOffset + 4];
    if (fileSize < qint64(sizeof(Mark)))
        return failure(FileError::NotAnArchive);
    if (!readAt(device, 0, head, sizeof(Mark)))
        return readFailure(device);
    if (std::memcmp(head, Mark, sizeof(Mark)) != 0)
        return failure(FileError::NotAnArchive);
    if (fileSize < qint64(sizeof(head)))
        return failure(FileError::ArchiveTableOutOfFile);
    if (!readAt(device, 0, head, sizeof(head)))
        return readFailure(device);
    // 64-bit sums throughout: a u32 offset plus a u32 size may not wrap round.
    const qint64 count = le32(head + CountOffset);
    const qint64 tableEnd = TableOffset + count * EntrySize;
    if (tableEnd > fileSize)
        return failure(FileError::ArchiveTableOutOfFile);
    // Before the table is read: a large sparse file may claim millions of entries.
    if (count > MaxArchiveEntries)
        return failure(FileError::TooManyEntries, QString::number(count));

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
                return failure(FileError::EntryOutOfFile);
            // Its bytes would be the archive's own header or entries read as a table.
            if (storedSize > 0 && offset < tableEnd)
                return failure(FileError::EntryOverlapsTable);
            // Before any inflating: a few bytes of stream may claim gigabytes.
            if (fullSize > limit)
                return failure(FileError::TooLarge);
            // No stream of that full size is longer; such a claim is not read into memory.
            if (packedSize > qint64(compressBound(uLong(fullSize))))
                return failure(FileError::SizeMismatch);
            if (fullSize > countedFirst) {
                if (auto refused = countFirst(device, offset, packedSize, fullSize))
                    return *refused;
            }
            // The entry is held whole, as a loose file is.
            try {
                if (packedSize != 0)
                    return inflateEntry(device, offset, packedSize, fullSize);
                QByteArray bytes(fullSize, Qt::Uninitialized);
                if (!readAt(device, offset, bytes.data(), fullSize))
                    return readFailure(device);
                return {{}, bytes};
            } catch (const std::bad_alloc&) {
                return outOfMemory();
            }
        }
    }
    return failure(FileError::NoTableInArchive);
}

} // namespace gildrake
