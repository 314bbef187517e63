// The floors every reader is judged against, measured in the same run as the cases they
// judge. Rows end at CR LF only: a lone LF belongs to a quoted description.
#include "bench_report.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    for (Table t : AllTables) {
        const auto unit = t == Table::Small ? benchmark::kMicrosecond : benchmark::kMillisecond;
        const std::string table = std::string("/") + tableName(t);
        benchmark::RegisterBenchmark((IndexFloor + table).c_str(), BM_FloorIndex<indexOffsets>, t)
            ->Unit(unit)
            ->UseManualTime();
        if (__builtin_cpu_supports("avx2"))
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
