#pragma once

#include "file_result.h"
#include "parsed_table.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace gildrake
{

// An archive's entry table at 32 bytes an entry: 1 MiB of it at most.
inline constexpr qint64 MaxArchiveEntries = 32768;

struct ArchivedTable {
    FileResult result;
    QByteArray bytes; // set when result is ok
    bool ok() const { return result.ok(); }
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
ArchivedTable readTableFromArchive(const QString& path, qint64 limit = MaxTableFileSize);
// The same over an open, seekable device. limit must not exceed MaxTableFileSize.
ArchivedTable readTableFromArchive(QIODevice& archive, qint64 limit = MaxTableFileSize,
                                   qint64 countedFirst = CountedFirstFileSize);

} // namespace gildrake
