#include "grid_view.h"

#include "accessible_interfaces.h"
#include "grid_model.h"
#include "pictured_scroll_bar.h"
#include "tables/grid.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace gildrake
{

namespace
{

// The contrast ratio of the Web's accessibility guidelines, 1 to 21.
double contrastRatio(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Paints and passes on the cells' events for the view.
// A cell's own colour is what it says (the red of a stored line), so neither the selection
// nor the style's focus mark may tint it: a selected or current coloured cell keeps its
// colour whole and shows that state as a frame at its edges.
// Check boxes toggle only through the view's own click and Space handling, which raise the
// Click the handlers need; Qt's toggle would also swallow the press that moves the current
// cell onto the box.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        return false;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        paintCell(painter, option, index);
        if (index.data(Qt::CheckStateRole).isValid())
            outlineBox(painter, option, index);
    }

private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const
    {
        constexpr QStyle::State marks = QStyle::State_Selected | QStyle::State_HasFocus;
        if (!(option.state & marks) || !index.data(Qt::BackgroundRole).canConvert<QBrush>()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain = option;
        plain.state &= ~marks;
        QStyledItemDelegate::paint(painter, plain, index);

        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        QPen frame(option.palette.color(group, QPalette::Highlight), FrameWidth);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->save();
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        const qreal inset = FrameWidth / 2.0;
        painter->drawRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset));
        painter->restore();
    }

    // Fusion outlines a box in a shade of the window colour, 1.9 : 1 against a white row and
    // nearly nothing on a dark one: an unticked box would vanish. The outline is drawn again
    // in the text colour's direction, as far as a 3 : 1 contrast with the cell needs.
    void outlineBox(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect box =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        const QVariant fill = index.data(Qt::BackgroundRole);
        const QColor background = fill.canConvert<QBrush>() ? fill.value<QBrush>().color()
                                                            : opt.palette.color(QPalette::Base);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(QPen(outlineColour(background, opt.palette.color(QPalette::Text)), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    static QColor outlineColour(QColor background, QColor text)
    {
        for (int percent = 40; percent < 100; percent += 5) {
            const QColor mixed = mix(background, text, percent);
            if (contrastRatio(mixed, background) >= 3.2)
                return mixed;
        }
        return text;
    }

    static QColor mix(QColor from, QColor to, int percent)
    {
        auto channel = [percent](int a, int b) { return a + (b - a) * percent / 100; };
        return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                      channel(from.blue(), to.blue()));
    }

    static constexpr int FrameWidth = 2;
};

// The captions never change, yet every refill resets the header and Qt then measures them
// anew, in a bold face it builds for the purpose: the size is kept until the font, the
// style or the number of columns changes.
class CaptionHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

    QSize sizeHint() const override
    {
        if (!m_hint.isValid() || m_sections != count()) {
            m_hint = QHeaderView::sizeHint();
            m_sections = count();
        }
        return m_hint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hint = QSize();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_hint;
    mutable int m_sections = -1;
};

} // namespace

GridView::GridView(Grid& grid, const QStringList& captions, const QList<double>& widths,
                   QWidget* parent)
    : QTableView(parent), m_model(new GridModel(grid, captions, this)), m_widths(widths)
{
    installAccessibleInterfaces();
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setEditTriggers(NoEditTriggers);
    // Tab moves on to the next control, as the window's focus order says; arrows move cells.
    setTabKeyNavigation(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new PicturedScrollBar(Qt::Vertical, this));
    setHorizontalHeader(new CaptionHeader(Qt::Horizontal, this));

    // One fixed height for every row: measuring 30,000 rows for their contents costs
    // seconds, and a uniform height lets the header skip per-row bookkeeping.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    fitRowHeight();

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(true);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setDefaultAlignment(Qt::AlignCenter);

    connect(m_model, &GridModel::wasReset, this, &GridView::followActiveRow);
    // A stored line's marker gains "ligne validée" and loses it again: a reader that has
    // read the cell before keeps the old text unless it is told.
    connect(m_model, &GridModel::descriptionChanged, this, [this](const QModelIndex& index) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        announce(index, changed);
    });
    fitColumns();
}

// QTableView tells screen readers of every move and selection, even when the view has no
// focus: the panel's refresh would be read out instead of the list's line. Its events also
// count the cells as Qt's own interface does, not as this view's (accessible_interfaces.h).
// Only the view that has the keyboard tells them, counted its own way.
void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid())
        m_model->grid().setActiveRow(current.row() + 1);
    if (hasFocus() && !m_quietMove) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        announce(current, focus);
        m_cellTold = true;
    }
}

void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!hasFocus() || m_quietMove)
        return;
    QAccessibleEvent added(this, QAccessible::SelectionAdd);
    announce(selected.indexes().value(0), added);
    QAccessibleEvent removed(this, QAccessible::SelectionRemove);
    announce(deselected.indexes().value(0), removed);
}

// The handlers read the Grid's active row, never the event's cell, and "C+" writes that row:
// so every move of the current cell must end in a Click or a KeyUp, or the panel would show
// one line while the buttons store into another. Hence one rule for every gesture:
// - only the left button moves the current cell; other buttons do nothing at all;
// - a left press and release ends in one Click: on the released cell when it is the pressed
//   one (toggling a check box there), else, after a drag or a press released elsewhere, on
//   the cell where the current cell ended;
// - every key ends in a KeyUp when it is released; Space on a check box toggles it with the
//   Click of a mouse toggle, so that a keyboard change switches "C+" on as a click does.
void GridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    notePress(event);
    QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The second press of a double click; its release makes the second Click.
    notePress(event);
    QTableView::mouseDoubleClickEvent(event);
}

void GridView::notePress(QMouseEvent* event)
{
    m_leftDown = true;
    m_pressedCell = indexAt(event->position().toPoint());
    m_currentAtPress = currentIndex();
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag whose press this view never saw would move the current cell with no Click after.
    if (!m_leftDown && (event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QModelIndex released = indexAt(event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
    if (!m_leftDown)
        return;
    m_leftDown = false;
    if (released.isValid() && released == m_pressedCell) {
        if (m_model->toggleCheckBox(released))
            announceToggle(released);
        emitClick(released);
    } else if (m_pressedCell.isValid() || currentIndex() != m_currentAtPress) {
        emitClick(currentIndex());
    }
}

// Screen readers hear of a tick, which the model's dataChanged alone does not tell them.
void GridView::announceToggle(const QModelIndex& index)
{
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    announce(index, event);
}

// An event of one cell, told as a child of the table, as Qt's own view tells its cells'.
void GridView::announce(const QModelIndex& index, QAccessibleEvent& event)
{
    if (!QAccessible::isActive() || !index.isValid())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell = cells ? cells->cellAt(index.row(), index.column()) : nullptr;
    if (!cell)
        return;
    event.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

// Qt tells of the table taking the focus and not of its current cell, so a reader coming in
// by Tab or a click would name the grid and not the line the cursor is on. Qt tells of the
// table once this handler has returned: the cell is told after it, unless a click has moved
// the cursor, and told it, meanwhile.
void GridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_cellTold = false;
    if (!QAccessible::isActive())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!hasFocus() || m_cellTold)
                return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            announce(currentIndex(), focus);
        },
        Qt::QueuedConnection);
}

void GridView::emitClick(const QModelIndex& index)
{
    if (index.isValid())
        emit Click(index.column() + 1, index.row() + 1);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // Qt's own handling would select the cell and search for a space: neither is wanted.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        event->accept();
        if (!event->isAutoRepeat())
            toggle(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::toggle(const QModelIndex& cell)
{
    if (!cell.isValid() || !m_model->flags(cell).testFlag(Qt::ItemIsUserCheckable))
        return;
    if (cell != currentIndex())
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    if (m_model->toggleCheckBox(cell)) {
        announceToggle(cell);
        emitClick(cell);
    }
}

void GridView::keyboardSearch(const QString& search)
{
    // Qt searches from the current cell in its own column: from the marker column the
    // first letter would find nothing.
    const QModelIndex current = currentIndex();
    if (m_searchColumn >= 0 && current.isValid() && current.column() != m_searchColumn) {
        m_quietMove = true;
        selectionModel()->setCurrentIndex(current.siblingAtColumn(m_searchColumn),
                                          QItemSelectionModel::NoUpdate);
        m_quietMove = false;
    }
    QTableView::keyboardSearch(search);
}

void GridView::moveCursorTo(int row)
{
    const int col = m_searchColumn >= 0 ? m_searchColumn : std::max(currentIndex().column(), 0);
    const QModelIndex cell = m_model->index(row - 1, col);
    if (!cell.isValid())
        return;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    scrollTo(cell);
}

int GridView::heightShowing(int rows) const
{
    return 2 * frameWidth() + horizontalHeader()->sizeHint().height() +
           rows * verticalHeader()->defaultSectionSize();
}

void GridView::rehearseOverflow()
{
    if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded ||
        verticalScrollBar()->isVisibleTo(this))
        return;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A view in a hidden panel lays its bar and viewport out only when asked.
    const bool hidden = !isVisible();
    if (hidden)
        relayOut();
    const qreal ratio = devicePixelRatioF();
    QPixmap canvas(size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    render(&canvas);
    // The bar as a long table leaves it, the slider at the top at its least length.
    if (auto* bar = dynamic_cast<PicturedScrollBar*>(verticalScrollBar())) {
        const QSignalBlocker quiet(bar);
        const int maximum = bar->maximum();
        bar->setMaximum(bar->minimum() + 1000 * std::max(bar->pageStep(), 1));
        bar->pictureLook();
        bar->setMaximum(maximum);
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (hidden)
        relayOut();
}

void GridView::relayOut()
{
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

void GridView::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    int shift = 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier)
        shift |= 1;
    if (mods & Qt::ControlModifier)
        shift |= 2;
    if (mods & Qt::AltModifier)
        shift |= 4;
    emit KeyUp(event->key(), shift);
}

// After a refill the Grid says which row is active (the first, or none when empty); the
// current cell follows it so that the next key or click starts from there.
void GridView::followActiveRow()
{
    const int row = m_model->grid().activeRow();
    if (row < 1 || row > m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(row - 1, col));
}

void GridView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
    QTableView::changeEvent(event);
}

void GridView::fitRowHeight()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

bool GridView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        fitColumns();
    return QTableView::viewportEvent(event);
}

// The designed widths are proportions; the last column takes what is left, so a vertical
// scroll bar never pushes the grid into horizontal scrolling.
void GridView::fitColumns()
{
    double total = 0;
    for (double w : m_widths)
        total += w;
    if (total <= 0)
        return;
    const int width = viewport()->width();
    QHeaderView* columns = horizontalHeader();
    for (int i = 0; i + 1 < m_widths.size(); ++i)
        columns->resizeSection(i, qRound(width * m_widths.at(i) / total));
}

} // namespace gildrake
