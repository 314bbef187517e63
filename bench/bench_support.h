#pragma once

#include "editing/seams.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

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
    QString folder;        // for files a benchmark writes
    qint64 largeSize = 0;
    qint64 realisticSize = 0;
    qint64 smallSize = 0;
};
const Tables& tables();

// Each table is judged against the floors measured on it.
enum class Table { Large, Realistic, Small };
constexpr Table AllTables[] = {Table::Large, Table::Realistic, Table::Small};
const QString& tablePath(Table t);
qint64 tableSize(Table t);
const char* tableName(Table t);

// Trait tables of `rows` lines (the two header lines included), the same for every run;
// Windows-1252, CR LF after every row, lone LFs only inside quoted descriptions.
QByteArray makeTraitTable(int rows);
QByteArray makeRealisticTable(int rows);

// Marks a case as work on the whole of table `t`: the final table prints its ratios to the
// floors measured on `t` in the same run. `countBytes` adds the MB/s.
void judgeAgainstFloors(benchmark::State& state, Table t, bool countBytes = true);

// The file's bytes through plain POSIX read(); null data on failure.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};
FileBytes readFile(const QString& path);

// A field of /proc/self/status ("VmRSS:", "VmHWM:"), in kB; -1 when unreadable.
long procStatusKb(const char* field);

} // namespace gildrake::bench
