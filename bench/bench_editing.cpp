#include "bench_support.h"

#include "editing/construction.h"
#include "editing/line_store.h"
#include "editing/panel.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QStringList>

#include <benchmark/benchmark.h>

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
        for (int c = 3; c <= columns - 2; ++c)
            header << QStringLiteral("Emplacement%1").arg(c);
        header << "Classe"
               << "Description";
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
    bench::YesDialogs dialogs;
    std::unique_ptr<MainWindow> window;

    explicit Session(const QString& path)
    {
        window = std::make_unique<MainWindow>(&dialogs, nullptr);
        window->show();
        QApplication::processEvents();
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

// The selected line jumps through the table, as a user clicking around the list.
int nextRow(MainParts& p, int& row)
{
    row = (row + 96) % p.sprCreat.rowCount() + 1;
    return row;
}

void BM_ListClick(benchmark::State& state, bool wide)
{
    Session s(wide ? widePath() : bench::tables().largePath);
    MainParts& p = s.parts();
    int row = 1;
    for (auto _ : state) {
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
        cmdPlus_Click(p);
        const auto start = Clock::now();
        cmdMoins_Click(p);
        state.SetIterationTime(since(start));
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Construction, small, bench::Table::Small)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Construction, large, bench::Table::Large)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Construction, realistic, bench::Table::Realistic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ListClick, large, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Plus, large, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Minus, large, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ListClick, wide, true)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Plus, wide, true)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Minus, wide, true)->Unit(benchmark::kMicrosecond)->UseManualTime();
