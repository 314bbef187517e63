#pragma once

#include "tables/grid.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>

namespace gildrake
{

// Shows a Grid to a view. The Grid stays the one source of truth: the model keeps no copy
// of its cells and only translates the Grid's change notices into model signals.
class GridModel : public QAbstractTableModel, public GridObserver
{
    Q_OBJECT
public:
    GridModel(Grid& grid, QStringList captions, QObject* parent = nullptr);
    ~GridModel() override;

    Grid& grid() { return m_grid; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What screen readers say of a cell: its own text after that of the row's label column
    // (from 0), so that an empty or repeated cell still tells which line it is on; -1 for
    // the cell's own text only.
    void setLabelColumn(int column) { m_labelColumn = column; }
    // Cells of this colour are described so to screen readers, which see no colour.
    void describeColour(quint32 rgb, const QString& description)
    {
        m_describedColour = rgb;
        m_colourDescription = description;
    }

    // Ticks or clears a check-box cell through the Grid; false for any other cell.
    bool toggleCheckBox(const QModelIndex& index);

    // Grid's notices.
    void gridAboutToReset() override;
    void gridReset() override;
    void gridCellChanged(int row, int col) override;

signals:
    // After the Grid has been reloaded, refilled or emptied.
    void wasReset();
    // A cell took or lost the colour's description.
    void descriptionChanged(const QModelIndex& index);

private:
    Grid& m_grid;
    QStringList m_captions;
    bool m_resetting = false;
    int m_labelColumn = -1;
    quint32 m_describedColour = Grid::DefaultBackColor;
    QString m_colourDescription;
    // The cells that carry the description, by row and column: a change is told only when
    // the description comes or goes, not at every new text.
    QSet<QPair<int, int>> m_described;
};

// The Grid's colour number holds red in its low byte.
QColor colorFromRgbNumber(quint32 rgb);

} // namespace gildrake
