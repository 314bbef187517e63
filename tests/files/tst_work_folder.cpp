/*
 * Checks where the program keeps its work: beside itself when it is a portable copy in a writable
 * folder, otherwise in a data folder taken from XDG_DATA_HOME or HOME. chooseDataFolder turns the
 * two variables into a path or a reason for having none, and chooseWorkFolder weighs that against
 * the program's folder and the install folder. Both get their inputs as arguments, so the rows
 * need no change to the environment. workFolderOfThisProgram is tried last on the running test
 * itself.
 */
#include "files/work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace gildrake;

class WorkFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void dataFolder_data();
    void dataFolder();
    void noUsableFolder();
    void thisProgram();
};

void WorkFolderTest::choice_data()
{
    // Folders are named relative to a temporary folder; "@" stands for it.
    QTest::addColumn<QByteArray>("program");
    // program is in bytes and installed in text: a folder's name on Unix need not be valid UTF-8,
    // and a QString could not carry such a name unchanged.
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("ownFolder"); // else the data folder
    QTest::newRow("a portable copy") << QByteArray("@/jeux") << "/usr/bin" << true;
    QTest::newRow("a folder named in UTF-8")
        << QByteArray("@/jeux_caf\xc3\xa9") << "/usr/bin" << true;
    // An old archive unpacked its Latin-1 name: Qt cannot spell this folder.
    QTest::newRow("a folder named in Latin-1")
        << QByteArray("@/jeux_caf\xe9") << "/usr/bin" << false;
    // Being writable is not enough: the install folder is refused even when the user could save
    // there.
    QTest::newRow("the install folder, writable") << QByteArray("@/jeux") << "@/jeux" << false;
    // "lien" is a link to "jeux", so the two paths differ as text but name one folder and must be
    // taken as the same.
    QTest::newRow("the install folder through a link") << QByteArray("@/jeux") << "@/lien" << false;
    QTest::newRow("the install folder spelled with a slash")
        << QByteArray("@/jeux") << "@/jeux/" << false;
    QTest::newRow("a folder that is gone") << QByteArray("@/parti") << "/usr/bin" << false;
    QTest::newRow("a file, not a folder") << QByteArray("@/fichier") << "/usr/bin" << false;
    QTest::newRow("a read-only folder") << QByteArray("@/lecture") << "/usr/bin" << false;
    QTest::newRow("the root") << QByteArray("/") << "/usr/bin" << false;
    QTest::newRow("no folder") << QByteArray() << "/usr/bin" << false;
    // A relative path would depend on the current folder, so it is refused although a "jeux"
    // exists in the temporary folder.
    QTest::newRow("a relative folder") << QByteArray("jeux") << "/usr/bin" << false;
}

void WorkFolderTest::choice()
{
#ifndef Q_OS_UNIX
    QSKIP("folders named in bytes, access modes and symbolic links are the POSIX cases");
#else
    QFETCH(QByteArray, program);
    QFETCH(QString, installed);
    QFETCH(bool, ownFolder);
    // Permission bits do not hold root back, so for root this folder would be a usable one.
    if (program.endsWith("/lecture") && geteuid() == 0)
        QSKIP("root may create files in a read-only folder");

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray base = QFile::encodeName(temp.path());
    // Qt cannot remove a folder whose name it cannot spell.
    struct RemoveLatin1 {
        // Declared after temp, so it is destroyed first: the Latin-1 folder is gone by the time
        // QTemporaryDir clears the rest.
        QByteArray path;
        ~RemoveLatin1() { ::rmdir(path.constData()); }
    } latin1{base + "/jeux_caf\xe9"};
    // "@/jeux" becomes the temporary path followed by "/jeux", while rows without the sign, such
    // as "/", pass unchanged.
    program.replace('@', base);
    installed.replace(QLatin1Char('@'), temp.path());
    // Made by mkdir and not QDir, which cannot spell the Latin-1 name. "/parti" is left out on
    // purpose: its row needs a folder that is not there.
    for (const char* folder : {"/jeux", "/jeux_caf\xc3\xa9", "/jeux_caf\xe9", "/lecture"})
        QCOMPARE(::mkdir((base + folder).constData(), 0755), 0);
    // The folder can still be entered and listed, but nothing can be created in it.
    QCOMPARE(::chmod((base + "/lecture").constData(), 0555), 0);
    QCOMPARE(::symlink((base + "/jeux").constData(), (base + "/lien").constData()), 0);
    QFile file(temp.filePath(QStringLiteral("fichier")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Not created here: the data folder must be chosen even though it does not exist yet.
    const QString data = temp.filePath(QStringLiteral("données/gildrake"));

    const WorkFolder got = chooseWorkFolder(program, installed, data);

    if (ownFolder) {
        // The row's bytes are decoded the way Qt decodes file names, so the accented folder must
        // come back as the same path in text.
        QCOMPARE(got.path, QFile::decodeName(program));
        QVERIFY(!got.isDataFolder);
    } else {
        QCOMPARE(got.path, data);
        QVERIFY(got.isDataFolder);
    }
    QVERIFY(!QFileInfo::exists(data)); // made by the first save, not before
#endif
}

void WorkFolderTest::dataFolder_data()
{
    QTest::addColumn<QByteArray>("xdgDataHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("folder");   // empty: none
    QTest::addColumn<QString>("whyNamed"); // what the reason names when there is none
    const QString inHome = QStringLiteral("/home/joueur/.local/share/gildrake");
    QTest::newRow("XDG_DATA_HOME")
        << QByteArray("/data") << QByteArray("/home/joueur") << "/data/gildrake"
        << "";
    QTest::newRow("XDG_DATA_HOME ending in a slash")
        << QByteArray("/data/") << QByteArray("/home/joueur") << "/data/gildrake"
        << "";
    QTest::newRow("XDG_DATA_HOME unset")
        << QByteArray() << QByteArray("/home/joueur") << inHome << "";
    QTest::newRow("XDG_DATA_HOME relative, ignored")
        << QByteArray("data") << QByteArray("/home/joueur") << inHome << "";
    // The literal is cut in two because a hex escape takes in all the hex digits that follow: the
    // "e" of "es" would become part of the escape.
    QTest::newRow("XDG_DATA_HOME in UTF-8")
        << QByteArray("/donn\xc3\xa9"
                      "es")
        << QByteArray("/home/joueur") << QString::fromUtf8("/données/gildrake") << "";
    // A relative XDG_DATA_HOME is passed over in favour of HOME, but an absolute one that Qt
    // cannot spell gives no folder at all, although HOME is good here.
    QTest::newRow("XDG_DATA_HOME in Latin-1: not used") << QByteArray("/donn\xe9"
                                                                      "es")
                                                        << QByteArray("/home/joueur") << ""
                                                        << "XDG_DATA_HOME";
    QTest::newRow("HOME in UTF-8") << QByteArray() << QByteArray("/home/andr\xc3\xa9")
                                   << QString::fromUtf8("/home/andré/.local/share/gildrake") << "";
    QTest::newRow("HOME in Latin-1: not used") << QByteArray() << QByteArray("/home/andr\xe9") << ""
                                               << "HOME";
    // HOME is not needed once XDG_DATA_HOME has given a folder, so its unreadable name does no
    // harm.
    QTest::newRow("HOME in Latin-1, XDG_DATA_HOME set")
        << QByteArray("/data") << QByteArray("/home/andr\xe9") << "/data/gildrake"
        << "";
    // A null byte array stands for a variable that is not set.
    QTest::newRow("HOME unset") << QByteArray() << QByteArray() << ""
                                << "HOME";
    QTest::newRow("HOME relative, XDG_DATA_HOME relative")
        << QByteArray("data") << QByteArray("joueur") << ""
        << "HOME";
}

void WorkFolderTest::dataFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("the data folder comes from the environment's bytes on Unix only");
#endif
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, folder);
    QFETCH(QString, whyNamed);

    const DataFolder got = chooseDataFolder(xdgDataHome, home, QStringLiteral("gildrake"));

    QCOMPARE(got.path, folder);
    // A reason is due exactly when there is no folder. The next check says nothing for rows with
    // an empty whyNamed, since any text contains the empty one.
    QCOMPARE(got.whyNone.isEmpty(), whyNamed.isEmpty());
    QVERIFY2(got.whyNone.contains(whyNamed), qPrintable(got.whyNone));
    // A portable copy that cannot write beside itself is left with no folder, and says why.
    const WorkFolder work = chooseWorkFolder(QByteArray("/"), QStringLiteral("/usr/bin"), got);
    QCOMPARE(work.path, folder);
    QCOMPARE(work.whyNone, got.whyNone);
}

// With neither folder usable there is no folder: never the root, never the current one.
void WorkFolderTest::noUsableFolder()
{
    // No path, the root and a relative path: each must be turned down as a data folder, as it is
    // for the program's own folder.
    for (const QString& data : {QString(), QStringLiteral("/"), QStringLiteral("données")}) {
        const WorkFolder got = chooseWorkFolder(QByteArray("/"), QStringLiteral("/usr/bin"), data);
        QVERIFY2(got.path.isEmpty(), qPrintable(data));
        // isDataFolder is true even with no path, so it alone does not tell that a folder was
        // found.
        QVERIFY(got.isDataFolder);
    }
}

// The test program runs from its build folder: a portable copy.
void WorkFolderTest::thisProgram()
{
    // Holds only while the folder the test runs from is writable and is not the install folder.
    const WorkFolder got = workFolderOfThisProgram();
    QCOMPARE(got.path, QCoreApplication::applicationDirPath());
    QVERIFY(!got.isDataFolder);
}

// An application object is needed here, as applicationDirPath depends on one.
QTEST_MAIN(WorkFolderTest)
#include "tst_work_folder.moc"
