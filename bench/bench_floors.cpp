// The floors every reader is judged against, measured in the same run as the cases they
// judge. Rows end at CR LF only: a lone LF belongs to a quoted description.
#include "bench_report.h"
#include "bench_support.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace gildrake::bench;

namespace
{

using Clock = std::chrono::steady_clock;

const char* find(const char* from, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(from, c, std::size_t(end - from)));
}

// What any reader must at least do: find every tab and every row end.
OffsetIndex indexOffsets(const char* data, std::size_t size)
{
    const char* const end = data + size;
    OffsetIndex index;
    index.fieldStarts.push_back(0);
    index.rowFirstFields.push_back(0);
    const char* tab = find(data, end, '\t');
    const char* lf = find(data, end, '\n');
    while (tab || lf) {
        if (tab && (!lf || tab < lf)) {
            index.fieldStarts.push_back(std::uint32_t(tab + 1 - data));
            tab = find(tab + 1, end, '\t');
            continue;
        }
        if (lf > data && lf[-1] == '\r') {
            index.rowFirstFields.push_back(std::uint32_t(index.fieldStarts.size()));
            index.fieldStarts.push_back(std::uint32_t(lf + 1 - data));
        }
        lf = find(lf + 1, end, '\n');
    }
    return index;
}

using StringTable = std::vector<std::vector<std::string>>;

const char* rowEnd(const char* data, const char* from, const char* end)
{
    for (const char* lf = find(from, end, '\n'); lf; lf = find(lf + 1, end, '\n'))
        if (lf > data && lf[-1] == '\r')
            return lf - 1;
    return end;
}

// The plain reader: rows and fields of std::string.
StringTable splitStrings(const char* data, std::size_t size)
{
    const char* const end = data + size;
    StringTable table;
    for (const char* row = data; row < end;) {
        const char* const stop = rowEnd(data, row, end);
        std::vector<std::string>& fields = table.emplace_back();
        const char* field = row;
        for (const char* tab = find(field, stop, '\t'); tab; tab = find(field, stop, '\t')) {
            fields.emplace_back(field, tab);
            field = tab + 1;
        }
        fields.emplace_back(field, stop);
        row = stop == end ? end : stop + 2;
    }
    return table;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

__attribute__((target("avx2"))) std::uint64_t bitsOf(__m256i lo, __m256i hi, __m256i c)
{
    return std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, c)))) |
           std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, c)))) << 32;
}

// The careful AVX2 index: 64 bytes at a time, only the bits of tabs and of CR LF pairs walked,
// every field's start and every row's first field written into arrays given to it, with no
// branch on which of the two a bit is. Returns the fields; *rows the rows.
__attribute__((target("avx2"))) std::size_t indexCarefully(const char* data, std::size_t size,
                                                           std::uint32_t* starts,
                                                           std::uint32_t* rowFirsts,
                                                           std::size_t* rows)
{
    const __m256i tabs = _mm256_set1_epi8('\t');
    const __m256i crs = _mm256_set1_epi8('\r');
    const __m256i lfs = _mm256_set1_epi8('\n');
    std::size_t n = 1, r = 1;
    starts[0] = 0;
    rowFirsts[0] = 0;
    std::uint64_t carry = 0;
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        const std::uint64_t cr = bitsOf(lo, hi, crs);
        const std::uint64_t rowEnd = bitsOf(lo, hi, lfs) & (cr << 1 | carry);
        carry = cr >> 63;
        for (std::uint64_t mask = bitsOf(lo, hi, tabs) | rowEnd; mask; mask &= mask - 1) {
            const unsigned bit = unsigned(__builtin_ctzll(mask));
            rowFirsts[r] = std::uint32_t(n);
            r += (rowEnd >> bit) & 1;
            starts[n++] = std::uint32_t(i + bit + 1);
        }
    }
    for (; i < size; ++i) {
        const bool rowEnd = data[i] == '\n' && i > 0 && data[i - 1] == '\r';
        if (rowEnd)
            rowFirsts[r++] = std::uint32_t(n);
        if (rowEnd || data[i] == '\t')
            starts[n++] = std::uint32_t(i + 1);
    }
    *rows = r;
    return n;
}

// The whole file into `into`, which holds its size; false on failure.
bool readInto(const QString& path, char* into, std::size_t size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
    return done == size;
}

// The careful index over a file read into a buffer, both arrays allocated and touched once
// before the timing: the best a load could do with memory that is already its own.
void BM_FloorCareful(benchmark::State& state, Table t)
{
    const QString& path = tablePath(t);
    const std::size_t size = std::size_t(tableSize(t));
    std::vector<char> file(size);
    std::vector<std::uint32_t> starts(size + 2), rowFirsts(size + 2);
    std::size_t rows = 0, fields = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!readInto(path, file.data(), size)) {
            state.SkipWithError("cannot read the table");
            break;
        }
        fields = indexCarefully(file.data(), size, starts.data(), rowFirsts.data(), &rows);
        benchmark::DoNotOptimize(starts.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(since(start));
    }
    judgeAgainstFloors(state, t);
    state.counters["rows"] = double(rows - 1);
    state.counters["fields"] = double(fields - 1);
}

// The same with fresh memory for the file and the index at each load, as a reader takes it:
// what the first touch of every page costs comes in.
void BM_FloorFresh(benchmark::State& state, Table t)
{
    const QString& path = tablePath(t);
    const std::size_t size = std::size_t(tableSize(t));
    std::size_t rows = 0, fields = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto file = std::make_unique_for_overwrite<char[]>(size);
        auto starts = std::make_unique_for_overwrite<std::uint32_t[]>(size + 2);
        auto rowFirsts = std::make_unique_for_overwrite<std::uint32_t[]>(size + 2);
        if (!readInto(path, file.get(), size)) {
            state.SkipWithError("cannot read the table");
            break;
        }
        fields = indexCarefully(file.get(), size, starts.get(), rowFirsts.get(), &rows);
        benchmark::DoNotOptimize(starts.get());
        benchmark::ClobberMemory();
        state.SetIterationTime(since(start));
        state.PauseTiming(); // freeing is not timed, as the subjects' destruction is not
        file.reset();
        starts.reset();
        rowFirsts.reset();
        state.ResumeTiming();
    }
    judgeAgainstFloors(state, t);
    state.counters["rows"] = double(rows - 1);
    state.counters["fields"] = double(fields - 1);
}

// Freeing what was built is not timed, as the subjects' destruction is not.
template <OffsetIndex (*Index)(const char*, std::size_t)>
void BM_FloorIndex(benchmark::State& state, Table t)
{
    std::size_t rows = 0, fields = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const FileBytes file = readFile(tablePath(t));
        if (!file.data) {
            state.SkipWithError("cannot read the table");
            break;
        }
        const OffsetIndex index = Index(file.data.get(), file.size);
        benchmark::DoNotOptimize(index.fieldStarts.data());
        state.SetIterationTime(since(start));
        rows = index.rowFirstFields.size() - 1;
        fields = index.fieldStarts.size() - 1;
    }
    judgeAgainstFloors(state, t);
    state.counters["rows"] = double(rows);
    state.counters["fields"] = double(fields);
}

// Read, split, copy once: the two tables.
void BM_FloorStrings(benchmark::State& state, Table t)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const FileBytes file = readFile(tablePath(t));
        if (!file.data) {
            state.SkipWithError("cannot read the table");
            break;
        }
        const StringTable table = splitStrings(file.data.get(), file.size);
        const StringTable copy = table;
        benchmark::DoNotOptimize(copy.data());
        state.SetIterationTime(since(start));
        rows = copy.size();
    }
    judgeAgainstFloors(state, t);
    state.counters["rows"] = double(rows);
}

// Registered under the names the final table looks for.
[[maybe_unused]] const bool registered = [] {
    const bool avx2 = __builtin_cpu_supports("avx2");
    for (Table t : EveryTable) {
        const auto unit = t == Table::Small ? benchmark::kMicrosecond : benchmark::kMillisecond;
        const std::string table = std::string("/") + tableName(t);
        if (avx2) {
            using Floor = void (*)(benchmark::State&, Table);
            const std::pair<const char*, Floor> floors[] = {{CarefulFloor, BM_FloorCareful},
                                                            {FreshFloor, BM_FloorFresh}};
            for (const auto& [name, floor] : floors) {
                auto* b =
                    benchmark::RegisterBenchmark((std::string(name) + table).c_str(), floor, t)
                        ->Unit(unit)
                        ->UseManualTime();
                if (isHugeTable(t))
                    b->Repetitions(3);
            }
        }
        // The older floors on the tables every benchmark knows.
        if (std::find(std::begin(AllTables), std::end(AllTables), t) == std::end(AllTables))
            continue;
        benchmark::RegisterBenchmark((IndexFloor + table).c_str(), BM_FloorIndex<indexOffsets>, t)
            ->Unit(unit)
            ->UseManualTime();
        if (avx2)
            benchmark::RegisterBenchmark((Avx2Floor + table).c_str(),
                                         BM_FloorIndex<indexOffsetsAvx2>, t)
                ->Unit(unit)
                ->UseManualTime();
        benchmark::RegisterBenchmark((StringFloor + table).c_str(), BM_FloorStrings, t)
            ->Unit(unit)
            ->UseManualTime();
    }
    return true;
}();

} // namespace
