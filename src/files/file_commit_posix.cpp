// Committing a file on POSIX systems: a locked temporary file, a rename that replaces nothing
// when asked to.
#include "file_commit.h"

#include "file_commit_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace gildrake
{

namespace commit
{

namespace
{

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

class PosixTemporaryFile : public TemporaryFile
{
public:
    using TemporaryFile::TemporaryFile;

    FileResult create(bool* taken) override
    {
        m_file.setFileName(path());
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
    }

    bool put(QByteArrayView bytes) override { return putAll({&bytes, 1}); }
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
    bool restart() override
    {
        if (m_failure.ok() &&
            !(::ftruncate(m_file.handle(), 0) == 0 && ::lseek(m_file.handle(), 0, SEEK_SET) == 0))
            m_failure = unwritable(errno);
        m_written = m_flushed = m_allocated = 0;
        return m_failure.ok();
    }
    FileResult finish() override
    {
#ifdef Q_OS_LINUX
        // The room made for a longer file goes again.
        if (m_failure.ok() && m_allocated > m_written &&
            ::ftruncate(m_file.handle(), m_written) != 0)
            m_failure = unwritable(errno);
#endif
        if (!m_failure.ok())
            return m_failure;
        // A disk that cannot keep the bytes may only say so here.
        if (::fsync(m_file.handle()) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
            return unwritable(errno);
        return {};
    }
    void expect(qint64 size) override
    {
#ifdef Q_OS_LINUX
        if (size > 0 && ::fallocate(m_file.handle(), 0, 0, size) == 0)
            m_allocated = size;
#else
        Q_UNUSED(size);
#endif
    }
    FileResult moveReplacing(const QString& target) override
    {
        takeModeOf(target);
        // rename() replaces a link that took the name meanwhile, never what it points to.
        if (::rename(nativePath().constData(), QFile::encodeName(target).constData()) != 0)
            return unwritable(errno);
        release();
        return {};
    }
    FileResult moveIfFree(const QString& target) override
    {
        const QByteArray from = nativePath();
        const QByteArray to = QFile::encodeName(target);
#ifdef Q_OS_LINUX
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0) {
            release();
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
            release();
            return {};
        }
        if (errno == EEXIST)
            return standsThere();
        if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
            return unwritable(errno);
        // A file system with neither: the name is checked just before the rename, the closest
        // it allows.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            return standsThere();
        return moveReplacing(target);
    }

private:
    QByteArray nativePath() const
    {
        return QFile::encodeName(path());
    }
    // The mode bits exactly, set-group-ID and the like included, whoever saves.
    void takeModeOf(const QString& target)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::fchmod(m_file.handle(), info.st_mode & 07777);
    }

    static constexpr qint64 WritebackStep = 1 << 20;
    QFile m_file;
    FileResult m_failure; // the first write that failed
    qint64 m_written = 0;
    qint64 m_flushed = 0;   // the bytes the disk was set to work on
    qint64 m_allocated = 0; // the file's size once room was made for it
};

} // namespace

void removeLeftovers(const QString& folder)
{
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
        if (entry->d_name[0] == '.' &&
            isTemporaryName(QFile::decodeName(entry->d_name), Qt::CaseSensitive))
            removeIfUnheld(::dirfd(listing), entry->d_name);
    }
    ::closedir(listing);
}

std::unique_ptr<TemporaryFile> newTemporaryFile(const QString& path)
{
    return std::make_unique<PosixTemporaryFile>(path);
}

FileResult makeMissingFolders(const QString& path)
{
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
}

} // namespace commit

bool isReadOnlyFile(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           !(info.st_mode & S_IWUSR);
}

} // namespace gildrake
