/*
 * Picks the folder for work files: the program's own when it is no installed copy and takes new
 * files, otherwise the user's data folder. workFolderOfThisProgram() gathers the facts from the
 * system and the environment, and the two choose functions decide from their arguments,
 * chooseWorkFolder() also looking at the disk. The program's folder travels as bytes until
 * exactName() has shown that decoding loses nothing. The chosen folder is not created here.
 */
#include "work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace gildrake
{

namespace
{

// A relative path would depend on the current directory, and a file system's root is no place for
// work files.
bool usable(const QString& folder)
{
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && !QDir(folder).isRoot();
}

// Symbolic links (/bin -> /usr/bin) must not hide an installed copy.
QString resolved(const QString& folder)
{
    // The canonical path is empty when the folder does not exist; the cleaned text then stands in
    // for it.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

#ifdef Q_OS_WIN
// Windows names files in UTF-16, which UTF-8 holds exactly: a folder's name always survives.
QString decodeFolder(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray encodeFolder(const QString& folder)
{
    return folder.toUtf8();
}

// Access rights on Windows are lists that no attribute shows: a file is created to see.
// The system deletes it as its handle closes.
bool canCreateFileIn(const QString& folder)
{
    // The process number keeps two running copies from probing under one name, and CREATE_NEW
    // fails rather than touch a file already there.
    const QString probe = QDir::toNativeSeparators(
        folder + QStringLiteral("/.gildrake-%1.tmp").arg(GetCurrentProcessId()));
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(probe.utf16()), GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

QByteArray runningProgramFolderBytes()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return encodeFolder(QCoreApplication::applicationDirPath());
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // length is a whole path. Otherwise the buffer doubles: 260, 520, 1040.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return encodeFolder(QFileInfo(QString::fromStdWString(buffer)).absolutePath());
}

// The installer leaves this file beside the program it installs.
QString installFolderOf(const QByteArray& programFolder)
{
    const QString folder = decodeFolder(programFolder);
    // An installed copy gives its own folder back, which chooseWorkFolder() then finds equal to
    // the program's; an empty string means not installed.
    return QFileInfo::exists(folder + QStringLiteral("/installed")) ? folder : QString();
}
#else
QString decodeFolder(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray encodeFolder(const QString& folder)
{
    return QFile::encodeName(folder);
}

bool canCreateFileIn(const QString& folder)
{
    // Making a file takes both rights on the folder, to write and to pass through. The folder test
    // comes first because access() would also accept an executable file.
    return QFileInfo(folder).isDir() &&
           ::access(encodeFolder(folder).constData(), W_OK | X_OK) == 0;
}

// The executable's folder in the file system's own bytes: Qt's decoded path is empty or
// altered when those bytes are not valid in the system's encoding.
QByteArray runningProgramFolderBytes()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink() adds no final zero and cuts a long path without an error, so a full buffer counts
    // as a failure.
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return encodeFolder(QCoreApplication::applicationDirPath());
    QByteArray path(buffer, length);
    const qsizetype slash = path.lastIndexOf('/');
    // "/opt/jeu/prog" gives "/opt/jeu". For "/prog" the slash is at 0, and the root is returned
    // rather than an empty name.
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QString installFolderOf(const QByteArray&)
{
    return QStringLiteral(GILDRAKE_INSTALL_BINDIR);
}
#endif

// The bytes decode to a name that encodes back to the same bytes.
bool exactName(const QByteArray& bytes)
{
    // A byte that cannot be decoded becomes a replacement character, which encodes to other bytes,
    // so the comparison fails.
    return !bytes.isEmpty() && encodeFolder(decodeFolder(bytes)) == bytes;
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
    // A relative or empty XDG_DATA_HOME counts as unset and HOME is tried. An absolute one that
    // does not decode exactly ends the search with a reason instead, so the data never lands
    // silently in another place.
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
    // With only HOME=/home/a, this gives /home/a/.local/share/ followed by the program's name.
    return DataFolder(QDir::cleanPath(QFile::decodeName(base) + QLatin1Char('/') + programName));
}

WorkFolder chooseWorkFolder(const QByteArray& programFolder, const QString& installFolder,
                            const DataFolder& dataFolder)
{
    const QString decoded = decodeFolder(programFolder);
    if (exactName(programFolder) && usable(decoded)) {
        // Both sides are resolved, so that a link on either path still matches.
        const bool installed =
            !installFolder.isEmpty() && resolved(decoded) == resolved(installFolder);
        const bool creatable = canCreateFileIn(decoded);
        if (!installed && creatable)
            return {QDir::cleanPath(decoded), false};
    }
    // When no data folder could be named, the path stays empty and the reason goes along with it;
    // callers must check for the empty path.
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
    const QByteArray programFolder = runningProgramFolderBytes();
    return chooseWorkFolder(programFolder, installFolderOf(programFolder), data);
}

} // namespace gildrake
