#pragma once

#include <QStringList>
#include <QTableView>

class QAccessibleEvent;

namespace gildrake
{

class Grid;
class GridModel;

// A visible grid: shows a Grid, and turns the user's clicks and key releases into the
// Click(Col, Row) and KeyUp(KeyCode, Shift) events the handlers expect. It moves the Grid's
// active row with the current cell, so the row is up to date when either event arrives;
// how every gesture ends in one of them is stated above mousePressEvent.
class GridView : public QTableView
{
    Q_OBJECT
public:
    // widths: the designed column widths; only their proportions matter.
    GridView(Grid& grid, const QStringList& captions, const QList<double>& widths,
             QWidget* parent = nullptr);

    GridModel* gridModel() const { return m_model; }
    // Typed letters look for a line in this column (from 0) wherever the current cell is;
    // -1 searches the current cell's column, as Qt does.
    void setSearchColumn(int column) { m_searchColumn = column; }
    void keyboardSearch(const QString& search) override;
    // Row (from 1) becomes the current and selected one, in the search column when there is
    // one, and is scrolled into view: a move as a key would make it.
    void moveCursorTo(int row);
    // Ticks or clears a check box as a click on it does: the cell becomes the current one,
    // and the Click follows.
    void toggle(const QModelIndex& cell);
    // The height that shows the column headers and this many whole rows.
    int heightShowing(int rows) const;
    // Paints the view off the screen as it looks once its rows overflow it, the vertical
    // scroll bar shown and the columns fitted beside it, and puts it back as it was: the
    // style keeps what it paints of header sections and scroll bars of each size.
    void rehearseOverflow();

signals:
    // Col and Row count from 1.
    void Click(int col, int row);
    // keyCode is the Qt key; shift holds 1 for Shift, 2 for Ctrl and 4 for Alt.
    void KeyUp(int keyCode, int shift);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void notePress(QMouseEvent* event);
    void emitClick(const QModelIndex& index);
    void announceToggle(const QModelIndex& index);
    void announce(const QModelIndex& index, QAccessibleEvent& event);
    void followActiveRow();
    void fitColumns();
    // Lays out the bar and the viewport now, as a shown view does at once.
    void relayOut();
    void fitRowHeight();

    GridModel* m_model;
    QList<double> m_widths;
    int m_searchColumn = -1;
    // Set while the cursor steps onto the search column before a search: a reader hears
    // only the line the search reaches.
    bool m_quietMove = false;
    // The current cell was told since the view took the focus (a click moves it then).
    bool m_cellTold = false;
    // The left gesture under way: where it was pressed and where the current cell stood.
    bool m_leftDown = false;
    QPersistentModelIndex m_pressedCell;
    QPersistentModelIndex m_currentAtPress;
};

} // namespace gildrake
