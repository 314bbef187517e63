#include "bench_report.h"
#include "bench_support.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv)
{
    // Other benchmarks build widgets; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Every case, floors included, runs several times in a shuffled order, so that a busy spell
    // of this shared machine falls on floors and subjects alike. Flags given on the command line
    // come later and win.
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repetitions, interleaving};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    gildrake::bench::tables(); // written before any case is timed
    gildrake::bench::FloorTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
