/*
 * Gathers the timings of a benchmark run and prints, after the usual console output, one table
 * that sets the cases beside the floors. ReportRuns() receives batches of runs and files the
 * repetitions under their case name in m_cases. Finalize() comes last: it works out the floors'
 * medians first, then sorts the cases and prints them with their ratios. The table's name joins
 * the two, since a case's label has to equal the part after the slash in a floor's name.
 */
#include "bench_report.h"

#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace gildrake::bench
{

namespace
{

// Takes a copy because it sorts. An even count averages the middle two: {8, 1, 3, 2} becomes 1, 2,
// 3, 8 and gives 2.5. Empty input gives 0, which ratio() turns into a blank cell.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

std::string duration(double seconds)
{
    char text[32];
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
    return text;
}

std::string ratio(double value, double floor)
{
    if (floor <= 0 || value <= 0)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", value / floor);
    return text;
}

// A label that names no known table, the empty one included, ranks after all the others.
int tableOrder(const std::string& name)
{
    for (int i = 0; i < int(std::size(EveryTable)); ++i)
        if (name == tableName(EveryTable[i]))
            return i;
    return int(std::size(EveryTable));
}

// The position is also the column: over(0) to over(4) in Finalize() and the headings from "x
// index" to "x fresh" follow this order.
const char* const Floors[] = {IndexFloor, StringFloor, Avx2Floor, CarefulFloor, FreshFloor};

bool isFloor(const std::string& name)
{
    return std::any_of(std::begin(Floors), std::end(Floors), [&](const char* floor) {
        // The slash keeps BM_FloorIndex from also matching BM_FloorIndexAvx2/large.
        return name.starts_with(std::string(floor) + '/');
    });
}

} // namespace

FloorTableReporter::FloorTableReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
{
}

void FloorTableReporter::ReportRuns(const std::vector<Run>& reports)
{
    std::vector<Run> shown;
    for (const Run& run : reports) {
        // Repetitions go into the final table; the console shows their aggregates.
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
            shown.push_back(run);
        if (run.run_type == Run::RT_Aggregate)
            continue;
        // Only the function name and arguments: the suffixes the library adds for repetitions or
        // manual time would stop the floors' names from matching exactly.
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += '/' + run.run_name.args;
        Case& c = m_cases[name];
        c.table = run.report_label;
        if (run.error_occurred) {
            c.error = run.error_message;
        } else if (run.iterations > 0) {
            // The accumulated time covers all iterations of the run: 0.5 s over 100 iterations is
            // kept as 0.005.
            c.seconds.push_back(run.real_accumulated_time / double(run.iterations));
            c.countsBytes = run.counters.count("bytes_per_second") > 0;
        }
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

void FloorTableReporter::Finalize()
{
    ConsoleReporter::Finalize();
    // Per floor, per table, its median.
    std::map<std::string, double> floors[std::size(Floors)];
    for (const auto& [name, c] : m_cases) {
        for (std::size_t f = 0; f < std::size(Floors); ++f)
            if (name == std::string(Floors[f]) + '/' + c.table)
                floors[f][c.table] = median(c.seconds);
    }

    std::vector<const decltype(m_cases)::value_type*> order;
    for (const auto& entry : m_cases)
        order.push_back(&entry);
    // Stable, so cases of the same table and kind keep the map's order by name.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
        const int ta = tableOrder(a->second.table), tb = tableOrder(b->second.table);
        if (ta != tb)
            return ta < tb;
        // Greater-than on bools puts true first, so the floors head their table.
        return isFloor(a->first) > isFloor(b->first);
    });

    std::size_t width = 4;
    for (auto* entry : order)
        width = std::max(width, entry->first.size());
    std::ostream& out = GetOutputStream();
    out << "\nMedians of each case's repetitions; the floors are cases of this run, measured on "
           "the same table.\n";
    char line[256];
    std::snprintf(line, sizeof line,
                  "%-*s  %-9s  %10s  %10s  %10s  %4s  %8s  %9s  %9s  %9s  %9s  %9s\n", int(width),
                  "case", "table", "median", "min", "max", "reps", "MB/s", "x index", "x strings",
                  "x avx2", "x careful", "x fresh");
    out << line;
    for (auto* entry : order) {
        const auto& [name, c] = *entry;
        if (!c.error.empty()) {
            out << name << "  error: " << c.error << '\n';
            continue;
        }
        if (c.seconds.empty())
            continue;
        const double mid = median(c.seconds);
        const auto [lo, hi] = std::minmax_element(c.seconds.begin(), c.seconds.end());
        char rate[32] = "";
        const auto size = std::find_if(std::begin(EveryTable), std::end(EveryTable),
                                       [&](Table t) { return c.table == tableName(t); });
        // Table size over median time, in units of 10^6 bytes: 12,000,000 bytes in 4 ms print as
        // 3000.
        if (c.countsBytes && size != std::end(EveryTable))
            std::snprintf(rate, sizeof rate, "%.0f", double(tableSize(*size)) / mid / 1e6);
        const auto over = [&](std::size_t f) {
            const auto it = floors[f].find(c.table);
            return ratio(mid, it == floors[f].end() ? 0.0 : it->second);
        };
        std::snprintf(
            line, sizeof line, "%-*s  %-9s  %10s  %10s  %10s  %4zu  %8s  %9s  %9s  %9s  %9s  %9s\n",
            int(width), name.c_str(), c.table.c_str(), duration(mid).c_str(), duration(*lo).c_str(),
            duration(*hi).c_str(), c.seconds.size(), rate, over(0).c_str(), over(1).c_str(),
            over(2).c_str(), over(3).c_str(), over(4).c_str());
        out << line;
    }
}

} // namespace gildrake::bench
