// Peak resident memory of a construction, above an empty main window.
//
//   gildrake_memory_probe           the 32,766-row table
//   gildrake_memory_probe --cases   every shape memory must stay bounded for, one line each
//   gildrake_memory_probe --edited  a dense 100 MiB table constructed, then AutoModded, the
//                                   AutoMod undone and redone, and saved
//   gildrake_memory_probe --single-cell  tables of one huge description, a gold stored with
//                                   "C+" and saved, beside one of many ordinary rows
//   gildrake_memory_probe FILE      FILE alone (with a label to print, if given)
//
// Each file is measured in a fresh process of its own, so that writing it does not count
// towards the peak.
#include "../tests/support/lod_archive_writer.h"
#include "bench_support.h"
#include "editing/automods.h"
#include "editing/construction.h"
#include "editing/line_store.h"
#include "editing/main_parts.h"
#include "editing/panel.h"
#include "editing/work_file.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The kernel's high-water mark restarts at the current resident size, so the peak seen later
// belongs to the construction alone.
bool restartPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

int measure(const QString& path, const QString& label, bool edited)
{
    RecordingDialogs dialogs;
    gildrake::MainWindow window(&dialogs);
    window.show();
    QApplication::processEvents();
    const long before = statusKb("VmRSS:");
    if (!restartPeak()) {
        std::fprintf(stderr, "cannot restart the peak resident size\n");
        return 1;
    }

    window.parts().sFichier = path;
    gildrake::cmdConstruct_Click(window.parts());
    QApplication::processEvents();
    window.grab(); // painted, as the user sees it
    QTemporaryDir workFolder;
    if (edited) {
        gildrake::mnu_01_1_Click(window.parts()); // the ambidexterity AutoMod
        window.parts().unsaved.history().undo();
        window.parts().unsaved.history().redo();
        window.parts().workFolder.path = workFolder.path();
        window.parts().txtNewName->setText(QStringLiteral("Mesure"));
        gildrake::cmdCreer_Click(window.parts());
        QApplication::processEvents();
    }
    const long peak = statusKb("VmHWM:");

    const double mib = 1024.0 * 1024.0;
    const double fileMb = double(QFileInfo(path).size()) / mib;
    const double aboveMb = double(peak - before) / 1024.0;
    std::printf(
        "%-24s file %.1f MiB; empty window %.1f MiB; peak %.1f MiB; above the window %.1f MiB "
        "= %.2fx the file (limit %.1f MiB); %d list rows%s%s\n",
        qPrintable(label), fileMb, double(before) / 1024.0, double(peak) / 1024.0, aboveMb,
        aboveMb / fileMb, edited ? 2 * fileMb + 48 : 4 * fileMb + 32,
        window.parts().sprCreat.rowCount(),
        dialogs.last.isEmpty() ? ""
        : edited               ? "; last message: "
                               : "; refused: ",
        qPrintable(dialogs.last));
    return 0;
}

// A construction, then one gold stored with "C+" on list row listRow and a save: the save's
// peak above the construction's, and above the resident size it started from.
int measureSave(const QString& path, const QString& label, int listRow)
{
    RecordingDialogs dialogs;
    gildrake::MainWindow window(&dialogs);
    window.show();
    QApplication::processEvents();
    gildrake::MainParts& parts = window.parts();
    parts.sFichier = path;
    gildrake::cmdConstruct_Click(parts);
    QApplication::processEvents();
    window.grab();
    parts.sprCreat.setActiveRow(listRow);
    gildrake::sprCreat_Click(parts, 2, listRow);
    parts.txtOR->setText(QStringLiteral("987654321")); // longer than any gold of the table
    gildrake::cmdPlus_Click(parts);
    QApplication::processEvents();
    const long constructed = statusKb("VmHWM:");
    const long resident = statusKb("VmRSS:");
    if (!restartPeak()) {
        std::fprintf(stderr, "cannot restart the peak resident size\n");
        return 1;
    }

    QTemporaryDir workFolder;
    parts.workFolder.path = workFolder.path();
    parts.txtNewName->setText(QStringLiteral("Mesure"));
    gildrake::cmdCreer_Click(parts);
    QApplication::processEvents();
    const long peak = statusKb("VmHWM:");

    std::printf(
        "%-36s file %.1f MiB; save's peak %.2f MiB above the peak after construction, "
        "%.2f MiB above its start; %s\n",
        qPrintable(label), double(QFileInfo(path).size()) / (1024.0 * 1024.0),
        double(std::max(0L, peak - constructed)) / 1024.0, double(peak - resident) / 1024.0,
        qPrintable(QString(dialogs.last).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    return 0;
}

int measureInFreshProcess(const QString& path, const QString& label, bool edited = false)
{
    QStringList args{path, label};
    if (edited)
        args << QStringLiteral("--edited");
    return QProcess::execute(QCoreApplication::applicationFilePath(), args);
}

// The dense table constructed, then after the ambidexterity AutoMod, its undo and redo, and a
// save.
int measureEdited()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Artraits.txt"));
    QFile f(path);
    const QByteArray bytes = gildrake::bench::makeDenseTable(100LL * 1024 * 1024);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return 1;
    f.close();
    return measureInFreshProcess(path, QStringLiteral("dense 100 MiB")) |
           measureInFreshProcess(path, QStringLiteral("dense 100 MiB, edited"), true);
}

int measureSaveInFreshProcess(const QString& path, const QString& label, int listRow)
{
    return QProcess::execute(QCoreApplication::applicationFilePath(),
                             {path, label, QStringLiteral("--saved"), QString::number(listRow)});
}

// A 24-column trait table of 50 lines where `count` cells of `size` bytes stand in `what`: 0 the
// names of the first lines, 1 the golds, 2 the slot names of the header.
QByteArray tableWithHugeCells(int count, int what, qint64 size)
{
    auto huge = [size](int n) {
        QByteArray text = QByteArray::number(n) + " Lame \xE9"
                                                  "clatante ";
        return text.repeated(int(size / text.size()) + 1).left(size);
    };
    QByteArray header = "Nom\tOr";
    for (int c = 1; c <= 20; ++c)
        header += '\t' + (what == 2 && c <= count ? huge(c) : "Case " + QByteArray::number(c));
    QByteArray table = "Artraits\r\n" + header + "\tClasse\tDescription\r\n";
    for (int r = 1; r <= 50; ++r) {
        const bool big = r <= count;
        table += (what == 0 && big ? huge(r) : "Anneau " + QByteArray::number(r)) + '\t' +
                 (what == 1 && big ? huge(r) : QByteArray::number(100 * r)) +
                 QByteArray("\tx").repeated(20) + "\tA\tUne description\r\n";
    }
    return table;
}

// 50 trait-table rows after the header where row `hugeRow` (a table row) ends in a description
// of `size` bytes; the file is written without the table being held.
bool writeSingleCellTable(const QString& path, int hugeRow, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QList<QByteArray> rows = gildrake::bench::makeTraitTable(52).split('\n');
    for (int r = 1; r <= 52; ++r) {
        QByteArray row = rows[r - 1];
        if (r != hugeRow) {
            if (f.write(row + '\n') != row.size() + 1)
                return false;
            continue;
        }
        row.truncate(row.lastIndexOf('\t') + 1);
        if (f.write(row) != row.size())
            return false;
        const QByteArray text = QByteArray("Une description \xE9tendue ").repeated(4096);
        for (qint64 left = size; left > 0;) {
            const qint64 n = std::min<qint64>(left, text.size());
            if (f.write(text.constData(), n) != n)
                return false;
            left -= n;
        }
        if (f.write("\r\n") != 2)
            return false;
    }
    return true;
}

// A save costs pieces, never the table: a 200 MiB description, its own row's gold stored or
// another row's, beside a table of ordinary rows; then a table a stored gold puts past the load
// limit, which the save refuses.
int measureSingleCell()
{
    QTemporaryDir dir;
    const qint64 mib = 1024 * 1024;
    const QString path = dir.filePath(QStringLiteral("Artraits.txt"));
    int status = 0;
    if (!writeSingleCellTable(path, 3, 200 * mib))
        return 1;
    status |= measureSaveInFreshProcess(path, QStringLiteral("200 MiB description, its gold"), 1);
    status |= measureSaveInFreshProcess(path, QStringLiteral("200 MiB description, other gold"), 2);
    {
        QFile f(path);
        const QByteArray b = gildrake::bench::traitTableOfSize(200 * mib);
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
            return 1;
    }
    status |= measureSaveInFreshProcess(path, QStringLiteral("200 MiB of ordinary rows"), 1);
    // Exactly the load limit, which the longer gold of the last row puts over.
    if (!writeSingleCellTable(path, 3, 0))
        return 1;
    if (!writeSingleCellTable(path, 3, gildrake::MaxTableFileSize - QFileInfo(path).size()))
        return 1;
    status |= measureSaveInFreshProcess(path, QStringLiteral("256 MiB table over the limit"), 50);
    return status;
}

int measureCases()
{
    QTemporaryDir dir;
    const qint64 mib = 1024 * 1024;
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        const char* file = "Artraits.txt";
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
        {"255 MiB table", bytes([mib] { return gildrake::bench::traitTableOfSize(255 * mib); })},
        {"ten 4 MiB names", bytes([mib] { return tableWithHugeCells(10, 0, 4 * mib); })},
        {"a 4 MiB gold", bytes([mib] { return tableWithHugeCells(1, 1, 4 * mib); })},
        {"a 4 MiB slot name", bytes([mib] { return tableWithHugeCells(1, 2, 4 * mib); })},
        {"ten 4 MiB slot names", bytes([mib] { return tableWithHugeCells(10, 2, 4 * mib); })},
        {"archive: 250 MiB of LFs", bytes([mib] {
             return gildrake::testing::lodArchiveOfStream(
                 "artraits.txt", gildrake::testing::zlibStreamOfRepeated("\n", 250 * mib),
                 250 * mib);
         }),
         "donnees.lod"},
        // Sparse: it is refused for its size before a byte is read.
        {"300 MiB file",
         [mib](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(300 * mib);
         }},
    };
    int status = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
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
    if (arg == QLatin1String("--edited"))
        return measureEdited();
    if (arg == QLatin1String("--single-cell"))
        return measureSingleCell();
    if (argc > 4 && QByteArrayView(argv[3]) == "--saved")
        return measureSave(arg, QString::fromLocal8Bit(argv[2]), std::atoi(argv[4]));
    return measure(arg, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QFileInfo(arg).fileName(),
                   argc > 3 && QByteArrayView(argv[3]) == "--edited");
}
