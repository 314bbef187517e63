#pragma once

// What commitFile() asks of the system, one form for POSIX (file_commit_posix.cpp) and one for
// Windows (file_commit_windows.cpp), with what both share (file_commit.cpp). For those three
// files alone.

#include "tables/byte_sink.h"
#include "tables/file_result.h"

#include <QFile>
#include <QString>
#include <QStringView>

#include <memory>

namespace gildrake::commit
{

FileResult unwritable(int systemError, const QString& toolkitText);
FileResult unwritable(int systemError);
FileResult standsThere();
FileResult folderNotMade(int systemError, const QString& toolkitText);

// The name a save gives its temporary file (openTemporaryFile()), compared as the file system
// compares names.
bool isTemporaryName(QStringView name, Qt::CaseSensitivity nameCase);

// The temporary files of saves that were killed before their end. A running save, of another
// copy of the program too, holds its own, which stays.
void removeLeftovers(const QString& folder);

// The bytes in a new file of the target's folder, which a rename then puts in place. The file
// is held from its creation until it is moved or removed, so that another save's cleaning
// (removeLeftovers()) never takes it: locked on POSIX, opened without sharing its deletion on
// Windows. It is removed again unless release() says it has been moved.
class TemporaryFile : public ByteSink
{
public:
    explicit TemporaryFile(QString path) : m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // The system's form has closed the file by now.
    ~TemporaryFile() override
    {
        if (m_owned)
            QFile::remove(m_path);
    }

    const QString& path() const { return m_path; }
    // Once the file is made: it is removed again unless moved.
    void hold() { m_owned = true; }
    void release() { m_owned = false; }

    // Makes the file at path() and holds it; taken says the name was in use.
    virtual FileResult create(bool* taken) = 0;
    // Once every piece was put: whether the disk holds them all. The file stays open, and so
    // held, until it is moved.
    virtual FileResult finish() = 0;
    // Makes room for a file of about `size` bytes at once, rather than a piece at a time as
    // they come; a disk without that room says so at the writes.
    virtual void expect(qint64 size) = 0;
    // Puts the file at path, replacing what stands there (a link itself, never what it points
    // to) and keeping a replaced file's mode bits or read-only attribute.
    virtual FileResult moveReplacing(const QString& path) = 0;
    // Puts the file at path only while nothing stands there (FileError::Exists otherwise).
    virtual FileResult moveIfFree(const QString& path) = 0;

private:
    QString m_path;
    bool m_owned = false;
};

// The system's form of a temporary file at path, not made yet (TemporaryFile::create()).
std::unique_ptr<TemporaryFile> newTemporaryFile(const QString& path);

// Makes the folder and those above it that are missing, the folder itself being none.
FileResult makeMissingFolders(const QString& path);

} // namespace gildrake::commit
