#include "file_error_text.h"

#include <cerrno>

namespace gildrake
{

QString fileErrorText(int systemError, const QString& toolkitText)
{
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
    case EDQUOT:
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
