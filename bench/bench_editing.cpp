/*
 * Times what a user waits for in the main window: constructing a table, clicking a list line, and
 * the plus and minus buttons. A Session opens a window and constructs one table before any timing,
 * then the benchmarks call the click handlers directly on its MainParts. Construction is also set
 * beside a plain QTableView over an offset index, dressed to match the program's list. The editing
 * cases run on the large table and on a generated 2,000-column one, to show what width costs. Most
 * loops prepare their state untimed, so the cases report manual time.
 */
#include "bench_support.h"

#include "editing/construction.h"
#include "editing/line_store.h"
#include "editing/panel.h"
#include "tables/text_codec.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QStringList>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace gildrake;

namespace
{

using Clock = std::chrono::steady_clock;

// A table as wide as the panel must serve: 2,000 columns, a few artifact lines.
const QString& widePath()
{
    static const QString path = [] {
        constexpr int columns = 2000;
        QStringList header{"Nom", "Or"};
        // Columns 3 to 1998 give 1,996 names; with the two before and the two after them the
        // header has exactly 2,000. The lines below use the same bounds and must stay in step with
        // it.
        for (int c = 3; c <= columns - 2; ++c)
            header << QStringLiteral("Emplacement%1").arg(c);
        header << "Classe"
               << "Description";
        // A title line, then the header, so artifacts start on the third line, as in the other
        // tables.
        QByteArray bytes = "Artraits\r\n" + header.join('\t').toLatin1() + "\r\n";
        for (int r = 1; r <= 20; ++r) {
            QStringList line{QStringLiteral("Artefact %1").arg(r), QString::number(r * 10)};
            for (int c = 3; c <= columns - 2; ++c)
                line << ((c + r) % 4 == 0 ? "x" : "");
            line << "A"
                 << "Une description";
            bytes += line.join('\t').toLatin1() + "\r\n";
        }
        const QString p = bench::tables().folder + "/Large_Artraits.txt";
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return p;
    }();
    return path;
}

// The main window as the user has it: shown (offscreen), loaded once.
struct Session {
    // Declared before the window, which is given its address: members are destroyed in reverse
    // order, so the dialogs outlive the window.
    bench::YesDialogs dialogs;
    std::unique_ptr<MainWindow> window;

    explicit Session(const QString& path)
    {
        window = std::make_unique<MainWindow>(&dialogs, nullptr);
        window->show();
        QApplication::processEvents();
        // The path must be set before the click, since the handler takes no file argument.
        parts().sFichier = path;
        cmdConstruct_Click(parts());
        QApplication::processEvents();
    }
    MainParts& parts() { return window->parts(); }
    void paintList()
    {
        QPixmap shot = window->sprCreatView()->viewport()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
};

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Construction(benchmark::State& state, bench::Table t)
{
    // The session has already constructed this table once, so every timed click is a reload over a
    // filled list.
    Session s(bench::tablePath(t));
    for (auto _ : state) {
        const auto start = Clock::now();
        cmdConstruct_Click(s.parts());
        QApplication::processEvents();
        s.paintList();
        state.SetIterationTime(since(start));
    }
    bench::judgeAgainstFloors(state, t, false);
    state.counters["rows"] = s.parts().sprCreat.rowCount();
}

// The plain peer of the list: the names from the table's third line on, read over the AVX2
// offset index and decoded in the table's page (Windows-1252, as the program finds it) when
// they are shown, beside an empty marker column, as the list has them.
class IndexModel : public QAbstractTableModel
{
public:
    // The title and the header line, which are not shown as rows.
    static constexpr int HeaderLines = 2;

    // The index holds offsets into the file's bytes, so the two are replaced together. The begin
    // and end calls around the swap make the view drop what it knew of the old rows.
    void reset(bench::FileBytes file, bench::OffsetIndex index)
    {
        beginResetModel();
        m_file = std::move(file);
        m_index = std::move(index);
        endResetModel();
    }
    // Five lines ending in CR LF give six entries, so 6 - 1 - 2 = 3 rows. An empty index, as
    // before the first reset, would give -3 and is held at 0.
    int rowCount(const QModelIndex& = {}) const override
    {
        // The last entry marks the end after the final CR LF.
        return std::max(int(m_index.rowFirstFields.size()) - 1 - HeaderLines, 0);
    }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& at, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (at.column() == 0)
            return QString();
        // Reading row + 1 stays in range for the last row shown, because the end entry follows it.
        const size_t row = size_t(at.row() + HeaderLines);
        const std::uint32_t field = m_index.rowFirstFields[row];
        const std::uint32_t next = m_index.rowFirstFields[row + 1];
        const std::uint32_t begin = m_index.fieldStarts[field];
        // The next field's start lies past this one's delimiter: one byte for a tab, two for CR LF
        // when this is the row's last field. For "A", tab, "B", CR LF the starts are 0, 2, 5, so A
        // ends at 2 - 1 = 1. For "A", CR LF alone they are 0 and 3, and A ends at 3 - 2 = 1.
        const std::uint32_t end = m_index.fieldStarts[field + 1] - (field + 1 < next ? 1 : 2);
        return codec::decode(CodePage::Windows1252, m_file.data.get() + begin,
                             qsizetype(end - begin));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return section == 0 ? QStringLiteral("...") : QStringLiteral("Nom des Artefacts...");
    }

private:
    bench::FileBytes m_file;
    bench::OffsetIndex m_index;
};

// Click to painted for that peer: read, index, one window of a QTableView the size of the
// program's list, in its font, row height and column widths so that it shows as many rows as
// the list does (at Qt's own height it would paint half as many).
void BM_TableViewPeer(benchmark::State& state, bench::Table t)
{
    QSize listSize;
    QFont listFont;
    int rowHeight = 0;
    int markerWidth = 0;
    {
        // The session lives only in this block: the measures are copied out and its window is gone
        // before the loop, so processEvents there has no second window to serve.
        const Session session(bench::tablePath(t));
        const GridView& list = *session.window->sprCreatView();
        listSize = list.size();
        listFont = list.font();
        rowHeight = list.verticalHeader()->defaultSectionSize();
        markerWidth = list.horizontalHeader()->sectionSize(0);
    }
    // Declared before the view, so it is destroyed after it.
    IndexModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(listSize);
    view.setFont(listFont);
    view.setWordWrap(false);
    // A horizontal scroll bar would take height from the viewport and change how many rows are
    // painted.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    view.horizontalHeader()->setStretchLastSection(true);
    view.horizontalHeader()->resizeSection(0, markerWidth);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        bench::FileBytes file = bench::readFile(bench::tablePath(t));
        bench::OffsetIndex index = bench::indexOffsetsAvx2(file.data.get(), file.size);
        model.reset(std::move(file), std::move(index));
        QApplication::processEvents();
        QPixmap shot = view.viewport()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        state.SetIterationTime(since(start));
    }
    bench::judgeAgainstFloors(state, t, false);
    state.counters["rows"] = model.rowCount();
}

// The selected line jumps through the table, as a user clicking around the list.
int nextRow(MainParts& p, int& row)
{
    // Rows count from 1, and each step moves on 97 with wrap-around: of 1,000 rows, 1 leads to 98
    // and 990 to 87. As 97 is prime, every row is reached unless the count is a multiple of 97.
    // The list must not be empty, or the remainder divides by zero.
    row = (row + 96) % p.sprCreat.rowCount() + 1;
    return row;
}

void BM_ListClick(benchmark::State& state, bool wide)
{
    Session s(wide ? widePath() : bench::tables().largePath);
    MainParts& p = s.parts();
    int row = 1;
    for (auto _ : state) {
        // nextRow updates row through its reference, so the click below uses the line just made
        // active. Both happen before the clock starts.
        p.sprCreat.setActiveRow(nextRow(p, row));
        const auto start = Clock::now();
        sprCreat_Click(p, 2, row);
        state.SetIterationTime(since(start));
    }
    state.counters["columns"] = p.sprCache.columnCount();
}

void BM_Plus(benchmark::State& state, bool wide)
{
    Session s(wide ? widePath() : bench::tables().largePath);
    MainParts& p = s.parts();
    int row = 1;
    for (auto _ : state) {
        p.sprCreat.setActiveRow(nextRow(p, row));
        sprCreat_Click(p, 2, row);
        // The line is selected first, then a value is put in the panel and its cell clicked. Only
        // the plus button's handler is timed.
        p.sprValeurs.setText(1, 1, QStringLiteral("1"));
        sprValeurs_Click(p, 1, 1);
        const auto start = Clock::now();
        cmdPlus_Click(p);
        state.SetIterationTime(since(start));
    }
}

void BM_Minus(benchmark::State& state, bool wide)
{
    Session s(wide ? widePath() : bench::tables().largePath);
    MainParts& p = s.parts();
    int row = 1;
    for (auto _ : state) {
        p.sprCreat.setActiveRow(nextRow(p, row));
        sprCreat_Click(p, 2, row);
        sprValeurs_Click(p, 1, 1);
        // An untimed plus on the same line comes before each timed minus, so additions and
        // removals alternate instead of minus running again and again on its own result.
        cmdPlus_Click(p);
        const auto start = Clock::now();
        cmdMoins_Click(p);
        state.SetIterationTime(since(start));
    }
}

BENCHMARK_CAPTURE(BM_Construction, realistic, bench::Table::Realistic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// Registers each table's construction right before its peer, so the two appear side by side in the
// report. The realistic table is captured above and has no peer here.
[[maybe_unused]] const bool registered = [] {
    for (bench::Table t : {bench::Table::Small, bench::Table::Edition30, bench::Table::Edition75,
                           bench::Table::Large}) {
        const std::string table = std::string("/") + bench::tableName(t);
        benchmark::RegisterBenchmark(("BM_Construction" + table).c_str(), BM_Construction, t)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_TableViewPeer" + table).c_str(), BM_TableViewPeer, t)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return true;
}();
} // namespace

// The last argument picks the table: false for the large one, true for the wide one. Without
// UseManualTime the report would include the selecting and clicking that the loops leave out.
BENCHMARK_CAPTURE(BM_ListClick, large, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Plus, large, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Minus, large, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ListClick, wide, true)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Plus, wide, true)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Minus, wide, true)->Unit(benchmark::kMicrosecond)->UseManualTime();
