#include "grid.h"

#include "blank_text.h"
#include "tab_file_writer.h"
#include "text_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gildrake
{

namespace
{

const QString& asciiString(char c)
{
    return Grid::asciiText(c);
}

bool isAsciiChar(const QString& s)
{
    return s.size() == 1 && s[0].unicode() < 128;
}

QString shared(const QString& s)
{
    if (isAsciiChar(s))
        return asciiString(char(s[0].unicode()));
    return s;
}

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

int activeRowFor(int active, int rows)
{
    if (rows <= 0)
        return 0;
    return std::clamp(active, 1, rows);
}

} // namespace

// One-character cells (the cell values, and letters) are most of a trait table: they share these
// strings instead of allocating one each.
const QString& Grid::asciiText(char c)
{
    static const std::array<QString, 128> table = [] {
        std::array<QString, 128> t;
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = QString(QChar(i));
        return t;
    }();
    return table[size_t(c) & 0x7F];
}

Grid::Grid(int rows, int cols)
{
    reshape(std::max(rows, 0), std::max(cols, 0));
}

Grid::Grid(const Grid& other)
    : m_rows(other.m_rows), m_cols(other.m_cols), m_activeRow(other.m_activeRow),
      m_bytes(other.m_bytes), m_parsed(other.m_parsed), m_cells(other.m_cells),
      m_edits(other.m_edits), m_strings(other.m_strings), m_fieldCounts(other.m_fieldCounts),
      m_shown(other.m_shown), m_colors(other.m_colors), m_flags(other.m_flags),
      m_labels(other.m_labels), m_capacities(other.m_capacities),
      m_columnCapacities(other.m_columnCapacities), m_form(other.m_form)
{
}

Grid& Grid::operator=(const Grid& other)
{
    if (this == &other)
        return *this;
    aboutToReset();
    m_rows = other.m_rows;
    m_cols = other.m_cols;
    m_activeRow = other.m_activeRow;
    m_bytes = other.m_bytes;
    m_parsed = other.m_parsed;
    m_cells = other.m_cells;
    m_edits = other.m_edits;
    m_strings = other.m_strings;
    m_fieldCounts = other.m_fieldCounts;
    m_shown = other.m_shown;
    m_colors = other.m_colors;
    m_flags = other.m_flags;
    m_labels = other.m_labels;
    m_capacities = other.m_capacities;
    m_columnCapacities = other.m_columnCapacities;
    m_form = other.m_form;
    resetDone();
    return *this;
}

void Grid::setRowCount(int n)
{
    n = std::max(n, 0);
    if (n == m_rows)
        return;
    aboutToReset();
    reshape(n, m_cols);
    resetDone();
}

void Grid::setColumnCount(int n)
{
    n = std::max(n, 0);
    if (n == m_cols)
        return;
    aboutToReset();
    reshape(m_rows, n);
    resetDone();
}

void Grid::reshape(int rows, int cols)
{
    if (m_parsed)
        detachCells();
    const int oldRows = m_rows;
    const int oldCols = m_cols;
    const bool shrinks = rows < oldRows || cols != oldCols;
    // No cells held means every cell is empty, and stays so at any size.
    if (!m_cells.empty()) {
        relayout(m_cells, oldRows, oldCols, rows, cols, CellSlice{});
        if (m_cells.size() != size_t(rows) * size_t(cols))
            m_cells.assign(size_t(rows) * size_t(cols), CellSlice{});
    }
    m_colors.reshape(oldRows, oldCols, rows, cols);
    m_flags.reshape(oldRows, oldCols, rows, cols);
    m_labels.reshape(oldRows, oldCols, rows, cols);
    m_capacities.reshape(oldRows, oldCols, rows, cols);
    if (!m_columnCapacities.empty())
        m_columnCapacities.resize(size_t(cols), DefaultTextCapacity);
    if (m_shown.col > cols)
        m_shown = {};
    if (!m_fieldCounts.empty())
        m_fieldCounts.resize(size_t(rows), 0);
    m_rows = rows;
    m_cols = cols;
    m_activeRow = activeRowFor(m_activeRow == 0 ? 1 : m_activeRow, rows);

    // Dropped cells leave their edited texts behind; keep only the live ones.
    if (shrinks && !m_strings.empty()) {
        std::vector<QString> live;
        for (CellSlice& cell : m_cells) {
            if ((cell.length & StringFlag) && !(cell.length & AsciiFlag)) {
                live.push_back(std::move(m_strings[cell.offset]));
                cell.offset = quint32(live.size() - 1);
            }
        }
        m_strings.swap(live);
    }
}

void Grid::detachCells()
{
    if (!m_cells.empty())
        return;
    m_cells.resize(cellCount());
    if (!m_parsed)
        return;
    // One slice per cell from here on: edited cells have no start in the file.
    const ParsedTable& parse = *m_parsed;
    for (int r = 1; r <= m_rows; ++r) {
        const int fields = parse.fieldCounts[size_t(r - 1)];
        for (int c = 1; c <= fields; ++c)
            m_cells[index(r, c)] = parse.slice(r, c);
    }
    for (int c = 1; c <= int(m_edits.size()); ++c) {
        const std::vector<quint32>& column = m_edits[size_t(c - 1)];
        for (int r = 1; r <= int(column.size()); ++r) {
            if (const quint32 edit = column[size_t(r - 1)])
                m_cells[index(r, c)] = editSlice(edit);
        }
    }
    m_edits.clear();
    if (m_fieldCounts.empty())
        m_fieldCounts = m_parsed->fieldCounts;
    m_parsed.reset();
}

QString Grid::decode(const char* data, qsizetype size) const
{
    if (size == 1 && static_cast<unsigned char>(*data) < 128)
        return asciiString(*data);
    return codec::decode(m_form.page, data, size);
}

CellSlice Grid::shownColumnSlice(int row) const
{
    const ParsedTable& source = *m_shown.source;
    const int sourceRow = row + m_shown.rowOffset;
    if (sourceRow < 1 || sourceRow > source.rows || m_shown.sourceColumn > source.columns)
        return {};
    return source.slice(sourceRow, m_shown.sourceColumn);
}

QString Grid::shownColumnText(int row) const
{
    const CellSlice slice = shownColumnSlice(row);
    if (slice.length == 0)
        return {};
    const char* data = m_shown.source->bytes.constData() + slice.offset;
    if (slice.length == 1 && static_cast<unsigned char>(*data) < 128)
        return asciiString(*data);
    return codec::decode(m_shown.source->form.page, data, qsizetype(slice.length));
}

QString Grid::text(int row, int col) const
{
    if (!inRange(row, col))
        return {};
    const CellSlice cell = cellAt(row, col);
    if (cell.length & StringFlag)
        return editedText(cell);
    if (col == m_shown.col)
        return shownColumnText(row);
    if (cell.length == 0)
        return {};
    return decode(m_bytes.constData() + cell.offset, qsizetype(cell.length));
}

QString Grid::shownText(int row, int col, bool* shortened) const
{
    bool cut = false;
    QString shown;
    if (inRange(row, col)) {
        const CellSlice cell = cellAt(row, col);
        if (cell.length & StringFlag) {
            shown = codec::prefix(editedText(cell), MaxShownChars, &cut);
        } else if (col == m_shown.col) {
            const CellSlice slice = shownColumnSlice(row);
            shown = codec::decodePrefix(m_shown.source->form.page,
                                        m_shown.source->bytes.constData() + slice.offset,
                                        qsizetype(slice.length), MaxShownChars, &cut);
        } else if (cell.length == 1) {
            shown = decode(m_bytes.constData() + cell.offset, 1);
        } else {
            shown = codec::decodePrefix(m_form.page, m_bytes.constData() + cell.offset,
                                        qsizetype(cell.length), MaxShownChars, &cut);
        }
    }
    if (cut)
        shown += QChar(0x2026);
    if (shortened)
        *shortened = cut;
    return shown;
}

bool Grid::isBlankText(int row, int col) const
{
    if (!inRange(row, col))
        return true;
    const CellSlice cell = cellAt(row, col);
    if (cell.length & StringFlag)
        return isBlank(editedText(cell));
    // U+0020 is the byte 0x20 in every page a table is held in.
    QByteArrayView bytes(m_bytes.constData() + cell.offset, qsizetype(cell.length));
    if (col == m_shown.col) {
        const CellSlice slice = shownColumnSlice(row);
        bytes = QByteArrayView(m_shown.source->bytes.constData() + slice.offset,
                               qsizetype(slice.length));
    }
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' '; });
}

void Grid::store(int row, int col, QString text)
{
    if (m_cells.empty() && m_parsed) {
        // A few edits of a loaded table: the parse's cells stay as they are.
        if (m_edits.empty())
            m_edits.resize(size_t(m_cols));
        std::vector<quint32>& column = m_edits[size_t(col - 1)];
        if (column.empty())
            column.resize(size_t(m_rows), 0);
        quint32& edit = column[size_t(row - 1)];
        const bool ownString = edit && !(edit & AsciiEdit);
        if (isAsciiChar(text)) {
            if (ownString)
                m_strings[edit - 1] = QString();
            edit = AsciiEdit | text[0].unicode();
        } else if (ownString) {
            m_strings[edit - 1] = std::move(text);
        } else {
            m_strings.push_back(std::move(text));
            edit = quint32(m_strings.size());
        }
        notifyCell(row, col);
        return;
    }
    detachCells();
    CellSlice& cell = m_cells[index(row, col)];
    if ((cell.length & StringFlag) && !(cell.length & AsciiFlag)) {
        m_strings[cell.offset] = std::move(text);
    } else if (text.isEmpty() && col != m_shown.col) {
        cell = CellSlice{};
    } else {
        // In a shown column even an empty text is kept: it replaces the one shown.
        m_strings.push_back(std::move(text));
        cell.offset = quint32(m_strings.size() - 1);
        cell.length = StringFlag;
    }
    notifyCell(row, col);
}

void Grid::setText(int row, int col, const QString& text)
{
    if (!inRange(row, col))
        return;
    store(row, col, shared(text));
}

void Grid::setText(int row, int col, QLatin1StringView text)
{
    if (!inRange(row, col))
        return;
    if (text.size() == 1 && static_cast<unsigned char>(text[0].toLatin1()) < 128)
        store(row, col, asciiString(text[0].toLatin1()));
    else
        store(row, col, QString(text));
}

void Grid::setTextFrom(int row, int col, const Grid& source)
{
    if (!inRange(row, col))
        return;
    const CellSlice from = source.inRange(row, col) ? source.cellAt(row, col) : CellSlice{};
    const bool sameBytes =
        !(from.length & StringFlag) && col != source.m_shown.col && col != m_shown.col &&
        source.m_bytes.constData() == m_bytes.constData() && source.m_form.page == m_form.page;
    if (!sameBytes) {
        setText(row, col, source.text(row, col));
        return;
    }
    if (m_cells.empty() && m_parsed) {
        // Still reading the parse: dropping the edit gives the cell its own slice back.
        const CellSlice own = m_parsed->slice(row, col);
        if (own.offset == from.offset && own.length == from.length) {
            if (!m_edits.empty() && !m_edits[size_t(col - 1)].empty()) {
                if (quint32& edit = m_edits[size_t(col - 1)][size_t(row - 1)]) {
                    if (!(edit & AsciiEdit))
                        m_strings[edit - 1] = QString();
                    edit = 0;
                }
            }
            notifyCell(row, col);
            return;
        }
    }
    detachCells();
    CellSlice& cell = m_cells[index(row, col)];
    if ((cell.length & StringFlag) && !(cell.length & AsciiFlag))
        m_strings[cell.offset] = QString();
    cell = from;
    notifyCell(row, col);
}

void Grid::showColumnOf(int col, const Grid& source, int sourceColumn, int firstSourceRow)
{
    if (col < 1 || col > m_cols)
        return;
    GridBatch batch(*this);
    if (!source.m_parsed || !source.m_cells.empty() || !source.m_edits.empty() ||
        source.m_shown.col != 0) {
        // Edited: its texts are copied as they are now.
        for (int r = 1; r <= m_rows; ++r)
            setText(r, col, source.text(r + firstSourceRow - 1, sourceColumn));
        return;
    }
    // Unedited: its parse never changes, so the texts can be read from it when shown.
    if (!m_cells.empty() || m_parsed) {
        detachCells();
        for (int r = 1; r <= m_rows; ++r)
            m_cells[index(r, col)] = CellSlice{};
    }
    m_shown = {col, source.m_parsed, sourceColumn, firstSourceRow - 1};
}

bool Grid::textEquals(int row, int col, QLatin1StringView s) const
{
    if (!inRange(row, col))
        return s.isEmpty();
    const CellSlice cell = cellAt(row, col);
    if (cell.length & StringFlag)
        return editedText(cell) == s;
    // ASCII reads the same in every code page, so the bytes can be compared directly.
    if (col == m_shown.col || !codec::isAscii(s.data(), s.size()))
        return text(row, col) == s;
    return qsizetype(cell.length) == s.size() &&
           std::memcmp(m_bytes.constData() + cell.offset, s.data(), size_t(s.size())) == 0;
}

bool Grid::isEmptyText(int row, int col) const
{
    if (!inRange(row, col))
        return true;
    const CellSlice cell = cellAt(row, col);
    if (cell.length & StringFlag)
        return editedText(cell).isEmpty();
    if (col == m_shown.col)
        return shownColumnSlice(row).length == 0;
    return cell.length == 0;
}

bool Grid::isLocked(int row, int col) const
{
    return inRange(row, col) && (m_flags.at(index(row, col)) & Locked);
}

void Grid::setLocked(int row, int col, bool locked)
{
    if (!inRange(row, col))
        return;
    const quint8 f = m_flags.at(index(row, col));
    m_flags.set(index(row, col), locked ? quint8(f | Locked) : quint8(f & ~Locked), cellCount());
    notifyCell(row, col);
}

quint32 Grid::backColor(int row, int col) const
{
    return inRange(row, col) ? m_colors.at(index(row, col)) : DefaultBackColor;
}

void Grid::setBackColor(int row, int col, quint32 rgb)
{
    if (!inRange(row, col))
        return;
    m_colors.set(index(row, col), rgb, cellCount());
    notifyCell(row, col);
}

void Grid::makeCheckBox(int row, int col, const QString& label, int displayOption)
{
    Q_UNUSED(displayOption);
    if (!inRange(row, col))
        return;
    m_flags.set(index(row, col), quint8(m_flags.at(index(row, col)) | CheckBox), cellCount());
    m_labels.set(index(row, col), label, cellCount());
    notifyCell(row, col);
}

bool Grid::isCheckBox(int row, int col) const
{
    return inRange(row, col) && (m_flags.at(index(row, col)) & CheckBox);
}

QString Grid::checkBoxLabel(int row, int col) const
{
    return inRange(row, col) ? m_labels.at(index(row, col)) : QString();
}

int Grid::textCapacity(int row, int col) const
{
    if (!inRange(row, col))
        return DefaultTextCapacity;
    const int own = m_capacities.at(index(row, col));
    if (own >= 0)
        return own;
    return m_columnCapacities.empty() ? DefaultTextCapacity : m_columnCapacities[size_t(col - 1)];
}

void Grid::setTextCapacity(int row, int col, int chars)
{
    if (!inRange(row, col))
        return;
    m_capacities.set(index(row, col), chars, cellCount());
}

void Grid::setColumnTextCapacity(int col, int chars)
{
    if (col < 1 || col > m_cols)
        return;
    if (m_columnCapacities.empty()) {
        if (chars == DefaultTextCapacity)
            return;
        m_columnCapacities.assign(size_t(m_cols), DefaultTextCapacity);
    }
    m_columnCapacities[size_t(col - 1)] = chars;
}

void Grid::setActiveRow(int row)
{
    m_activeRow = activeRowFor(row, m_rows);
}

FileResult Grid::load(const QString& path, std::optional<CodePage> page)
{
    ReadTable read = readTableFile(path, page);
    if (read.result.ok())
        adopt(std::move(read.table));
    return read.result;
}

FileResult Grid::loadBytes(const QByteArray& bytes, std::optional<CodePage> page)
{
    ReadTable read = readTable(bytes, page);
    if (read.result.ok())
        adopt(std::move(read.table));
    return read.result;
}

void Grid::adopt(std::shared_ptr<const ParsedTable> table)
{
    aboutToReset();
    m_capacities.reshape(m_rows, m_cols, table->rows, table->columns);
    if (!m_columnCapacities.empty())
        m_columnCapacities.resize(size_t(table->columns), DefaultTextCapacity);
    const int active = m_activeRow;
    m_rows = table->rows;
    m_cols = table->columns;
    m_bytes = table->bytes;
    m_cells = {}; // the shared parse's cells serve until the shape changes
    m_edits.clear();
    m_strings.clear();
    m_fieldCounts = {}; // the parse's serve until the shape changes
    m_shown = {};
    m_colors.clear();
    m_flags.clear();
    m_labels.clear();
    m_form = table->form;
    m_parsed = std::move(table);
    m_activeRow = activeRowFor(active == 0 ? 1 : active, m_rows);
    resetDone();
}

FileResult Grid::save(const QString& path, Overwrite overwrite) const
{
    return saveTable(*this, path, overwrite);
}

FileResult Grid::toBytes(QByteArray* out) const
{
    return writeTable(*this, out);
}

bool Grid::canEncode(const QString& s) const
{
    return codec::canEncode(m_form.page, s);
}

void Grid::beginBatch()
{
    if (m_batchDepth++ == 0 && m_observer)
        m_observer->gridAboutToReset();
}

void Grid::endBatch()
{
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
