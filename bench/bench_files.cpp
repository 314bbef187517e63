#include "bench_support.h"

#include "editing/automods.h"
#include "editing/construction.h"
#include "editing/work_file.h"
#include "tables/tab_file_writer.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace gildrake;

namespace
{

using Clock = std::chrono::steady_clock;

// The main window with the large table constructed, its work files going to the bench folder.
struct FilesSession {
    bench::YesDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    Grid pristine; // the working table as constructed

    FilesSession()
    {
        window = std::make_unique<MainWindow>(&dialogs, nullptr);
        window->show();
        QApplication::processEvents();
        parts().sFichier = bench::tables().largePath;
        cmdConstruct_Click(parts());
        parts().workFolder.path = bench::tables().folder;
        parts().txtNewName->setText(QStringLiteral("Mesure"));
        pristine = parts().sprCache;
    }
    MainParts& parts() { return window->parts(); }
};

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The whole handler: name checks, the save (a temporary file beside the work file, then its
// rename) and the closing message.
void BM_WorkFileSave(benchmark::State& state)
{
    FilesSession s;
    mnu_01_1_Click(s.parts()); // some 10,000 cells edited, as a user would save it
    for (auto _ : state) {
        const auto start = Clock::now();
        cmdCreer_Click(s.parts());
        state.SetIterationTime(since(start));
    }
    bench::judgeAgainstFloors(state, bench::Table::Large);
}

// That save's floor: the same bytes, made beforehand, written beside the work file in one call,
// made durable and renamed.
void BM_WorkFileSaveFloor(benchmark::State& state)
{
    FilesSession s;
    mnu_01_1_Click(s.parts());
    QByteArray bytes;
    if (!tableBytes(s.parts().sprCache, &bytes).ok())
        state.SkipWithError("refused");
    bench::timeDurableWrites(state, bytes);
    bench::judgeAgainstFloors(state, bench::Table::Large);
}

// Each run starts from the table as constructed, so every mark is copied anew.
void BM_AutoMod(benchmark::State& state, void (*handler)(MainParts&))
{
    FilesSession s;
    for (auto _ : state) {
        s.parts().sprCache = s.pristine;
        const auto start = Clock::now();
        handler(s.parts());
        state.SetIterationTime(since(start));
    }
    bench::judgeAgainstFloors(state, bench::Table::Large, false);
}

} // namespace

BENCHMARK(BM_WorkFileSave)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WorkFileSaveFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_AutoMod, ambidexterity, mnu_01_1_Click)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_AutoMod, badge, mnu_01_2_Click)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
