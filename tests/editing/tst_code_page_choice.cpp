/*
 * Drives the window's "Encodage" menu through WindowHarness and checks which code page a table is
 * read in. A test typically copies a fixture or writes bytes, builds the table with construct(),
 * triggers a menu item, then looks at the working table's page, the first name in the list, the
 * checked caption and the recorded message boxes. Names with accents or Cyrillic serve as the
 * proof of decoding, because the same bytes give other letters in another page. The order of
 * trigger and construct() matters: before a construction a choice is only remembered, after one it
 * reads the file again.
 */
#include "support/utf16_bytes.h"
#include "support/window_harness.h"

#include "editing/code_page_choice.h"
#include "editing/file_choice.h"
#include "editing/line_store.h"
#include "editing/unsaved_changes.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// Finds an item by its object name, "mnu_02_0" for "Automatique". findChild gives null for a
// number that has no item, and checkedCaption counts on that to stop.
QAction* item(WindowHarness& e, int n)
{
    return e.window->findChild<QAction*>(QStringLiteral("mnu_02_%1").arg(n));
}

// The item of each page, as the menu lists them after "Automatique" (item 0).
QAction* item(WindowHarness& e, CodePage page)
{
    // Searches the window's own list of page items, so the tests need not know which number a page
    // has in the menu.
    for (const auto& [p, action] : e.parts().mnu_02_items.pages)
        if (p == page)
            return action;
    // The tests use the result unchecked, so they may ask only for pages the menu offers.
    return nullptr;
}

// Joins the captions of the checked items instead of returning the first one. Two checks at once
// would give a run-together text and no check an empty one, so a single comparison proves both the
// caption and that nothing else is checked.
QString checkedCaption(WindowHarness& e)
{
    QString checked;
    // Stops at the first missing number: the items must be numbered from 0 without a gap, or later
    // ones are not looked at.
    for (int n = 0; item(e, n); ++n)
        if (item(e, n)->isChecked())
            checked += item(e, n)->text();
    return checked;
}

// Row 1 of the list is the first artifact and column 2 its name. Comparing it shows whether the
// bytes were decoded in the right page.
QString firstName(WindowHarness& e)
{
    return e.parts().sprCreat.text(1, 2);
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows of a slot from the one of the same
// name ending in _data. The tests share no state, since each makes its own WindowHarness.
class CodePageChoiceTest : public QObject
{
    Q_OBJECT
private slots:
    void menu();
    void automaticNamesThePageFound_data();
    void automaticNamesThePageFound();
    void aPageChosenByHandHolds();
    void noReloadLeavesTheCheckOnThePageRead_data();
    void noReloadLeavesTheCheckOnThePageRead();
    void aPageChosenByHandSavesTheBytes();
    void utf16BuildsAndSavesInItsOwnForm_data();
    void utf16BuildsAndSavesInItsOwnForm();
    void utf16WithoutBomIsRefused();
    void choosingAsksWhenUnsaved_data();
    void choosingAsksWhenUnsaved();
};

void CodePageChoiceTest::menu()
{
    WindowHarness e;
    QMenuBar* bar = e.window->menuBar();
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->text(), QStringLiteral("&Les AutoMods"));
    QCOMPARE(menus[1]->text(), QStringLiteral("&Encodage"));
    QCOMPARE(menus[2]->text(), QStringLiteral("É&dition"));
    QCOMPARE(menus[1], e.parts().mnu_02);
    // The menu is open to the player before any table is built, as a page may be chosen in
    // advance.
    QVERIFY(menus[1]->isEnabled());

    const QStringList captions{
        "&Automatique",
        "Europe &occidentale (Windows-1252)",
        "Europe &centrale (Windows-1250)",
        "C&yrillique (Windows-1251)",
        "&Grec (Windows-1253)",
        "&Turc (Windows-1254)",
        "&Balte (Windows-1257)",
        "&UTF-8",
    };
    QStringList shown, keys;
    // Item 0 stands for the group; the loop below then holds the other items to the same one.
    // Without a shared exclusive group two pages could be checked together.
    QActionGroup* group = item(e, 0)->actionGroup();
    QVERIFY(group && group->isExclusive());
    for (QAction* a : menus[1]->menu()->actions()) {
        if (a->isSeparator())
            continue;
        shown << a->text();
        // Takes the letter after the ampersand, in lower case: "Europe &occidentale" gives "o" and
        // "C&yrillique" gives "y".
        keys << a->text().mid(a->text().indexOf('&') + 1, 1).toLower();
        QVERIFY(a->isCheckable());
        QCOMPARE(a->actionGroup(), group);
    }
    QCOMPARE(shown, captions);
    // The eight captions give a, o, c, y, g, t, b, u. A letter used twice would be dropped here
    // and leave fewer keys than captions.
    keys.removeDuplicates();
    QCOMPARE(keys.size(), captions.size());
    // No file has been read, so the caption names no page yet.
    QCOMPARE(checkedCaption(e), QStringLiteral("&Automatique"));

    // The designed size: both menus on the one line of the menu bar.
    e.window->show();
    // The menu bar is laid out once the window is shown, so its geometry is read only after that.
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    QCOMPARE(bar->actionGeometry(menus[1]).top(), bar->actionGeometry(menus[0]).top());
    // The bar's height is added to the client height, so the menus take no room from the designed
    // client area.
    QCOMPARE(e.window->size(),
             QSize(MainWindow::ClientWidth, MainWindow::ClientHeight + bar->height()));
    // A bar that had wrapped to a second line would be at least two items high.
    QVERIFY(bar->height() < 2 * bar->actionGeometry(menus[0]).height());
}

// Each row pairs the page that "Automatique" must report with the first name as it reads in that
// page. The name guards against a right caption over wrongly decoded text.
void CodePageChoiceTest::automaticNamesThePageFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("Polish") << "polish_1250.txt"
                            << "&Automatique (Windows-1250)" << QString::fromUtf8("Miecz Świtu");
    QTest::newRow("Russian") << "russian_1251.txt"
                             << "&Automatique (Windows-1251)" << QString::fromUtf8("Меч Рассвета");
    QTest::newRow("French") << "french_1252.txt"
                            << "&Automatique (Windows-1252)" << QString::fromUtf8("Épée de l'Aube");
    QTest::newRow("Greek") << "greek_1253.txt"
                           << "&Automatique (Windows-1253)" << QString::fromUtf8("Ξίφος της Αυγής");
    QTest::newRow("Turkish") << "turkish_1254.txt"
                             << "&Automatique (Windows-1254)" << QString::fromUtf8("Şafak Kılıcı");
    QTest::newRow("UTF-8") << "french_utf8_no_bom.txt"
                           << "&Automatique (UTF-8)" << QString::fromUtf8("Épée de l'Aube");
}

void CodePageChoiceTest::automaticNamesThePageFound()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QFETCH(QString, name);
    WindowHarness e;
    e.construct(e.copy("code_pages/" + file));
    // The caption is compared twice: here as the text of item 0, then as the only checked item, so
    // detection must not move the check to the page it found.
    QCOMPARE(item(e, 0)->text(), caption);
    QCOMPARE(checkedCaption(e), caption);
    QCOMPARE(firstName(e), name);
    QVERIFY(e.dialogs.messages.empty());
}

// The Baltic table, which detection takes for western European, read as the player asks.
void CodePageChoiceTest::aPageChosenByHandHolds()
{
    WindowHarness e;
    MainParts& p = e.parts();
    const QString baltic = e.copy("code_pages/lithuanian_1257.txt");
    const QString russian = e.copy("code_pages/russian_1251.txt");

    // Chosen before any construction: nothing to read again yet, nothing asked.
    item(e, CodePage::Windows1257)->trigger();
    QVERIFY(e.dialogs.messages.empty());
    QVERIFY(e.pointer.calls.isEmpty());
    QCOMPARE(checkedCaption(e), QStringLiteral("&Balte (Windows-1257)"));
    // The Baltic page chosen above, with no file yet, must be the one used here.
    e.construct(baltic);
    QCOMPARE(firstName(e), QString::fromUtf8("Aušros kardas"));
    QCOMPARE(item(e, 0)->text(), QStringLiteral("&Automatique")); // nothing was detected

    // "Automatique" reads the same file again and says what it found.
    e.pointer.calls.clear();
    item(e, 0)->trigger();
    // One busy and one default pointer mean exactly one reading. The list was cleared just before,
    // because the construction above left its own calls in it.
    QCOMPARE(e.pointer.calls, QStringList({"busy", "default"}));
    QCOMPARE(p.sprCache.codePage(), CodePage::Windows1257);
    QCOMPARE(firstName(e), QString::fromUtf8("Aušros kardas"));
    QCOMPARE(item(e, 0)->text(), QStringLiteral("&Automatique (Windows-1257)"));
    QCOMPARE(checkedCaption(e), QStringLiteral("&Automatique (Windows-1257)"));

    // A page chosen for the file on screen: "Automatique" still names what it found there.
    item(e, CodePage::Windows1252)->trigger();
    // The letter š is byte F0 in Windows-1257, and F0 is ð in Windows-1252, so "Aušros" turns into
    // "Auðros".
    QCOMPARE(firstName(e), QString::fromUtf8("Auðros kardas"));
    QCOMPARE(item(e, 0)->text(), QStringLiteral("&Automatique (Windows-1257)"));

    // The file read again is the one built last, not the one chosen since.
    e.dialogs.files = {russian};
    // Picking a file changes only the path in sFichier; the table on screen is still the Baltic
    // one.
    cmdoFic_Click(p);
    QCOMPARE(p.sFichier, russian);
    item(e, CodePage::Utf8)->trigger();
    QCOMPARE(p.sprCache.codePage(), CodePage::Utf8);
    // Just the two ASCII letters are compared, as the byte F0 that follows is not valid UTF-8
    // here. "Au" is enough to tell the Baltic file from the Russian one, which starts with "Ме".
    QCOMPARE(firstName(e).left(2), QStringLiteral("Au"));

    // The hand choice holds for the next construction, of another file.
    item(e, CodePage::Windows1250)->trigger();
    // The trigger above read the Baltic file once more; this click is what moves on to the Russian
    // one.
    cmdConstruct_Click(p);
    QCOMPARE(p.sprCache.codePage(), CodePage::Windows1250);
    QVERIFY(firstName(e) != QString::fromUtf8("Меч Рассвета"));
    // The page found for the Baltic file must not linger in the caption once another file is built
    // without detection.
    QCOMPARE(item(e, 0)->text(), QStringLiteral("&Automatique"));
    QCOMPARE(checkedCaption(e), QStringLiteral("Europe &centrale (Windows-1250)"));
    item(e, 0)->trigger();
    QCOMPARE(firstName(e), QString::fromUtf8("Меч Рассвета"));
    QCOMPARE(checkedCaption(e), QStringLiteral("&Automatique (Windows-1251)"));
    QVERIFY(e.dialogs.messages.empty());
}

// The first column says how the file is spoiled after the construction, the second how the message
// must begin.
void CodePageChoiceTest::noReloadLeavesTheCheckOnThePageRead_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("message");
    QTest::newRow("file gone") << "gone"
                               << "Le fichier n'existe pas...";
    QTest::newRow("file refused") << "too large"
                                  << "Le fichier est trop volumineux";
}

// The table on screen is still read in its page: the menu must say that page, and so must
// the next construction.
void CodePageChoiceTest::noReloadLeavesTheCheckOnThePageRead()
{
    QFETCH(QString, why);
    QFETCH(QString, message);
    // Both ways of arriving at Windows-1251 are tried, each in a fresh window: found by
    // "Automatique", then chosen by hand. The check has to go back to a different item in each
    // case.
    for (const bool byHand : {false, true}) {
        WindowHarness e;
        MainParts& p = e.parts();
        const QString russian = e.copy("code_pages/russian_1251.txt");
        if (byHand)
            item(e, CodePage::Windows1251)->trigger();
        e.construct(russian);
        const QString checked = checkedCaption(e);
        QCOMPARE(checked, byHand ? QStringLiteral("C&yrillique (Windows-1251)")
                                 : QStringLiteral("&Automatique (Windows-1251)"));
        if (why == QLatin1String("gone")) {
            QVERIFY(QFile::remove(russian));
        } else {
            QFile f(russian);
            // One byte over the limit is the smallest size that is refused.
            QVERIFY(f.resize(MaxTableFileSize + 1)); // sparse: costs no disk
        }

        // The click itself moves the check in an exclusive group, so the failed reading has to put
        // it back where it was.
        item(e, CodePage::Windows1252)->trigger();

        QCOMPARE(int(e.dialogs.messages.size()), 1);
        QVERIFY2(e.dialogs.messages.front().text.startsWith(message),
                 qPrintable(e.dialogs.messages.front().text));
        QCOMPARE(firstName(e), QString::fromUtf8("Меч Рассвета"));
        QCOMPARE(checkedCaption(e), checked);
        QVERIFY(!item(e, CodePage::Windows1252)->isChecked());

        // The file back: built in the page the menu shows.
        e.copy("code_pages/russian_1251.txt");
        cmdConstruct_Click(p);
        // In the first pass detection finds this page again, in the second the earlier hand choice
        // still holds. Had the failed choice stuck, the table would be read in Windows-1252.
        QCOMPARE(p.sprCache.codePage(), CodePage::Windows1251);
        QCOMPARE(firstName(e), QString::fromUtf8("Меч Рассвета"));
    }
}

// Bytes that are all valid UTF-8, read in a single-byte page the player chose: stored and
// reverted, the table saves them back as they came.
void CodePageChoiceTest::aPageChosenByHandSavesTheBytes()
{
    WindowHarness e;
    MainParts& p = e.parts();
    const QString path = e.copy("code_pages/french_utf8_no_bom.txt");
    e.construct(path);
    QVERIFY(e.showActive());
    item(e, CodePage::Windows1252)->trigger();
    QCOMPARE(p.sprCache.codePage(), CodePage::Windows1252);
    // In UTF-8 É is C3 89 and é is C3 A9; Windows-1252 shows these bytes as Ã‰ and Ã©.
    QCOMPARE(firstName(e), QString::fromUtf8("Ã‰pÃ©e de l'Aube"));

    WindowHarness::clickCell(e.window->sprCreatView(), 1, 2);
    WindowHarness::clickCell(e.window->sprValeursView(), 1, 1);
    // The plus button stores the line with its changed slot and the minus button takes the change
    // back. Saving therefore goes through lines that were touched, not just through an untouched
    // copy.
    WindowHarness::press(p.cmdPlus);
    WindowHarness::press(p.cmdMoins);
    // Were the saved text encoded again as UTF-8, each accented letter would grow from two bytes
    // to four or more and the files would differ.
    QCOMPARE(e.saveAs("Essai"), readAll(path));
    QCOMPARE(e.dialogs.messages.back().text, e.savedMessage());
}

void CodePageChoiceTest::utf16BuildsAndSavesInItsOwnForm_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("pageByHand");
    QTest::addColumn<QString>("caption");
    QTest::newRow("LE") << false << false << "&Automatique (UTF-16 LE)";
    QTest::newRow("BE") << true << false << "&Automatique (UTF-16 BE)";
    // The byte order mark outweighs a page chosen by hand, so the expected caption is the same as
    // without the choice.
    QTest::newRow("LE, a page chosen by hand") << false << true << "&Automatique (UTF-16 LE)";
}

// A table saved as "Unicode" by a text editor: its names right in the list and the panel,
// "Automatique" names its form, and a stored line saves in that same form.
void CodePageChoiceTest::utf16BuildsAndSavesInItsOwnForm()
{
    QFETCH(bool, bigEndian);
    QFETCH(bool, pageByHand);
    QFETCH(QString, caption);
    WindowHarness e;
    MainParts& p = e.parts();
    // Builds the table with one cell left open, the "Cou" slot of the first artifact. Empty gives
    // the file as loaded, "x" the file expected after the slot is stored.
    auto table = [](const QString& cou) {
        return QString::fromUtf8("Artraits\r\nNom\tOr\tTête\tCou\tClasse\tDescription\r\n"
                                 "Épée\t100\tx\t") +
               cou + QString::fromUtf8("\tA\tLame « ancienne »\r\nМеч\t5\t\tx\tB\tМеч\r\n");
    };
    const QByteArray bytes = utf16Bytes(table(""), bigEndian);
    const QString path = e.writeBytes("Artraits.txt", bytes);
    QVERIFY(e.showActive());
    if (pageByHand)
        item(e, CodePage::Windows1251)->trigger();
    e.construct(path);

    QVERIFY(e.dialogs.messages.empty());
    QCOMPARE(p.sprCreat.rowCount(), 2);
    QCOMPARE(firstName(e), QString::fromUtf8("Épée"));
    QCOMPARE(p.sprCreat.text(2, 2), QString::fromUtf8("Меч"));
    QCOMPARE(p.sprValeurs.text(1, 2), QString::fromUtf8("Tête"));
    QCOMPARE(p.txtOR->text(), "100");
    QCOMPARE(item(e, 0)->text(), caption);
    // UTF-16 can be found but not chosen: no page item may stand for it, either by its page or by
    // its caption.
    for (const auto& [page, action] : p.mnu_02_items.pages)
        QVERIFY(!isUtf16(page) && !action->text().contains("16"));

    WindowHarness::clickCell(e.window->sprCreatView(), 1, 2);
    // Row 2 of the slot list is "Cou", after "Tête" in row 1. Clicking it sets the cell that
    // table("x") fills.
    WindowHarness::clickCell(e.window->sprValeursView(), 2, 1);
    WindowHarness::press(p.cmdPlus);
    // Compared as spaced hex so that a failure shows the bytes, zero bytes included.
    QCOMPARE(e.saveAs("Essai").toHex(' '), utf16Bytes(table("x"), bigEndian).toHex(' '));
    WindowHarness::press(p.cmdMoins);
    // Taking the change back must bring the saved file to the loaded bytes again.
    QCOMPARE(e.saveAs("Essai").toHex(' '), bytes.toHex(' '));
}

// Without its BOM a UTF-16 file would read as a box between every letter: refused, and the
// message says why.
void CodePageChoiceTest::utf16WithoutBomIsRefused()
{
    WindowHarness e;
    const QString path = e.writeBytes(
        "Artraits.txt", utf16Bytes("Artraits\r\nNom\tOr\r\nEpee\t100\r\n", false, false));
    e.construct(path);
    QCOMPARE(int(e.dialogs.messages.size()), 1);
    const MessageRequest& m = e.dialogs.messages.front();
    QCOMPARE(m.title, QStringLiteral("Erreur Système"));
    QCOMPARE(m.icon, MessageIcon::Error);
    QVERIFY2(m.text.contains("UTF-16"), qPrintable(m.text));
    QCOMPARE(e.parts().sprCreat.rowCount(), 0);
}

void CodePageChoiceTest::choosingAsksWhenUnsaved_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Stores one change, then picks another page and answers the question. Yes rebuilds the table and
// loses the change; No must leave the tables, the check and the remembered page as they were.
void CodePageChoiceTest::choosingAsksWhenUnsaved()
{
    QFETCH(bool, answerYes);
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.copy("code_pages/russian_1251.txt"));
    e.select(2);
    p.txtOR->setText(QStringLiteral("10"));
    cmdPlus_Click(p);
    // Copies taken after the edit, so that the No case is compared with the changed table and not
    // with the file.
    const Grid cache = p.sprCache, list = p.sprCreat;
    e.pointer.calls.clear();
    e.dialogs.answers = {answerYes ? MessageAnswer::Yes : MessageAnswer::No};

    item(e, CodePage::Windows1252)->trigger();

    QCOMPARE(int(e.dialogs.messages.size()), 1);
    const MessageRequest& m = e.dialogs.messages.front();
    QCOMPARE(m.text, QStringLiteral("Des changements n'ont pas été sauvegardés avec \"Création du "
                                    "fichier\".\r\n\r\nSi le tableau est reconstruit, ils seront "
                                    "perdus. Continuer ?"));
    QCOMPARE(m.title, QStringLiteral("Message système"));
    QCOMPARE(m.icon, MessageIcon::Question);
    // With No as the default button, pressing Enter by reflex keeps the player's changes.
    QCOMPARE(m.defaultButton, MessageAnswer::No);
    if (answerYes) {
        QCOMPARE(p.sprCache.codePage(), CodePage::Windows1252);
        QVERIFY(!hasUnsavedChanges(p));
        QCOMPARE(checkedCaption(e), QStringLiteral("Europe &occidentale (Windows-1252)"));
    } else {
        // The question comes before any reading: after No the pointer was never set to busy.
        QVERIFY(e.pointer.calls.isEmpty());
        QCOMPARE(tableDifference(p.sprCache, cache), QString());
        QCOMPARE(tableDifference(p.sprCreat, list), QString());
        QVERIFY(hasUnsavedChanges(p));
        QCOMPARE(checkedCaption(e), QStringLiteral("&Automatique (Windows-1251)"));
        // Nor does the refused choice hold for the next construction.
        cmdConstruct_Click(p);
        QCOMPARE(p.sprCache.codePage(), CodePage::Windows1251);
    }
}

// Supplies main() with the application object that widgets need. The .moc line after it brings in
// the meta-object code, needed here because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(CodePageChoiceTest)
#include "tst_code_page_choice.moc"
