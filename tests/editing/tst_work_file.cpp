/*
 * Tests saving the working table as a work file: where it goes, when an existing file may be
 * replaced, which names and folders are refused, and what a rescue or a reload brings back. Tests
 * typically load or construct a table in a WindowHarness, type a name in txtNewName and call
 * cmdCreer_Click. They then compare the file with tableBytes of sprCache, and the recorded dialogs
 * with the expected text. Refusals are judged by the message and by what is left on disk. An
 * AutoMod often runs first, so that the table differs from a file already there.
 */
#include "editing/automods.h"
#include "editing/construction.h"
#include "editing/file_choice.h"
#include "editing/line_store.h"
#include "editing/unsaved_changes.h"
#include "editing/work_file.h"
#include "files/file_commit.h"
#include "files/table_save.h"
#include "files/work_file_name.h"
#include "files/work_folder.h"
#include "support/peak_memory.h"
#include "support/window_harness.h"
#include "tables/blank_text.h"
#include "tables/tab_file_writer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

const QString SaveTitle = QStringLiteral("Message système");

// The name box only reports focus while its window is the active one.
void showActive(WindowHarness& b)
{
    QVERIFY(b.showActive());
    // Focus starts on the button, so a test that later finds it in the name box knows that the
    // handler moved it there.
    b.parts().cmdCreer->setFocus();
}

} // namespace

class WorkFileTest : public QObject
{
    Q_OBJECT

private slots:
    void savesUnderTypedName_data();
    void savesUnderTypedName();
    void savingAgainReplacesTheFile();
    void savesInTheDataFolder();
    void dataFolderThatCannotBeMade_data();
    void dataFolderThatCannotBeMade();
    void noFolderForWorkFiles();
    void replacingAFileOfAnotherSession_data();
    void replacingAFileOfAnotherSession();
    void fileThatAppearedMeanwhile_data();
    void fileThatAppearedMeanwhile();
    void refusedName_data();
    void refusedName();
    void failedSave_data();
    void failedSave();
    void neverWritesThroughALink_data();
    void neverWritesThroughALink();
    void saveOverTheLoadLimitIsRefused_data();
    void saveOverTheLoadLimitIsRefused();
    void roundTrip();
    void rescue_data();
    void rescue();
};

void WorkFileTest::savesUnderTypedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Essai"
                           << "(TXT_Essai)_Artraits.scp";
    // Spaces around a name belong to it and reach the file name; only a name made of nothing else
    // counts as missing.
    QTest::newRow("spaces kept") << "  Mon essai "
                                 << "(TXT_  Mon essai )_Artraits.scp";
    QTest::newRow("accents, 16 characters") << "Épée à deux main"
                                            << "(TXT_Épée à deux main)_Artraits.scp";
    // Between the prefix and the suffix two dots are ordinary characters and do not name the
    // parent folder.
    QTest::newRow("dots") << ".."
                          << "(TXT_..)_Artraits.scp";
    // Its low half alone would read as "/".
    QTest::newRow("outside the basic plane")
        << QString::fromUcs4(U"a\U0001002F")
        << QString::fromUcs4(U"(TXT_a\U0001002F)_Artraits.scp");
}

void WorkFileTest::savesUnderTypedName()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    // loadWorkingTable is no construction, so the file path and the button's state are set by
    // hand. The last checks expect both unchanged.
    p.sFichier = QStringLiteral("/jeu/Artraits.txt");
    p.txtNewName->setText(name);
    p.cmdCreer->setEnabled(true);

    cmdCreer_Click(p);

    // The exact list also shows that no temporary file stays behind.
    QCOMPARE(b.workFiles(), QStringList{fileName});
    // Unedited, the table saves as the game's file was, byte for byte.
    QCOMPARE(readAll(b.folder + QLatin1Char('/') + fileName),
             readAll(fixturePath(QStringLiteral("artraits_60.txt"))));
    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.front();
    QCOMPARE(m.text, b.savedMessage());
    QCOMPARE(m.title, SaveTitle);
    QCOMPARE(m.icon, MessageIcon::Information);
    QCOMPARE(m.buttons, MessageButtons::Ok);
    // The save changes no state.
    QCOMPARE(p.sFichier, QStringLiteral("/jeu/Artraits.txt"));
    QCOMPARE(p.txtNewName->text(), name);
    QVERIFY(p.cmdCreer->isEnabled());
    // A save does not turn the pointer busy, unlike a construction.
    QVERIFY(b.pointer.calls.isEmpty());
}

void WorkFileTest::savingAgainReplacesTheFile()
{
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    p.txtNewName->setText(QStringLiteral("Essai"));
    cmdCreer_Click(p);
    // A different gold, so that the second file can be told from the first when it is loaded back.
    p.sprCache.setText(3, 2, QStringLiteral("999"));
    cmdCreer_Click(p);

    QCOMPARE(b.workFiles().size(), 1);
    Grid back;
    QVERIFY(back.load(b.workFilePath(QStringLiteral("Essai"))).ok());
    GILDRAKE_COMPARE_TABLES(back, p.sprCache);
    // Two saves and two messages: the second save asked nothing, because the window knows the file
    // as one it wrote itself.
    QCOMPARE(b.dialogs.messages.size(), size_t(2));
}

// An installed copy, or one whose folder cannot take the file, saves in the player's data
// folder, made on the first save, and says where.
void WorkFileTest::savesInTheDataFolder()
{
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    // Neither partage nor gildrake exists yet, so the first save has to make both levels.
    const QString data = b.temp.filePath(QStringLiteral("partage/gildrake"));
    p.workFolder.path = data;
    p.workFolder.isDataFolder = true;
    p.txtNewName->setText(QStringLiteral("Essai"));

    cmdCreer_Click(p);
    cmdCreer_Click(p); // the folder is there now

    QCOMPARE(QDir(data).entryList(QDir::Files), QStringList{"(TXT_Essai)_Artraits.scp"});
    QByteArray expected;
    QVERIFY(tableBytes(p.sprCache, &expected).ok());
    QCOMPARE(readAll(data + QStringLiteral("/(TXT_Essai)_Artraits.scp")), expected);
    // One success message for each save and no question in between, also when the folder and the
    // file are already there.
    QCOMPARE(b.dialogs.messages.size(), size_t(2));
    for (const MessageRequest& m : b.dialogs.messages) {
        QCOMPARE(m.text, QStringLiteral("Sauvegarde effectuée...\r\nDossier : ") +
                             QDir::toNativeSeparators(data));
        QCOMPARE(m.icon, MessageIcon::Information);
    }
}

void WorkFileTest::dataFolderThatCannotBeMade_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder above it is read-only") << "read-only"
                                                    << "l'accès est refusé";
#ifdef Q_OS_WIN
    // Qt makes the folders on Windows and keeps the system's reason to itself.
    const QString notADirectory = QStringLiteral("le système a refusé de le créer");
    const QString tooLong; // Windows stops long paths before any folder is made
#else
    const QString notADirectory = QStringLiteral("un élément du chemin n'est pas un dossier");
    const QString tooLong = QStringLiteral("le nom du fichier est trop long");
#endif
    QTest::newRow("a file stands in its path") << "file" << notADirectory;
    QTest::newRow("a folder name too long") << "long" << tooLong;
}

// The player learns which folder could not be made and why, not that a file is missing.
void WorkFileTest::dataFolderThatCannotBeMade()
{
    QFETCH(QString, why);
    QFETCH(QString, cause);
#ifdef Q_OS_UNIX
    // Permission bits do not hold root back, so the folder would be made and the case would prove
    // nothing.
    if (why == QLatin1String("read-only") && geteuid() == 0)
        QSKIP("root may create folders in a read-only folder");
#else
    if (why == QLatin1String("read-only"))
        QSKIP("a folder's permissions here do not stop a folder being made in it");
    if (why == QLatin1String("long"))
        QSKIP("Windows refuses a path this long before a folder is made, for its own reason");
#endif
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    const QString above = b.temp.filePath(QStringLiteral("partage"));
    if (why == QLatin1String("read-only")) {
        QVERIFY(QDir().mkpath(above));
        // The folder can be read and entered but not written, so the path is valid up to here and
        // making donnees in it is refused.
        QVERIFY(QFile::setPermissions(above, QFile::ReadOwner | QFile::ExeOwner));
    } else if (why == QLatin1String("file")) {
        // A regular file stands where a folder is needed, so the path cannot go on below it.
        b.writeBytes(QStringLiteral("partage"), "un fichier");
    }
    // A part of 300 characters is over the 255 that common file systems allow for one name.
    const QString data = above + QLatin1Char('/') +
                         (why == QLatin1String("long") ? QString(300, QLatin1Char('d'))
                                                       : QStringLiteral("donnees")) +
                         QStringLiteral("/gildrake");
    // The second value marks this as the data folder, which a save may create. The expected
    // message therefore speaks of that folder and not of the file.
    p.workFolder = {data, true};
    p.txtNewName->setText(QStringLiteral("Essai"));

    cmdCreer_Click(p);
    // Write access comes back before the checks, because a failed check returns at once and would
    // leave a folder that cannot be cleaned up. Only the read-only case depends on it, so the
    // result is not looked at.
    QFile::setPermissions(above, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.front();
    QCOMPARE(m.icon, MessageIcon::Error);
    QCOMPARE(m.title, SaveTitle);
    QCOMPARE(m.text, QStringLiteral("Le dossier de données « %1 » n'a pas pu être créé : %2."
                                    "\r\n\r\nAucun fichier de travail n'a été modifié.")
                         .arg(QDir::toNativeSeparators(data), cause));
    QVERIFY(!QFileInfo::exists(data));
}

// No usable folder at all: refused, and nothing lands at the root or the current folder.
void WorkFileTest::noFolderForWorkFiles()
{
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    const QString name = QStringLiteral("Sans dossier");
    // With only "/" and "/usr/bin" offered and no place for a data folder, no folder is chosen,
    // and whyNone holds the reason that the message repeats.
    p.workFolder = chooseWorkFolder(QByteArray("/"), QStringLiteral("/usr/bin"),
                                    chooseDataFolder({}, {}, QStringLiteral("gildrake")));
    p.txtNewName->setText(name);

    cmdCreer_Click(p);

    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    QCOMPARE(b.dialogs.messages.front().icon, MessageIcon::Error);
    QCOMPARE(b.dialogs.messages.front().text,
             QStringLiteral("Aucun dossier ne peut recevoir le fichier de travail : ni le dossier "
                            "du programme, ni le dossier de données du joueur.\r\n\r\n") +
                 p.workFolder.whyNone);
    // An empty folder joined to the name with a separator would point at the root, and the bare
    // name at the current folder, so both places are searched.
    for (const QString& folder : {QStringLiteral("/"), QDir::currentPath()}) {
        const QString stray = QDir(folder).filePath(workFileName(name));
        // The finding is kept and the stray file removed before the check, since a failed check
        // returns at once and would leave the file behind.
        const bool written = QFileInfo::exists(stray);
        QFile::remove(stray);
        QVERIFY2(!written, qPrintable(stray));
    }
}

void WorkFileTest::replacingAFileOfAnotherSession_data()
{
    QTest::addColumn<QString>("origin"); // of the file already under the name
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("readOnly"); // the question says so
    QTest::newRow("another session's, No") << "foreign" << false << true << false;
    QTest::newRow("another session's, Yes") << "foreign" << true << true << false;
    // Rows without a question carry answerYes false, so a file replaced there cannot owe it to a
    // scripted Yes.
    QTest::newRow("written by this window") << "written" << false << false << false;
    QTest::newRow("loaded by this window") << "loaded" << false << false << false;
    QTest::newRow("loaded through a link to the folder") << "linked" << false << false << false;
    // Only what this table came from or went to: another table's work file is asked for.
    QTest::newRow("written, then another table built, No")
        << "written, rebuilt" << false << true << false;
    QTest::newRow("written, then another table built, Yes")
        << "written, rebuilt" << true << true << false;
    QTest::newRow("written, then changed by another program")
        << "written, changed" << false << true << false;
    QTest::newRow("written, then replaced by another file")
        << "written, replaced" << false << true << false;
    QTest::newRow("written, then made read-only, No")
        << "written, read-only" << false << true << true;
    QTest::newRow("written, then made read-only, Yes")
        << "written, read-only" << true << true << true;
    QTest::newRow("loaded, read-only") << "loaded, read-only" << false << true << true;
}

void WorkFileTest::replacingAFileOfAnotherSession()
{
    // The text is read in two parts: its start says how the window came to know the file, its end
    // what has happened to the file since.
    QFETCH(QString, origin);
#ifndef Q_OS_UNIX
    if (origin == QLatin1String("linked"))
        QSKIP("symbolic links are made by administrators only on Windows");
#endif
    QFETCH(bool, answerYes);
    QFETCH(bool, asks);
    QFETCH(bool, readOnly);
    WindowHarness b;
    MainParts& p = b.parts();
    showActive(b);
    const QString path = b.workFilePath(QStringLiteral("Essai"));
    if (origin.startsWith(QLatin1String("written"))) {
        b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
        p.txtNewName->setText(QStringLiteral("Essai"));
        cmdCreer_Click(p);
        if (origin.endsWith(QLatin1String("rebuilt"))) {
            p.sFichier = b.copy(QStringLiteral("artraits_lf.txt"), QStringLiteral("Artraits.txt"));
            // Another table breaks the tie to the file written before, although the name box still
            // says Essai.
            QCOMPARE(constructFrom(p, p.sFichier), Construction::Built);
            QCOMPARE(p.txtNewName->text(), QStringLiteral("Essai"));
        } else if (origin.endsWith(QLatin1String("changed"))) {
            QFile f(path);
            // One more byte is enough to make the file differ from what this window wrote.
            QVERIFY(f.open(QIODevice::Append));
            QCOMPARE(f.write("x"), qint64(1));
        } else if (origin.endsWith(QLatin1String("replaced"))) {
            // The new file gets the very same bytes, so a comparison of contents would not notice
            // the exchange. The question must come all the same.
            const QByteArray same = readAll(path);
            QVERIFY(QFile::remove(path));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(same), qint64(same.size()));
        } else if (origin.endsWith(QLatin1String("read-only"))) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        }
    } else {
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("artraits_60.txt")), path));
        // QFile::copy takes the permissions along, and a read-only fixture would change the
        // wording of the question.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (origin == QLatin1String("foreign")) {
            // The table is read from the fixture itself, so this window has no tie to the copy at
            // path even though the contents are equal.
            b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
            p.txtNewName->setText(QStringLiteral("Essai"));
        } else {
            QString viaLink = path;
            if (origin == QLatin1String("linked")) {
                const QString link = b.temp.filePath(QStringLiteral("lien"));
                // The file is loaded through the link and saved through the real folder. The
                // window has to see that both paths lead to one file, and not ask.
                QVERIFY(QFile::link(b.folder, link));
                viaLink = link + QLatin1Char('/') + QFileInfo(path).fileName();
            }
            // Read-only before the load, so nothing has changed since the window met the file, and
            // yet the question must come.
            if (readOnly)
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            p.sFichier = viaLink;
            cmdConstruct_Click(p);
            // The construction took the name from the file's own name, so the save below aims at
            // the file just loaded.
            QCOMPARE(p.txtNewName->text(), QStringLiteral("Essai"));
        }
    }
    mnu_01_2_Click(p); // the table now differs from the file
    const QByteArray before = readAll(path);
    // Messages from the first save and the AutoMod are dropped, and the answer set here is meant
    // for the save alone.
    b.dialogs.messages.clear();
    b.dialogs.answers = {answerYes ? MessageAnswer::Yes : MessageAnswer::No};

    cmdCreer_Click(p);

    QByteArray table;
    QVERIFY(tableBytes(p.sprCache, &table).ok());
    // With equal bytes the next comparison could not tell a replaced file from one left alone.
    QVERIFY(table != before);
    const bool written = !asks || answerYes;
    QCOMPARE(readAll(path), written ? table : before);
    QCOMPARE(b.workFiles(), QStringList{QFileInfo(path).fileName()});
    // One message for the question and one for the success: two after a Yes, one after a No, and
    // one when nothing is asked.
    QCOMPARE(b.dialogs.messages.size(), size_t(asks) + size_t(written));
    if (asks) {
        const MessageRequest& q = b.dialogs.messages.front();
        QCOMPARE(q.text, (readOnly ? QStringLiteral("Le fichier de travail « %1 » existe déjà "
                                                    "et est en lecture seule.\r\n\r\n"
                                                    "Le remplacer ?")
                                   : QStringLiteral("Le fichier de travail « %1 » existe déjà."
                                                    "\r\n\r\nLe remplacer ?"))
                             .arg(QDir::toNativeSeparators(path)));
        QCOMPARE(q.title, SaveTitle);
        QCOMPARE(q.icon, MessageIcon::Question);
        QCOMPARE(q.buttons, MessageButtons::YesNo);
        QCOMPARE(q.defaultButton, MessageAnswer::No);
    }
    if (written)
        QCOMPARE(b.dialogs.messages.back().text, b.savedMessage());
    else
        QVERIFY(p.txtNewName->hasFocus());
    // Replaced after the question, a read-only file stays read-only.
    QCOMPARE(isReadOnlyFile(path), readOnly);
}

void WorkFileTest::fileThatAppearedMeanwhile_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

// Two copies of the program save one name, neither finding a file there as it begins; the
// other one is done first. Its table is replaced only after a Yes.
void WorkFileTest::fileThatAppearedMeanwhile()
{
    QFETCH(bool, answerYes);
    WindowHarness b, other;
    MainParts& p = b.parts();
    showActive(b);
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    // Only this window applies the AutoMod, so the two tables give different bytes although they
    // come from the same fixture.
    mnu_01_2_Click(p);
    other.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    // With one folder for both windows, the same typed name leads to the same path.
    other.parts().workFolder = p.workFolder;
    for (MainParts* each : {&p, &other.parts()})
        each->txtNewName->setText(QStringLiteral("Essai"));
    const QString path = b.workFilePath(QStringLiteral("Essai"));
    QVERIFY(!QFileInfo::exists(path));
    cmdCreer_Click(other.parts());
    const QByteArray theirs = readAll(path);
    QVERIFY(!theirs.isEmpty());
    b.dialogs.messages.clear();
    b.dialogs.answers = {answerYes ? MessageAnswer::Yes : MessageAnswer::No};

    // The write is called directly, as though the path had been looked at while it was still free.
    // The other window's file has to be noticed at the moment of writing.
    const bool saved = writeWorkFile(p, path, false);

    QCOMPARE(saved, answerYes);
    // A Yes gives the question and then the success message; a No gives the question alone.
    QCOMPARE(b.dialogs.messages.size(), size_t(answerYes ? 2 : 1));
    const MessageRequest& q = b.dialogs.messages.front();
    QCOMPARE(q.text, QStringLiteral("Le fichier de travail « %1 » existe déjà.\r\n\r\n"
                                    "Le remplacer ?")
                         .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(q.defaultButton, MessageAnswer::No);
    QByteArray ours;
    QVERIFY(tableBytes(p.sprCache, &ours).ok());
    QVERIFY(ours != theirs);
    QCOMPARE(readAll(path), answerYes ? ours : theirs);
    QCOMPARE(b.workFiles(), QStringList{QFileInfo(path).fileName()});
    // After a No the table is still unsaved work, just as before the attempt.
    QCOMPARE(hasUnsavedChanges(p), !answerYes);
    if (answerYes)
        QCOMPARE(b.dialogs.messages.back().text, b.savedMessage());
    else
        QVERIFY(p.txtNewName->hasFocus());
}

void WorkFileTest::refusedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // the name as the message quotes it
    // The third argument is left out when the message quotes the name as typed. Control and format
    // characters are given as codes, since printed as they are they would be invisible or disturb
    // the line.
    const auto row = [](const char* tag, const char* name, const char* shown = nullptr) {
        QTest::newRow(tag) << QString::fromUtf8(name) << QString::fromUtf8(shown ? shown : name);
    };
    row("spaces only", "   ");
    row("empty", "");
    row("slash", "a/b");
    row("parent folder", "../../x");
    row("backslash", "..\\x");
    row("colon", "a:b");
    row("star", "a*b");
    row("question mark", "a?b");
    row("double quote", "a\"b");
    row("less than", "a<b");
    row("greater than", "a>b");
    row("bar, leading space", " a|b");
    row("tab", "a\tb", "a\\x09b");
    row("line feed", "a\nb", "a\\x0Ab");
    // The escape has to stand at the end of the literal: a letter b after it would be read as one
    // more hex digit.
    row("control 0x01", "a\x01", "a\\x01");
    row("delete 0x7F", "a\x7F", "a\\x7F");
    row("next line U+0085", "a\u0085b", "aU+0085b");
    // This character turns round the display of what follows, so the name would be shown in
    // another order than it is stored.
    row("right-to-left override", "abc\u202Etxt.scp", "abcU+202Etxt.scp");
    row("zero-width space", "a\u200Bb", "aU+200Bb");
    row("format character outside the basic plane", "a\U000E0001", "aU+E0001");
}

// Nothing is written anywhere, and the user is sent back to the name box.
void WorkFileTest::refusedName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    showActive(b);
    p.txtNewName->setText(name);
    // The temporary folder itself is listed and not just the work folder, since a name with ".."
    // in it could lead outside the latter.
    const QStringList before =
        QDir(b.temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    cmdCreer_Click(p);

    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.front();
    // A blank name has no character to blame, so the first two rows expect a request for a name
    // and no quotation.
    if (isBlank(name))
        QCOMPARE(m.text, QStringLiteral("Veuillez saisir un nom pour votre Script..."));
    else
        QVERIFY2(m.text.startsWith(
                     QStringLiteral("Le nom « %1 » contient un caractère interdit").arg(shown)),
                 qPrintable(m.text));
    QCOMPARE(m.title, SaveTitle);
    QCOMPARE(m.icon, MessageIcon::Error);
    QCOMPARE(m.buttons, MessageButtons::Ok);
    QVERIFY(p.txtNewName->hasFocus());
    QVERIFY(b.workFiles().isEmpty());
    QCOMPARE(QDir(b.temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void WorkFileTest::failedSave_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("folder under a regular file") << "under-file";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("table that cannot be written faithfully") << "unfaithful";
}

// The user is told why, no success is shown, and an earlier file of that name stays whole.
void WorkFileTest::failedSave()
{
    QFETCH(QString, why);
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    p.txtNewName->setText(QStringLiteral("Essai"));
    // Stays empty in the two folder cases, which is how the last checks tell them from the table
    // that cannot be written.
    QByteArray earlier;
    if (why == QLatin1String("under-file")) {
        QFile blocker(b.temp.filePath(QStringLiteral("fichier")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // A path below a regular file can be neither opened nor made.
        p.workFolder.path = blocker.fileName() + QStringLiteral("/programme");
    } else if (why == QLatin1String("missing")) {
        p.workFolder.path = b.temp.filePath(QStringLiteral("absent"));
    } else {
        // A good save comes first, so that there is an earlier file which the refused save could
        // have damaged.
        cmdCreer_Click(p);
        earlier = readAll(b.workFilePath(QStringLiteral("Essai")));
        QVERIFY(!earlier.isEmpty());
        b.dialogs.messages.clear();
        // A tab inside a cell would split it in two on the way back.
        p.sprCache.setText(3, 2, QStringLiteral("1\t2"));
    }
    // The same save is tried directly to learn its reason, which the dialog must then repeat.
    // Folder or table is already spoiled at this point, so this attempt fails as well.
    const QString gridError = saveTable(p.sprCache, p.workFolder.path + QDir::separator() +
                                                        workFileName(QStringLiteral("Essai")))
                                  .text;
    QVERIFY(!gridError.isEmpty());

    cmdCreer_Click(p);

    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.front();
    QCOMPARE(m.title, SaveTitle);
    QCOMPARE(m.icon, MessageIcon::Error);
    QVERIFY(!m.text.contains(QStringLiteral("Sauvegarde effectuée")));
    QVERIFY2(m.text.contains(gridError), qPrintable(m.text));
    if (earlier.isEmpty()) {
        // The save has to report the folder and must not create it in order to succeed.
        QVERIFY(!QFileInfo::exists(p.workFolder.path));
    } else {
        QCOMPARE(readAll(b.workFilePath(QStringLiteral("Essai"))), earlier);
        QCOMPARE(b.workFiles().size(), 1); // no temporary file left behind
    }
}

void WorkFileTest::neverWritesThroughALink_data()
{
    QTest::addColumn<QString>("link"); // what stands at the work file's path
    QTest::newRow("link to the game file just loaded") << "game file";
    QTest::newRow("link to a work file this window wrote") << "own work file";
    QTest::newRow("link to a file out of the folder") << "foreign";
    QTest::newRow("dangling link out of the folder") << "dangling";
    QTest::newRow("no link, the folder reached through one") << "folder";
}

// Only the work file's own name is checked: nothing outside the work folder is ever created
// or changed, and the player is told which path is a link.
void WorkFileTest::neverWritesThroughALink()
{
    QFETCH(QString, link);
#ifndef Q_OS_UNIX
    QSKIP("symbolic links are made by hand on this system");
#endif
    WindowHarness b;
    MainParts& p = b.parts();
    const QString game = b.copy(QStringLiteral("Artraits.txt"));
    const QByteArray gameBytes = readAll(game);
    b.construct(game);
    const QString own = b.workFilePath(QStringLiteral("Autre"));
    p.txtNewName->setText(QStringLiteral("Autre"));
    // The window now has a work file of its own, which it would replace without asking. A link
    // that leads to it must not profit from that.
    cmdCreer_Click(p);
    const QByteArray ownBytes = readAll(own);
    QVERIFY(!ownBytes.isEmpty());
    mnu_01_2_Click(p); // the table now differs from both files
    p.txtNewName->setText(QStringLiteral("Essai"));
    // Only the folder is made. A write that followed the dangling link would therefore succeed,
    // and its file would show up here.
    const QString outside = b.temp.filePath(QStringLiteral("ailleurs/Essai.scp"));
    QVERIFY(QDir().mkpath(QFileInfo(outside).absolutePath()));
    // Not const, because the last case reaches the work folder by another path.
    QString path = b.workFilePath(QStringLiteral("Essai"));
    if (link == QLatin1String("game file"))
        QVERIFY(QFile::link(game, path));
    else if (link == QLatin1String("own work file"))
        QVERIFY(QFile::link(own, path));
    else if (link == QLatin1String("dangling"))
        QVERIFY(QFile::link(outside, path));
    else if (link == QLatin1String("foreign"))
        QVERIFY(QFile::link(b.writeBytes(QStringLiteral("autre.scp"), "autre\r\n"), path));
    else {
        // Here the link is part of the folder's path and not the work file itself, so the save is
        // expected to go through.
        const QString linkedFolder = b.temp.filePath(QStringLiteral("lien"));
        QVERIFY(QFile::link(b.folder, linkedFolder));
        p.workFolder.path = linkedFolder;
        path = linkedFolder + QLatin1Char('/') + workFileName(QStringLiteral("Essai"));
    }
    b.dialogs.messages.clear();

    cmdCreer_Click(p);

    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.front();
    QCOMPARE(m.title, SaveTitle);
    QCOMPARE(readAll(game), gameBytes);
    QCOMPARE(readAll(own), ownBytes);
    // Only the "foreign" case creates this file. In the others the expected content is empty, so a
    // file written there by mistake would be caught.
    QCOMPARE(readAll(b.temp.filePath(QStringLiteral("autre.scp"))),
             QByteArray(link == QLatin1String("foreign") ? "autre\r\n" : ""));
    // Hidden entries are included, so that a temporary file with a leading dot would be found too.
    QVERIFY(QDir(QFileInfo(outside).absolutePath())
                .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Essai is listed in every case: as the link left standing or, in the folder case, as the
    // newly saved file.
    QCOMPARE(b.workFiles(), QStringList({workFileName(QStringLiteral("Autre")),
                                         workFileName(QStringLiteral("Essai"))}));
    if (link == QLatin1String("folder")) {
        // The folder as the program reached it, through the link.
        QCOMPARE(m.text, QStringLiteral("Sauvegarde effectuée...\r\nDossier : ") +
                             QDir::toNativeSeparators(p.workFolder.path));
        QByteArray table;
        QVERIFY(tableBytes(p.sprCache, &table).ok());
        QCOMPARE(readAll(path), table);
        return;
    }
    QCOMPARE(m.icon, MessageIcon::Error);
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(path)), qPrintable(m.text));
    QVERIFY2(m.text.contains(QStringLiteral("lien symbolique")), qPrintable(m.text));
    // The link must survive as well. Putting a regular file in its place would spare the target
    // but destroy what stood at the path.
    QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(hasUnsavedChanges(p));
}

void WorkFileTest::saveOverTheLoadLimitIsRefused_data()
{
    // These bytes count towards the file's size, so the huge description is shorter by as many.
    QTest::addColumn<QByteArray>("after"); // the rows after the huge one
    QTest::addColumn<int>("edited");       // the list row whose gold grows by one byte
    QTest::newRow("the huge cell on the edited row") << QByteArray() << 1;
    QTest::newRow("the huge cell before the edited row")
        << QByteArray("Bague\t2\tx\t \t \t \tB\tCourte\r\n") << 2;
}

// A table the size a load accepts, which one more byte puts over it: the save must refuse
// what a load would refuse, before it writes anything, and without a copy of the table on the
// way, even once the huge cell went by.
void WorkFileTest::saveOverTheLoadLimitIsRefused()
{
    QFETCH(QByteArray, after);
    QFETCH(int, edited);
    WindowHarness b;
    MainParts& p = b.parts();
    const QString path = b.temp.filePath(QStringLiteral("Artraits.txt"));
    {
        // The braces close the file and so flush it before the construction reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The huge description is made of NUL bytes the file system keeps as a hole.
        const QByteArray start = "Artraits\r\nNom\tOr\tTete1\tCou\tMain1\tMain2\tClasse\t"
                                 "Description\r\nAnneau\t1\tx\t \t \t \tA\t";
        QVERIFY(f.write(start) == start.size());
        // The seek leaves room for what is still to come: with n bytes of rows after the huge one,
        // writing 2 + n bytes from MaxTableFileSize - 2 - n ends exactly on the limit.
        QVERIFY(f.seek(MaxTableFileSize - 2 - after.size()));
        QVERIFY(f.write("\r\n" + after) == 2 + after.size());
    }
    b.construct(path);
    QCOMPARE(p.sprCreat.rowCount(), after.isEmpty() ? 1 : 2);
    {
        // The block frees this copy of the table before memory is measured. The size shows that
        // the table, written back unchanged, lies exactly on the limit.
        QByteArray same;
        QVERIFY(tableBytes(p.sprCache, &same).ok());
        QCOMPARE(same.size(), MaxTableFileSize);
    }
    b.select(edited);
    // Gold 1 becomes 15, or 2 becomes 25: one byte more, and so one byte over the limit.
    QTest::keyClicks(p.txtOR, QStringLiteral("5"));
    // The unticked slots are single spaces in the file already, the form "C+" gives them, so
    // storing the line adds the new digit and nothing else.
    cmdPlus_Click(p);
    p.txtNewName->setText(QStringLiteral("Essai"));
    b.dialogs.messages.clear();
    // Tells whether the peak can be measured on this system. Where it cannot, the memory check is
    // dropped and the others still run.
    const bool measured = PeakMemory::restart();
    // Taken with the table already loaded, so the difference below is what the save itself needed.
    const qint64 resident = PeakMemory::residentBytes();

    cmdCreer_Click(p);

    // 16 MiB leaves room for buffers but is far less than the table, so a single full copy on the
    // way would fail here.
    if (measured)
        QVERIFY2(PeakMemory::peakBytes() - resident < 16 * 1024 * 1024,
                 qPrintable(QString::number(PeakMemory::peakBytes() - resident)));
    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.front();
    QCOMPARE(m.icon, MessageIcon::Error);
    QVERIFY2(m.text.contains(QStringLiteral("256 Mio")), qPrintable(m.text));
    QVERIFY(!m.text.contains(QStringLiteral("Sauvegarde effectuée")));
    QVERIFY(b.workFiles().isEmpty());
    QVERIFY(hasUnsavedChanges(p));
}

// A table edited, saved, chosen again with "Charger un 'spt'" and constructed comes back
// whole, and so does its name.
void WorkFileTest::roundTrip()
{
    WindowHarness b;
    MainParts& p = b.parts();
    b.dialogs.files.push_back(b.copy(QStringLiteral("artraits_60.txt"), "Artraits.txt"));
    cmdoFic_Click(p);
    cmdConstruct_Click(p);
    QCOMPARE(p.sprCache.rowCount(), 60);
    mnu_01_1_Click(p);
    mnu_01_2_Click(p);
    // A copy, because the working table is spoiled below and then built again.
    const Grid saved = p.sprCache;
    p.txtNewName->setText(QStringLiteral(" Essai 1 "));
    cmdCreer_Click(p);

    p.txtNewName->clear();
    // The name and one cell are spoiled, so neither can pass the last checks merely by having
    // stayed as it was.
    p.sprCache.setText(3, 1, QStringLiteral("perdu"));
    const QString path = b.workFilePath(QStringLiteral(" Essai 1 "));
    b.dialogs.files.push_back(path);
    cmdLoad_Click(p);
    // The pattern that chooser offers first lists the file.
    const QString filter = b.dialogs.fileFilters.last().section(QStringLiteral(";;"), 0, 0);
    // Work file names contain parentheses themselves, so the pattern may too. It is cut out
    // between the first opening and the last closing one.
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    const QString pattern = filter.mid(open + 1, filter.lastIndexOf(QLatin1Char(')')) - open - 1);
    QVERIFY(QDir(b.folder).entryList({pattern}, QDir::Files).contains(QFileInfo(path).fileName()));
    cmdConstruct_Click(p);

    QCOMPARE(p.txtNewName->text(), QStringLiteral(" Essai 1 "));
    GILDRAKE_COMPARE_TABLES(p.sprCache, saved);
    GILDRAKE_COMPARE_TABLES(p.sprSauve, saved);
}

void WorkFileTest::rescue_data()
{
    QTest::addColumn<QString>("start");   // what the window holds as the program ends
    QTest::addColumn<QString>("folder");  // the work folder, the data folder or none
    QTest::addColumn<QString>("written"); // the typed name of the file written, or empty
    // The digits come from the moment handed to rescueWorkingTable below, so the expected name
    // does not depend on the clock.
    const QString name = QStringLiteral("secours-20240102-030405");
    QTest::newRow("a stored line") << "stored"
                                   << "work" << name;
    QTest::newRow("an AutoMod applied") << "AutoMod"
                                        << "work" << name;
    QTest::newRow("a stored line, the data folder still to make") << "stored"
                                                                  << "data" << name;
    // The plain name is held by a file and "-2" by a link that leads nowhere, so "-3" is the first
    // one free. Such a link has to count as taken, although QFileInfo::exists answers false for
    // it.
    QTest::newRow("the name taken by a file and a link") << "stored, name taken"
                                                         << "work" << name + QStringLiteral("-3");
    // A rescue covers the working table, and a panel edit is not in it yet, so nothing is written
    // and no failure is reported.
    QTest::newRow("panel edits only") << "panel edit"
                                      << "work"
                                      << "";
    QTest::newRow("nothing changed") << "constructed"
                                     << "work"
                                     << "";
    QTest::newRow("saved since") << "saved"
                                 << "work"
                                 << "";
    // The one row that expects a failure text: there is work to rescue but nowhere to put it.
    QTest::newRow("no folder") << "stored"
                               << "none"
                               << "";
}

// The working table as an ordinary work file, which "Charger un 'spt'" lists and a
// construction brings back with its name.
void WorkFileTest::rescue()
{
    QFETCH(QString, start);
    QFETCH(QString, folder);
    QFETCH(QString, written);
    WindowHarness b;
    MainParts& p = b.parts();
    b.construct(b.copy(QStringLiteral("Artraits.txt")));
    p.txtNewName->setText(QStringLiteral("Essai"));
    b.select(2);
    if (start == QLatin1String("AutoMod"))
        mnu_01_2_Click(p);
    // The typed digit is at first a panel edit only. "C+" below carries it into the table for the
    // "saved" start and for those whose name begins with "stored".
    if (start != QLatin1String("constructed") && start != QLatin1String("AutoMod"))
        QTest::keyClicks(p.txtOR, QStringLiteral("5"));
    if (start.startsWith(QLatin1String("stored")) || start == QLatin1String("saved"))
        cmdPlus_Click(p);
    if (start == QLatin1String("saved"))
        cmdCreer_Click(p);
    const QString taken = b.workFilePath(QStringLiteral("secours-20240102-030405"));
    if (start == QLatin1String("stored, name taken")) {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links are made by hand on this system");
#endif
        b.writeBytes(taken, "autre\r\n");
        QVERIFY(QFile::link(b.temp.filePath(QStringLiteral("nulle part")),
                            b.workFilePath(QStringLiteral("secours-20240102-030405-2"))));
    }
    if (folder == QLatin1String("data"))
        p.workFolder = {b.temp.filePath(QStringLiteral("partage/gildrake")), true};
    if (folder == QLatin1String("none"))
        p.workFolder = {QString(), true};
    const QStringList before = b.workFiles();
    // Copied before the rescue, so that the file and the later reload are compared with what the
    // player had.
    const Grid table = p.sprCache;
    b.dialogs.messages.clear();

    const Rescue rescue = rescueWorkingTable(p, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));

    // No dialog may open, because a rescue runs while the program is ending and an answer cannot
    // be waited for.
    QVERIFY(b.dialogs.messages.empty());
    // Having nothing to write is no failure: path and failure text are then both empty.
    QCOMPARE(rescue.failure.isEmpty(), folder != QLatin1String("none"));
    if (written.isEmpty()) {
        QVERIFY(rescue.path.isEmpty());
        QCOMPARE(b.workFiles(), before);
        return;
    }
    const QString path = p.workFolder.path + QLatin1Char('/') + workFileName(written);
    QCOMPARE(rescue.path, path);
    QVERIFY(rescue.failure.isEmpty());
    QByteArray bytes;
    QVERIFY(tableBytes(table, &bytes).ok());
    QCOMPARE(readAll(path), bytes);
    if (start == QLatin1String("stored, name taken"))
        QCOMPARE(readAll(taken), QByteArray("autre\r\n"));
    QVERIFY(!hasUnsavedChanges(p));

    b.dialogs.files.push_back(path);
    cmdLoad_Click(p);
    const QString filter = b.dialogs.fileFilters.last().section(QStringLiteral(";;"), 0, 0);
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    const QString pattern = filter.mid(open + 1, filter.lastIndexOf(QLatin1Char(')')) - open - 1);
    QVERIFY(
        QDir(p.workFolder.path).entryList({pattern}, QDir::Files).contains(workFileName(written)));
    // The chooser has to open in the folder that received the rescue, or the player would not find
    // the file there.
    QCOMPARE(b.dialogs.fileFolders.last(), p.workFolder.path);
    cmdConstruct_Click(p);
    GILDRAKE_COMPARE_TABLES(p.sprCache, table);
    QCOMPARE(p.txtNewName->text(), written);
}

// Takes the place that QTEST_MAIN has for the other test classes. The caller must already have
// made a QApplication, since the tests create widgets. The result of qExec is passed on, 0 when no
// test failed.
int runWorkFileTests(int argc, char** argv)
{
    WorkFileTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_work_file.moc"
