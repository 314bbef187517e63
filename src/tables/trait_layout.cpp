#include "trait_layout.h"

#include <algorithm>

namespace gildrake::layout
{

int anchorColumn(const QString& headerLine)
{
    const qsizetype first = headerLine.indexOf(QLatin1Char('1'));
    if (first < 0)
        return 0;
    const qsizetype second = headerLine.indexOf(QLatin1Char('1'), first + 1);
    if (second < 0)
        return 0;
    return int(QStringView(headerLine).left(second).count(QLatin1Char('\t')));
}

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
    const qsizetype open = path.indexOf(marker, folderEnd + 1, Qt::CaseInsensitive);
    if (open < 0)
        return std::nullopt;
    const qsizetype nameStart = open + marker.size();
    const qsizetype close = path.indexOf(QLatin1Char(')'), nameStart);
    if (close < 0)
        return std::nullopt;
    return path.mid(nameStart, close - nameStart);
}

bool isGameFilePath(const QString& path)
{
    return path.endsWith(QLatin1StringView("txt"), Qt::CaseSensitive);
}

QString trimSpaces(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && s[end - 1] == QLatin1Char(' '))
        --end;
    return s.mid(begin, end - begin);
}

bool isBlank(const QString& s)
{
    for (QChar c : s) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace gildrake::layout
