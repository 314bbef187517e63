/*
 * Saves files with commitFile in throwaway folders and checks what is left on disk: the target's
 * bytes, its mode, and which temporary files went or stayed. A typical test lays out a folder,
 * commits, then compares the whole listing from entries, so a stray temporary file fails it as
 * surely as a missing target. The Unix cases use a forked child, flock, links and named pipes, and
 * the Windows ones an open handle and the read-only attribute. isReadOnlyFile is checked on its
 * own and again after a failed replace.
 */
#include "files/file_commit.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace gildrake;
using gildrake::testing::readAll;
using gildrake::testing::writeAll;

namespace
{

// Every name in the folder, hidden ones and links included.
QStringList entries(const QString& folder)
{
    // Without Hidden the dot names of temporary files would not be listed on Unix, and without
    // System neither would pipes or broken links, so a leftover could pass unseen. Sorting by name
    // lets a test compare the list with a fixed one.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The mode's read-only part is what Windows keeps: its read-only attribute.
bool setMode(const QString& path, int mode)
{
#ifdef Q_OS_WIN
    // Only the owner's write bit counts here: 0444 has no 0200 and sets the attribute, while 0640
    // has it and clears the attribute.
    return SetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
        (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);
#else
    // chmod sets the bits as given. A mode passed when creating a file would first lose the bits
    // of the process's umask.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
#endif
}

#ifdef Q_OS_UNIX
// Finds what a save has in progress or left behind. The names start with a dot, hence Hidden.
QStringList temporaryFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// Gives the permission bits, or -1 when the file cannot be examined, a value no mode can equal.
int modeOf(const QString& path)
{
    // The word struct is needed: stat is also the name of the function called below.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the set-ID and sticky bits: a regular file's 0100640
    // becomes 0640, and 02750 stays whole.
    return int(info.st_mode & 07777);
}

// A child process that is killed with the test, whatever check ends it.
class Child
{
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    ~Child()
    {
        // After an explicit kill the pid is -1, and this test stops a second signal: to the
        // system, a pid of -1 means every process the user may signal.
        if (m_pid > 0)
            kill();
    }
    // The signal that ended it.
    int kill()
    {
        ::kill(m_pid, SIGKILL);
        // Waiting reaps the child, and by then the system has closed its files, so any lock it
        // held on its temporary file is gone when kill returns.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Tells the destructor that there is nothing left to end.
        m_pid = -1;
        // 0 means the child ended by itself, so comparing the result with SIGKILL also proves that
        // it was still running.
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    // Above 0 while the child is still to be killed and reaped, -1 afterwards.
    pid_t m_pid;
};
#endif

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. Each test makes its own temporary folder, so none depends on another's files
// or on the order they run in.
class FileCommitTest : public QObject
{
    Q_OBJECT

private slots:
#ifdef Q_OS_UNIX
    // A save killed half-way leaves its temporary file: the next save in the folder removes
    // it, while the file of a save still running stays.
    void killedSaveIsCleanedByTheNextOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier save");
        // The child writes one byte here to say that its save is half done. The parent waits for
        // it rather than sleeping for a guessed time.
        int written[2];
        QCOMPARE(::pipe(written), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(written[0]);
            // The callback never returns, so this save never gets to replace the target, and the
            // parent finds it stopped between its first bytes and its end.
            commitFile(
                path,
                [&](ByteSink& sink) -> FileResult {
                    sink.put("half a table");
                    // Sent after the put, so the parent looks only once the half table has been
                    // handed over. The child leaves by _exit, which runs no destructors: its copy
                    // of dir would otherwise delete the folder the parent is using.
                    if (::write(written[1], "w", 1) != 1)
                        ::_exit(2);
                    // pause returns after a handled signal, hence the loop.
                    for (;;)
                        ::pause();
                },
                Overwrite::Allowed);
            ::_exit(1);
        }
        // Made before the next check, because a failing QCOMPARE returns from the test at once and
        // would leave the child waiting for ever.
        Child child(pid);
        ::close(written[1]);
        // The parent has closed its own writing end, so a child that dies early also wakes the
        // poll instead of using up the 30 seconds. The checks on the temporary file then tell the
        // two cases apart.
        pollfd wait{written[0], POLLIN, 0};
        QCOMPARE(::poll(&wait, 1, 30000), 1);
        ::close(written[0]);
        // Kept to compare with later: the same single name must still be there after another save,
        // and after the child's death.
        const QStringList left = temporaryFiles(dir.path());
        QCOMPARE(left.size(), 1);
        QCOMPARE(readAll(dir.filePath(left[0])), QByteArray("half a table"));

        // A save under another name in the same folder cleans it too, but the child is alive and
        // its temporary file must be spared.
        QVERIFY(commitFile(dir.filePath("(TXT_b)_Artraits.scp"), "b", Overwrite::Never).ok());
        QCOMPARE(temporaryFiles(dir.path()), left);

        // Death alone removes nothing. The leftover stays until a later save, and the target still
        // holds the earlier bytes, since the half table only ever went to the temporary file.
        QCOMPARE(child.kill(), SIGKILL);
        QCOMPARE(temporaryFiles(dir.path()), left);
        QCOMPARE(readAll(path), QByteArray("earlier save"));

        // With its owner dead, the same file is now a leftover, and this save takes it away. The
        // listing holds just the two targets.
        QVERIFY(commitFile(path, "new", Overwrite::Allowed).ok());
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(entries(dir.path()),
                 QStringList({"(TXT_a)_Artraits.scp", "(TXT_b)_Artraits.scp"}));
    }
#endif

    // Held the way a running save holds its own: it stays until it is let go.
    void heldTemporaryFileStays()
    {
        QTemporaryDir dir;
        // The form of a save's own temporary name: a dot, the target's name, a dot, eight hex
        // digits and .tmp. Anything else would be spared for its name and prove nothing about the
        // lock.
        const QString held = dir.filePath(".(TXT_a)_Artraits.scp.0123abcd.tmp");
        writeAll(held, "another save");
        {
#ifdef Q_OS_WIN
            // As a save's own handle: no one else may delete the file meanwhile.
            QFile holder(held);
            QVERIFY(holder.open(QIODevice::ReadWrite));
#else
            // Reading is enough, as flock does not ask for write access. The lock belongs to this
            // opening of the file and not to the process, so commitFile meets it although it runs
            // in the same program.
            const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
#endif
            // The save must succeed without touching the held file: a lock it cannot get is no
            // reason to fail.
            QVERIFY(commitFile(dir.filePath("(TXT_a)_Artraits.scp"), "a", Overwrite::Never).ok());
            QCOMPARE(readAll(held), QByteArray("another save"));
#ifdef Q_OS_UNIX
            ::close(holder);
#endif
        }
        // The holder is closed by now, on Windows by its destructor at the end of the block. The
        // same file under the same name goes this time, so only the hold had kept it.
        QVERIFY(commitFile(dir.filePath("(TXT_a)_Artraits.scp"), "b", Overwrite::Allowed).ok());
        QCOMPARE(entries(dir.path()), QStringList({"(TXT_a)_Artraits.scp"}));
    }

    // Saves running at once in one folder, each cleaning it as it starts: none takes another's
    // temporary file, even one just made and not yet held.
    void savesAtOnceInOneFolder()
    {
        QTemporaryDir dir;
        constexpr int Savers = 8;
        // A starting line: each thread takes one off and spins until it reads 0, so the first
        // saves overlap instead of following the threads' creation.
        std::atomic<int> waiting = Savers;
        std::atomic<int> failed = 0;
        // Not atomic, yet written by one thread at most: the one whose failed++ returned 0. It is
        // read after the joins.
        QString firstFailure;
        std::vector<std::thread> savers;
        for (int s = 0; s < Savers; ++s)
            savers.emplace_back([&, s] {
                // A spin, not std::latch, whose wait can hang MinGW's runtime.
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                // Each saver has its own target, so the savers meet only through the temporary
                // files in the shared folder.
                const QString path = dir.filePath(QStringLiteral("(TXT_%1)_Artraits.scp").arg(s));
                for (int round = 0; round < 400; ++round) {
                    const FileResult saved = commitFile(path, "abc", Overwrite::Allowed);
                    if (!saved.ok() && failed++ == 0)
                        firstFailure = saved.text;
                }
            });
        // Joining comes before the checks, which may return early: destroying a thread that was
        // not joined ends the program, and the savers use locals of this function.
        for (std::thread& saver : savers)
            saver.join();
        QVERIFY2(failed == 0, qPrintable(QString::number(failed) + " failed: " + firstFailure));
        // One target for each saver and nothing more: 8 names after 3200 saves.
        QCOMPARE(entries(dir.path()).size(), Savers);
    }

    // Only names of the form a save gives its temporary file go; a player's own files stay.
    void onlyTheProgramsTemporaryNamesGo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
#ifdef Q_OS_WIN
        // For the two rows that differ from the right form only in letter case: they count as
        // leftovers on Windows and as someone's own files elsewhere.
        const bool anyCase = true;
#else
        const bool anyCase = false;
#endif
        QTest::newRow("a leftover") << ".(TXT_a)_Artraits.scp.0123abcd.tmp"
                                    << "file" << true;
        QTest::newRow("a name with brackets and spaces")
            << ".(TXT_mon (2) essai)_Artraits.scp.89abcdef.tmp"
            << "file" << true;
        QTest::newRow("an accented name")
            << QStringLiteral(".(TXT_épée)_Artraits.scp.00000000.tmp") << "file" << true;
        QTest::newRow("capital hex digits") << ".(TXT_a)_Artraits.scp.0123ABCD.tmp"
                                            << "file" << anyCase;
        QTest::newRow("another case") << ".(txt_a)_artraits.SCP.0123abcd.TMP"
                                      << "file" << anyCase;
        // From here each file row breaks one part of the form, such as the dot, the count of
        // digits or the ending, and must be kept.
        QTest::newRow("a player's notes") << ".notes.tmp"
                                          << "file" << false;
        QTest::newRow("no leading dot") << "(TXT_a)_Artraits.scp.0123abcd.tmp"
                                        << "file" << false;
        QTest::newRow("no number") << ".(TXT_a)_Artraits.scp.tmp"
                                   << "file" << false;
        QTest::newRow("seven digits") << ".(TXT_a)_Artraits.scp.0123abc.tmp"
                                      << "file" << false;
        QTest::newRow("nine digits") << ".(TXT_a)_Artraits.scp.0123abcde.tmp"
                                     << "file" << false;
        QTest::newRow("not hex") << ".(TXT_a)_Artraits.scp.0123abcg.tmp"
                                 << "file" << false;
        QTest::newRow("a longer ending") << ".(TXT_a)_Artraits.scp.0123abcd.tmp.bak"
                                         << "file" << false;
        QTest::newRow("not a work file") << ".Artraits.txt.0123abcd.tmp"
                                         << "file" << false;
        // The name is right in full, so only its being a folder can save it.
        QTest::newRow("a folder") << ".(TXT_a)_Artraits.scp.0123abcd.tmp"
                                  << "folder" << false;
#ifdef Q_OS_UNIX
        // Opening it to lock it must not wait for a writer.
        QTest::newRow("a pipe") << ".(TXT_a)_Artraits.scp.0123abcd.tmp"
                                << "pipe" << false;
#endif
    }
    void onlyTheProgramsTemporaryNamesGo()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString there = dir.filePath(name);
        // The file's bytes let the end of the test tell a file left alone from one emptied or
        // written again.
        if (kind == QLatin1String("file"))
            writeAll(there, "kept");
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(name));
#ifdef Q_OS_UNIX
        else
            QCOMPARE(::mkfifo(QFile::encodeName(there).constData(), 0600), 0);
#endif

        // The target does not exist yet, so Never allows the save, and the cleaning that goes with
        // it is what is tested.
        QVERIFY(commitFile(dir.filePath("(TXT_a)_Artraits.scp"), "a", Overwrite::Never).ok());

        QStringList expected = {"(TXT_a)_Artraits.scp"};
        if (!removed)
            expected << name;
        // entries lists by name, so this list needs the same order: "(" comes before ".", and a
        // name comes before a longer one that begins with it.
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
        if (!removed && kind == QLatin1String("file"))
            QCOMPARE(readAll(there), QByteArray("kept"));
    }

#ifdef Q_OS_UNIX
    // A link under a leftover's name is never followed: what it points to stays.
    void linkNamedLikeALeftoverIsNotFollowed()
    {
        QTemporaryDir dir;
        // The file pointed to lies in a subfolder, outside the folder being cleaned, so only
        // following the link could reach it.
        QVERIFY(QDir(dir.path()).mkdir("ailleurs"));
        const QString precious = dir.filePath("ailleurs/précieux.scp");
        writeAll(precious, "precious");
        const QString link = dir.filePath(".(TXT_a)_Artraits.scp.0123abcd.tmp");
        QVERIFY(QFile::link(precious, link));

        QVERIFY(commitFile(dir.filePath("(TXT_a)_Artraits.scp"), "a", Overwrite::Never).ok());

        QVERIFY(QFileInfo::exists(precious));
        QCOMPARE(readAll(precious), QByteArray("precious"));
        // The link itself may stay or go. If it stays, it must still point to the same file.
        if (QFileInfo(link).isSymLink())
            QCOMPARE(QFileInfo(link).symLinkTarget(), precious);
    }
#endif

    // A replaced file keeps its mode bits exactly (on Windows, its read-only attribute), for
    // whoever saves, root included.
    void replacedFileKeepsItsMode_data()
    {
        // 0444 shows that a read-only file can still be replaced when overwriting is allowed, and
        // 0604 that bits for others are kept without any for the group.
        QTest::addColumn<int>("mode");
        QTest::newRow("0444 read-only") << 0444;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0604") << 0604;
        QTest::newRow("02750 set-group-ID") << 02750;
    }
    void replacedFileKeepsItsMode()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier save");
        QVERIFY(setMode(path, mode));
#ifdef Q_OS_UNIX
        // The system may quietly drop the set-group-ID bit when the file's group is not one of the
        // caller's. The mode is read back before the save so that commitFile is not blamed for it.
        if (modeOf(path) != mode)
            QSKIP("this file system does not keep that mode");
#endif

        const FileResult saved = commitFile(path, "new", Overwrite::Allowed);

        QVERIFY2(saved.ok(), qPrintable(saved.text));
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(entries(dir.path()), QStringList({"(TXT_a)_Artraits.scp"}));
#ifdef Q_OS_WIN
        const DWORD attributes = GetFileAttributesW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
        // A mode of 0444 lacks 0200, so the attribute must be set. For 0640 it must be clear.
        QCOMPARE(bool(attributes & FILE_ATTRIBUTE_READONLY), !(mode & 0200));
#else
        // Compared as octal text so that a failure prints 640 and not 416.
        QCOMPARE(QString::number(modeOf(path), 8), QString::number(mode, 8));
#endif
    }

    // Whether the owner may write the file, from its mode alone: root may write any file, and
    // is asked too.
    void readOnlyFiles_data()
    {
        // standing says what lies at the path: a file, a folder or nothing.
        QTest::addColumn<QString>("standing");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("0444") << "file" << 0444 << true;
        QTest::newRow("0400") << "file" << 0400 << true;
        QTest::newRow("0644") << "file" << 0644 << false;
        // The owner may write this file though not read it, so it is not read-only.
        QTest::newRow("0200") << "file" << 0200 << false;
        QTest::newRow("nothing") << "nothing" << 0 << false;
        // A folder without write bits is not a read-only file, nor is a path where nothing exists.
        QTest::newRow("a read-only folder") << "folder" << 0555 << false;
    }
    void readOnlyFiles()
    {
        QFETCH(QString, standing);
        QFETCH(int, mode);
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        if (standing == QLatin1String("file"))
            writeAll(path, "a");
        if (standing == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir("(TXT_a)_Artraits.scp"));
        // With nothing at the path there is no mode to set, and the row's 0 goes unused.
        if (standing != QLatin1String("nothing"))
            QVERIFY(setMode(path, mode));

        QCOMPARE(isReadOnlyFile(path), readOnly);
    }

#ifdef Q_OS_WIN
    // A replace that fails gives the earlier file back its read-only attribute.
    void failedReplaceKeepsTheReadOnlyAttribute()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier save");
        QVERIFY(setMode(path, 0444));
        // Open without sharing its deletion: nothing may take its name meanwhile.
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));

        const FileResult saved = commitFile(path, "new", Overwrite::Allowed);

        // Closed before the checks, which may return early, so that the temporary folder can be
        // removed.
        reader.close();
        if (saved.ok())
            QSKIP("this system replaces a file that is held open");
        QCOMPARE(saved.kind, FileError::Unwritable);
        QCOMPARE(readAll(path), QByteArray("earlier save"));
        // Checked apart from the bytes: the old content could survive with the attribute lost.
        QVERIFY(isReadOnlyFile(path));
        QCOMPARE(entries(dir.path()), QStringList({"(TXT_a)_Artraits.scp"}));
    }
#endif
};

// No application object is made, as these tests need only files. The moc output is included below
// because the Q_OBJECT class is declared in this source.
QTEST_APPLESS_MAIN(FileCommitTest)
#include "tst_file_commit.moc"
