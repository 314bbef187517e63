#include "file_commit.h"

#include "file_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace gildrake
{

namespace
{

FileResult unwritable(int systemError, const QString& toolkitText)
{
    return {FileError::Unwritable, QStringLiteral("Impossible d'écrire le fichier : %1.")
                                       .arg(fileErrorText(systemError, toolkitText))};
}

FileResult unwritable(int systemError)
{
    return unwritable(systemError, qt_error_string(systemError));
}

FileResult standsThere()
{
    return {FileError::Exists, QStringLiteral("Impossible d'écrire le fichier : un fichier de ce "
                                              "nom est apparu pendant l'enregistrement.")};
}

#ifdef Q_OS_WIN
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
#endif

// The name a save gives its temporary file (TemporaryFile::open()): a dot, the work file's
// name, a dot, eight hex digits, ".tmp". The work file's form belongs to the files layer above;
// this is the one place below it that knows it. (No QRegularExpression: its JIT stack crashes
// the Windows build when a thread that used it ends.)
bool isTemporaryName(QStringView name)
{
#ifdef Q_OS_WIN
    // As the file system compares names.
    constexpr Qt::CaseSensitivity Case = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity Case = Qt::CaseSensitive;
#endif
    constexpr QLatin1StringView Start(".(TXT_");
    constexpr QLatin1StringView End(")_Artraits.scp.");
    constexpr QLatin1StringView Suffix(".tmp");
    constexpr qsizetype Digits = 8;
    const qsizetype end = name.size() - Suffix.size() - Digits - End.size();
    if (end <= Start.size() || !name.startsWith(Start, Case) || !name.endsWith(Suffix, Case) ||
        name.sliced(end, End.size()).compare(End, Case) != 0)
        return false;
    const QStringView digits = name.sliced(end + End.size(), Digits);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
               (Case == Qt::CaseInsensitive && c >= u'A' && c <= u'F');
    });
}

#ifdef Q_OS_UNIX
// Removes the file unless a running save holds its lock. Nothing is opened through a link, nor
// anything that is no plain file (opening a pipe or a device may wait or act).
void removeIfUnheld(int folder, const char* name)
{
    struct stat seen;
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return;
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat locked;
    // The name must still be the file locked when it goes.
    if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) == 0 && seen.st_dev == locked.st_dev &&
        seen.st_ino == locked.st_ino)
        ::unlinkat(folder, name, 0);
    ::close(fd);
}
#endif

// The temporary files of saves that were killed before their end. A running save, of another
// copy of the program too, holds its own, which stays.
void removeLeftovers(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        // Only hidden names are decoded: a game's folder holds thousands of others.
        if (entry->d_name[0] == '.' && isTemporaryName(QFile::decodeName(entry->d_name)))
            removeIfUnheld(::dirfd(listing), entry->d_name);
    }
    ::closedir(listing);
#else
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isTemporaryName(name))
            continue;
        const QString native = nativePath(dir.filePath(name));
        const DWORD attributes = GetFileAttributesW(wide(native));
        // A running save's handle shares no deletion, so that deleting its file fails. A link
        // is left, never followed.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            DeleteFileW(wide(native));
    }
#endif
}

// The bytes in a new file of the target's folder, which a rename then puts in place. The file
// is held from its creation until it is moved or removed, so that another save's cleaning
// (removeLeftovers()) never takes it: locked on POSIX, opened without sharing its deletion on
// Windows. It is removed again unless release() says it has been moved.
class TemporaryFile : public ByteSink
{
public:
    FileResult open(const QString& target)
    {
        const QFileInfo info(target);
        const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName();
        // The name ends in ".tmp": no chooser's filter lists it.
        for (int attempt = 0;; ++attempt) {
            m_path = stem + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8,
                                                          16, QLatin1Char('0'));
            bool taken = false;
            const FileResult created = create(&taken);
            if (created.ok())
                break;
            if (!taken || attempt == 100)
                return created;
        }
        m_owned = true;
        return {};
    }
    bool put(QByteArrayView bytes) override
    {
#ifdef Q_OS_UNIX
        return putAll({&bytes, 1});
#else
        if (!m_failure.ok())
            return false;
        // The system's error number is taken right after the call that failed.
        errno = 0;
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            m_failure = unwritable(errno, m_file.errorString());
        return m_failure.ok();
#endif
    }
#ifdef Q_OS_UNIX
    // In as few calls as the system takes, and the disk set to work on each MiB as it comes
    // rather than all at the end.
    bool putAll(std::span<const QByteArrayView> pieces) override
    {
        if (!m_failure.ok())
            return false;
        const int fd = m_file.handle();
        iovec parts[128];
        size_t next = 0;
        qsizetype skip = 0; // of pieces[next], already written
        while (next < pieces.size()) {
            int count = 0;
            for (size_t i = next; i < pieces.size() && count < int(std::size(parts)); ++i) {
                const qsizetype from = i == next ? skip : 0;
                if (pieces[i].size() > from)
                    parts[count++] = {const_cast<char*>(pieces[i].data()) + from,
                                      size_t(pieces[i].size() - from)};
            }
            if (count == 0)
                break;
            const ssize_t n = ::writev(fd, parts, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that took nothing without a cause is a full disk.
                m_failure = unwritable(n < 0 ? errno : ENOSPC);
                return false;
            }
            m_written += n;
            for (qsizetype left = n; left > 0 && next < pieces.size();) {
                const qsizetype rest = pieces[next].size() - skip;
                if (left < rest) {
                    skip += left;
                    break;
                }
                left -= rest;
                ++next;
                skip = 0;
            }
            while (next < pieces.size() && pieces[next].size() == skip) {
                ++next;
                skip = 0;
            }
        }
#ifdef Q_OS_LINUX
        // A failure here shows again in the fsync() at the end.
        if (m_written - m_flushed >= WritebackStep) {
            ::sync_file_range(fd, m_flushed, m_written - m_flushed, SYNC_FILE_RANGE_WRITE);
            m_flushed = m_written;
        }
#endif
        return true;
    }
#endif
    bool restart() override
    {
#ifdef Q_OS_UNIX
        if (m_failure.ok() &&
            !(::ftruncate(m_file.handle(), 0) == 0 && ::lseek(m_file.handle(), 0, SEEK_SET) == 0))
            m_failure = unwritable(errno);
        m_written = m_flushed = m_allocated = 0;
#else
        if (m_failure.ok() && !(m_file.resize(0) && m_file.seek(0)))
            m_failure = unwritable(errno, m_file.errorString());
#endif
        return m_failure.ok();
    }
    // Once every piece was put: whether the disk holds them all. The file stays open, and so
    // held, until it is moved.
    FileResult finish()
    {
#ifdef Q_OS_LINUX
        // The room made for a longer file goes again.
        if (m_failure.ok() && m_allocated > m_written &&
            ::ftruncate(m_file.handle(), m_written) != 0)
            m_failure = unwritable(errno);
#endif
        if (!m_failure.ok())
            return m_failure;
#ifdef Q_OS_UNIX
        // A disk that cannot keep the bytes may only say so here.
        if (::fsync(m_file.handle()) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
            return unwritable(errno);
#endif
        return {};
    }
    // Makes room for a file of about `size` bytes at once, rather than a piece at a time as
    // they come; a disk without that room says so at the writes.
    void expect(qint64 size)
    {
#ifdef Q_OS_LINUX
        if (size > 0 && ::fallocate(m_file.handle(), 0, 0, size) == 0)
            m_allocated = size;
#else
        Q_UNUSED(size);
#endif
    }
#ifdef Q_OS_WIN
    // Renames the open file, which MoveFileExW cannot do while it is held.
    bool moveTo(const QString& path, bool replace)
    {
        const QString native = nativePath(path);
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
#else
    QByteArray nativePath() const
    {
        return QFile::encodeName(m_path);
    }
    // The mode bits exactly, set-group-ID and the like included, whoever saves.
    void takeModeOf(const QString& path)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::fchmod(m_file.handle(), info.st_mode & 07777);
    }
#endif
    void release()
    {
        m_owned = false;
    }

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        m_file.close();
        if (m_owned)
            QFile::remove(m_path);
    }

private:
    // Makes the file at m_path and holds it; taken says the name was in use.
    FileResult create(bool* taken)
    {
#ifdef Q_OS_WIN
        // With the right to rename it, which Qt's own handle lacks: the file is moved while it
        // is still open, so that no other save's cleaning can take it between its close and
        // its move. Its deletion is shared with no one.
        const QString native = nativePath(m_path);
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
#else
        m_file.setFileName(m_path);
        errno = 0;
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            *taken = errno == EEXIST;
            return unwritable(errno, m_file.errorString());
        }
        // Another save's cleaning may take the file between its creation and its lock; then
        // it removes it, and another name is tried. A file system without locks keeps the
        // file unlocked, and its cleaning never removes anything.
        const int fd = m_file.handle();
        bool lost = false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat info;
            lost = ::fstat(fd, &info) == 0 && info.st_nlink == 0;
        } else {
            lost = errno == EWOULDBLOCK;
        }
        if (lost) {
            m_file.close();
            *taken = true;
            return unwritable(EEXIST);
        }
        return {};
#endif
    }

    QFile m_file;
    QString m_path;
    bool m_owned = false;
    FileResult m_failure; // the first write that failed
#ifdef Q_OS_UNIX
    static constexpr qint64 WritebackStep = 1 << 20;
    qint64 m_written = 0;
    qint64 m_flushed = 0;   // the bytes the disk was set to work on
    qint64 m_allocated = 0; // the file's size once room was made for it
#endif
};

FileResult moveReplacing(TemporaryFile& temp, const QString& path)
{
#ifdef Q_OS_WIN
    const QString native = nativePath(path);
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
    if (!temp.moveTo(path, true)) {
        const DWORD code = GetLastError();
        if (readOnly)
            SetFileAttributesW(wide(native), earlier);
        SetLastError(code);
        return lastErrorFailure();
    }
    temp.release();
    if (readOnly) {
        // The new file is still held: the name is its own.
        const DWORD now = GetFileAttributesW(wide(native));
        if (now != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(wide(native), now | FILE_ATTRIBUTE_READONLY);
    }
#else
    temp.takeModeOf(path);
    // rename() replaces a link that took the name meanwhile, never what it points to.
    if (::rename(temp.nativePath().constData(), QFile::encodeName(path).constData()) != 0)
        return unwritable(errno);
    temp.release();
#endif
    return {};
}

FileResult moveIfFree(TemporaryFile& temp, const QString& path)
{
#ifdef Q_OS_WIN
    if (!temp.moveTo(path, false)) {
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            return standsThere();
        SetLastError(code);
        return lastErrorFailure();
    }
    temp.release();
    return {};
#else
    const QByteArray from = temp.nativePath();
    const QByteArray to = QFile::encodeName(path);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        temp.release();
        return {};
    }
    if (errno == EEXIST)
        return standsThere();
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return unwritable(errno);
#endif
    // A second name for the file fails when the name is taken; then the first goes.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        temp.release();
        return {};
    }
    if (errno == EEXIST)
        return standsThere();
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return unwritable(errno);
    // A file system with neither: the name is checked just before the rename, the closest
    // it allows.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return standsThere();
    return moveReplacing(temp, path);
#endif
}

FileResult folderNotMade(int systemError, const QString& toolkitText)
{
    return {FileError::Unwritable, fileErrorText(systemError, toolkitText)};
}

} // namespace

FileResult makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return {};
#ifdef Q_OS_UNIX
    // One step at a time, so that the step that fails gives its own reason.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    for (qsizetype end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray step = end < 0 ? native : native.left(end);
        struct stat info;
        if (::stat(step.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return folderNotMade(ENOTDIR, {});
        } else if (errno != ENOENT) {
            return folderNotMade(errno, qt_error_string(errno));
        } else if (::mkdir(step.constData(), 0777) != 0 && errno != EEXIST) {
            return folderNotMade(errno, qt_error_string(errno));
        }
        if (end < 0)
            return {};
    }
#else
    if (QDir().mkpath(path))
        return {};
    return folderNotMade(0, QStringLiteral("le système a refusé de le créer"));
#endif
}

bool isReadOnlyFile(const QString& path)
{
#ifdef Q_OS_WIN
    const DWORD attributes = GetFileAttributesW(wide(nativePath(path)));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
#else
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           !(info.st_mode & S_IWUSR);
#endif
}

FileResult refuseSymbolicLink(const QString& path)
{
    if (!QFileInfo(path).isSymLink())
        return {};
    return {FileError::SymbolicLink,
            QStringLiteral("Impossible d'écrire le fichier : c'est un lien symbolique, et le "
                           "programme n'écrit jamais à travers un lien.")};
}

FileResult commitFile(const QString& path, QByteArrayView bytes, Overwrite overwrite)
{
    return commitFile(
        path,
        [bytes](ByteSink& sink) {
            sink.put(bytes);
            return FileResult{};
        },
        overwrite);
}

FileResult commitFile(const QString& path, const std::function<FileResult(ByteSink&)>& produce,
                      Overwrite overwrite, qint64 expectedSize)
{
    if (FileResult link = refuseSymbolicLink(path); !link.ok())
        return link;
    removeLeftovers(QFileInfo(path).absolutePath());
    TemporaryFile temp;
    if (FileResult opened = temp.open(path); !opened.ok())
        return opened;
    temp.expect(expectedSize);
    const FileResult produced = produce(temp);
    // A failed write says more than what its producer made of it.
    if (FileResult written = temp.finish(); !written.ok())
        return written;
    if (!produced.ok())
        return produced;
    if (overwrite == Overwrite::Never)
        return moveIfFree(temp, path);
    // Checked again at the last moment: a link may have taken the name while the bytes went out.
    if (FileResult link = refuseSymbolicLink(path); !link.ok())
        return link;
    return moveReplacing(temp, path);
}

} // namespace gildrake
