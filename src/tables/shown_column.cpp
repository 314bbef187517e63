/*
 * Looks a cell up in the source's parse; the result borrows the parse's bytes and must not outlive
 * them.
 */
#include "shown_column.h"

namespace gildrake
{

CellRead ShownColumn::read(int row) const
{
    const ParsedTable& source = *m_source;
    CellRead cell{{}, source.bytes.constData(), source.form.page};
    const int sourceRow = row + m_rowOffset;
    if (sourceRow >= 1 && sourceRow <= source.rows && m_sourceColumn <= source.columns)
        cell.slice = source.slice(sourceRow, m_sourceColumn);
    return cell;
}

} // namespace gildrake
