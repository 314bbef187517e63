#pragma once

#include "editing/dialogs.h"

#include <QByteArray>
#include <QString>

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
    QString openFile(const QString&, const QString&) override { return {}; }
};

// The generated tables, written once per run into a temporary folder.
struct Tables {
    QString largePath; // 32,766 rows, 23 columns, ~12 MB, Windows-1252, CR LF
    QString smallPath; // 150 rows of the same kind
    QString folder;    // for files a benchmark writes
    qint64 largeSize = 0;
    qint64 smallSize = 0;
};
const Tables& tables();

// A trait table of `rows` lines (the two header lines included), the same for every run.
QByteArray makeTraitTable(int rows);

// What any reader must at least do with the file: read it, split it into rows and fields of
// std::string, copy that once (the two tables). Measured in this run, in seconds.
double floorSeconds(const QString& path);
// Measures both floors once, before the benchmarks run.
void measureFloors();
// The floor of the large table, measured before the benchmarks ran.
double largeFloorSeconds();
double smallFloorSeconds();

} // namespace gildrake::bench
