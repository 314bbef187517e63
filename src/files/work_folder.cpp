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

// The bytes decode to a name that encodes back to the same bytes.
bool exactName(const QByteArray& bytes)
{
    return !bytes.isEmpty() && QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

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

DataFolder chooseDataFolder(const QByteArray& xdgDataHome, const QByteArray& home,
                            const QString& programName)
{
    const auto notExact = [](const char* variable) {
        return DataFolder({}, QStringLiteral("Le nom du dossier de données, tiré de %1, n'est pas "
                                             "valide dans l'encodage du système (UTF-8) : ce "
                                             "dossier ne peut pas servir.")
                                  .arg(QLatin1StringView(variable)));
    };
    QByteArray base;
    if (xdgDataHome.startsWith('/')) {
        if (!exactName(xdgDataHome))
            return notExact("XDG_DATA_HOME");
        base = xdgDataHome;
    } else if (home.startsWith('/')) {
        if (!exactName(home))
            return notExact("HOME");
        base = home + "/.local/share";
    } else {
        return DataFolder({}, QStringLiteral("Le dossier de données n'a pas de nom : ni "
                                             "XDG_DATA_HOME ni HOME ne donnent un chemin absolu."));
    }
    return DataFolder(QDir::cleanPath(QFile::decodeName(base) + QLatin1Char('/') + programName));
}

WorkFolder chooseWorkFolder(const QByteArray& programFolder, const QString& installFolder,
                            const DataFolder& dataFolder)
{
    const QString decoded = QFile::decodeName(programFolder);
    if (exactName(programFolder) && usable(decoded)) {
        const bool installed =
            !installFolder.isEmpty() && resolved(decoded) == resolved(installFolder);
        const bool creatable =
            QFileInfo(decoded).isDir() && ::access(programFolder.constData(), W_OK | X_OK) == 0;
        if (!installed && creatable)
            return {QDir::cleanPath(decoded), false};
    }
    if (!usable(dataFolder.path))
        return {QString(), true, dataFolder.whyNone};
    return {QDir::cleanPath(dataFolder.path), true, QString()};
}

WorkFolder workFolderOfThisProgram()
{
#ifdef Q_OS_UNIX
    const DataFolder data = chooseDataFolder(qgetenv("XDG_DATA_HOME"), qgetenv("HOME"),
                                             QCoreApplication::applicationName());
#else
    const DataFolder data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
#endif
    return chooseWorkFolder(runningProgramFolderBytes(), QStringLiteral(GILDRAKE_INSTALL_BINDIR),
                            data);
}

} // namespace gildrake
