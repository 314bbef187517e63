#pragma once

#include <QString>

namespace gildrake
{

// Why a table could not be read or written.
enum class FileError {
    None,
    Missing,      // no file at that path
    NotAFile,     // a folder or something else that is no regular file
    TooLarge,     // over the size limit
    TooManyCells, // a shape that would cost far more memory than its file
    Encoding,     // UTF-16 without its BOM, or malformed UTF-16
    Unreadable,   // the system refused to open or read it
    // Taking the table out of a game archive (Unreadable and TooLarge serve there too):
    NotAnArchive,          // no "LOD" mark at the start
    ArchiveTableOutOfFile, // the entry count or the entry table runs past the end
    TooManyEntries,        // more entries than any archive of the game holds
    NoTableInArchive,      // no entry named artraits.txt
    EntryOutOfFile,        // the entry's data runs past the end
    EntryOverlapsTable,    // the entry's data lies in the header or the entry table
    BadStream,             // the compressed data is corrupt or cut short
    SizeMismatch,          // the compressed data does not give exactly the full size
    TableRefused,          // the table is refused as a loose file of its shape or encoding is
    CellNotWritable,       // a cell the file's form or code page cannot hold
    WouldReadOtherwise,    // the bytes would read back as other cells or in another page
    Unwritable,            // the system refused to write or commit the file
    Exists,                // a file stands where the save was to create one
    SymbolicLink,          // the path is a symbolic link, which a save never writes through
};

// The outcome of every load and save: a kind for the program, a French text for the player.
struct FileResult {
    FileError kind = FileError::None;
    QString text; // empty when ok

    bool ok() const { return kind == FileError::None; }
};

} // namespace gildrake
