#pragma once

#include "grid.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace gildrake
{

// Why the trait table could not be taken out of a game archive.
enum class ArchiveError {
    None,
    Unreadable,         // the system refused to open or read the file
    NotAnArchive,       // no "LOD" mark at the start
    TableOutOfFile,     // the entry count or the entry table runs past the end
    TooManyEntries,     // more entries than any archive of the game holds
    NoTable,            // no entry named artraits.txt
    EntryOutOfFile,     // the entry's data runs past the end
    EntryOverlapsTable, // the entry's data lies in the header or the entry table
    TooLarge,           // the entry's full size is over the load limit
    BadStream,          // the compressed data is corrupt or cut short
    SizeMismatch,       // the compressed data does not give exactly the full size
    TableRefused,       // the table is refused as a loose file of its shape or encoding is
};

// An archive's entry table at 32 bytes an entry: 1 MiB of it at most.
inline constexpr qint64 MaxArchiveEntries = 32768;

struct ArchivedTable {
    ArchiveError error = ArchiveError::None;
    QString message; // French, for the player; empty when ok
    QByteArray bytes;
    bool ok() const { return error == ArchiveError::None; }
};

// Whether a chosen path names a game archive rather than a table.
bool isArchivePath(const QString& path);
// Whether the file is taken as a game archive: it begins with the archive mark, whatever its
// name (mods pack theirs under other suffixes), or its name ends in ".lod", so that a ".lod"
// without the mark is refused as an archive rather than listed as binary lines.
bool isArchiveFile(const QString& path);

// The bytes of the entry "artraits.txt" (any case; the first one when there are several).
// Reads only the header, the entry table up to that entry and the entry's own data; sizes
// come from the file and are checked against its length and the limit before anything is
// allocated from them. An entry over countedFirst bytes is first inflated (or read) in pieces
// through the loose file's shape count, so that refusing it costs a buffer, not the entry.
// The file is opened read-only.
ArchivedTable readTableFromArchive(const QString& path, qint64 limit = Grid::MaxFileSize);
// The same over an open, seekable device. limit must not exceed Grid::MaxFileSize.
ArchivedTable readTableFromArchive(QIODevice& archive, qint64 limit = Grid::MaxFileSize,
                                   qint64 countedFirst = Grid::PrecheckedFileSize);

} // namespace gildrake
