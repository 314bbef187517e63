/*
 * Answers a Qt view's questions by reading the Grid at the moment of asking, with 1 added to Qt's
 * zero-based row and column. Changes travel the other way: the Grid calls the three observer
 * methods, which turn its one-based positions back into indexes and emit Qt's signals. A reset
 * comes as a pair of notices, and cell notices arriving between the two are dropped, since the
 * view rereads everything once the reset ends.
 */
#include "grid_model.h"

#include "tables/cell_values.h"

#include <QBrush>
#include <QColor>

namespace gildrake
{

QColor colorFromRgbNumber(quint32 rgb)
{
    // Bits above the low 24 are ignored: 0xFF8040 gives red 64, green 128 and blue 255.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

GridModel::GridModel(Grid& grid, QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), m_grid(grid), m_captions(std::move(captions))
{
    m_grid.setObserver(this);
}

GridModel::~GridModel()
{
    // The Grid must outlive the model, which still calls it here so that no later notice reaches a
    // destroyed observer.
    m_grid.setObserver(nullptr);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent counts zero rows.
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        if (m_grid.isCheckBox(row, col))
            return m_grid.checkBoxLabel(row, col);
        return m_grid.shownText(row, col);
    case Qt::CheckStateRole:
        if (m_grid.isCheckBox(row, col))
            return m_grid.textEquals(row, col, cells::Ticked) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole: {
        // Going through DisplayRole makes a check box read as its label. With label "Sword" and
        // own text "12", the result is "Sword : 12".
        const QString own = data(index, Qt::DisplayRole).toString();
        if (m_labelColumn < 0 || index.column() == m_labelColumn)
            return own;
        const QString label = m_grid.shownText(row, m_labelColumn + 1);
        return own.isEmpty() ? label : label + QStringLiteral(" : ") + own;
    }
    case Qt::AccessibleDescriptionRole:
        if (!m_colourDescription.isEmpty() && m_grid.backColor(row, col) == m_describedColour)
            return m_colourDescription;
        return {};
    case Qt::BackgroundRole: {
        // Cells in the default colour leave the view's own base colour alone.
        const quint32 rgb = m_grid.backColor(row, col);
        if (rgb == Grid::DefaultBackColor)
            return {};
        return QBrush(colorFromRgbNumber(rgb));
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections past the captions fall through to Qt's default, which shows the section number
    // counted from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_captions.size())
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Nothing is typed into these grids. A check box says it is one (screen readers tell its
    // state), yet only the view toggles it, so that the toggle and the Click always come
    // together: the model takes no setData and the view's delegate passes Qt's own toggle by.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_grid.isCheckBox(index.row() + 1, index.column() + 1))
        return flags | Qt::ItemIsUserCheckable;
    return flags;
}

bool GridModel::toggleCheckBox(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    if (!m_grid.isCheckBox(row, col))
        return false;
    const bool ticked = m_grid.textEquals(row, col, cells::Ticked);
    // No signal is emitted here: the view hears of the new text through gridCellChanged.
    m_grid.setText(row, col, ticked ? cells::Unticked : cells::Ticked);
    return true;
}

void GridModel::gridAboutToReset()
{
    // A repeated notice must not open a second reset, because beginResetModel and endResetModel
    // have to pair up.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void GridModel::gridReset()
{
    if (!m_resetting)
        return;
    m_resetting = false;
    m_described.clear();
    endResetModel();
    emit wasReset();
}

void GridModel::gridCellChanged(int row, int col)
{
    if (m_resetting)
        return;
    // A row or column of 0, or one past the end, gives an invalid index and is ignored.
    const QModelIndex i = index(row - 1, col - 1);
    if (!i.isValid())
        return;
    emit dataChanged(i, i);
    if (m_colourDescription.isEmpty())
        return;
    const bool described = m_grid.backColor(row, col) == m_describedColour;
    // Equal means nothing came or went: a cell already in the set that still has the colour stays
    // silent.
    if (described == m_described.contains({row, col}))
        return;
    if (described)
        m_described.insert({row, col});
    else
        m_described.remove({row, col});
    emit descriptionChanged(i);
}

} // namespace gildrake
