// Committing a file on Windows: a temporary file whose deletion is shared with no one, renamed
// while it is still open.
#include "file_commit.h"

#include "file_commit_platform.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace gildrake
{

namespace commit
{

namespace
{

FileResult lastErrorFailure()
{
    // fileErrorText() reads the cause from the last error, which the toolkit's text may reset.
    const DWORD code = GetLastError();
    const QString text = qt_error_string(int(code));
    SetLastError(code);
    return unwritable(0, text);
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

const wchar_t* wide(const QString& native)
{
    return reinterpret_cast<const wchar_t*>(native.utf16());
}

class WindowsTemporaryFile : public TemporaryFile
{
public:
    using TemporaryFile::TemporaryFile;

    FileResult create(bool* taken) override
    {
        // With the right to rename it, which Qt's own handle lacks: the file is moved while it
        // is still open, so that no other save's cleaning can take it between its close and
        // its move. Its deletion is shared with no one.
        const QString native = nativePath(path());
        const HANDLE handle =
            CreateFileW(wide(native), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            *taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
            return lastErrorFailure();
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
        if (fd < 0) {
            const int error = errno;
            CloseHandle(handle);
            DeleteFileW(wide(native));
            return unwritable(error);
        }
        if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                         QFileDevice::AutoCloseHandle)) {
            _close(fd);
            DeleteFileW(wide(native));
            return unwritable(0, m_file.errorString());
        }
        return {};
    }

    bool put(QByteArrayView bytes) override
    {
        if (!m_failure.ok())
            return false;
        // The system's error number is taken right after the call that failed.
        errno = 0;
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            m_failure = unwritable(errno, m_file.errorString());
        return m_failure.ok();
    }
    bool restart() override
    {
        if (m_failure.ok() && !(m_file.resize(0) && m_file.seek(0)))
            m_failure = unwritable(errno, m_file.errorString());
        return m_failure.ok();
    }
    FileResult finish() override { return m_failure; }
    void expect(qint64) override {}
    FileResult moveReplacing(const QString& target) override
    {
        const QString native = nativePath(target);
        // A read-only file cannot be replaced: the attribute goes over to the new file, and back
        // to the old one when the move fails.
        const DWORD earlier = GetFileAttributesW(wide(native));
        const bool readOnly = earlier != INVALID_FILE_ATTRIBUTES &&
                              (earlier & FILE_ATTRIBUTE_READONLY) &&
                              !(earlier & FILE_ATTRIBUTE_DIRECTORY);
        if (readOnly) {
            const DWORD writable = earlier & ~DWORD(FILE_ATTRIBUTE_READONLY);
            if (!SetFileAttributesW(wide(native), writable ? writable : FILE_ATTRIBUTE_NORMAL))
                return lastErrorFailure();
        }
        // Moving onto a link replaces the link, never what it points to.
        if (!moveTo(target, true)) {
            const DWORD code = GetLastError();
            if (readOnly)
                SetFileAttributesW(wide(native), earlier);
            SetLastError(code);
            return lastErrorFailure();
        }
        release();
        if (readOnly) {
            // The new file is still held: the name is its own.
            const DWORD now = GetFileAttributesW(wide(native));
            if (now != INVALID_FILE_ATTRIBUTES)
                SetFileAttributesW(wide(native), now | FILE_ATTRIBUTE_READONLY);
        }
        return {};
    }
    FileResult moveIfFree(const QString& target) override
    {
        if (!moveTo(target, false)) {
            const DWORD code = GetLastError();
            if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
                return standsThere();
            SetLastError(code);
            return lastErrorFailure();
        }
        release();
        return {};
    }

private:
    // Renames the open file, which MoveFileExW cannot do while it is held.
    bool moveTo(const QString& target, bool replace)
    {
        const QString native = nativePath(target);
        const DWORD nameBytes = DWORD(native.size() * sizeof(wchar_t));
        // The structure's one character leaves room for the final zero.
        std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = replace;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = nameBytes;
        std::memcpy(rename->FileName, native.utf16(), nameBytes);
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle()));
        return SetFileInformationByHandle(handle, FileRenameInfo, rename, DWORD(buffer.size()));
    }

    QFile m_file;
    FileResult m_failure; // the first write that failed
};

} // namespace

void removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isTemporaryName(name, Qt::CaseInsensitive))
            continue;
        const QString native = nativePath(dir.filePath(name));
        const DWORD attributes = GetFileAttributesW(wide(native));
        // A running save's handle shares no deletion, so that deleting its file fails. A link
        // is left, never followed.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            DeleteFileW(wide(native));
    }
}

std::unique_ptr<TemporaryFile> newTemporaryFile(const QString& path)
{
    return std::make_unique<WindowsTemporaryFile>(path);
}

FileResult makeMissingFolders(const QString& path)
{
    if (QDir().mkpath(path))
        return {};
    return folderNotMade(0, QStringLiteral("le système a refusé de le créer"));
}

} // namespace commit

bool isReadOnlyFile(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(commit::wide(commit::nativePath(path)));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}

} // namespace gildrake
