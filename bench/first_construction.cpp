// A player's first construction: the time from "Construction..." until the list is painted, in a
// fresh process, and the peak resident memory over that span above the shown window.
//
//   gildrake_first_construction [RUNS]     writes the tables, then measures each one RUNS times
//                                          (default 7), every time in a process of its own
//   gildrake_first_construction --measure PATH    one measure; prints one line
#include "bench_support.h"
#include "editing/construction.h"
#include "editing/main_parts.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace gildrake;

namespace
{

struct Measure {
    double seconds = 0;
    long windowKb = 0; // resident once the empty window is shown
    long peakKb = 0;   // highest resident from then until the list is painted
};

// The kernel's high-water mark restarts at the current resident size, so the peak seen later
// belongs to the construction alone.
bool restartPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

int measureOnce(const QString& path)
{
    bench::YesDialogs dialogs;
    MainWindow window(&dialogs);
    window.show();
    QApplication::processEvents();
    Measure m;
    m.windowKb = bench::procStatusKb("VmRSS:");
    if (!restartPeak()) {
        std::fprintf(stderr, "cannot restart the peak resident size\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    window.parts().sFichier = path;
    cmdConstruct_Click(window.parts());
    QApplication::processEvents();
    const QPixmap shot = window.sprCreatView()->viewport()->grab(); // painted, as the user sees it
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKb = bench::procStatusKb("VmHWM:");

    if (shot.isNull() || window.parts().sprCreat.rowCount() == 0) {
        std::fprintf(stderr, "the list was not built\n");
        return 1;
    }
    std::printf("%.6f %ld %ld\n", m.seconds, m.windowKb, m.peakKb);
    return 0;
}

bool runChild(const QString& path, Measure* m)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), path});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "%s", child.readAllStandardError().constData());
        return false;
    }
    const QByteArray out = child.readAllStandardOutput();
    return std::sscanf(out.constData(), "%lf %ld %ld", &m->seconds, &m->windowKb, &m->peakKb) == 3;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    const double median = v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
    return {v.front(), median, v.back()};
}

int measureAll(int runs)
{
    std::printf("Each measure in a fresh process, after one that is not counted; %d runs.\n", runs);
    std::printf("%-9s  %8s  %-26s  %-26s  %8s  %-22s\n", "table", "file MiB",
                "first construction ms", "peak above window MiB", "x file", "window MiB");
    std::printf("%-9s  %8s  %-26s  %-26s  %8s  %-22s\n", "", "", "min / median / max",
                "min / median / max", "median", "min / median / max");
    for (bench::Table t : bench::AllTables) {
        const QString& path = bench::tablePath(t);
        const double fileMib = double(bench::tableSize(t)) / (1024.0 * 1024.0);
        std::vector<double> ms, aboveMib, windowMib;
        for (int i = 0; i <= runs; ++i) {
            Measure m;
            if (!runChild(path, &m)) {
                std::fprintf(stderr, "a measure of %s failed\n", bench::tableName(t));
                return 1;
            }
            if (i == 0)
                continue; // the first child loads the libraries from disk
            ms.push_back(m.seconds * 1e3);
            aboveMib.push_back(double(m.peakKb - m.windowKb) / 1024.0);
            windowMib.push_back(double(m.windowKb) / 1024.0);
        }
        const Spread time = spread(ms), above = spread(aboveMib), window = spread(windowMib);
        std::printf("%-9s  %8.1f  %7.1f / %7.1f / %7.1f  %7.1f / %7.1f / %7.1f  %7.2fx  %6.1f / "
                    "%6.1f / %6.1f\n",
                    bench::tableName(t), fileMib, time.min, time.median, time.max, above.min,
                    above.median, above.max, above.median / fileMib, window.min, window.median,
                    window.max);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return measureOnce(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 7;
    if (argc > 2 || runs < 1) {
        std::fprintf(stderr, "usage: %s [RUNS] | --measure PATH\n", argv[0]);
        return 2;
    }
    return measureAll(runs);
}
