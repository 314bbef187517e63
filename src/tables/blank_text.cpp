/*
 * Both functions scan by index and count U+0020 alone as blank.
 */
#include "blank_text.h"

namespace gildrake
{

QString trimSpaces(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == QLatin1Char(' '))
        ++begin;
    // Bounded by begin: three spaces leave begin = end = 3, an empty slice.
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

} // namespace gildrake
