// Peak resident memory of a construction, above an empty main window.
//
//   gildrake_memory_probe           the 32,766-row table
//   gildrake_memory_probe --cases   every shape memory must stay bounded for, one line each
//   gildrake_memory_probe FILE      FILE alone (with a label to print, if given)
//
// Each file is measured in a fresh process of its own, so that writing it does not count
// towards the peak.
#include "bench_support.h"
#include "editing/construction.h"
#include "editing/main_parts.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace
{

// VmRSS or VmHWM of this process, in kB.
long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// Answers like the benchmarks' dialogs and keeps the last message, to tell a refusal.
class RecordingDialogs : public gildrake::bench::YesDialogs
{
public:
    gildrake::MessageAnswer message(const gildrake::MessageRequest& request) override
    {
        last = request.text;
        return YesDialogs::message(request);
    }
    QString last;
};

int measure(const QString& path, const QString& label)
{
    RecordingDialogs dialogs;
    gildrake::MainWindow window(&dialogs);
    window.show();
    QApplication::processEvents();
    const long before = statusKb("VmRSS:");

    window.parts().sFichier = path;
    gildrake::cmdConstruct_Click(window.parts());
    QApplication::processEvents();
    window.grab(); // painted, as the user sees it
    const long peak = statusKb("VmHWM:");

    const double mib = 1024.0 * 1024.0;
    const double fileMb = double(QFileInfo(path).size()) / mib;
    const double aboveMb = double(peak - before) / 1024.0;
    std::printf(
        "%-24s file %.1f MiB; empty window %.1f MiB; peak %.1f MiB; above the window %.1f MiB "
        "= %.2fx the file (limit %.1f MiB); %d list rows%s%s\n",
        qPrintable(label), fileMb, double(before) / 1024.0, double(peak) / 1024.0, aboveMb,
        aboveMb / fileMb, 4 * fileMb + 32, window.parts().sprCreat.rowCount(),
        dialogs.last.isEmpty() ? "" : "; refused: ", qPrintable(dialogs.last));
    return 0;
}

int measureInFreshProcess(const QString& path, const QString& label)
{
    return QProcess::execute(QCoreApplication::applicationFilePath(), {path, label});
}

// Trait-table rows, the two header lines included, until the file holds `bytes`.
QByteArray traitTableOfSize(qint64 bytes)
{
    const QByteArray sample = gildrake::bench::makeTraitTable(1000);
    const int rows = int(double(bytes) / double(sample.size()) * 1000.0);
    QByteArray table = gildrake::bench::makeTraitTable(rows);
    table.truncate(table.lastIndexOf("\r\n", bytes - 2) + 2);
    return table;
}

int measureCases()
{
    QTemporaryDir dir;
    const qint64 mib = 1024 * 1024;
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
    };
    auto bytes = [](std::function<QByteArray()> make) {
        return [make](const QString& path) {
            QFile f(path);
            const QByteArray b = make();
            return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
        };
    };
    const Case cases[] = {
        {"32,766-row table", bytes([] { return gildrake::bench::makeTraitTable(32766); })},
        {"200,000 realistic rows", bytes([] { return gildrake::bench::makeTraitTable(200002); })},
        {"30 MiB of empty lines", bytes([mib] { return QByteArray(30 * mib, '\n'); })},
        {"255 MiB table", bytes([mib] { return traitTableOfSize(255 * mib); })},
        // Sparse: it is refused for its size before a byte is read.
        {"300 MiB file",
         [mib](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(300 * mib);
         }},
    };
    int status = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("Artraits.txt"));
        if (!c.write(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        status |= measureInFreshProcess(path, QString::fromUtf8(c.name));
        QFile::remove(path);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (arg.isEmpty())
        return measureInFreshProcess(gildrake::bench::tables().largePath,
                                     QStringLiteral("32,766-row table"));
    if (arg == QLatin1String("--cases"))
        return measureCases();
    return measure(arg, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QFileInfo(arg).fileName());
}
