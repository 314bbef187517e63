#include "grid.h"

#include "file_error_text.h"

#include "tab_file_reader.h"
#include "text_codec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace gildrake
{

namespace
{

// One-character cells ("x", " ", "1", "0") are most of a trait table: they share these
// strings instead of allocating one each.
const QString& asciiString(char c)
{
    static const std::array<QString, 128> table = [] {
        std::array<QString, 128> t;
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = QString(QChar(i));
        return t;
    }();
    return table[size_t(c)];
}

QString shared(const QString& s)
{
    if (s.size() == 1 && s[0].unicode() < 128)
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

template <class T> void ensureAllocated(std::vector<T>& v, size_t size, const T& def)
{
    if (v.size() != size)
        v.assign(size, def);
}

int activeRowFor(int active, int rows)
{
    if (rows <= 0)
        return 0;
    return std::clamp(active, 1, rows);
}

} // namespace

Grid::Grid(int rows, int cols)
{
    reshape(std::max(rows, 0), std::max(cols, 0));
}

Grid::Grid(const Grid& other)
    : m_rows(other.m_rows), m_cols(other.m_cols), m_activeRow(other.m_activeRow),
      m_bytes(other.m_bytes), m_cells(other.m_cells), m_strings(other.m_strings),
      m_fieldCounts(other.m_fieldCounts), m_colors(other.m_colors), m_flags(other.m_flags),
      m_capacities(other.m_capacities), m_labels(other.m_labels), m_page(other.m_page),
      m_bom(other.m_bom), m_crlf(other.m_crlf), m_finalLineEnd(other.m_finalLineEnd),
      m_pristine(other.m_pristine)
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
    m_cells = other.m_cells;
    m_strings = other.m_strings;
    m_fieldCounts = other.m_fieldCounts;
    m_colors = other.m_colors;
    m_flags = other.m_flags;
    m_capacities = other.m_capacities;
    m_labels = other.m_labels;
    m_page = other.m_page;
    m_bom = other.m_bom;
    m_crlf = other.m_crlf;
    m_finalLineEnd = other.m_finalLineEnd;
    m_pristine = other.m_pristine;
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
    detachCells();
    const int oldRows = m_rows;
    const int oldCols = m_cols;
    const bool shrinks = rows < oldRows || cols != oldCols;
    relayout(m_cells, oldRows, oldCols, rows, cols, Cell{});
    if (m_cells.size() != size_t(rows) * size_t(cols))
        m_cells.assign(size_t(rows) * size_t(cols), Cell{});
    relayout(m_colors, oldRows, oldCols, rows, cols, quint32(DefaultBackColor));
    relayout(m_flags, oldRows, oldCols, rows, cols, quint8(0));
    relayout(m_capacities, oldRows, oldCols, rows, cols, int(DefaultTextCapacity));
    relayout(m_labels, oldRows, oldCols, rows, cols, QString());
    m_fieldCounts.resize(size_t(rows), 0);
    m_rows = rows;
    m_cols = cols;
    m_activeRow = activeRowFor(m_activeRow == 0 ? 1 : m_activeRow, rows);

    // Dropped cells leave their edited texts behind; keep only the live ones.
    if (shrinks && !m_strings.empty()) {
        std::vector<QString> live;
        for (Cell& cell : m_cells) {
            if (cell.length & StringFlag) {
                live.push_back(std::move(m_strings[cell.offset]));
                cell.offset = quint32(live.size() - 1);
            }
        }
        m_strings.swap(live);
    }
}

void Grid::detachCells()
{
    if (!m_pristine)
        return;
    m_cells = m_pristine->m_cells;
    m_pristine.reset();
}

QString Grid::decode(const char* data, qsizetype size) const
{
    if (size == 1 && static_cast<unsigned char>(*data) < 128)
        return asciiString(*data);
    return codec::decode(m_page, data, size);
}

QString Grid::text(int row, int col) const
{
    if (!inRange(row, col))
        return {};
    const Cell& cell = cellData()[index(row, col)];
    if (cell.length & StringFlag)
        return m_strings[cell.offset];
    if (cell.length == 0)
        return {};
    return decode(m_bytes.constData() + cell.offset, qsizetype(cell.length));
}

void Grid::setText(int row, int col, const QString& text)
{
    if (!inRange(row, col))
        return;
    detachCells();
    Cell& cell = m_cells[index(row, col)];
    if (cell.length & StringFlag) {
        m_strings[cell.offset] = shared(text);
    } else if (text.isEmpty()) {
        cell = Cell{};
    } else {
        m_strings.push_back(shared(text));
        cell.offset = quint32(m_strings.size() - 1);
        cell.length = StringFlag;
    }
    notifyCell(row, col);
}

bool Grid::textEquals(int row, int col, QLatin1StringView s) const
{
    if (!inRange(row, col))
        return s.isEmpty();
    const Cell& cell = cellData()[index(row, col)];
    if (cell.length & StringFlag)
        return m_strings[cell.offset] == s;
    // ASCII reads the same in every code page, so the bytes can be compared directly.
    if (!codec::isAscii(s.data(), s.size()))
        return text(row, col) == s;
    return qsizetype(cell.length) == s.size() &&
           std::memcmp(m_bytes.constData() + cell.offset, s.data(), size_t(s.size())) == 0;
}

bool Grid::isEmptyText(int row, int col) const
{
    if (!inRange(row, col))
        return true;
    const Cell& cell = cellData()[index(row, col)];
    if (cell.length & StringFlag)
        return m_strings[cell.offset].isEmpty();
    return cell.length == 0;
}

bool Grid::isLocked(int row, int col) const
{
    return inRange(row, col) && !m_flags.empty() && (m_flags[index(row, col)] & Locked);
}

void Grid::setLocked(int row, int col, bool locked)
{
    if (!inRange(row, col))
        return;
    if (m_flags.empty() && !locked)
        return;
    ensureAllocated(m_flags, size_t(m_rows) * size_t(m_cols), quint8(0));
    quint8& f = m_flags[index(row, col)];
    f = locked ? quint8(f | Locked) : quint8(f & ~Locked);
    notifyCell(row, col);
}

quint32 Grid::backColor(int row, int col) const
{
    if (!inRange(row, col) || m_colors.empty())
        return DefaultBackColor;
    return m_colors[index(row, col)];
}

void Grid::setBackColor(int row, int col, quint32 rgb)
{
    if (!inRange(row, col))
        return;
    if (m_colors.empty() && rgb == DefaultBackColor)
        return;
    ensureAllocated(m_colors, size_t(m_rows) * size_t(m_cols), quint32(DefaultBackColor));
    m_colors[index(row, col)] = rgb;
    notifyCell(row, col);
}

void Grid::makeCheckBox(int row, int col, const QString& label, int displayOption)
{
    Q_UNUSED(displayOption);
    if (!inRange(row, col))
        return;
    ensureAllocated(m_flags, size_t(m_rows) * size_t(m_cols), quint8(0));
    ensureAllocated(m_labels, size_t(m_rows) * size_t(m_cols), QString());
    m_flags[index(row, col)] |= CheckBox;
    m_labels[index(row, col)] = label;
    notifyCell(row, col);
}

bool Grid::isCheckBox(int row, int col) const
{
    return inRange(row, col) && !m_flags.empty() && (m_flags[index(row, col)] & CheckBox);
}

QString Grid::checkBoxLabel(int row, int col) const
{
    if (!inRange(row, col) || m_labels.empty())
        return {};
    return m_labels[index(row, col)];
}

int Grid::textCapacity(int row, int col) const
{
    if (!inRange(row, col) || m_capacities.empty())
        return DefaultTextCapacity;
    return m_capacities[index(row, col)];
}

void Grid::setTextCapacity(int row, int col, int chars)
{
    if (!inRange(row, col))
        return;
    if (m_capacities.empty() && chars == DefaultTextCapacity)
        return;
    ensureAllocated(m_capacities, size_t(m_rows) * size_t(m_cols), int(DefaultTextCapacity));
    m_capacities[index(row, col)] = chars;
}

void Grid::setActiveRow(int row)
{
    m_activeRow = activeRowFor(row, m_rows);
}

LoadResult Grid::load(const QString& path, std::optional<CodePage> page)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {false,
                QStringLiteral("Impossible de lire le fichier : il n'existe pas (%1).").arg(path)};
    if (!info.isFile())
        return {false,
                QStringLiteral("Impossible de lire le fichier : ce n'est pas un fichier (%1).")
                    .arg(path)};
    if (info.size() > MaxFileSize)
        return {false, QStringLiteral("Le fichier est trop volumineux pour être ouvert : %1 "
                                      "(256 Mio au plus).")
                           .arg(path)};
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("Impossible de lire le fichier : %1.")
                           .arg(fileErrorText(errno, file.errorString()))};
    // A large file is measured as it streams by before it is read whole, so that refusing
    // its shape costs a buffer and not the file.
    if (info.size() > PrecheckedFileSize && TabFileReader::measure(file, info.size()).tooLarge)
        return {false, TabFileReader::refusalText(TabFileReader::Refusal::TooLarge, info.size())};
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, QStringLiteral("Impossible de lire le fichier : %1.")
                           .arg(fileErrorText(errno, file.errorString()))};
    return loadBytes(bytes, page);
}

LoadResult Grid::loadBytes(const QByteArray& bytes, std::optional<CodePage> page)
{
    if (bytes.size() > MaxFileSize)
        return {false, QStringLiteral("Le fichier est trop volumineux pour être ouvert "
                                      "(256 Mio au plus).")};
    // The parse is shared by the copies of this grid until their first change.
    const auto parsed = std::make_shared<Grid>();
    const TabFileReader::Refusal refusal = TabFileReader::parse(bytes, *parsed, page);
    if (refusal != TabFileReader::Refusal::None)
        return {false, TabFileReader::refusalText(refusal, bytes.size())};

    aboutToReset();
    std::vector<int> capacities = std::move(m_capacities);
    relayout(capacities, m_rows, m_cols, parsed->m_rows, parsed->m_cols, int(DefaultTextCapacity));
    const int active = m_activeRow;
    m_rows = parsed->m_rows;
    m_cols = parsed->m_cols;
    m_bytes = parsed->m_bytes;
    m_cells = {}; // the shared parse's cells serve until the first change
    m_strings.clear();
    m_fieldCounts = parsed->m_fieldCounts;
    m_colors.clear();
    m_flags.clear();
    m_labels.clear();
    m_capacities = std::move(capacities);
    m_page = parsed->m_page;
    m_bom = parsed->m_bom;
    m_crlf = parsed->m_crlf;
    m_finalLineEnd = parsed->m_finalLineEnd;
    m_pristine = parsed;
    m_activeRow = activeRowFor(active == 0 ? 1 : active, m_rows);
    resetDone();
    return {true, {}};
}

bool Grid::canEncode(const QString& s) const
{
    return codec::canEncode(m_page, s);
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
