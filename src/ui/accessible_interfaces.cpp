/*
 * Describes the grid and the line edits to screen readers through Qt's accessibility interfaces.
 * Qt hands the installed factory a class name and an object, and gets back a table for a grid, a
 * text box for a line edit, or null. The table makes its captions and cells when they are first
 * asked for, numbers them row by row with the captions in front, and remembers them by that
 * number, checking each against its place before giving it out again. Captions and cells keep no
 * text of their own: they read the view and its model at each call, so new data needs no update
 * here.
 */
#include "accessible_interfaces.h"

#include "grid_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QValidator>

namespace gildrake
{

namespace
{

// What a header cell and a cell share: a childless piece of one grid, which is its parent
// and outlives it only as an invalid interface.
class GridPart : public QAccessibleInterface
{
public:
    explicit GridPart(GridView* view) : m_view(view) {}

    // A part has no QObject behind it, so Qt can know it only by the id that GridTable::child()
    // registers.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        // Asked of Qt each time rather than kept as a pointer, so a part never holds a table
        // interface that has been deleted.
        return QAccessible::queryAccessibleInterface(m_view);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Turns null when the view is destroyed, which is why isValid() in both kinds of part tests it
    // before anything else.
    QPointer<GridView> m_view;
};

// A column's caption, above the cells of the grid.
class GridHeaderCell : public GridPart
{
public:
    GridHeaderCell(GridView* view, int section) : GridPart(view), m_section(section) {}

    int section() const { return m_section; }

    // A caption keeps only its number, so it turns invalid when the model shrinks: section 4 is
    // gone once 4 columns are left.
    bool isValid() const override { return m_view && m_section < m_view->model()->columnCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_view->model()->headerData(m_section, Qt::Horizontal).toString();
    }
    QRect rect() const override
    {
        if (!isValid() || m_view->horizontalHeader()->isHidden())
            return {};
        const QHeaderView* header = m_view->horizontalHeader();
        // The viewport position already has the scroll offset taken off: a section starting at 200
        // in a header scrolled by 250 gives x = -50, left of the visible part.
        const QPoint corner =
            header->mapToGlobal(QPoint(header->sectionViewportPosition(m_section), 0));
        return QRect(corner, QSize(header->sectionSize(m_section), header->height()));
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!m_view || m_view->horizontalHeader()->isHidden())
            st.invisible = true;
        return st;
    }

private:
    int m_section;
};

// One cell. It holds the focus only while its view has the keyboard, and a check-box cell
// is a check box, with a toggle that ticks it as Space does.
class GridCell : public GridPart,
                 public QAccessibleTableCellInterface,
                 public QAccessibleActionInterface
{
public:
    GridCell(GridView* view, const QModelIndex& index) : GridPart(view), m_index(index) {}

    const GridView* view() const { return m_view; }
    QModelIndex index() const { return m_index; }

    bool isValid() const override { return m_view && m_index.isValid(); }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            // The model's accessible text wins over the displayed one, so a cell can be read out
            // differently from how it looks; an empty one falls back to what is shown.
            const QString name = m_index.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() is in viewport coordinates, so the viewport and not the view does the
        // mapping; the view's own origin would be off by the headers and the frame.
        const QRect shown = m_view->visualRect(m_index);
        return QRect(m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override
    {
        return isCheckBox() ? QAccessible::CheckBox : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            // Returns here because everything below uses the view and the index, either of which
            // may be gone.
            st.invalid = true;
            return st;
        }
        // A cell scrolled out of the viewport is reported invisible, but it stays a child of the
        // table with its number unchanged.
        if (!m_view->isVisible() ||
            !m_view->viewport()->rect().intersects(m_view->visualRect(m_index)))
            st.invisible = true;
        const Qt::ItemFlags flags = m_index.flags();
        if (!(flags & Qt::ItemIsEnabled) || !m_view->isEnabled())
            st.disabled = true;
        // A cell that cannot be selected is not offered as focusable either.
        if (flags & Qt::ItemIsSelectable) {
            st.selectable = true;
            st.focusable = true;
        }
        st.selected = isSelected();
        // The current cell stays current when the keyboard goes elsewhere, so hasFocus() is needed
        // too; GridTable::focusChild() applies the same two conditions.
        st.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        if (isCheckBox()) {
            st.checkable = true;
            st.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast must name the base class asked for: with several bases each lies at its own
        // offset in the object, and void* carries no type to correct it by later.
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override
    {
        return isCheckBox() ? QStringList{toggleAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        // The name is checked again, and so is the cell, since it may have stopped being a check
        // box after a reader fetched the action names.
        if (name == toggleAction() && isCheckBox())
            m_view->toggle(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool isCheckBox() const
    {
        // Both are needed: the flag says the user may tick the cell, the check state that there is
        // a box to tick. Role, state and actions all rest on this one test.
        return isValid() && (m_index.flags() & Qt::ItemIsUserCheckable) &&
               m_index.data(Qt::CheckStateRole).isValid();
    }

    // Follows its cell when rows or columns are inserted, removed or moved, and turns invalid when
    // the cell is removed or the model reset. The cell's child number can therefore change during
    // its life.
    QPersistentModelIndex m_index;
};

// The grid: the column captions (while the header shows), then the cells row by row.
class GridTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridTable(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The registered children belong to Qt's cache and not to this object, so they have to be
    // deleted by hand. Only ids are used, which works even when the view is already going.
    ~GridTable() override { dropChildren(); }

    GridView* view() const { return static_cast<GridView*>(widget()); }

    int childCount() const override
    {
        // With 3 columns, 10 rows and the header showing there are (1 + 10) * 3 = 33 children;
        // with the header hidden, 30.
        return isValid() ? (headerRows() + rowCount()) * columnCount() : 0;
    }
    QAccessibleInterface* child(int i) const override
    {
        // Zero columns give zero children, so the range check below returns before the division by
        // columns.
        const int columns = columnCount();
        if (i < 0 || i >= childCount())
            return nullptr;
        // With 3 columns and the header showing, child 7 is row 7 / 3 - 1 = 1, column 1; child 2
        // is row -1, column 2, a caption. Row -1 is what marks captions from here on.
        const int row = i / columns - headerRows();
        const int col = i % columns;
        if (const auto known = m_children.constFind(i); known != m_children.constEnd()) {
            // Null when Qt no longer has an interface under that id; the entry is then replaced
            // like one that has moved.
            QAccessibleInterface* child = QAccessible::accessibleInterface(*known);
            if (child && stillAt(child, row, col))
                return child;
            // A reset the interfaces were not told of (none are while no reader listens).
            QAccessible::deleteAccessibleInterface(*known);
            // Removed only after the id has been read for the deletion, because removing the entry
            // invalidates the iterator.
            m_children.remove(i);
        }
        // The cast gives both arms of the conditional one type, as the two classes do not convert
        // to each other.
        QAccessibleInterface* made =
            row < 0 ? static_cast<QAccessibleInterface*>(new GridHeaderCell(view(), col))
                    : new GridCell(view(), view()->model()->index(row, col));
        // Registering hands the interface to Qt's cache, which owns it until it is deleted by id.
        m_children.insert(i, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!isValid() || !child)
            return -1;
        if (const auto* cell = dynamic_cast<const GridCell*>(child)) {
            const QModelIndex index = cell->index();
            if (cell->view() != view() || !index.isValid())
                return -1;
            // The inverse of the split in child(): row 1, column 1 of 3 columns under a header is
            // (1 + 1) * 3 + 1 = 7. The index is read live, so a cell whose row has moved reports
            // its new number.
            return (headerRows() + index.row()) * columnCount() + index.column();
        }
        // Captions fill the first row of children, so a section is its own child number; with the
        // header hidden they have none.
        if (const auto* header = dynamic_cast<const GridHeaderCell*>(child))
            return headerRows() ? header->section() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!isValid())
            return nullptr;
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!isValid() || !view()->hasFocus() || !view()->currentIndex().isValid())
            return nullptr;
        return cellAt(view()->currentIndex().row(), view()->currentIndex().column());
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // The model checks the pair before it becomes one number. Otherwise column 3 of row 0 in a
        // 3-column grid would be child 6, which is row 1, column 0.
        if (!isValid() || !view()->model()->index(row, column).isValid())
            return nullptr;
        return child((headerRows() + row) * columnCount() + column);
    }
    // Counts indexes and so makes no cell interfaces, unlike selectedCells().
    int selectedCellCount() const override { return selected().size(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selected())
            cells << cellAt(index.row(), index.column());
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return isValid() ? view()->model()->headerData(column, Qt::Horizontal).toString()
                         : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return selectedColumns().size(); }
    int selectedRowCount() const override { return selectedRows().size(); }
    int columnCount() const override { return isValid() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return isValid() ? view()->model()->rowCount() : 0; }
    // The selection model lists only columns selected in every row, so one chosen cell does not
    // count its column unless the grid has a single row. selectedRows() works the same way across
    // columns.
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (isValid())
            for (const QModelIndex& index : view()->selectionModel()->selectedColumns())
                columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (isValid())
            for (const QModelIndex& index : view()->selectionModel()->selectedRows())
                rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return isValid() && view()->selectionModel()->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override
    {
        return isValid() && view()->selectionModel()->isRowSelected(row);
    }
    // One cell at a time is chosen, with the cursor that the handlers follow: a selection
    // made from outside would leave the cursor, and the panel, elsewhere.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // Inserted, removed or reset rows and columns can leave the remembered numbers pointing at
        // other cells. Changed data moves nothing, and the cells read it live, so they are kept.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            dropChildren();
    }

private:
    // isHidden() is about the header itself: it stays false when merely the window around it is
    // not shown, so child numbers do not shift with the window. Callers check isValid() first, as
    // the view is used untested.
    int headerRows() const { return view()->horizontalHeader()->isHidden() ? 0 : 1; }
    QModelIndexList selected() const
    {
        return isValid() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }
    // Whether a remembered child still belongs at this place. Hiding or showing the header is no
    // model change, yet it shifts the numbers by a whole row: child 0 goes from caption 0 to the
    // cell at row 0, column 0, and the kind test here catches that.
    static bool stillAt(QAccessibleInterface* child, int row, int col)
    {
        if (row < 0) {
            const auto* header = dynamic_cast<const GridHeaderCell*>(child);
            return header && header->section() == col;
        }
        const auto* cell = dynamic_cast<const GridCell*>(child);
        return cell && cell->index().isValid() && cell->index().row() == row &&
               cell->index().column() == col;
    }
    void dropChildren()
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    // Child number to interface id. Ids rather than pointers, so an interface deleted elsewhere is
    // looked up as null and not left dangling. Mutable because the const child() fills it on
    // demand.
    mutable QHash<int, QAccessible::Id> m_children;
};

QList<QAccessibleInterface*> GridCell::columnHeaderCells() const
{
    if (!isValid() || m_view->horizontalHeader()->isHidden())
        return {};
    QAccessibleInterface* table = parent();
    // The column serves as the child number, which holds only while the captions are the first row
    // of children; the hidden-header test above ensures that.
    return {table ? table->child(m_index.column()) : nullptr};
}

// A line edit, read-only or editable and never both: a reader offers to type only where
// typing goes in.
class TextBox : public QAccessibleWidget,
                public QAccessibleTextInterface,
                public QAccessibleEditableTextInterface
{
public:
    explicit TextBox(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText)
    {
        // Qt reports objects connected to these signals as controlled by the box.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Value)
            text = shown();
        // An explicit description comes first, and the placeholder is used only when there is
        // none.
        if (text.isEmpty())
            text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = box()->placeholderText();
        return text;
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (box()->isReadOnly())
            return;
        // validate() may alter the text it is given, so it works on a copy, and that copy is what
        // goes into the box. Anything short of Acceptable is refused, including text that is
        // merely unfinished.
        QString typed = text;
        int position = 0;
        if (const QValidator* validator = box()->validator();
            validator && validator->validate(typed, position) != QValidator::Acceptable)
            return;
        box()->setText(typed);
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        if (box()->isReadOnly())
            st.readOnly = true;
        else
            st.editable = true;
        if (box()->echoMode() != QLineEdit::Normal)
            st.passwordEdit = true;
        st.selectableText = true;
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // A reader may keep this pointer after the box turns read-only, so the editing methods
        // test for that again.
        if (t == QAccessible::EditableTextInterface && !box()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 is the only one that exists; any other
        // leaves the empty range set above.
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = *startOffset + box()->selectionLength();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // Replaces the current selection, since there cannot be a second one.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The interface gives an end, the line edit wants a length: 2 to 5 becomes start 2, length
        // 3. A reversed range gives a negative length, which QLineEdit accepts.
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // Must stop here: mid() takes a length of -1 as everything to the end, so a range from 4
        // to 3 would return the rest of the text.
        if (startOffset > endOffset)
            return {};
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return shown().size(); }
    // Measured from the text cursor, the one place whose position Qt makes public.
    QRect characterRect(int offset) const override
    {
        const QString all = shown();
        const QString character = all.mid(offset, 1);
        // An offset past the last character has no rectangle.
        if (character.isEmpty())
            return {};
        const QFontMetrics metrics(box()->font());
        const QRect cursor = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int from = box()->cursorPosition();
        // With the cursor at 5, offset 7 lies to its right by the width of characters 5 and 6, and
        // offset 3 to its left by the width of characters 3 and 4.
        const int x = offset >= from
                          ? cursor.x() + metrics.horizontalAdvance(all.mid(from, offset - from))
                          : cursor.x() - metrics.horizontalAdvance(all.mid(offset, from - offset));
        const QRect r(x, cursor.y(), metrics.horizontalAdvance(character), cursor.height());
        return QRect(box()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The box scrolls to keep its cursor in view, so the cursor visits the end and then the
        // start. The start comes last so that it is the one showing when both do not fit; the
        // cursor stays there.
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    void deleteText(int startOffset, int endOffset) override
    {
        // Edits the real text and not shown(), which would write stars into a password. Stars
        // stand one for one, so the offsets still fit. setText() moves the cursor to the end and
        // clears the undo history.
        if (!box()->isReadOnly())
            box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override
    {
        if (!box()->isReadOnly())
            box()->setText(box()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (!box()->isReadOnly())
            box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    // A password is read as stars, or not at all.
    QString shown() const
    {
        // Every path that reads the content out goes through here, so the echo mode is respected
        // in one place. One star per character keeps counts and offsets equal to those of the real
        // text.
        switch (box()->echoMode()) {
        case QLineEdit::Normal:
            return box()->text();
        case QLineEdit::NoEcho:
            return {};
        default:
            return QString(box()->text().size(), QLatin1Char('*'));
        }
    }
};

// Qt calls this with the object's own class name first and then those of its base classes, so
// subclasses of both widgets are served too. Null leaves the object to the other factories.
QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    // The name comes from the meta-object, so it carries the namespace just as the name Qt passes
    // does.
    if (className == QLatin1StringView(GridView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<GridView*>(object))
            return new GridTable(view);
    } else if (className == QLatin1StringView("QLineEdit")) {
        // A spin box speaks for its own line edit, as Qt has it.
        auto* box = qobject_cast<QLineEdit*>(object);
        if (box && box->objectName() != QLatin1StringView("qt_spinbox_lineedit"))
            return new TextBox(box);
    }
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // The initializer runs on the first call only, so further calls do nothing. Qt asks the
    // factory installed last first, which puts this one ahead of those installed before it for
    // line edits.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace gildrake
