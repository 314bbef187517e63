#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace gildrake::bench
{

// The floor cases are named "<floor>/<table>".
inline constexpr char IndexFloor[] = "BM_FloorIndex";
inline constexpr char StringFloor[] = "BM_FloorStrings";
inline constexpr char Avx2Floor[] = "BM_FloorIndexAvx2";
inline constexpr char CarefulFloor[] = "BM_FloorCareful";
inline constexpr char FreshFloor[] = "BM_FloorFresh";

// The console output, then, once every case ran, one table: each case's median over its
// repetitions beside its ratios to the floors measured on the same table in this run.
class FloorTableReporter : public benchmark::ConsoleReporter
{
public:
    // Coloured only on a terminal.
    FloorTableReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Case {
        std::string table; // empty: not judged against the floors
        std::vector<double> seconds;
        bool countsBytes = false;
        std::string error;
    };
    std::map<std::string, Case> m_cases;
};

} // namespace gildrake::bench
