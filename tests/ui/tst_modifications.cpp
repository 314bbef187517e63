/*
 * Drives the main window's "Modifications" dialog with simulated keys and clicks, and compares its
 * list entries and summary label with exact French sentences. Screen extends the shared window
 * harness: start() builds and shows the window on a table file, open() brings up the dialog with
 * Ctrl+M, and entries() and summary() read back what it says. One test compares the working table
 * with the loaded file, before and after an undo; the other runs once per data row against a
 * second file. Edits come before open(), because the expected texts describe the table as it
 * stands by then.
 */
#include "support/window_harness.h"
#include "tables/trait_layout.h"
#include "ui/grid_view.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// Hands in columns 6 and 7 (no second "1" in the header), class 9, description 10.
QList<Line> smallTable()
{
    // Code indexes these rows and cells from 0: [0] is the title, [1] the header, and [2] the
    // first item, which the dialog calls "Ligne 1". The summaries count all five rows, title and
    // header included, hence "sur 5".
    return {
        {"Artraits", "", "", "", "", "", "", "", "", ""},
        {"Nom", "Or", "Tête", "Cou", "Torse", "MainG", "MainD", "Pieds", "Classe", "Description"},
        {"Épée de la Brume", "2000", " ", " ", " ", "x", " ", " ", "A", "lame"},
        {"Bouclier", "500", " ", " ", " ", " ", "x", " ", "B", "rond"},
        {"Casque", "300", "x", " ", " ", " ", " ", " ", "C", "dur"},
    };
}

struct Screen : WindowHarness {
    void start(const QString& table)
    {
        // A failure stops the whole run through qFatal: a QVERIFY here would only leave this
        // helper, and the test would go on with a window that cannot take keys.
        construct(table);
        if (!showActive())
            qFatal("the main window never became active");
    }
    // Returns null when the window does not become active, nothing has the focus or no dialog
    // appeared, so callers verify the result before using it. The dialog is looked up right after
    // the key press, so the shortcut has to create it without blocking.
    QDialog* open()
    {
        // The offscreen platform leaves no window active once a dialog closed.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return nullptr;
        QTest::keyClick(focus, Qt::Key_M, Qt::ControlModifier);
        return window->findChild<QDialog*>("frmModifications");
    }
    // Gives the entries in list order. Neither this nor summary() checks its pointers, so w must
    // already be verified.
    static QStringList entries(QDialog* w)
    {
        QStringList out;
        auto* list = w->findChild<QListWidget*>("lstModifications");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QString summary(QDialog* w) { return w->findChild<QLabel*>("lblModifications")->text(); }
};

} // namespace

class ModificationsTest : public QObject
{
    Q_OBJECT
private slots:
    void autoModOnPolishTable();
    // Qt Test pairs the two by name and calls comparison() once for each row added here; rename
    // them together.
    void comparison_data();
    void comparison();
};

void ModificationsTest::autoModOnPolishTable()
{
    Screen s;
    s.start(s.copy(QStringLiteral("code_pages/polish_1250.txt"), QStringLiteral("Artraits.txt")));
    MainParts& p = s.parts();
    p.mnu_01_1->trigger();
    QDialog* w = s.open();
    QVERIFY(w);
    QVERIFY(w->isVisible() && w->isModal());
    QCOMPARE(w->windowTitle(), QStringLiteral("Modifications"));
    const QStringList entries = Screen::entries(w);
    QVERIFY(!entries.isEmpty());
    // The item and slot names come from the table, so their Polish letters match only if the file
    // was decoded with the right code page.
    QCOMPARE(entries.first(), QStringLiteral("Ligne 1, Miecz Świtu : gagne Prawa ręka"));
    QCOMPARE(Screen::summary(w), QStringLiteral("%1 lignes sur %2 diffèrent du fichier chargé.")
                                     .arg(entries.size())
                                     .arg(p.sprCache.rowCount()));
    for (const QString& entry : entries)
        QVERIFY2(entry.contains(QStringLiteral(" : gagne ")), qPrintable(entry));

    // What a screen reader says: the window, the list, each entry a sentence.
    auto* list = w->findChild<QListWidget*>("lstModifications");
    QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
             QStringLiteral("Modifications"));
    QAccessibleInterface* listAccess = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(listAccess->text(QAccessible::Name), QStringLiteral("Lignes modifiées"));
    // Guards the child(0) call below, which needs at least one entry.
    QVERIFY(listAccess->childCount() >= 1);
    QCOMPARE(listAccess->child(0)->text(QAccessible::Name), entries.first());

    // Return on the second entry: the window closes, the list's cursor and the panel follow.
    QVERIFY(QTest::qWaitForWindowActive(w));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    const QString second = list->currentItem()->text();
    // "Ligne 2, Miecz : gagne ..." is cut at the first comma to "Ligne 2", then after the first
    // space to "2", giving 2. A line number can have several digits, so no fixed position is used.
    const int line = second.section(QLatin1Char(','), 0, 0).section(QLatin1Char(' '), 1).toInt();
    QTest::keyClick(list, Qt::Key_Return);
    // findChild() also finds a hidden dialog, so this waits until it is really gone from the
    // window. Otherwise the next open() could return the old one.
    QTRY_VERIFY(!s.window->findChild<QDialog*>("frmModifications"));
    QCOMPARE(p.sprCreat.activeRow(), line);
    QCOMPARE(p.txtOR->text(), p.sprCache.text(layout::tableRowOfListRow(line), layout::GoldColumn));

    // Undone, nothing differs; a double click needs an entry, and there is none.
    p.unsaved.history().undo();
    // A new dialog on the table after a single undo: its empty list shows that the menu action's
    // changes form one history step.
    w = s.open();
    QVERIFY(w);
    QCOMPARE(Screen::entries(w), QStringList());
    QCOMPARE(Screen::summary(w), QStringLiteral("Aucune ligne sur %1 ne diffère du fichier chargé.")
                                     .arg(p.sprCache.rowCount()));
    w->close();
}

void ModificationsTest::comparison_data()
{
    QTest::addColumn<QList<Line>>("other");
    QTest::addColumn<QString>("summaryTail"); // after "… de « path »."
    QTest::addColumn<QStringList>("entries");

    const QList<Line> same = smallTable();
    QList<Line> fewer = same;
    // Drops "Casque", leaving four rows against five. The missing row must not appear as an entry.
    fewer.removeLast();
    QList<Line> headerAndClass = same;
    headerAndClass[1][2] = "Tete";
    headerAndClass[3][8] = "Z";
    headerAndClass[3][9] = "carré";
    QList<Line> wider = same;
    for (Line& l : wider)
        l << "extra";
    // "Casque" has its tick on "Cou" in the other file and on "Tête" in the working table. Entries
    // read from the other file towards the working table, so this gives "gagne Tête ; perd Cou".
    // The added eleventh column yields no entry.
    wider[4][2] = " ";
    wider[4][3] = "x";

    // The working table: line 1's gold stored as 1500 and its "Tête" ticked with "C+".
    QTest::newRow("the same table: only the stored line")
        << same << QString()
        << QStringList{"Ligne 1, Épée de la Brume : gagne Tête ; or 2000 → 1500"};
    QTest::newRow("fewer lines: the shared ones compared")
        << fewer
        << QStringLiteral(" Les tableaux n'ont pas le même nombre de lignes (5 ici, 4 dans "
                          "l'autre) : seules les 4 premières sont comparées.")
        << QStringList{"Ligne 1, Épée de la Brume : gagne Tête ; or 2000 → 1500"};
    QTest::newRow("a header and a class: the header line not chosen")
        << headerAndClass << QString()
        << QStringList{"En-tête, ligne 2 : cellules changées",
                       "Ligne 1, Épée de la Brume : gagne Tête ; or 2000 → 1500",
                       "Ligne 2, Bouclier : classe changée ; description changée"};
    QTest::newRow("more columns: the shared ones compared, slots by this table's columns")
        << wider
        << QStringLiteral(" Les tableaux n'ont pas le même nombre de colonnes (10 colonnes ici, "
                          "11 colonnes dans l'autre) : seules les 10 premières sont comparées.")
        << QStringList{"Ligne 1, Épée de la Brume : gagne Tête ; or 2000 → 1500",
                       "Ligne 3, Casque : gagne Tête ; perd Cou"};
}

void ModificationsTest::comparison()
{
    QFETCH(QList<Line>, other);
    QFETCH(QString, summaryTail);
    QFETCH(QStringList, entries);

    Screen s;
    s.start(s.write(QStringLiteral("Artraits.txt"), smallTable(), true));
    MainParts& p = s.parts();
    WindowHarness::clickCell(s.window->sprCreatView(), 1, layout::ListNameColumn);
    WindowHarness::clickCell(s.window->sprValeursView(), 1, layout::SlotTickColumn);
    QTest::mouseClick(p.txtOR, Qt::LeftButton);
    // Typing must replace the old 2000; without the selection the digits would be inserted into
    // it.
    p.txtOR->selectAll();
    QTest::keyClicks(p.txtOR, QStringLiteral("1500"));
    WindowHarness::press(p.cmdPlus);
    // Same file name in a subfolder, so only the full path tells it from the loaded table.
    const QString otherPath = s.write(QStringLiteral("autre/Artraits.txt"), other, true);
    // Taken before the comparison, to show afterwards that picking a file there leaves the main
    // window's own choice alone.
    const QString chosenBefore = p.sFichier;
    const QString boxBefore = p.txtFichierExt->text();

    QDialog* w = s.open();
    QVERIFY(w);
    // Queued before the press, since the button asks for a file and the harness's dialogs answer
    // from this list.
    s.dialogs.files.push_back(otherPath);
    WindowHarness::press(w->findChild<QPushButton*>("cmdComparer"));
    // A changed header counts as a differing line too: three entries give "3 lignes sur 5
    // diffèrent", one gives "1 ligne sur 5 diffère".
    const int differing = int(entries.size());
    // The three texts go into one arg() call, which fills the places in a single pass, so a "%1"
    // inside the path would stay as it is.
    QCOMPARE(Screen::summary(w),
             QStringLiteral("%1 sur 5 %2 de « %3 ».")
                     .arg(differing == 1 ? QStringLiteral("1 ligne")
                                         : QStringLiteral("%1 lignes").arg(differing),
                          differing == 1 ? QStringLiteral("diffère") : QStringLiteral("diffèrent"),
                          QDir::toNativeSeparators(otherPath)) +
                 summaryTail);
    // Also settles that both lists have the same length, which entries.at(i) in the loop below
    // relies on.
    QCOMPARE(Screen::entries(w), entries);
    auto* list = w->findChild<QListWidget*>("lstModifications");
    // A header entry has no row in the main list to go to, so it must not be selectable; the
    // others must be.
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(bool(list->item(i)->flags() & Qt::ItemIsSelectable),
                 !entries.at(i).startsWith(QStringLiteral("En-tête")));
    // Only read: the file that "Construction..." would read is still the one chosen with "...".
    QCOMPARE(p.sFichier, chosenBefore);
    QCOMPARE(p.txtFichierExt->text(), boxBefore);
    QCOMPARE(p.sprCache.text(3, layout::GoldColumn), QStringLiteral("1500"));
    // A double click on the last entry closes the window on its line.
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    // What a player's double click delivers: press, release, double-click press, release.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, last.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, last.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, last.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, last.center());
    QTRY_VERIFY(!s.window->findChild<QDialog*>("frmModifications"));
    // The last entry is a "Ligne n" one in each data row: "Ligne 3, Casque : ..." gives 3. A
    // header entry in last place would parse to 0, so new data rows need an item entry at the end.
    const QString lastEntry = entries.last();
    QCOMPARE(p.sprCreat.activeRow(),
             lastEntry.section(QLatin1Char(','), 0, 0).section(QLatin1Char(' '), 1).toInt());
}

QTEST_MAIN(ModificationsTest)
#include "tst_modifications.moc"
