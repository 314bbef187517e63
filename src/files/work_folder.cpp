#include "work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <unistd.h>

namespace gildrake
{

namespace
{

bool usable(const QString& folder)
{
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && !QDir(folder).isRoot();
}

// Symbolic links (/bin -> /usr/bin) must not hide an installed copy.
QString resolved(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// The executable's folder in the file system's own bytes: Qt's decoded path is empty or
// altered when those bytes are not valid in the system's encoding.
QByteArray runningProgramFolderBytes()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return QFile::encodeName(QCoreApplication::applicationDirPath());
    QByteArray path(buffer, length);
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

WorkFolder chooseWorkFolder(const QByteArray& programFolder, const QString& installFolder,
                            const QString& dataFolder)
{
    const QString decoded = QFile::decodeName(programFolder);
    const bool exact = !programFolder.isEmpty() && QFile::encodeName(decoded) == programFolder;
    if (exact && usable(decoded)) {
        const bool installed =
            !installFolder.isEmpty() && resolved(decoded) == resolved(installFolder);
        const bool creatable =
            QFileInfo(decoded).isDir() && ::access(programFolder.constData(), W_OK | X_OK) == 0;
        if (!installed && creatable)
            return {QDir::cleanPath(decoded), false};
    }
    return {usable(dataFolder) ? QDir::cleanPath(dataFolder) : QString(), true};
}

WorkFolder workFolderOfThisProgram()
{
    return chooseWorkFolder(runningProgramFolderBytes(), QStringLiteral(GILDRAKE_INSTALL_BINDIR),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace gildrake
