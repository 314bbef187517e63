#pragma once

#include <QByteArray>
#include <QString>

namespace gildrake::bench
{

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
