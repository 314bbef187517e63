#include "bench_support.h"

#include "tables/grid.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace gildrake;

namespace
{

double g_largeLoad = 0; // seconds per load, for the save's ratio

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, qint64 bytes, double seconds, double floor)
{
    const double perIteration = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["x_floor"] = perIteration / floor;
}

void BM_Floor(benchmark::State& state, bool large)
{
    const QString& path = large ? bench::tables().largePath : bench::tables().smallPath;
    double total = 0;
    for (auto _ : state) {
        const double seconds = bench::floorSeconds(path);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, large ? bench::tables().largeSize : bench::tables().smallSize, total,
           large ? bench::largeFloorSeconds() : bench::smallFloorSeconds());
}

void BM_Load(benchmark::State& state, bool large)
{
    const QString& path = large ? bench::tables().largePath : bench::tables().smallPath;
    double total = 0;
    for (auto _ : state) {
        Grid g;
        const auto start = Clock::now();
        const LoadResult r = g.load(path);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds); // the grid's destruction is not the load's
        total += seconds;
        if (!r.ok)
            state.SkipWithError(qPrintable(r.error));
        benchmark::DoNotOptimize(g.rowCount());
    }
    report(state, large ? bench::tables().largeSize : bench::tables().smallSize, total,
           large ? bench::largeFloorSeconds() : bench::smallFloorSeconds());
    if (large)
        g_largeLoad = total / double(state.iterations());
}

void BM_Save(benchmark::State& state, bool large)
{
    Grid g;
    g.load(large ? bench::tables().largePath : bench::tables().smallPath);
    // A few edited lines, as after some "C+" and an AutoMod.
    for (int r = 3; r < g.rowCount(); r += 97)
        g.setText(r, 5, QStringLiteral("x"));
    const QString out = bench::tables().folder + "/(TXT_Mesure)_Artraits.scp";
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QString error;
        if (!g.save(out, &error))
            state.SkipWithError(qPrintable(error));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds); // the grid's destruction is not the load's
        total += seconds;
    }
    report(state, large ? bench::tables().largeSize : bench::tables().smallSize, total,
           large ? bench::largeFloorSeconds() : bench::smallFloorSeconds());
    if (large && g_largeLoad > 0)
        state.counters["x_load"] = total / double(state.iterations()) / g_largeLoad;
}

// The bytes alone, without the disk.
void BM_ToBytes(benchmark::State& state)
{
    Grid g;
    g.load(bench::tables().largePath);
    for (int r = 3; r < g.rowCount(); r += 97)
        g.setText(r, 5, QStringLiteral("x"));
    double total = 0;
    for (auto _ : state) {
        QByteArray bytes;
        const auto start = Clock::now();
        if (!g.toBytes(&bytes))
            state.SkipWithError("refused");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, bench::tables().largeSize, total, bench::largeFloorSeconds());
}

} // namespace

BENCHMARK_CAPTURE(BM_Floor, large, true)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, large, true)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToBytes)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, large, true)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Floor, small, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, small, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Save, small, false)->Unit(benchmark::kMicrosecond)->UseManualTime();
