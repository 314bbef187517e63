#include "bench_support.h"

#include "files/table_save.h"
#include "tables/grid.h"
#include "tables/tab_file_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace gildrake;
using bench::Table;

namespace
{

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Load(benchmark::State& state, Table t)
{
    const QString& path = bench::tablePath(t); // written, if it is not yet, before the timing
    for (auto _ : state) {
        Grid g;
        const auto start = Clock::now();
        const FileResult r = g.load(path);
        state.SetIterationTime(since(start)); // the grid's destruction is not the load's
        if (!r.ok())
            state.SkipWithError(qPrintable(r.text));
        benchmark::DoNotOptimize(g.rowCount());
    }
    bench::judgeAgainstFloors(state, t);
}

// A few hundred edited cells, as after some "C+" and an AutoMod; or the table as loaded.
Grid editedGrid(Table t, bool edited = true)
{
    Grid g;
    g.load(bench::tablePath(t));
    for (int r = 3; edited && r < g.rowCount(); r += 97)
        g.setText(r, 5, QStringLiteral("x"));
    return g;
}

void BM_Save(benchmark::State& state, Table t, bool edited)
{
    const Grid g = editedGrid(t, edited);
    const QString out = bench::tables().folder + "/(TXT_Mesure)_Artraits.scp";
    for (auto _ : state) {
        const auto start = Clock::now();
        if (const FileResult saved = saveTable(g, out); !saved.ok())
            state.SkipWithError(qPrintable(saved.text));
        state.SetIterationTime(since(start));
    }
    bench::judgeAgainstFloors(state, t);
}

// The save's floor: its bytes, made beforehand, written in one call beside its file, made
// durable and renamed.
void BM_SaveFloor(benchmark::State& state, Table t)
{
    QByteArray bytes;
    if (!tableBytes(editedGrid(t), &bytes).ok())
        state.SkipWithError("refused");
    bench::timeDurableWrites(state, bytes);
    bench::judgeAgainstFloors(state, t);
}

// The bytes alone, without the disk.
void BM_ToBytes(benchmark::State& state, Table t)
{
    const Grid g = editedGrid(t);
    for (auto _ : state) {
        QByteArray bytes;
        const auto start = Clock::now();
        if (!tableBytes(g, &bytes).ok())
            state.SkipWithError("refused");
        state.SetIterationTime(since(start));
    }
    bench::judgeAgainstFloors(state, t);
}

// The load at every size, from 4,000 rows to the load limit, and of the 150-row table.
[[maybe_unused]] const bool loadsRegistered = [] {
    for (Table t : bench::LoadTables) {
        auto* b = benchmark::RegisterBenchmark(
                      (std::string("BM_Load/") + bench::tableName(t)).c_str(), BM_Load, t)
                      ->Unit(benchmark::kMillisecond)
                      ->UseManualTime();
        if (bench::isHugeTable(t))
            b->Repetitions(3);
    }
    benchmark::RegisterBenchmark("BM_Load/small", BM_Load, Table::Small)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    return true;
}();

} // namespace

BENCHMARK_CAPTURE(BM_ToBytes, large, Table::Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, large, Table::Large, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, large_unedited, Table::Large, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_SaveFloor, large, Table::Large)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, realistic, Table::Realistic, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_SaveFloor, realistic, Table::Realistic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, small, Table::Small, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_SaveFloor, small, Table::Small)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
