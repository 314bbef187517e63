#pragma once

#include "editing/seams.h"
#include "tables/code_page.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gildrake::bench
{

// Shows nothing: says Yes to every question and OK to every message.
class YesDialogs : public Dialogs
{
public:
    MessageAnswer message(const MessageRequest& request) override
    {
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
};

// The generated tables, written once per run into a temporary folder.
struct Tables {
    QString largePath;     // 32,766 rows, 23 columns, ~300-character descriptions, several LFs
    QString realisticPath; // 32,766 rows, 22 columns, 60-200-character descriptions, 5% one LF
    QString smallPath;     // 150 rows of the large table's kind
    QString edition30Path; // an edition's table of 30 KB in Windows-1252, and one of 75 KB
    QString edition75Path;
    QString folder; // for files a benchmark writes
    qint64 largeSize = 0;
    qint64 realisticSize = 0;
    qint64 smallSize = 0;
    qint64 edition30Size = 0;
    qint64 edition75Size = 0;
};
const Tables& tables();

// Each table is judged against the floors measured on it.
enum class Table {
    Large,
    Realistic,
    Small,
    Edition30,
    Edition75,
    LongRow,  // the large table with one description of 70,000 bytes amid it
    Rows4k,   // 4,000 rows of the large table's kind
    Rows100k, // 100,000 of them
    Limit,    // as many as the load limit takes (a million would be 363 MB)
    Rows1M,   // a million rows of the realistic kind, 174 MB
    Dense,    // the dense 100 MiB table of makeDenseTable()
};
// Written before any case runs.
constexpr Table AllTables[] = {Table::Large, Table::Realistic, Table::Small, Table::Edition30,
                               Table::Edition75};
// The load's sizes, from 4,000 rows to the load limit; the five not in AllTables are written
// the first time their path is asked for, which each case does before its timed loop.
constexpr Table LoadTables[] = {Table::Rows4k, Table::Large,  Table::LongRow,   Table::Rows100k,
                                Table::Limit,  Table::Rows1M, Table::Realistic, Table::Dense};
// Every table, in the order the final table lists them.
constexpr Table EveryTable[] = {Table::Rows4k, Table::Large,     Table::LongRow,   Table::Rows100k,
                                Table::Limit,  Table::Rows1M,    Table::Realistic, Table::Dense,
                                Table::Small,  Table::Edition30, Table::Edition75};
// The large ones run fewer repetitions, to keep the whole run short.
bool isHugeTable(Table t);
const QString& tablePath(Table t);
qint64 tableSize(Table t);
const char* tableName(Table t);

// Trait tables of `rows` lines (the two header lines included), the same for every run;
// Windows-1252, CR LF after every row, lone LFs only inside quoted descriptions.
QByteArray makeTraitTable(int rows);
QByteArray makeRealisticTable(int rows);

// A dense table of `bytes`: the trait table's two header lines, then rows of 23 cells of one
// or two characters, CR LF after every row.
QByteArray makeDenseTable(qint64 bytes);
// Rows of makeTraitTable() until the file holds `bytes`, cut after a whole row.
QByteArray traitTableOfSize(qint64 bytes);

// An edition's table of about `kilobytes` in its page (0: Windows-1250, 1: -1251, 2: -1252):
// names of two words, a gold cost, 18 slots, a class and a description of a dozen words.
QByteArray editionTable(int edition, int kilobytes);
CodePage editionPage(int edition);

// Where every field starts and where every row's fields begin, found 64 bytes at a time with
// AVX2: what this processor can do at best. Rows end at CR LF only.
struct OffsetIndex {
    std::vector<std::uint32_t> fieldStarts;
    // Into fieldStarts; after a final CR LF the last one marks the end.
    std::vector<std::uint32_t> rowFirstFields;
};
OffsetIndex indexOffsetsAvx2(const char* data, std::size_t size);

// Marks a case as work on the whole of table `t`: the final table prints its ratios to the
// floors measured on `t` in the same run. `countBytes` adds the MB/s.
void judgeAgainstFloors(benchmark::State& state, Table t, bool countBytes = true);

// The file's bytes through plain POSIX read(); null data on failure.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};
FileBytes readFile(const QString& path);

// What any save of `bytes` into `folder` must at least do, timed: a new file there, the bytes
// in one write(), fsync(), then a rename over a file of its own in the same folder. Seconds;
// negative when the disk refused.
double timeDurableWrite(const QByteArray& bytes, const QString& folder);
// A save floor's timed loop: timeDurableWrite() of `bytes` in the tables' folder each time.
void timeDurableWrites(benchmark::State& state, const QByteArray& bytes);

// A field of /proc/self/status ("VmRSS:", "VmHWM:"), in kB; -1 when unreadable.
long procStatusKb(const char* field);

} // namespace gildrake::bench
