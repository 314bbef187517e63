/*
 * Picks the French phrase for a failed file call. On Windows the thread's last error is first
 * mapped to an errno value which, when there is one, replaces the number passed in; a single
 * switch then chooses the phrase on Windows and elsewhere alike. On Windows it has to run right
 * after the failed call, before another system call changes the last error.
 */
#include "file_error_text.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace gildrake
{

namespace
{

#ifdef Q_OS_WIN
// Qt's file calls on Windows leave the cause in the thread's last error, not in errno.
int errnoOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    // A file that another program holds open or has locked counts as refused access:
    // ERROR_SHARING_VIOLATION becomes EACCES, then "l'accès est refusé".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return EIO;
    default:
        // Zero means no match, and makes fileErrorText keep the number it was given.
        return 0;
    }
}
#endif

} // namespace

QString fileErrorText(int systemError, const QString& toolkitText)
{
#ifdef Q_OS_WIN
    // A match wins over the argument: with systemError 0 and ERROR_DISK_FULL, e is ENOSPC and the
    // phrase is the one about disk space.
    if (const int e = errnoOfLastError())
        systemError = e;
#endif
    switch (systemError) {
    case ENOENT:
        return QStringLiteral("le fichier ou son dossier n'existe pas");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EACCES:
    case EPERM:
        return QStringLiteral("l'accès est refusé");
    case EROFS:
        return QStringLiteral("le support est en lecture seule");
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard; a used-up quota reads as a full disk.
    case EDQUOT:
#endif
        return QStringLiteral("il n'y a plus de place sur le disque");
    case EFBIG:
        return QStringLiteral("le fichier dépasse la taille permise");
    case ENAMETOOLONG:
        return QStringLiteral("le nom du fichier est trop long");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case EINVAL:
    case EILSEQ:
        return QStringLiteral("le système refuse ce nom de fichier");
    case EIO:
        return QStringLiteral("erreur de lecture ou d'écriture sur le support");
    default:
        return toolkitText;
    }
}

} // namespace gildrake
