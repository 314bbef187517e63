#include "file_commit.h"

#include "file_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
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

#ifdef Q_OS_UNIX
FileResult unwritable(int systemError)
{
    return unwritable(systemError, qt_error_string(systemError));
}
#endif

FileResult standsThere()
{
    return {FileError::Exists, QStringLiteral("Impossible d'écrire le fichier : un fichier de ce "
                                              "nom est apparu pendant l'enregistrement.")};
}

#ifdef Q_OS_WIN
FileResult moveFailed()
{
    // fileErrorText() reads the cause from the last error, which the toolkit's text may reset.
    const DWORD code = GetLastError();
    const QString text = qt_error_string(int(code));
    SetLastError(code);
    return unwritable(0, text);
}
#endif

// The bytes in a new file of the target's folder, which a rename then puts in place. The file
// is removed again unless release() says it has been moved.
class TemporaryFile : public ByteSink
{
public:
    FileResult open(const QString& target)
    {
        const QFileInfo info(target);
        const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName();
        // The name ends in ".tmp": no chooser's filter lists it.
        for (int attempt = 0;; ++attempt) {
            m_file.setFileName(stem +
                               QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(),
                                                             8, 16, QLatin1Char('0')));
            errno = 0;
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                break;
            if (errno != EEXIST || attempt == 100)
                return unwritable(errno, m_file.errorString());
        }
        m_owned = true;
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
    // Once every piece was put: whether the disk holds them all.
    FileResult close()
    {
        if (!m_failure.ok())
            return m_failure;
#ifdef Q_OS_UNIX
        // A disk that cannot keep the bytes may only say so here.
        if (::fsync(m_file.handle()) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
            return unwritable(errno);
#endif
        m_file.close();
        return {};
    }
    QString path() const
    {
        return m_file.fileName();
    }
    QByteArray nativePath() const
    {
        return QFile::encodeName(m_file.fileName());
    }
    void setPermissions(QFileDevice::Permissions permissions)
    {
        m_file.setPermissions(permissions);
    }
    void release()
    {
        m_owned = false;
    }

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!m_owned)
            return;
        m_file.close();
        QFile::remove(m_file.fileName());
    }

private:
    QFile m_file;
    bool m_owned = false;
    FileResult m_failure; // the first write that failed
};

FileResult moveReplacing(TemporaryFile& temp, const QString& path)
{
#ifdef Q_OS_WIN
    // Moving onto a link replaces the link, never what it points to.
    if (!MoveFileExW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(temp.path()).utf16()),
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return moveFailed();
#else
    // rename() replaces a link that took the name meanwhile, never what it points to.
    if (::rename(temp.nativePath().constData(), QFile::encodeName(path).constData()) != 0)
        return unwritable(errno);
#endif
    temp.release();
    return {};
}

FileResult moveIfFree(TemporaryFile& temp, const QString& path)
{
#ifdef Q_OS_WIN
    if (!MoveFileExW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(temp.path()).utf16()),
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
            MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            return standsThere();
        SetLastError(code);
        return moveFailed();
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
                      Overwrite overwrite)
{
    if (FileResult link = refuseSymbolicLink(path); !link.ok())
        return link;
    TemporaryFile temp;
    if (FileResult opened = temp.open(path); !opened.ok())
        return opened;
    const FileResult produced = produce(temp);
    // A failed write says more than what its producer made of it.
    if (FileResult written = temp.close(); !written.ok())
        return written;
    if (!produced.ok())
        return produced;
    if (overwrite == Overwrite::Never)
        return moveIfFree(temp, path);
    // A file replaced keeps its permissions, as an editor's save would.
    const QFileInfo earlier(path);
    if (earlier.exists())
        temp.setPermissions(earlier.permissions());
    // Checked again at the last moment: a link may have taken the name while the bytes went out.
    if (FileResult link = refuseSymbolicLink(path); !link.ok())
        return link;
    return moveReplacing(temp, path);
}

} // namespace gildrake
