// What finding a table's page costs on top of reading it: tables of an edition's size in
// three pages, read with the page given beside the same read with the page detected.
#include "tables/code_page.h"
#include "tables/code_page_detection.h"
#include "tables/grid.h"
#include "tables/text_codec.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace
{

using namespace gildrake;

struct Edition {
    CodePage page;
    const char* words[8];
};

const Edition Editions[] = {
    {CodePage::Windows1250,
     {"Hełm", "Świtu", "Miecz", "Żaru", "Pierścień", "Łowcy", "Różdżka", "Księżyca"}},
    {CodePage::Windows1251,
     {"Меч", "Рассвета", "Шлем", "Зари", "Кольцо", "Силы", "Щит", "Охотника"}},
    {CodePage::Windows1252,
     {"Épée", "l'Aube", "Heaume", "Brasier", "Anneau", "Éternel", "Bâton", "Célérité"}},
};

// An edition's table of about `kilobytes`: names of two words, a gold cost, 18 slots, a
// class and a description of a dozen words, CR LF after every row.
QByteArray editionTable(const Edition& e, int kilobytes)
{
    QByteArray out = "Table\r\nNom\tOr";
    for (int s = 0; s < 18; ++s)
        out += "\tS" + QByteArray::number(s);
    out += "\tClasse\tDescription\r\n";
    for (int row = 0; out.size() < kilobytes * 1024; ++row) {
        QString name = QString::fromUtf8(e.words[row % 8]) + u' ' +
                       QString::fromUtf8(e.words[(row * 3 + 1) % 8]);
        QString description;
        for (int w = 0; w < 12; ++w)
            description += QString::fromUtf8(e.words[(row + w * 5) % 8]) + u' ';
        codec::append(e.page, name, out);
        out += '\t' + QByteArray::number(500 + row * 25);
        for (int s = 0; s < 18; ++s)
            out += (row + s) % 3 ? "\t" : "\tx";
        out += "\tT\t";
        codec::append(e.page, description, out);
        out += "\r\n";
    }
    return out;
}

void BM_DetectPage(benchmark::State& state, int edition, int kilobytes)
{
    const QByteArray bytes = editionTable(Editions[edition], kilobytes);
    for (auto _ : state) {
        const CodePage page = detectSingleBytePage(nonAsciiFields(bytes, MaxDetectionSample));
        if (page != Editions[edition].page)
            state.SkipWithError("wrong page");
        benchmark::DoNotOptimize(page);
    }
}

void BM_ReadPageGiven(benchmark::State& state, int edition, int kilobytes)
{
    const QByteArray bytes = editionTable(Editions[edition], kilobytes);
    for (auto _ : state) {
        Grid g;
        benchmark::DoNotOptimize(g.loadBytes(bytes, Editions[edition].page).ok());
    }
}

void BM_ReadPageDetected(benchmark::State& state, int edition, int kilobytes)
{
    const QByteArray bytes = editionTable(Editions[edition], kilobytes);
    for (auto _ : state) {
        Grid g;
        benchmark::DoNotOptimize(g.loadBytes(bytes).ok());
        if (g.codePage() != Editions[edition].page)
            state.SkipWithError("wrong page");
    }
}

const int Registered = [] {
    const char* names[] = {"1250", "1251", "1252"};
    for (int e = 0; e < 3; ++e) {
        for (int kb : {30, 50, 75}) {
            const std::string tag = std::string(names[e]) + "/" + std::to_string(kb) + "KB";
            benchmark::RegisterBenchmark(("BM_DetectPage/" + tag).c_str(), BM_DetectPage, e, kb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_ReadPageGiven/" + tag).c_str(), BM_ReadPageGiven, e,
                                         kb)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_ReadPageDetected/" + tag).c_str(),
                                         BM_ReadPageDetected, e, kb)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}();

} // namespace
