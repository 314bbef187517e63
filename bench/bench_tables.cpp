#include "bench_support.h"

#include "tables/grid.h"
#include "tables/table_save.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
    for (auto _ : state) {
        Grid g;
        const auto start = Clock::now();
        const FileResult r = g.load(bench::tablePath(t));
        state.SetIterationTime(since(start)); // the grid's destruction is not the load's
        if (!r.ok())
            state.SkipWithError(qPrintable(r.text));
        benchmark::DoNotOptimize(g.rowCount());
    }
    bench::judgeAgainstFloors(state, t);
}

// A few edited lines, as after some "C+" and an AutoMod.
Grid editedGrid(Table t)
{
    Grid g;
    g.load(bench::tablePath(t));
    for (int r = 3; r < g.rowCount(); r += 97)
        g.setText(r, 5, QStringLiteral("x"));
    return g;
}

void BM_Save(benchmark::State& state, Table t)
{
    const Grid g = editedGrid(t);
    const QString out = bench::tables().folder + "/(TXT_Mesure)_Artraits.scp";
    for (auto _ : state) {
        const auto start = Clock::now();
        if (const FileResult saved = saveTable(g, out); !saved.ok())
            state.SkipWithError(qPrintable(saved.text));
        state.SetIterationTime(since(start));
    }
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

} // namespace

BENCHMARK_CAPTURE(BM_Load, large, Table::Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ToBytes, large, Table::Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, large, Table::Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, realistic, Table::Realistic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, realistic, Table::Realistic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, small, Table::Small)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, small, Table::Small)->Unit(benchmark::kMicrosecond)->UseManualTime();
