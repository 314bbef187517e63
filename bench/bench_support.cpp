#include "bench_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gildrake::bench
{

namespace
{

class Random
{
public:
    explicit Random(quint32 seed) : m_state(seed) {}
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint32 m_state;
};

const char* const Words[] = {
    "l'\xE9p\xE9"
    "e",
    "forg\xE9"
    "e",
    "pr\xE8s",
    "des",
    "falaises",
    "luit",
    "faiblement",
    "\xE0",
    "l'aube",
    "son",
    "porteur",
    "r\xE9siste",
    "au",
    "froid",
    "c\x9C"
    "ur",
    "de",
    "ch\xEAne",
    "fa\xE7on",
    "nomades",
    "march\xE9",
    "h\xE9ros",
    "troupes",
    "moral",
    "sorts",
    "chevalier",
    "loyaut\xE9",
    "runes",
    "grav\xE9"
    "es",
    "effac\xE9"
    "es",
    "hiver",
    "si\xE8ge",
};

QByteArray describe(Random& rnd)
{
    QByteArray text = "\"";
    while (text.size() < 290) {
        text += Words[rnd.below(int(std::size(Words)))];
        text += rnd.below(12) == 0 ? '\n' : ' ';
    }
    text += "fin.\"";
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double g_largeFloor = 0;
double g_smallFloor = 0;

} // namespace

QByteArray makeTraitTable(int rows)
{
    Random rnd(20240611);
    QByteArray out;
    out.reserve(qsizetype(rows) * 380);
    out += "Table g\xE9n\xE9r\xE9"
           "e pour les mesures\r\n";
    out += "Nom\tOr";
    for (int s = 1; s <= 19; ++s)
        out += "\tEmplacement " + QByteArray::number(s);
    out += "\tClasse\tDescription\r\n";
    for (int r = 3; r <= rows; ++r) {
        out += "Artefact n\xB0" + QByteArray::number(r);
        out += '\t' + QByteArray::number(rnd.below(40) * 250);
        for (int s = 0; s < 19; ++s) {
            const int v = rnd.below(10);
            out += v < 6 ? "\t " : v < 8 ? "\t" : "\tx";
        }
        out += '\t';
        out += "TMJR"[rnd.below(4)];
        out += '\t';
        out += describe(rnd);
        out += "\r\n";
    }
    return out;
}

const Tables& tables()
{
    static QTemporaryDir dir;
    static const Tables t = [] {
        Tables t;
        t.folder = dir.path();
        t.largePath = dir.filePath("Artraits.txt");
        t.smallPath = dir.filePath("petit_Artraits.txt");
        for (const auto& [path, rows] : {std::pair{t.largePath, 32766}, {t.smallPath, 150}}) {
            QFile f(path);
            const QByteArray bytes = makeTraitTable(rows);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        t.largeSize = QFile(t.largePath).size();
        t.smallSize = QFile(t.smallPath).size();
        return t;
    }();
    return t;
}

double floorSeconds(const QString& path)
{
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::string>> table;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::vector<std::string> row;
        size_t field = pos;
        for (;;) {
            const size_t tab = bytes.find('\t', field);
            if (tab == std::string::npos || tab >= end) {
                row.emplace_back(bytes, field, end - field);
                break;
            }
            row.emplace_back(bytes, field, tab - field);
            field = tab + 1;
        }
        table.push_back(std::move(row));
        pos = end + 2;
    }
    const std::vector<std::vector<std::string>> second = table;
    benchmark::DoNotOptimize(second.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double largeFloorSeconds()
{
    return g_largeFloor;
}
double smallFloorSeconds()
{
    return g_smallFloor;
}

void measureFloors()
{
    std::vector<double> large, small;
    floorSeconds(tables().largePath); // warm the page cache and the allocator
    for (int i = 0; i < 15; ++i)
        large.push_back(floorSeconds(tables().largePath));
    for (int i = 0; i < 201; ++i)
        small.push_back(floorSeconds(tables().smallPath));
    g_largeFloor = median(large);
    g_smallFloor = median(small);
    std::printf("floor (read, split, copy once): large table %.2f ms (%.1f MB), 150 rows %.3f ms\n",
                g_largeFloor * 1e3, double(tables().largeSize) / 1e6, g_smallFloor * 1e3);
}

} // namespace gildrake::bench
