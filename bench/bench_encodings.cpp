// What a table's encoding costs its read and its save: the large table's 11.7 MB as generated
// (Windows-1252), with its accents made ASCII, in UTF-8, and in UTF-8 with a few stray bytes,
// each read from memory with its page found, then written back after a few edits.
#include "bench_support.h"
#include "tables/grid.h"
#include "tables/tab_file_writer.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace
{

using namespace gildrake;

enum class Form { Windows1252, Ascii, Utf8, AlmostUtf8 };

const QByteArray& formBytes(Form form)
{
    static const QByteArray western = bench::makeTraitTable(32766);
    static const QByteArray ascii = [] {
        QByteArray b = western;
        for (char& c : b) {
            if (static_cast<unsigned char>(c) >= 0x80)
                c = 'e';
        }
        return b;
    }();
    static const QByteArray utf8 = QString::fromLatin1(western).toUtf8();
    static const QByteArray almost = [] {
        // One Windows-1252 "é" every 64 KiB, in a description's word.
        QByteArray b = utf8;
        for (qsizetype at = b.indexOf("\xC3\xA9"); at >= 0; at = b.indexOf("\xC3\xA9", at + 65536))
            b.replace(at, 2, "\xE9");
        return b;
    }();
    switch (form) {
    case Form::Windows1252:
        break;
    case Form::Ascii:
        return ascii;
    case Form::Utf8:
        return utf8;
    case Form::AlmostUtf8:
        return almost;
    }
    return western;
}

CodePage formPage(Form form)
{
    return form == Form::Utf8 || form == Form::AlmostUtf8 ? CodePage::Utf8 : CodePage::Windows1252;
}

void BM_ReadEncoding(benchmark::State& state, Form form)
{
    const QByteArray& bytes = formBytes(form);
    for (auto _ : state) {
        Grid g;
        benchmark::DoNotOptimize(g.loadBytes(bytes).ok());
        if (g.codePage() != formPage(form))
            state.SkipWithError("read in another page");
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * int64_t(state.iterations()));
}

void BM_WriteEncoding(benchmark::State& state, Form form)
{
    Grid g;
    g.loadBytes(formBytes(form));
    for (int r = 3; r < g.rowCount(); r += 97)
        g.setText(r, 5, QStringLiteral("x"));
    for (auto _ : state) {
        QByteArray out;
        if (!tableBytes(g, &out).ok())
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(formBytes(form).size()) * int64_t(state.iterations()));
}

} // namespace

BENCHMARK_CAPTURE(BM_ReadEncoding, windows1252, Form::Windows1252)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEncoding, ascii, Form::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEncoding, utf8, Form::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEncoding, almost_utf8, Form::AlmostUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEncoding, windows1252, Form::Windows1252)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEncoding, ascii, Form::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEncoding, utf8, Form::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEncoding, almost_utf8, Form::AlmostUtf8)->Unit(benchmark::kMillisecond);
