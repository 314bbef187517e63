/*
 * Counts the tabs before the header's second "1" and returns at once when it is met; a single line
 * is scanned as one field, its own tabs counted.
 */
#include "trait_layout.h"

namespace gildrake::layout
{

int anchorColumn(const QString& headerLine)
{
    return anchorColumn(1, [&](int) { return headerLine; });
}

int anchorColumn(int count, const std::function<QString(int)>& field)
{
    int tabs = 0;
    int ones = 0;
    for (int c = 1; c <= count; ++c) {
        if (c > 1)
            ++tabs;
        for (QChar ch : field(c)) {
            if (ch == QLatin1Char('\t'))
                ++tabs;
            else if (ch == QLatin1Char('1') && ++ones == 2)
                return tabs;
        }
    }
    return 0;
}

} // namespace gildrake::layout
