#pragma once

#include "tables/byte_sink.h"
#include "tables/file_result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace gildrake
{

enum class Overwrite {
    Allowed, // a file standing at the path is replaced
    Never,   // the file is put in place only while nothing stands at the path
};

// Writes the bytes beside path under a temporary name, then moves them to path in one step,
// so an earlier file there stays whole when anything fails and no temporary file is left.
// The temporary files that saves killed before their end left in that folder go first; those
// of saves still running, in another copy of the program too, stay. A file replaced keeps its
// mode bits (on Windows, its read-only attribute).
// A symbolic link at path is neither written through nor replaced (FileError::SymbolicLink).
// With Overwrite::Never, whatever stands at path at that last step, a file another program
// saved meanwhile included, stays as it is (FileError::Exists).
FileResult commitFile(const QString& path, QByteArrayView bytes, Overwrite overwrite);

// commitFile() with the bytes handed to a sink by produce(): when produce() fails, its
// result is the commit's and nothing is put in place. The size the file will likely have, when
// known, lets the disk make room for it at once.
FileResult commitFile(const QString& path, const std::function<FileResult(ByteSink&)>& produce,
                      Overwrite overwrite, qint64 expectedSize = 0);

// Makes the folder and those above it that are missing. On failure the text is the cause
// alone, in French ("l'accès est refusé"), for a message that names the folder.
FileResult makeFolder(const QString& path);

// True when a file stands at path whose owner may not write it: its owner's write bit is clear
// (on Windows, its read-only attribute is set). A link at path is not followed.
bool isReadOnlyFile(const QString& path);

// Refused when path itself is a symbolic link, dangling or not; the folders leading to it
// may be links.
FileResult refuseSymbolicLink(const QString& path);

} // namespace gildrake
