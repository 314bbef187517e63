// Peak resident memory of a construction of the large table, above an empty main window.
// Run without arguments: it writes the table, then measures in a fresh process of its own so
// that writing the table does not count towards the peak.
#include "bench_support.h"
#include "editing/construction.h"
#include "editing/main_parts.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        const QString path = gildrake::bench::tables().largePath;
        return QProcess::execute(QCoreApplication::applicationFilePath(), {path});
    }

    const QString path = QString::fromLocal8Bit(argv[1]);
    gildrake::bench::YesDialogs dialogs;
    gildrake::MainWindow window(&dialogs);
    window.show();
    QApplication::processEvents();
    const long before = statusKb("VmRSS:");

    window.parts().sFichier = path;
    gildrake::cmdConstruct_Click(window.parts());
    QApplication::processEvents();
    window.grab(); // painted, as the user sees it
    const long peak = statusKb("VmHWM:");

    const double fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    const double aboveMb = double(peak - before) / 1024.0;
    std::printf("file %.1f MiB; empty window %.1f MiB; peak %.1f MiB; above the window %.1f MiB "
                "= %.2fx the file\n",
                fileMb, double(before) / 1024.0, double(peak) / 1024.0, aboveMb, aboveMb / fileMb);
    return 0;
}
