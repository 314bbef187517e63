#include "ui/termination_signals.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace gildrake;

namespace
{

#ifdef Q_OS_UNIX
void (*disposition(int signalNumber))(int)
{
    struct sigaction action = {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

// Where the children of rescueAtExit() mark each rescue.
char g_markerPath[4096];

extern "C" void markRescue()
{
    const int fd = ::open(g_markerPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
    [[maybe_unused]] const ssize_t written = ::write(fd, "r", 1);
    ::close(fd);
}

// Runs right after what was registered later: the test's own statics stay as they are.
extern "C" void endChildNow()
{
    ::_exit(3);
}
#endif

} // namespace

class TerminationSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reachesTheEventLoop_data();
    void reachesTheEventLoop();
    void twoSignalsBeforeTheLoopRuns();
    void ignoredAtStartStaysIgnored();
    void writeOverTheSizeLimitFailsInstead();
    void endsAsTheSignalWould_data();
    void endsAsTheSignalWould();
    void rescueAtExit_data();
    void rescueAtExit();
};

void TerminationSignalsTest::init()
{
#ifndef Q_OS_UNIX
    QSKIP("no Unix signals here: a session's end comes as commitDataRequest");
#endif
}

void TerminationSignalsTest::reachesTheEventLoop_data()
{
#ifdef Q_OS_UNIX
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
#endif
}

// The handler only writes; the program's answer runs from the event loop, after the raise.
void TerminationSignalsTest::reachesTheEventLoop()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signalNumber);
    TerminationSignals endings;
    QSignalSpy arrived(&endings, &TerminationSignals::arrived);

    QCOMPARE(::raise(signalNumber), 0);

    QCOMPARE(arrived.count(), 0);
    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.front().front().toInt(), signalNumber);
#endif
}

// A logout sends SIGTERM and SIGHUP at once: one answer, to the first.
void TerminationSignalsTest::twoSignalsBeforeTheLoopRuns()
{
#ifdef Q_OS_UNIX
    TerminationSignals endings;
    QSignalSpy arrived(&endings, &TerminationSignals::arrived);
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    QTRY_COMPARE(arrived.count(), 1);
    QTest::qWait(50);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(arrived.front().front().toInt(), int(SIGTERM));
#endif
}

// Started under nohup, the program keeps ignoring the hang-up it was told to ignore.
void TerminationSignalsTest::ignoredAtStartStaysIgnored()
{
#ifdef Q_OS_UNIX
    ::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals endings;
        QVERIFY(disposition(SIGHUP) == SIG_IGN);
        QVERIFY(disposition(SIGTERM) != SIG_DFL);
    }
    QVERIFY(disposition(SIGHUP) == SIG_IGN);
    QVERIFY(disposition(SIGTERM) == SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
#endif
}

// Past the file size limit a write fails with EFBIG, which the save reports, instead of the
// signal ending the program mid-save.
void TerminationSignalsTest::writeOverTheSizeLimitFailsInstead()
{
#ifdef Q_OS_UNIX
    ::signal(SIGXFSZ, SIG_DFL);
    TerminationSignals endings;
    QVERIFY(disposition(SIGXFSZ) == SIG_IGN);
    QTemporaryDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QFile f(dir.filePath("grand"));
        const bool refused = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                             f.write(QByteArray(4000, 'x')) < 4000 && errno == EFBIG;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), qPrintable(QString::number(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

void TerminationSignalsTest::endsAsTheSignalWould_data()
{
    reachesTheEventLoop_data();
}

// The parent (a shell, the session) sees the program ended by its signal.
void TerminationSignalsTest::endsAsTheSignalWould()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signalNumber);
    TerminationSignals endings;
    const pid_t child = ::fork();
    if (child == 0)
        TerminationSignals::endBy(signalNumber);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signalNumber);
#endif
}

void TerminationSignalsTest::rescueAtExit_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("marks");
    QTest::newRow("exit() while armed") << QStringLiteral("exit") << QByteArray("r");
    QTest::newRow("exit() once disarmed") << QStringLiteral("disarmed") << QByteArray();
    QTest::newRow("armed again") << QStringLiteral("again") << QByteArray("r");
    QTest::newRow("a signal's end") << QStringLiteral("signal") << QByteArray();
}

// exit() runs the rescue while a RescueAtExit lives, once; a normal end (the instance gone)
// and endBy() run nothing. Each case in a child of its own: a process registers one function.
void TerminationSignalsTest::rescueAtExit()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, end);
    QFETCH(QByteArray, marks);
    QTemporaryDir dir;
    const QByteArray marker = QFile::encodeName(dir.filePath("marks"));
    QVERIFY(marker.size() < qsizetype(sizeof g_markerPath));
    qstrcpy(g_markerPath, marker.constData());
    const pid_t child = ::fork();
    if (child == 0) {
        std::atexit(endChildNow);
        if (end == QLatin1String("disarmed") || end == QLatin1String("again")) {
            RescueAtExit gone(markRescue);
        }
        if (end == QLatin1String("disarmed"))
            std::exit(1);
        RescueAtExit armed(markRescue);
        if (end == QLatin1String("signal"))
            TerminationSignals::endBy(SIGTERM);
        std::exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    if (end == QLatin1String("signal")) {
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGTERM);
    } else {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 3);
    }
    QFile file(QFile::decodeName(marker));
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), marks);
#endif
}

QTEST_MAIN(TerminationSignalsTest)
#include "tst_termination_signals.moc"
