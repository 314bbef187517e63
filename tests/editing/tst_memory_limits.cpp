// What the program does when memory runs out: each case runs in a child process of its own
// whose address space is limited (RLIMIT_AS, as `ulimit -v` sets it) once the table is
// constructed, and must end in the program's own message, never in an abort.
#include "editing/automods.h"
#include "editing/line_store.h"
#include "editing/unsaved_changes.h"
#include "editing/work_file.h"
#include "support/lod_archive_writer.h"
#include "support/window_harness.h"
#include "tables/tab_file_writer.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <cstdio>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#define GILDRAKE_LIMITS 1
#endif

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

constexpr qsizetype MiB = 1024 * 1024;

// One row whose description is HugeCell bytes, then an ordinary one.
constexpr qsizetype HugeCell = 64 * MiB;
const QByteArray Header = "Artraits\r\nNom\tOr\tAnneau 1\tBracelet 1\tTete\tCou\tEpaules\tTorse\t"
                          "Main droite\tMain gauche\tCeinture\tClasse\tDescription\r\n";
const QByteArray HugeRowStart = "Anneau\t100\tx\t \t \t \t \t \t \t \t \tA\t";
const QByteArray LastRow = "Bague\t200\tx\t \t \t \t \t \tx\t \t \tB\tCourte\r\n";

QByteArray hugeCellTable(const QByteArray& gold)
{
    QByteArray huge = QByteArray("Une description \xE9tendue ").repeated(HugeCell / 25);
    QByteArray row = HugeRowStart;
    row.replace("\t100\t", "\t" + gold + "\t");
    return Header + row + huge + "\r\n" + LastRow;
}

// Enough rows that the columns an AutoMod writes cost megabytes of edits.
QByteArray manyRowsTable()
{
    return Header + LastRow.repeated(600000);
}

#ifdef GILDRAKE_LIMITS
// The process's address space, as RLIMIT_AS counts it.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

void limitAddressSpace(qint64 headroom)
{
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(addressSpace() + headroom);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        qFatal("cannot limit the address space");
}

void liftLimit()
{
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

// The child: what the case asks under a limit of `headroom` above what is in use, then every
// message shown, and the state the parent checks.
int underLimit(const QString& what, const QString& table, const QString& folder, qint64 headroom)
{
    // Each block of 128 KiB or more gets a mapping of its own, given back when freed: the limit
    // meets every large allocation, never memory freed earlier and kept.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    WindowHarness w;
    MainParts& p = w.parts();
    p.workFolder = {folder, false};
    if (what == QLatin1String("construction")) {
        w.construct(w.copy(QStringLiteral("artraits_60.txt")));
        w.dialogs.messages.clear();
        limitAddressSpace(headroom);
        w.construct(table);
    } else if (what == QLatin1String("AutoMod")) {
        w.construct(table);
        w.dialogs.messages.clear();
        limitAddressSpace(headroom);
        mnu_01_1_Click(p);
    } else {
        w.construct(table);
        w.select(1);
        p.txtOR->setText(QStringLiteral("987654321"));
        cmdPlus_Click(p);
        p.txtNewName->setText(QStringLiteral("Essai"));
        w.dialogs.messages.clear();
        limitAddressSpace(headroom);
        if (what == QLatin1String("rescue"))
            rescueBeforeTheEnd(p);
        else
            cmdCreer_Click(p);
    }
    liftLimit();
    for (const MessageRequest& m : w.dialogs.messages)
        std::printf("%s: %s\n", m.title.toUtf8().constData(), m.text.toUtf8().constData());
    QByteArray bytes;
    const bool asRead = tableBytes(p.sprCache, &bytes).ok() && bytes == readAll(table);
    std::printf("rows: %d; table as read: %s; unsaved changes: %s\n", p.sprCache.rowCount(),
                asRead ? "yes" : "no", hasUnsavedChanges(p) ? "yes" : "no");
    return 0;
}
#endif

} // namespace

class MemoryLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsInAMessage_data();
    void endsInAMessage();

private:
    QTemporaryDir m_dir;
};

void MemoryLimitsTest::initTestCase()
{
#ifndef GILDRAKE_LIMITS
    QSKIP("the address space is limited with Linux's setrlimit and glibc's mallopt");
#endif
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps terabytes of shadow memory at start, which no limit lets through.
    QSKIP("AddressSanitizer cannot run under RLIMIT_AS");
#endif
    const QByteArray huge = hugeCellTable("100");
    for (const auto& [name, bytes] :
         {std::pair("Artraits.txt", huge), std::pair("lignes.txt", manyRowsTable()),
          std::pair("donnees.lod", lodArchive({{"artraits.txt", huge, true}}))}) {
        QFile f(m_dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
}

void MemoryLimitsTest::endsInAMessage_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("table"); // one of those initTestCase() wrote
    QTest::addColumn<qint64>("headroom");
    QTest::addColumn<QStringList>("said");    // lines the child prints, in order
    QTest::addColumn<QByteArray>("workFile"); // what "(TXT_Essai)_Artraits.scp" holds after

    const QString notSaved = QStringLiteral("Message système: Le fichier « %1 » n'a pas pu être "
                                            "enregistré.\r\n\r\nImpossible d'écrire le fichier : "
                                            "mémoire insuffisante.\r\n\r\nAucun fichier de travail "
                                            "n'a été modifié.");
    // A copy of the huge cell once needed more than the headroom; the pieces do not.
    QTest::newRow("save of a huge cell")
        << "save"
        << "Artraits.txt" << qint64(16 * MiB)
        << QStringList{"Message système: Sauvegarde effectuée...",
                       "rows: 4; table as read: no; unsaved changes: no"}
        << hugeCellTable("987654321");
    QTest::newRow("save without room for a piece")
        << "save"
        << "Artraits.txt" << qint64(256 * 1024)
        << QStringList{notSaved, "rows: 4; table as read: no; unsaved changes: yes"}
        << QByteArray("plus ancien\r\n");
    QTest::newRow("rescue without room for a piece")
        << "rescue"
        << "Artraits.txt" << qint64(256 * 1024)
        << QStringList{"Gildrake : le tableau non sauvegardé n'a pas pu être enregistré. "
                       "Impossible d'écrire le fichier : mémoire insuffisante.",
                       "rows: 4; table as read: no; unsaved changes: yes"}
        << QByteArray("plus ancien\r\n");
    QTest::newRow("AutoMod without room for its edits")
        << "AutoMod"
        << "lignes.txt" << qint64(MiB)
        << QStringList{"Message Système: Mémoire insuffisante pour appliquer l'AutoMod. Rien "
                       "n'a été changé.",
                       "rows: 600002; table as read: yes; unsaved changes: no"}
        << QByteArray("plus ancien\r\n");
    // Room for the edits, none for the step that keeps them: what was written goes back.
    QTest::newRow("AutoMod without room for its step in the history")
        << "AutoMod"
        << "lignes.txt" << qint64(8 * MiB)
        << QStringList{"Message Système: Mémoire insuffisante pour appliquer l'AutoMod. Rien "
                       "n'a été changé.",
                       "rows: 600002; table as read: yes; unsaved changes: no"}
        << QByteArray("plus ancien\r\n");
    QTest::newRow("construction without room for the file")
        << "construction"
        << "Artraits.txt" << qint64(8 * MiB)
        << QStringList{"Erreur Système: Impossible de lire le fichier : mémoire insuffisante.",
                       "rows: 60; table as read: no; unsaved changes: no"}
        << QByteArray("plus ancien\r\n");
    QTest::newRow("construction without room for the archive's table")
        << "construction"
        << "donnees.lod" << qint64(8 * MiB)
        << QStringList{"Erreur Système: Impossible de lire l'archive : mémoire insuffisante.",
                       "rows: 60; table as read: no; unsaved changes: no"}
        << QByteArray("plus ancien\r\n");
}

void MemoryLimitsTest::endsInAMessage()
{
    QFETCH(QString, what);
    QFETCH(QString, table);
    QFETCH(qint64, headroom);
    QFETCH(QStringList, said);
    QFETCH(QByteArray, workFile);
    QTemporaryDir folder;
    const QString earlier = folder.filePath(QStringLiteral("(TXT_Essai)_Artraits.scp"));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("plus ancien\r\n") == 13);
    }
    for (QString& line : said) {
        if (line.contains(QLatin1String("%1")))
            line = line.arg(QDir::toNativeSeparators(earlier));
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--under-limit"), what, m_dir.filePath(table), folder.path(),
                 QString::number(headroom)});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());

    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
    qsizetype from = 0;
    for (const QString& line : said) {
        const qsizetype at = output.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral("\n---\n") + output));
        from = at + line.size();
    }
    QVERIFY(readAll(earlier) == workFile);
    // No temporary file left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef GILDRAKE_LIMITS
    if (argc == 6 && QByteArrayView(argv[1]) == "--under-limit")
        return underLimit(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]), QByteArray(argv[5]).toLongLong());
#endif
    MemoryLimitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memory_limits.moc"
