/*
 * Keeps a table's cells as slices of the loaded file's bytes and builds strings only when a text
 * is asked for or edited. After a load, cells is empty and reads come from the shared parse, with
 * edits held per column beside it; detachCells ends that state by giving each cell its own slice,
 * which must happen before the shape changes. Both states index one list of edited strings, so a
 * slot is emptied rather than erased until reshape renumbers them. setText and restore end in
 * store or putSlice, which tell the observer unless a batch is open.
 */
#include "grid.h"

#include "blank_text.h"
#include "tab_file_reader.h"
#include "text_codec.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gildrake
{

namespace
{

// StringFlag and AsciiFlag are bits of a slice's length, and a slice without StringFlag lies in
// the file's bytes. AsciiEdit marks an entry of edits, while Locked and CheckBox are bits of a
// cell's flags.
constexpr quint32 StringFlag = GridContent::StringFlag;
constexpr quint32 AsciiFlag = GridContent::AsciiFlag;
constexpr quint32 AsciiEdit = GridContent::AsciiEdit;
constexpr quint8 Locked = GridContent::Locked;
constexpr quint8 CheckBox = GridContent::CheckBox;

bool isAsciiChar(const QString& s)
{
    return s.size() == 1 && s[0].unicode() < 128;
}

// Swaps a one-character ASCII text for the one asciiText gives, so that many cells holding the
// same digit or letter need not each keep a string of their own.
QString shared(const QString& s)
{
    if (isAsciiChar(s))
        return GridContent::asciiText(char(s[0].unicode()));
    return s;
}

// Cells are stored row by row, so a new row count only lengthens or cuts the end, but a new column
// count moves cells. Going from 3 columns to 2, the second cell of the second row moves from index
// 4 to index 3. An empty vector stays empty: it means that no cell differs from the default.
template <class T>
void relayout(std::vector<T>& v, int oldRows, int oldCols, int rows, int cols, const T& def)
{
    if (v.empty())
        return;
    if (cols == oldCols) {
        v.resize(size_t(rows) * size_t(cols), def);
        return;
    }
    std::vector<T> moved(size_t(rows) * size_t(cols), def);
    const int keepRows = std::min(rows, oldRows);
    const int keepCols = std::min(cols, oldCols);
    for (int r = 0; r < keepRows; ++r) {
        for (int c = 0; c < keepCols; ++c)
            moved[size_t(r) * size_t(cols) + size_t(c)] =
                std::move(v[size_t(r) * size_t(oldCols) + size_t(c)]);
    }
    v.swap(moved);
}

// Rows count from 1, and 0 is kept for a grid without rows. With 10 rows, 0 gives 1 and 15 gives
// 10.
int activeRowFor(int active, int rows)
{
    if (rows <= 0)
        return 0;
    return std::clamp(active, 1, rows);
}

} // namespace

// Negative counts become 0. No observer is told, as reshape itself sends no notice; setRowCount
// and setColumnCount wrap it in the reset pair.
Grid::Grid(int rows, int cols)
{
    reshape(std::max(rows, 0), std::max(cols, 0));
}

Grid::Grid(const Grid& other) : m_c(other.m_c) {}

// Only the content is taken over: this grid keeps its own observer and batch depth, and the
// observer sees a reset.
Grid& Grid::operator=(const Grid& other)
{
    if (this == &other)
        return *this;
    aboutToReset();
    m_c = other.m_c;
    resetDone();
    return *this;
}

void Grid::setRowCount(int n)
{
    n = std::max(n, 0);
    if (n == m_c.rows)
        return;
    aboutToReset();
    reshape(n, m_c.cols);
    resetDone();
}

void Grid::setColumnCount(int n)
{
    n = std::max(n, 0);
    if (n == m_c.cols)
        return;
    aboutToReset();
    reshape(m_c.rows, n);
    resetDone();
}

void Grid::reshape(int rows, int cols)
{
    // The parse is addressed by the file's own rows and columns, so its cells are laid out while
    // m_c.rows and m_c.cols still hold the old shape.
    if (m_c.parsed)
        detachCells();
    const int oldRows = m_c.rows;
    const int oldCols = m_c.cols;
    const bool shrinks = rows < oldRows || cols != oldCols;
    // No cells held means every cell is empty, and stays so at any size.
    if (!m_c.cells.empty()) {
        relayout(m_c.cells, oldRows, oldCols, rows, cols, CellSlice{});
        if (m_c.cells.size() != size_t(rows) * size_t(cols))
            m_c.cells.assign(size_t(rows) * size_t(cols), CellSlice{});
    }
    m_c.colors.reshape(oldRows, oldCols, rows, cols);
    m_c.flags.reshape(oldRows, oldCols, rows, cols);
    m_c.labels.reshape(oldRows, oldCols, rows, cols);
    m_c.capacities.reshape(oldRows, oldCols, rows, cols);
    if (!m_c.columnCapacities.empty())
        m_c.columnCapacities.resize(size_t(cols), DefaultTextCapacity);
    m_c.shown.keepWithin(cols);
    if (!m_c.fieldCounts.empty())
        m_c.fieldCounts.resize(size_t(rows), 0);
    m_c.rows = rows;
    m_c.cols = cols;
    m_c.activeRow = activeRowFor(m_c.activeRow == 0 ? 1 : m_c.activeRow, rows);

    // Dropped cells leave their edited texts behind; keep only the live ones.
    if (shrinks && !m_c.strings.empty()) {
        std::vector<QString> live;
        for (CellSlice& cell : m_c.cells) {
            if ((cell.length & StringFlag) && !(cell.length & AsciiFlag)) {
                // Moving the string out is sound because no two cells share a slot. The offset
                // must follow: if only slots 2 and 5 are still in use, their cells end up with
                // offsets 0 and 1, in cell order.
                live.push_back(std::move(m_c.strings[cell.offset]));
                cell.offset = quint32(live.size() - 1);
            }
        }
        m_c.strings.swap(live);
    }
}

// Does nothing once cells are held. Without a parse it just makes empty cells; with one, it copies
// the slices and lays the edits over them. The slices stay valid after the parse is released,
// since they are offsets into m_c.bytes.
void Grid::detachCells()
{
    if (!m_c.cells.empty())
        return;
    m_c.cells.resize(m_c.cellCount());
    if (!m_c.parsed)
        return;
    // One slice per cell from here on: edited cells have no start in the file.
    const ParsedTable& parse = *m_c.parsed;
    const bool countsHeld = !m_c.fieldCounts.empty();
    if (!countsHeld)
        m_c.fieldCounts.resize(size_t(m_c.rows));
    for (int r = 1; r <= m_c.rows; ++r) {
        const ParsedTable::Row row = parse.row(r);
        // A row may have fewer fields than the table has columns; the cells past its end keep the
        // empty slice.
        for (int c = 1; c <= row.fields(); ++c)
            m_c.cells[m_c.index(r, c)] = row.slice(c - 1);
        if (!countsHeld)
            m_c.fieldCounts[size_t(r - 1)] = row.fields();
    }
    // Runs after the parse's slices are in place, so that an edit replaces the file's text and not
    // the reverse. Zero in a column means the cell was not edited.
    for (int c = 1; c <= int(m_c.edits.size()); ++c) {
        const std::vector<quint32>& column = m_c.edits[size_t(c - 1)];
        for (int r = 1; r <= int(column.size()); ++r) {
            if (const quint32 edit = column[size_t(r - 1)])
                m_c.cells[m_c.index(r, c)] = m_c.editSlice(edit);
        }
    }
    m_c.edits.clear();
    m_c.parsed.reset();
}

QString Grid::text(int row, int col) const
{
    if (!m_c.inRange(row, col))
        return {};
    return m_c.text(m_c.read(row, col));
}

// Decodes no more than the start of a long cell, so showing it does not cost its whole length. The
// ellipsis is added after the cut, and shortened may be null.
QString Grid::shownText(int row, int col, bool* shortened) const
{
    bool cut = false;
    QString shown;
    if (m_c.inRange(row, col)) {
        const CellRead cell = m_c.read(row, col);
        if (cell.slice.length & StringFlag)
            shown = codec::prefix(m_c.editedText(cell.slice), MaxShownChars, &cut);
        else if (cell.slice.length == 1)
            shown = GridContent::decodeCell(cell.page, cell.data(), 1);
        else
            shown = codec::decodePrefix(cell.page, cell.data(), cell.size(), MaxShownChars, &cut);
    }
    if (cut)
        shown += QChar(0x2026);
    if (shortened)
        *shortened = cut;
    return shown;
}

bool Grid::isBlankText(int row, int col) const
{
    if (!m_c.inRange(row, col))
        return true;
    const CellRead cell = m_c.read(row, col);
    if (cell.slice.length & StringFlag)
        return isBlank(m_c.editedText(cell.slice));
    // U+0020 is the byte 0x20 in every page a table is held in.
    const QByteArrayView bytes(cell.data(), cell.size());
    // An empty cell counts as blank too, since all_of is true on an empty range.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' '; });
}

// Callers must have checked the range. A loaded table gets an entry in edits; otherwise the cell
// itself is changed. In both cases a cell that already owns a string keeps its slot, so editing it
// again does not lengthen the list.
void Grid::store(int row, int col, QString text)
{
    if (m_c.cells.empty() && m_c.parsed) {
        // A few edits of a loaded table: the parse's cells stay as they are.
        quint32& edit = editColumn(col)[size_t(row - 1)];
        const bool ownString = edit && !(edit & AsciiEdit);
        if (isAsciiChar(text)) {
            // The slot is emptied, not erased: erasing would shift the later strings while other
            // edits still hold their positions.
            if (ownString)
                m_c.strings[edit - 1] = QString();
            edit = AsciiEdit | text[0].unicode();
        } else if (ownString) {
            m_c.strings[edit - 1] = std::move(text);
        } else {
            m_c.strings.push_back(std::move(text));
            // Holds the position plus one, as 0 means no edit: the first string stored gives 1 and
            // is read back as strings[0]. An empty text takes this way too, and so hides the
            // file's text.
            edit = quint32(m_c.strings.size());
        }
        notifyCell(row, col);
        return;
    }
    detachCells();
    CellSlice& cell = m_c.cells[m_c.index(row, col)];
    if ((cell.length & StringFlag) && !(cell.length & AsciiFlag)) {
        m_c.strings[cell.offset] = std::move(text);
    } else if (text.isEmpty() && !m_c.shown.holds(col)) {
        cell = CellSlice{};
    } else {
        // In a shown column even an empty text is kept: it replaces the one shown.
        m_c.strings.push_back(std::move(text));
        cell.offset = quint32(m_c.strings.size() - 1);
        cell.length = StringFlag;
    }
    notifyCell(row, col);
}

// Memory is taken for one column at its first edit, so a table edited in a single column pays for
// that column alone. The column must be within 1 and m_c.cols.
std::vector<quint32>& Grid::editColumn(int col)
{
    if (m_c.edits.empty())
        m_c.edits.resize(size_t(m_c.cols));
    std::vector<quint32>& column = m_c.edits[size_t(col - 1)];
    if (column.empty())
        column.resize(size_t(m_c.rows), 0);
    return column;
}

// Takes the memory a first edit in this column would need for its entries or cells, ahead of that
// edit.
void Grid::reserveEdits(int col)
{
    if (col < 1 || col > m_c.cols)
        return;
    if (m_c.cells.empty() && m_c.parsed)
        editColumn(col);
    else
        detachCells();
}

void Grid::setText(int row, int col, const QString& text)
{
    if (!m_c.inRange(row, col))
        return;
    store(row, col, shared(text));
}

void Grid::setText(int row, int col, QLatin1StringView text)
{
    if (!m_c.inRange(row, col))
        return;
    if (text.size() == 1 && static_cast<unsigned char>(text[0].toLatin1()) < 128)
        store(row, col, GridContent::asciiText(text[0].toLatin1()));
    else
        store(row, col, QString(text));
}

// Copies the cell at the same row and column of source. When its slice also lies in this grid's
// file, the slice is put as it is and no text is built; if that cannot be done, the text is
// copied.
void Grid::setTextFrom(int row, int col, const Grid& source)
{
    if (!m_c.inRange(row, col))
        return;
    const CellRead from = source.m_c.readOrEmpty(row, col);
    if (!m_c.inFile(from) || !putSlice(row, col, from.slice))
        setText(row, col, source.text(row, col));
}

// Makes a cell read from the file's bytes again. The slice must belong to the bytes and page of
// this grid. On false nothing has changed, and the caller has to write the text instead.
bool Grid::putSlice(int row, int col, CellSlice from)
{
    // A shown column's cells are read from its source: a slice there would not be read.
    if (!m_c.inRange(row, col) || m_c.shown.holds(col))
        return false;
    if (m_c.cells.empty() && m_c.parsed) {
        // Still reading the parse: dropping the edit gives the cell its own slice back.
        const CellSlice own = m_c.parsed->slice(row, col);
        // Undoing an edit of a loaded table mostly lands here, which spares it the cost of
        // detaching. A slice other than the cell's own cannot be held in edits, so it goes on to
        // detachCells.
        if (own.offset == from.offset && own.length == from.length) {
            if (!m_c.edits.empty() && !m_c.edits[size_t(col - 1)].empty()) {
                if (quint32& edit = m_c.edits[size_t(col - 1)][size_t(row - 1)]) {
                    if (!(edit & AsciiEdit))
                        m_c.strings[edit - 1] = QString();
                    edit = 0;
                }
            }
            notifyCell(row, col);
            return true;
        }
    }
    detachCells();
    CellSlice& cell = m_c.cells[m_c.index(row, col)];
    if ((cell.length & StringFlag) && !(cell.length & AsciiFlag))
        m_c.strings[cell.offset] = QString();
    cell = from;
    notifyCell(row, col);
    return true;
}

// Gives a value that stays readable through into after the grid changes: an ASCII character inside
// the slice itself, a slice of the file's bytes, or a string copied into the record.
CellSlice Grid::capture(int row, int col, CellChanges& into) const
{
    const CellRead read = m_c.readOrEmpty(row, col);
    const CellSlice cell = read.slice;
    if ((cell.length & StringFlag) && (cell.length & AsciiFlag))
        return cell;
    if (m_c.inFile(read)) {
        if (!into.m_hasBytes) {
            into.m_bytes = m_c.bytes;
            into.m_page = m_c.form.page;
            into.m_hasBytes = true;
        }
        // The same address means the same buffer, because the record holds a reference that keeps
        // it from being freed and reused. If the grid has since loaded another file, the text is
        // copied instead.
        if (into.m_bytes.constData() == m_c.bytes.constData() && into.m_page == m_c.form.page)
            return cell;
    }
    into.m_strings.push_back(text(row, col));
    return CellSlice{quint32(into.m_strings.size() - 1), StringFlag};
}

QString Grid::textOf(const CellChanges& changes, CellSlice value) const
{
    if (value.length & StringFlag)
        return value.length & AsciiFlag ? GridContent::asciiText(char(value.offset))
                                        : changes.m_strings[value.offset];
    if (value.length == 0)
        return {};
    return GridContent::decodeCell(changes.m_page, changes.m_bytes.constData() + value.offset,
                                   qsizetype(value.length));
}

// Call it before the cell is edited; "after" stays empty until recordAfter fills it.
void Grid::recordBefore(CellChanges& changes, int row, int col) const
{
    changes.m_changes.push_back({row, col, capture(row, col, changes), CellSlice{}});
}

void Grid::recordAfter(CellChanges& changes) const
{
    std::vector<CellChanges::Change>& list = changes.m_changes;
    for (CellChanges::Change& change : list)
        change.after = capture(change.row, change.col, changes);
    const auto same = [&](const CellChanges::Change& change) {
        // Equal slices settle it without decoding, but different slices may still give one text:
        // typing "A" over a file's "A" leaves an ASCII slice against a byte slice, and the change
        // is dropped.
        return (change.before.offset == change.after.offset &&
                change.before.length == change.after.length) ||
               textOf(changes, change.before) == textOf(changes, change.after);
    };
    list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
}

// Slices can go back only while the grid reads the very bytes and page that were recorded. After
// another load the texts are written instead, and cells now out of range are skipped by setText.
void Grid::restore(const CellChanges& changes, bool after)
{
    GridBatch batch(*this);
    const bool ownBytes = changes.m_hasBytes &&
                          changes.m_bytes.constData() == m_c.bytes.constData() &&
                          changes.m_page == m_c.form.page;
    const auto put = [&](const CellChanges::Change& change) {
        const CellSlice value = after ? change.after : change.before;
        if (ownBytes && !(value.length & StringFlag) && putSlice(change.row, change.col, value))
            return;
        setText(change.row, change.col, textOf(changes, value));
    };
    // A cell noted twice: undone, its first "before" must win; redone, its last "after".
    const std::vector<CellChanges::Change>& list = changes.m_changes;
    if (after)
        std::for_each(list.begin(), list.end(), put);
    else
        std::for_each(list.rbegin(), list.rend(), put);
}

// Row r shows source row r + firstSourceRow - 1: with firstSourceRow 2, row 1 shows the source's
// row 2. An edited source has its texts copied, so its later edits do not appear here.
void Grid::showColumnOf(int col, const Grid& source, int sourceColumn, int firstSourceRow)
{
    if (col < 1 || col > m_c.cols)
        return;
    GridBatch batch(*this);
    // A grid showing a column never reads its parse: showing one detached its cells.
    if (!source.m_c.parsed || !source.m_c.cells.empty() || !source.m_c.edits.empty()) {
        // Edited: its texts are copied as they are now.
        for (int r = 1; r <= m_c.rows; ++r)
            setText(r, col, source.text(r + firstSourceRow - 1, sourceColumn));
        return;
    }
    // Unedited: its parse never changes, so the texts can be read from it when shown.
    if (!m_c.cells.empty() || m_c.parsed) {
        // The column's own cells are emptied first, since a text stored there would take the place
        // of the one shown.
        detachCells();
        for (int r = 1; r <= m_c.rows; ++r)
            m_c.cells[m_c.index(r, col)] = CellSlice{};
    }
    m_c.shown = ShownColumn(col, source.m_c.parsed, sourceColumn, firstSourceRow);
}

// A cell out of range equals only an empty text. Text beyond ASCII is compared after decoding, as
// its bytes depend on the page.
bool Grid::textEquals(int row, int col, QLatin1StringView s) const
{
    if (!m_c.inRange(row, col))
        return s.isEmpty();
    const CellRead cell = m_c.read(row, col);
    if (cell.slice.length & StringFlag)
        return m_c.editedText(cell.slice) == s;
    // ASCII reads the same in every code page, so the bytes can be compared directly.
    if (!codec::isAscii(s.data(), s.size()))
        return m_c.text(cell) == s;
    return cell.size() == s.size() && std::memcmp(cell.data(), s.data(), size_t(s.size())) == 0;
}

// Cells out of range read as empty, so grids of different sizes can be compared. The size test
// before memcmp keeps it from being given a null pointer for empty cells.
bool Grid::sameText(int row, int col, const Grid& other) const
{
    const CellRead a = m_c.readOrEmpty(row, col);
    const CellRead b = other.m_c.readOrEmpty(row, col);
    // In one page equal bytes are equal texts and unequal ones unequal: every byte survives.
    if (!(a.slice.length & StringFlag) && !(b.slice.length & StringFlag) && a.page == b.page)
        return a.size() == b.size() &&
               (a.size() == 0 || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
    return m_c.text(a) == other.m_c.text(b);
}

bool Grid::isEmptyText(int row, int col) const
{
    return m_c.isEmptyText(row, col);
}

bool Grid::isLocked(int row, int col) const
{
    return m_c.inRange(row, col) && (m_c.flags.at(m_c.index(row, col)) & Locked);
}

void Grid::setLocked(int row, int col, bool locked)
{
    if (!m_c.inRange(row, col))
        return;
    // The old flags are read first so that a check box stays one when its lock changes.
    const quint8 f = m_c.flags.at(m_c.index(row, col));
    m_c.flags.set(m_c.index(row, col), locked ? quint8(f | Locked) : quint8(f & ~Locked),
                  m_c.cellCount());
    notifyCell(row, col);
}

quint32 Grid::backColor(int row, int col) const
{
    return m_c.inRange(row, col) ? m_c.colors.at(m_c.index(row, col)) : DefaultBackColor;
}

void Grid::setBackColor(int row, int col, quint32 rgb)
{
    if (!m_c.inRange(row, col))
        return;
    m_c.colors.set(m_c.index(row, col), rgb, m_c.cellCount());
    notifyCell(row, col);
}

// Adds the flag beside Locked and stores the label apart from the cell's text, which is left
// alone.
void Grid::makeCheckBox(int row, int col, const QString& label, int displayOption)
{
    Q_UNUSED(displayOption);
    if (!m_c.inRange(row, col))
        return;
    m_c.flags.set(m_c.index(row, col), quint8(m_c.flags.at(m_c.index(row, col)) | CheckBox),
                  m_c.cellCount());
    m_c.labels.set(m_c.index(row, col), label, m_c.cellCount());
    notifyCell(row, col);
}

bool Grid::isCheckBox(int row, int col) const
{
    return m_c.inRange(row, col) && (m_c.flags.at(m_c.index(row, col)) & CheckBox);
}

QString Grid::checkBoxLabel(int row, int col) const
{
    return m_c.inRange(row, col) ? m_c.labels.at(m_c.index(row, col)) : QString();
}

// The cell's own capacity comes first, then its column's, then the default. A negative one counts
// as not set: with 40 for the column and 10 for the cell the answer is 10, and setting the cell to
// -1 brings back 40. Zero is a capacity like another.
int Grid::textCapacity(int row, int col) const
{
    if (!m_c.inRange(row, col))
        return DefaultTextCapacity;
    const int own = m_c.capacities.at(m_c.index(row, col));
    if (own >= 0)
        return own;
    return m_c.columnCapacities.empty() ? DefaultTextCapacity
                                        : m_c.columnCapacities[size_t(col - 1)];
}

void Grid::setTextCapacity(int row, int col, int chars)
{
    if (!m_c.inRange(row, col))
        return;
    m_c.capacities.set(m_c.index(row, col), chars, m_c.cellCount());
}

void Grid::setColumnTextCapacity(int col, int chars)
{
    if (col < 1 || col > m_c.cols)
        return;
    if (m_c.columnCapacities.empty()) {
        // The default needs no list, as an empty one already reads as the default for each column.
        if (chars == DefaultTextCapacity)
            return;
        m_c.columnCapacities.assign(size_t(m_c.cols), DefaultTextCapacity);
    }
    m_c.columnCapacities[size_t(col - 1)] = chars;
}

void Grid::setActiveRow(int row)
{
    m_c.activeRow = activeRowFor(row, m_c.rows);
}

FileResult Grid::load(const QString& path, std::optional<CodePage> page)
{
    return adopt(readTableFile(path, page));
}

FileResult Grid::loadBytes(const QByteArray& bytes, std::optional<CodePage> page)
{
    return adopt(readTable(bytes, page));
}

// A failed read returns before anything changes, so the grid keeps its table and the observer
// hears nothing. On success cells stays empty and parsed is set, which is the state where store
// writes to edits.
FileResult Grid::adopt(ReadTable read)
{
    if (!read.result.ok())
        return read.result;
    const std::shared_ptr<const ParsedTable> table = std::move(read.table);
    // Everything starts afresh but the capacities of the cells that still exist; the shared
    // parse's cells and field counts serve until the shape changes. Built aside, so that
    // memory running out leaves the grid as it was.
    GridContent fresh;
    try {
        fresh.capacities = m_c.capacities;
        fresh.capacities.reshape(m_c.rows, m_c.cols, table->rows, table->columns);
        fresh.columnCapacities = m_c.columnCapacities;
        if (!fresh.columnCapacities.empty())
            fresh.columnCapacities.resize(size_t(table->columns), DefaultTextCapacity);
    } catch (const std::bad_alloc&) {
        return readingOutOfMemory();
    }
    fresh.rows = table->rows;
    fresh.cols = table->columns;
    fresh.activeRow = activeRowFor(m_c.activeRow == 0 ? 1 : m_c.activeRow, fresh.rows);
    fresh.bytes = table->bytes;
    fresh.form = table->form;
    fresh.parsed = table;
    // The observer is told only once the new content is complete, and before the old one goes.
    aboutToReset();
    m_c = std::move(fresh);
    resetDone();
    return {};
}

bool Grid::canEncode(const QString& s) const
{
    return codec::canEncode(m_c.form.page, s);
}

// Batches nest, and only the outermost reports: the depth going from 0 to 1 announces the reset,
// and going back to 0 ends it. Single changes in between send nothing, as the reset covers them.
void Grid::beginBatch()
{
    if (m_batchDepth++ == 0 && m_observer)
        m_observer->gridAboutToReset();
}

void Grid::endBatch()
{
    // An end without a beginning is ignored, so the depth cannot fall below 0 and silence later
    // notices.
    if (m_batchDepth == 0)
        return;
    if (--m_batchDepth == 0 && m_observer)
        m_observer->gridReset();
}

void Grid::notifyCell(int row, int col)
{
    if (m_batchDepth == 0 && m_observer)
        m_observer->gridCellChanged(row, col);
}

// Inside a batch this and resetDone stay silent, because beginBatch has already announced a reset
// and a second one would be nested in it.
void Grid::aboutToReset()
{
    if (m_batchDepth == 0 && m_observer)
        m_observer->gridAboutToReset();
}

void Grid::resetDone()
{
    if (m_batchDepth == 0 && m_observer)
        m_observer->gridReset();
}

} // namespace gildrake
