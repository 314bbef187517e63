// Construction from the game's archive against the loose file, in the same run: the archive
// holds the large table compressed, between two other entries, as the game's own do.
#include "bench_support.h"

#include "../tests/support/lod_archive_writer.h"
#include "editing/construction.h"
#include "editing/main_parts.h"
#include "tables/lod_archive.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <chrono>
#include <memory>

using namespace gildrake;

namespace
{

using Clock = std::chrono::steady_clock;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

struct Archive {
    QString path;
    qint64 size = 0;
    qint64 entryOffset = 0; // the table's entry
    qint64 packedSize = 0;
    qint64 fullSize = 0;
};

const Archive& largeArchive()
{
    // The static local is built on the first call, so the archive is packed and written once and
    // each later caller gets the same reference. That first call has to stay outside the timed
    // loops, as it is below, or one iteration would also pay for packing.
    static const Archive archive = [] {
        // The table is the middle of three entries, so its index is 1, and the three header reads
        // below pass that index. Moving it in this list means changing them too.
        const QByteArray archived =
            testing::lodArchive({{"gildrake_decor.spr", QByteArray(200000, 's'), true},
                                 {"ARTRAITS.TXT", readFile(bench::tables().largePath), true},
                                 {"gildrake_notes.txt", QByteArray(5000, 'z'), true}});
        // The values fill the struct in declaration order: path, size, entryOffset, packedSize,
        // fullSize. Reordering the fields would silently swap the offset and the sizes, as they
        // share one type.
        Archive a{bench::tables().folder + "/donnees.lod", archived.size(),
                  testing::le32At(archived, testing::lod::offsetField(1)),
                  testing::le32At(archived, testing::lod::packedField(1)),
                  testing::le32At(archived, testing::lod::sizeField(1))};
        QFile f(a.path);
        // A short write counts as a failure as well. The file closes when the lambda returns, so
        // its buffer is flushed before a benchmark opens the path.
        if (!f.open(QIODevice::WriteOnly) || f.write(archived) != archived.size())
            qFatal("cannot write %s", qPrintable(a.path));
        return a;
    }();
    return archive;
}

// Seconds as a double, the unit SetIterationTime expects.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The whole handler with the list filled and painted, offscreen, as the user has it.
void BM_ConstructFrom(benchmark::State& state, bool fromArchive)
{
    const QString path = fromArchive ? largeArchive().path : bench::tables().largePath;
    bench::YesDialogs dialogs;
    MainWindow window(&dialogs, nullptr);
    window.show();
    QApplication::processEvents();
    MainParts& parts = window.parts();
    parts.sFichier = path;
    // One untimed construction first, so each timed one replaces a list that is already filled and
    // one-time set-up stays out of the figures.
    cmdConstruct_Click(parts);
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        cmdConstruct_Click(parts);
        QApplication::processEvents();
        // grab() renders the viewport at once into a pixmap, so painting falls inside the measured
        // time even though the window is offscreen.
        QPixmap shot = window.sprCreatView()->viewport()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        state.SetIterationTime(since(start));
    }
    state.counters["rows"] = parts.sprCreat.rowCount();
    // Size on disk: for the archive case this is the packed archive with all its entries, not the
    // table's inflated size.
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}

// The archive reader alone: the entry table and the inflating.
void BM_ArchiveRead(benchmark::State& state)
{
    const Archive& archive = largeArchive();
    qint64 bytes = 0;
    for (auto _ : state) {
        const ArchivedTable table = readTableFromArchive(archive.path);
        if (!table.ok())
            state.SkipWithError(qPrintable(table.result.text));
        bytes = table.bytes.size();
    }
    // The whole archive's size over the table's inflated bytes: a 3 MB archive giving a 12 MB
    // table reports 0.25.
    state.counters["ratio"] = double(archive.size) / double(bytes);
}

// The archive's floor: the entry's stream read from the file and inflated whole by libdeflate
// into a fresh buffer.
void BM_ArchiveInflateFloor(benchmark::State& state)
{
    const Archive& archive = largeArchive();
    // One decompressor serves all iterations, so its allocation is not part of the floor.
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        QFile f(archive.path);
        // Left uninitialized because the read below must fill every byte or the run is abandoned;
        // zeroing it first would add work to the floor.
        QByteArray packed(archive.packedSize, Qt::Uninitialized);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(archive.entryOffset) ||
            f.read(packed.data(), packed.size()) != packed.size()) {
            state.SkipWithError("cannot read the archive");
            // Leaves the loop rather than returning, so the decompressor is still freed.
            break;
        }
        QByteArray out(archive.fullSize, Qt::Uninitialized);
        size_t produced = 0;
        if (libdeflate_zlib_decompress(inflater, packed.constData(), size_t(packed.size()),
                                       out.data(), size_t(out.size()),
                                       &produced) != LIBDEFLATE_SUCCESS)
            state.SkipWithError("cannot inflate the entry");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(inflater);
}

} // namespace

// Manual time makes the report use the SetIterationTime values. The two archive-only cases below
// have no untimed step in their loops and keep the library's own timing.
BENCHMARK_CAPTURE(BM_ConstructFrom, loose_file, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ConstructFrom, compressed_archive, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveInflateFloor)->Unit(benchmark::kMillisecond);
