/*
 * Builds a work file's name from a typed one, takes the typed name back out of a path, and tells
 * which characters a name must not hold.
 */
#include "work_file_name.h"

#include <QByteArrayView>
#include <QChar>

#include <algorithm>

namespace gildrake
{

QString workFileName(const QString& typedName)
{
    return QStringLiteral("(TXT_") + typedName + QStringLiteral(")_Artraits.scp");
}

std::optional<QString> typedNameFromPath(const QString& path)
{
    static const QString marker = QStringLiteral("(TXT_");
    // Either separator ends a folder: a typed name never holds one, and the game's players
    // may bring Windows paths.
    const qsizetype folderEnd =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Without a separator folderEnd is -1, so the search starts at 0.
    const qsizetype open = path.indexOf(marker, folderEnd + 1, Qt::CaseInsensitive);
    if (open < 0)
        return std::nullopt;
    const qsizetype nameStart = open + marker.size();
    // The first ")" ends the name: "(TXT_a)b)_Artraits.scp" gives "a".
    const qsizetype close = path.indexOf(QLatin1Char(')'), nameStart);
    if (close < 0)
        return std::nullopt;
    return path.mid(nameStart, close - nameStart);
}

bool isInvisible(char32_t u)
{
    const QChar::Category category = QChar::category(u);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isForbiddenInFileName(char32_t u)
{
    // The range test must come first: char(u) keeps only the low byte, so U+012F would pass for
    // "/".
    return isInvisible(u) || (u < 0x80 && QByteArrayView("/\\:*?\"<>|").contains(char(u)));
}

bool isGameFilePath(const QString& path)
{
    return path.endsWith(QLatin1StringView("txt"), Qt::CaseSensitive);
}

} // namespace gildrake
