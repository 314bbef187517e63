// What finding a table's page costs on top of reading it: tables of an edition's size in
// three pages, read with the page given beside the same read with the page detected.
#include "bench_support.h"
#include "tables/code_page.h"
#include "tables/code_page_detection.h"
#include "tables/grid.h"
#include "tables/text_codec.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace
{

using namespace gildrake;

// The table is generated before the loop. Collecting the non-ASCII fields and judging them are
// both timed, since detection needs the two steps.
void BM_DetectPage(benchmark::State& state, int edition, int kilobytes)
{
    const QByteArray bytes = bench::editionTable(edition, kilobytes);
    for (auto _ : state) {
        const CodePage page = detectSingleBytePage(nonAsciiFields(bytes, MaxDetectionSample));
        // A wrong answer marks the case as an error, so a fast but mistaken detection can't pass
        // for a good time.
        if (page != bench::editionPage(edition))
            state.SkipWithError("wrong page");
        benchmark::DoNotOptimize(page);
    }
}

void BM_ReadPageGiven(benchmark::State& state, int edition, int kilobytes)
{
    const QByteArray bytes = bench::editionTable(edition, kilobytes);
    for (auto _ : state) {
        // A new Grid for each iteration, so no load reuses an earlier one's state. The detected
        // case does the same, which leaves the page search as the difference between the two.
        Grid g;
        benchmark::DoNotOptimize(g.loadBytes(bytes, bench::editionPage(edition)).ok());
    }
}

void BM_ReadPageDetected(benchmark::State& state, int edition, int kilobytes)
{
    const QByteArray bytes = bench::editionTable(edition, kilobytes);
    for (auto _ : state) {
        Grid g;
        benchmark::DoNotOptimize(g.loadBytes(bytes).ok());
        if (g.codePage() != bench::editionPage(edition))
            state.SkipWithError("wrong page");
    }
}

// The initializer runs before main and registers 3 editions x 3 sizes x 3 benchmarks, 27 cases.
// The value itself carries nothing.
const int Registered = [] {
    const char* names[] = {"1250", "1251", "1252"};
    for (int e = 0; e < 3; ++e) {
        for (int kb : {30, 50, 75}) {
            // names[e] is only a label, so its order must follow the edition numbers that
            // editionPage takes. With e = 1 and kb = 50 the first case is BM_DetectPage/1251/50KB.
            const std::string tag = std::string(names[e]) + "/" + std::to_string(kb) + "KB";
            benchmark::RegisterBenchmark(("BM_DetectPage/" + tag).c_str(), BM_DetectPage, e, kb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_ReadPageGiven/" + tag).c_str(), BM_ReadPageGiven, e,
                                         kb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_ReadPageDetected/" + tag).c_str(),
                                         BM_ReadPageDetected, e, kb)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}();

} // namespace
