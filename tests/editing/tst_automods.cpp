/*
 * Runs the two AutoMod menu handlers on a real main window, with the answers to its questions
 * scripted, and checks what they ask, change, refuse and save. A test puts a table into the
 * working grid, calls the handler as a plain function on the window's parts, then reads back the
 * recorded messages, the pointer calls and the grid. The expectations fall in three groups: the
 * course of the dialogs, the exact result against files on disk, and the refusals that must leave
 * the table as it was. The refusals cover a table too small for the change and a code page that
 * lacks a letter of the text.
 */
#include "editing/automods.h"
#include "editing/work_file.h"
#include "support/window_harness.h"
#include "tables/tab_file_writer.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <map>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

using Handler = void (*)(MainParts&);

// The outer quotes belong to the cell's text. It holds three bare line feeds, so in a saved file
// the cell spreads over four lines; the last test counts on that.
const QString Badge = QStringLiteral("\"{Médaille du Courage}\n\n"
                                     "La médaille du courage augmente votre Moral de +1\n"
                                     "Et immunise vos troupes contre les sorts d'Esprit.\"");

QString confirmation(const char* leadIn, const char* sentence, const char* credit)
{
    return QString::fromUtf8(leadIn) + "\r\n\r\nDescription : \r\n" + QString::fromUtf8(sentence) +
           "\r\n\r\n" + QString::fromUtf8(credit);
}

} // namespace

// A test column's type must be known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Handler)
Q_DECLARE_METATYPE(gildrake::MessageAnswer)

class AutoModsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test takes the private slots as tests and pairs them by name: frame_data() fills the
    // rows, then frame() runs once for each row. Renaming one of a pair breaks the link without a
    // build error.
    void frame_data();
    void frame();
    void golden_data();
    void golden();
    void tableTooSmall_data();
    void tableTooSmall();
    void badgePerCodePage_data();
    void badgePerCodePage();
    void badgeInAlmostUtf8Table();
};

void AutoModsTest::frame_data()
{
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QString>("question");
    QTest::addColumn<MessageAnswer>("answer");
    const QString ambi = confirmation(
        "Veuillez cliquer sur \"Oui\", pour appliquer automatiquement l'ambidextrie...",
        "Vos héros porteront deux épées ou deux boucliers en même temps (1 dans chaque main).",
        "Créateur : Tarvel");
    const QString badge = confirmation(
        "Veuillez cliquer sur \"Oui\", pour appliquer automatiquement le 'Badge du Courage'...",
        "La médaille du courage permet d'être immunisé aux sorts d'esprit, cet AutoMod, "
        "l'indique dans la description.",
        "Créateur : Morsang");
    // The cast picks the type the column was declared with; a bare function name would be deduced
    // as a function, which a row cannot store.
    QTest::newRow("ambidexterity, Yes") << Handler(mnu_01_1_Click) << ambi << MessageAnswer::Yes;
    QTest::newRow("ambidexterity, No") << Handler(mnu_01_1_Click) << ambi << MessageAnswer::No;
    QTest::newRow("badge, Yes") << Handler(mnu_01_2_Click) << badge << MessageAnswer::Yes;
    QTest::newRow("badge, No") << Handler(mnu_01_2_Click) << badge << MessageAnswer::No;
}

// The question, the busy pointer only after a Yes and off before the closing message, then
// the save opened; after a No nothing at all. Only the working table changes.
void AutoModsTest::frame()
{
    // The column is looked up at run time by this variable's name and type, so a mismatch with the
    // _data() slot fails the test, not the build.
    QFETCH(Handler, handler);
    QFETCH(QString, question);
    QFETCH(MessageAnswer, answer);
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    // The saved table gets the same content as the working one, so that one snapshot can serve for
    // both comparisons below.
    QVERIFY(p.sprSauve.load(b.copy(QStringLiteral("artraits_60.txt"))).ok());
    // A value typed in the panel, there to show that the handler leaves the entry fields alone.
    p.txtOR->setText(QStringLiteral("4242"));
    const Grid before = p.sprCache;
    // Queued before the call, because the handler asks its question and acts on the answer before
    // it returns.
    b.dialogs.answers.push_back(answer);

    handler(p);

    // A failed check returns from the test, so front() is not reached on an empty list.
    QVERIFY(!b.dialogs.messages.empty());
    const MessageRequest& q = b.dialogs.messages.front();
    QCOMPARE(q.text, question);
    QCOMPARE(q.title, QStringLiteral("Application Auto"));
    QCOMPARE(q.icon, MessageIcon::Question);
    QCOMPARE(q.buttons, MessageButtons::YesNo);
    QCOMPARE(q.defaultButton, MessageAnswer::Yes);
    if (answer == MessageAnswer::No) {
        QCOMPARE(b.dialogs.messages.size(), size_t(1));
        QVERIFY(b.pointer.calls.isEmpty());
        QVERIFY(!p.cmdCreer->isEnabled());
        GILDRAKE_COMPARE_TABLES(p.sprCache, before);
        return;
    }
    QCOMPARE(b.dialogs.messages.size(), size_t(2));
    const MessageRequest& done = b.dialogs.messages.back();
    QCOMPARE(done.text, QStringLiteral("L'AutoMod est appliqué..."));
    QCOMPARE(done.title, QStringLiteral("Message Système"));
    QCOMPARE(done.icon, MessageIcon::Information);
    QCOMPARE(done.buttons, MessageButtons::Ok);
    QCOMPARE(b.pointer.calls, (QStringList{"busy", "default"}));
    // The order of the pointer calls does not tell when the messages came. Two false flags put
    // both the question and the closing message outside the busy span.
    QCOMPARE(b.dialogs.busyWhenAsked, (std::vector<bool>{false, false}));
    QVERIFY(p.cmdCreer->isEnabled());
    // An empty difference means equal tables: this catches a handler that announces success but
    // changes nothing.
    QVERIFY2(!cellDifference(p.sprCache, before).isEmpty(), "the working table did not change");
    GILDRAKE_COMPARE_TABLES(p.sprSauve, before);
    QCOMPARE(p.txtOR->text(), QStringLiteral("4242"));
}

void AutoModsTest::golden_data()
{
    QTest::addColumn<QString>("automod");
    QTest::addColumn<QString>("folder");
    QStringList cases;
    QDirIterator it(QStringLiteral(GILDRAKE_GOLDEN), {QStringLiteral("before.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        cases << QFileInfo(it.next()).absolutePath();
    // The directory iterator promises no order; sorting keeps the rows in the same order on any
    // file system.
    cases.sort();
    // A misplaced root must fail, not pass with nothing run.
    if (cases.isEmpty())
        QTest::newRow("no golden case") << QString() << QString();
    for (const QString& folder : cases) {
        // The parent folder names the AutoMod. For ambidextrie/case1/before.txt, folder ends in
        // ambidextrie/case1, automod is "ambidextrie" and the row is called "ambidextrie/case1".
        const QString automod = QFileInfo(QFileInfo(folder).absolutePath()).fileName();
        const QString tag = automod + QLatin1Char('/') + QFileInfo(folder).fileName();
        QTest::newRow(qPrintable(tag)) << automod << folder;
    }
}

// One folder per case, under the AutoMod's own: the game's file as it was (before.txt) and
// the work file saved once the AutoMod has run on it (after.txt), byte for byte.
void AutoModsTest::golden()
{
    QFETCH(QString, automod);
    QFETCH(QString, folder);
    const std::map<QString, Handler> handlers{
        {QStringLiteral("ambidextrie"), mnu_01_1_Click},
        {QStringLiteral("medaille_du_courage"), mnu_01_2_Click},
    };
    // A folder named after no known AutoMod stops here, before at() below would throw.
    QVERIFY2(handlers.count(automod), qPrintable("no AutoMod named " + automod));
    WindowHarness b;
    MainParts& p = b.parts();
    b.construct(b.copy(folder + QStringLiteral("/before.txt"), QStringLiteral("Artraits.txt")));
    // Loading must have been silent, or a message of its own could be mistaken for one of the
    // handler's.
    QVERIFY(b.dialogs.messages.empty());

    handlers.at(automod)(p);

    QCOMPARE(b.dialogs.messages.back().text, QStringLiteral("L'AutoMod est appliqué..."));
    const QString after = folder + QStringLiteral("/after.txt");
    Grid expected;
    QVERIFY(expected.load(after).ok());
    // Cells first, since a difference there is easier to read than one in raw bytes. Both sides
    // come through the same reader, so this alone would miss a fault in the writing; the byte
    // comparison at the end covers that.
    GILDRAKE_COMPARE_TABLES(p.sprCache, expected);
    // The save takes its file name from this field, so it must be filled before the click.
    p.txtNewName->setText(QStringLiteral("Golden"));
    cmdCreer_Click(p);
    QCOMPARE(readAll(b.workFilePath(QStringLiteral("Golden"))), readAll(after));
}

void AutoModsTest::tableTooSmall_data()
{
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("message");
    // 51 rows is the largest table that still lacks row 52. The next two rows check the separate
    // wordings for one line and for none.
    QTest::newRow("badge, 51 rows")
        << Handler(mnu_01_2_Click) << 51 << 12
        << "Le tableau chargé n'a que 51 lignes : la ligne 52 de la médaille du courage "
           "n'existe pas. Rien n'a été changé.";
    QTest::newRow("badge, one row")
        << Handler(mnu_01_2_Click) << 1 << 12
        << "Le tableau chargé n'a qu'une ligne : la ligne 52 de la médaille du courage "
           "n'existe pas. Rien n'a été changé.";
    QTest::newRow("badge, empty table")
        << Handler(mnu_01_2_Click) << 0 << 0
        << "Le tableau chargé n'a aucune ligne : la ligne 52 de la médaille du courage "
           "n'existe pas. Rien n'a été changé.";
    // With 6 columns the first hand (6) fits and just the second (7) is missing; with 5 both are,
    // and the message turns to the plural.
    QTest::newRow("ambidexterity, second hand outside")
        << Handler(mnu_01_1_Click) << 60 << 6
        << "Le tableau chargé n'a que 6 colonnes : la colonne de la seconde main (7) "
           "n'existe pas. Rien n'a été changé.";
    QTest::newRow("ambidexterity, both hands outside")
        << Handler(mnu_01_1_Click) << 60 << 5
        << "Le tableau chargé n'a que 5 colonnes : les colonnes des deux mains (6 et 7) "
           "n'existent pas. Rien n'a été changé.";
    QTest::newRow("ambidexterity, one column")
        << Handler(mnu_01_1_Click) << 60 << 1
        << "Le tableau chargé n'a qu'une colonne : les colonnes des deux mains (6 et 7) "
           "n'existent pas. Rien n'a été changé.";
}

// A change the table cannot take is reported as such, never as applied.
void AutoModsTest::tableTooSmall()
{
    QFETCH(Handler, handler);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, message);
    WindowHarness b;
    MainParts& p = b.parts();
    p.sprCache = Grid(rows, columns);
    // Grid rows and columns count from 1. Filled cells make a stray write or a cleared cell show
    // in the comparison; the 0 by 0 table skips both loops.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            p.sprCache.setText(r, c, QStringLiteral("x"));
    const Grid before = p.sprCache;

    handler(p);

    // The refusal alone: no question whose Yes could not be honoured.
    QCOMPARE(b.dialogs.messages.size(), size_t(1));
    const MessageRequest& m = b.dialogs.messages.back();
    QCOMPARE(m.text, message);
    QCOMPARE(m.title, QStringLiteral("Message Système"));
    QCOMPARE(m.icon, MessageIcon::Error);
    GILDRAKE_COMPARE_TABLES(p.sprCache, before);
    QVERIFY(!p.cmdCreer->isEnabled());
    QVERIFY(b.pointer.calls.isEmpty());
}

void AutoModsTest::badgePerCodePage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");          // a CodePage, or -1 for the page detected
    QTest::addColumn<QString>("refusedIn"); // the page named in the refusal; empty: applied
    const QString table = QStringLiteral("artraits_60.txt");
    // The same file is read under different pages. The Cyrillic page 1251 and the Greek page 1253
    // have no "é", so they refuse; the other pages listed have it.
    QTest::newRow("Windows-1252") << table << int(CodePage::Windows1252) << QString();
    QTest::newRow("Windows-1250") << table << int(CodePage::Windows1250) << QString();
    QTest::newRow("Windows-1251") << table << int(CodePage::Windows1251) << "Windows-1251";
    QTest::newRow("Windows-1253") << table << int(CodePage::Windows1253) << "Windows-1253";
    QTest::newRow("Windows-1254") << table << int(CodePage::Windows1254) << QString();
    QTest::newRow("Windows-1257") << table << int(CodePage::Windows1257) << QString();
    QTest::newRow("UTF-8") << table << int(CodePage::Utf8) << QString();
    // Too short for row 52 as well: the page is what no table of this edition can change.
    QTest::newRow("Russian table, detected")
        << QStringLiteral("code_pages/russian_1251.txt") << -1 << "Windows-1251";
}

// The French text goes only where the save can write it.
void AutoModsTest::badgePerCodePage()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(QString, refusedIn);
    WindowHarness b;
    MainParts& p = b.parts();
    // A negative page becomes nullopt, which leaves the choice to the reader's detection; any
    // other value forces that page.
    QVERIFY(p.sprCache.load(b.copy(file), page < 0 ? std::nullopt : std::optional(CodePage(page)))
                .ok());
    const Grid before = p.sprCache;

    mnu_01_2_Click(p);

    // Asked only when the text can go in; a refusal comes alone.
    QCOMPARE(b.dialogs.messages.size(), size_t(refusedIn.isEmpty() ? 2 : 1));
    const MessageRequest& m = b.dialogs.messages.back();
    QCOMPARE(m.title, QStringLiteral("Message Système"));
    if (refusedIn.isEmpty()) {
        QCOMPARE(m.icon, MessageIcon::Information);
        QCOMPARE(p.sprCache.text(52, 12), Badge);
        QByteArray bytes;
        // Having the text in the grid is not enough: turning the table into bytes must succeed
        // too, which it could not if the page lacked a letter.
        QVERIFY(tableBytes(p.sprCache, &bytes).ok());
        return;
    }
    QCOMPARE(m.text, QStringLiteral("Le tableau chargé est lu en %1 : cette page de code n'a pas "
                                    "le caractère « é » du texte français de la médaille du "
                                    "courage. Rien n'a été changé.")
                         .arg(refusedIn));
    QCOMPARE(m.icon, MessageIcon::Error);
    GILDRAKE_COMPARE_TABLES(p.sprCache, before);
    // A refusal must not leave the table marked as changed either.
    QVERIFY(!p.unsaved.tableChanged());
    QVERIFY(!p.cmdCreer->isEnabled());
    QVERIFY(b.pointer.calls.isEmpty());
}

// A UTF-8 table with two letters typed in Windows-1252 gets the badge in UTF-8, and keeps the
// two stray bytes as they were.
void AutoModsTest::badgeInAlmostUtf8Table()
{
    QFile fixture(QStringLiteral(GILDRAKE_FIXTURES "/artraits_60.txt"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to the code point of the same number, so every accented letter
    // becomes two UTF-8 bytes, the first being 0xC2 or 0xC3.
    QByteArray bytes = QString::fromLatin1(fixture.readAll()).toUtf8(); // no byte 0x80-0x9F
    // The first two letters typed in Windows-1252 instead.
    qsizetype at = 0;
    for (int k = 0; k < 2; ++k) {
        // Without the cast, a signed char would make 0xC3 negative and the search would run past
        // every letter.
        while (at < bytes.size() && uchar(bytes[at]) < 0xC2)
            ++at;
        QVERIFY(at < bytes.size());
        // Folds the two bytes back into one. For "é", 0xC3 0xA9: 0x03 shifted by 6 gives 0xC0, and
        // 0x29 added to it gives 0xE9.
        bytes.replace(at, 2, QByteArray(1, char((bytes[at] & 0x1F) << 6 | (bytes[at + 1] & 0x3F))));
        // The new byte can itself be 0xC2 or more, so the next search must start after it.
        ++at;
    }
    WindowHarness b;
    MainParts& p = b.parts();
    QVERIFY(p.sprCache.load(b.writeBytes(QStringLiteral("Artraits.txt"), bytes)).ok());
    // Two stray bytes must not tip the detection away from UTF-8; the rest of the test depends on
    // it.
    QCOMPARE(p.sprCache.codePage(), CodePage::Utf8);

    mnu_01_2_Click(p);

    QCOMPARE(b.dialogs.messages.back().icon, MessageIcon::Information);
    QCOMPARE(p.sprCache.text(52, 12), Badge);
    QByteArray saved;
    QVERIFY(tableBytes(p.sprCache, &saved).ok());
    const QByteArrayList before = bytes.split('\n'), after = saved.split('\n');
    // An index into the lines of the file, counted from 0, not a grid row: a cell with line breaks
    // takes several lines. If no line matches, it equals the size and the next check fails.
    const qsizetype row52 =
        std::find_if(before.begin(), before.end(),
                     [](const QByteArray& line) { return line.startsWith("Badge du courage"); }) -
        before.begin();
    QVERIFY(row52 < before.size());
    QCOMPARE(after.mid(0, row52), before.mid(0, row52));
    QVERIFY(saved.contains(Badge.toUtf8()));
    // The badge has 3 line feeds, so its row now fills 4 lines where it filled one: line row52 + 4
    // after the change must match line row52 + 1 before it.
    QCOMPARE(after.mid(row52 + Badge.count('\n') + 1), before.mid(row52 + 1));
}

// Called by main(), which passes an argument list adapted to this class and adds the result to its
// count of failures; zero means that all passed.
int runAutoModsTests(int argc, char** argv)
{
    AutoModsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_automods.moc"
