#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace gildrake
{

// What tells one file from another, and a file from itself after someone changed it: the
// file system's own identity (device and inode; volume and file index on Windows), with the
// size and the modification time. A path alone cannot tell, since a file may be replaced or
// renamed under it.
struct FileStamp {
    quint64 device = 0;
    quint64 file = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file standing at path now; none when no file is there. A symbolic link
// at path gives none: a save never replaces one.
std::optional<FileStamp> fileStamp(const QString& path);

} // namespace gildrake
