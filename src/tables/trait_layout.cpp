#include "trait_layout.h"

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

} // namespace gildrake::layout
