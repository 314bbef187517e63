/*
 * Searches the artifact list by shown name, folding the typed text and each name alike before
 * comparing them. The walk visits each row at most once, and the caller gets a row number; the
 * selection stays put.
 */
#include "list_find.h"

#include "main_parts.h"
#include "panel.h"
#include "tables/trait_layout.h"

namespace gildrake
{

QString foldedForFind(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            kept.append(c);
    return kept.toCaseFolded();
}

int findListLine(const MainParts& parts, const QString& text, FindFrom from)
{
    const QString needle = foldedForFind(text);
    const Grid& list = parts.sprCreat;
    const int rows = list.rowCount();
    // Text made only of accents folds to nothing, and an empty needle would match every line.
    if (needle.isEmpty() || rows == 0)
        return 0;
    const int active = selectedListRow(parts);
    const int step = from == FindFrom::PreviousLine ? -1 : 1;
    // With no active line, a find forward starts on the first line, backward on the last.
    int row =
        active == 0 ? (step > 0 ? 1 : rows) : active + (from == FindFrom::ThisLine ? 0 : step);
    for (int seen = 0; seen < rows; ++seen, row += step) {
        // With 5 rows, 6 wraps to 1 and 0 wraps to 5.
        row = (row - 1 + rows) % rows + 1;
        if (foldedForFind(list.shownText(row, layout::ListNameColumn)).contains(needle))
            return row;
    }
    return 0;
}

} // namespace gildrake
