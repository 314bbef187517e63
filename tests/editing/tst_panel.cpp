/*
 * Drives the main window's editing panel through its event handlers and real key presses, and
 * compares the boxes, the slot table and the two line buttons with what an event should leave.
 * Each test makes its own WindowHarness; those that need a table write a small Artraits.txt and
 * construct from it, which puts the first artifact on the panel. In a file of N columns the last
 * two are class and description, and slot row j shows column j + 2, so there are N - 4 slot rows.
 * List row r is row r + 2 of sprCache and sprSauve, after the title and header lines.
 */
#include "support/window_harness.h"

#include "editing/line_store.h"
#include "tables/trait_layout.h"

#include <QSignalSpy>

using namespace gildrake;
using namespace gildrake::testing;

class PanelTest : public QObject
{
    Q_OBJECT
private slots:
    void onlyExactXTicks_data();
    void onlyExactXTicks();
    void blankNamesHideAFilledPanel_data();
    void blankNamesHideAFilledPanel();
    void slotTableFollowsTheWidth_data();
    void slotTableFollowsTheWidth();
    void lineButtonsEventByEvent();
    void minusFollowsTheMarker();
    void everyListEventRefreshes();
    void refreshBeforeAnyConstruction();
    void programTextsAreNotCut();
    void wideTable();
};

void PanelTest::onlyExactXTicks_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("box");
    QTest::newRow("x") << "x"
                       << "1";
    QTest::newRow("X") << "X"
                       << "0";
    QTest::newRow("space before") << " x"
                                  << "0";
    QTest::newRow("space after") << "x "
                                 << "0";
    QTest::newRow("1") << "1"
                       << "0";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("space") << " "
                           << "0";
}

// File columns 3 to 6 become slot rows 1 to 4, so the cell under test, in column 5, is read back
// from row 3.
void PanelTest::onlyExactXTicks()
{
    QFETCH(QString, cell);
    QFETCH(QString, box);
    WindowHarness e;
    MainParts& p = e.parts();
    // The case under test in the third slot; the others pin the order of the rows.
    e.construct(
        e.write("Artraits.txt", traitTable({{"Anneau", "10", "x", "", cell, "x", "A", "d"}})));
    const QStringList names{"Tete1", "Cou", "Main1", "Main2"};
    // Row 2 comes from an empty cell and rows 1 and 4 from an "x", so a result shifted by one row
    // fails whichever value box has.
    const QStringList boxes{"1", "0", box, "1"};
    QCOMPARE(p.sprValeurs.rowCount(), 4);
    for (int j = 1; j <= 4; ++j) {
        QVERIFY(p.sprValeurs.isCheckBox(j, 1));
        QCOMPARE(p.sprValeurs.checkBoxLabel(j, 1), QStringLiteral("Autorisation"));
        QVERIFY(!p.sprValeurs.isLocked(j, 1));
        QCOMPARE(p.sprValeurs.text(j, 1), boxes[j - 1]);
        QCOMPARE(p.sprValeurs.text(j, 2), names[j - 1]);
        QVERIFY(p.sprValeurs.isLocked(j, 2));
    }
}

void PanelTest::blankNamesHideAFilledPanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
    QTest::newRow("a tab is content") << "\t" << true;
    QTest::newRow("spaces around a name") << "  a  " << true;
}

// A blank name hides the panel but must not stop the refresh: gold 42, class K and the ticks of
// slots 1 and 3 are expected behind a hidden panel just as in a shown one.
void PanelTest::blankNamesHideAFilledPanel()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.write("Artraits.txt", traitTable({{"Avant", "1", "", "", "", "", "A", "d"},
                                                    {"x", "42", "x", " ", "x", "", "K", "d"}})));
    // The name goes in after loading, as a cell text: a tab could not sit in a file's field.
    p.sprSauve.setText(4, 1, name);
    // List row 2 is table row 4, so the backup and the list get the same name.
    p.sprCreat.setText(2, 2, name);
    // No line was stored with "C+" in this test, so the "C-" button checked at the end can only
    // come on through this colour.
    p.sprCreat.setBackColor(2, 1, layout::MarkerColor);

    e.select(2);
    QCOMPARE(e.panelShown(), shown);
    QCOMPARE(p.txtOR->text(), QStringLiteral("42"));
    QCOMPARE(p.txtClasse->text(), QStringLiteral("K"));
    QCOMPARE(p.sprValeurs.text(1, 1), QStringLiteral("1"));
    QCOMPARE(p.sprValeurs.text(3, 1), QStringLiteral("1"));
    QVERIFY(!e.plusOn());
    QVERIFY(e.minusOn());
}

void PanelTest::slotTableFollowsTheWidth_data()
{
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QStringList>("boxes");
    // With four columns gold and class are neighbours and N - 4 leaves no slot row; a fifth column
    // gives exactly one.
    QTest::newRow("N = 4: no slot")
        << QList<Line>{{"l1"}, {"Nom", "Or", "Classe", "Desc"}, {"Arc", "12", "B", "d"}}
        << QStringList();
    QTest::newRow("N = 5: one slot, column 3")
        << QList<Line>{{"l1"},
                       {"Nom", "Or", "Tete", "Classe", "Desc"},
                       {"Arc", "12", "x", "B", "d"}}
        << QStringList{"1"};
}

void PanelTest::slotTableFollowsTheWidth()
{
    QFETCH(QList<Line>, lines);
    QFETCH(QStringList, boxes);
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.write("Artraits.txt", lines));
    QCOMPARE(p.sprValeurs.rowCount(), int(boxes.size()));
    for (int j = 1; j <= boxes.size(); ++j) {
        QCOMPARE(p.sprValeurs.text(j, 1), boxes[j - 1]);
        QCOMPARE(p.sprValeurs.text(j, 2), QStringLiteral("Tete"));
    }
    QCOMPARE(p.txtOR->text(), QStringLiteral("12"));
    QCOMPARE(p.txtClasse->text(), QStringLiteral("B"));
    QVERIFY(e.panelShown());
}

// The panel's state table, one event after another on the same window.
void PanelTest::lineButtonsEventByEvent()
{
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.write("Artraits.txt", traitTable({{"Anneau", "10", "x", "", "", "", "A", "d"},
                                                    {"Cape", "20", "", "", "", "", "B", "d"}})));
    QVERIFY(!e.plusOn());

    // The click handlers take the column first and then the row, the reverse of text(row, column):
    // this is column 2 of row 1.
    sprValeurs_Click(p, 2, 1); // a slot name
    QVERIFY(!e.plusOn());
    sprValeurs_Click(p, 1, 3); // the check-box column, whether or not a box changed
    QVERIFY(e.plusOn());
    QVERIFY(e.panelShown());

    e.select(1); // the line already selected: still a refresh
    QVERIFY(!e.plusOn());

    // Typing in the gold box, even back to the same text.
    p.txtOR->setFocus();
    // Backspace leaves "1" and the typed 0 makes "10" again, so "C+" follows the change event and
    // not a comparison with the stored gold.
    QTest::keyClick(p.txtOR, Qt::Key_Backspace);
    QTest::keyClicks(p.txtOR, "0");
    QCOMPARE(p.txtOR->text(), QStringLiteral("10"));
    QVERIFY(e.plusOn());

    // Filling the box during a refresh raises its change handler, yet the refresh ends off.
    QSignalSpy changes(p.txtOR, &QLineEdit::textChanged);
    e.select(2);
    // Gold goes from 10 to 20 in one step. QLineEdit emits textChanged only when the text differs,
    // so two lines with equal gold would give no signal here.
    QCOMPARE(changes.size(), 1);
    QVERIFY(!e.plusOn());

    // A check box changed without a click, and a new class text, switch nothing.
    p.sprValeurs.setText(1, 1, "1");
    p.txtClasse->setText("Z");
    QVERIFY(!e.plusOn());

    txtOR_Change(p);
    QVERIFY(e.plusOn());
}

void PanelTest::minusFollowsTheMarker()
{
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.write("Artraits.txt", traitTable({{"Anneau", "10", "x", "", "", "", "A", "d"},
                                                    {"Cape", "20", "", "", "", "", "B", "d"}})));
    e.select(1);
    // Only the handler runs and no box changes, so "C+" stores the values the line already had.
    // The line is marked all the same and "C-" comes on.
    sprValeurs_Click(p, 1, 1);
    cmdPlus_Click(p);
    QVERIFY(e.minusOn());
    e.select(2);
    QVERIFY(!e.minusOn());
    QVERIFY(!e.plusOn());
    e.select(1);
    QVERIFY(e.minusOn());
    QVERIFY(!e.plusOn());
}

// Any key release or click refreshes from the active row and drops what was not stored.
void PanelTest::everyListEventRefreshes()
{
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.write("Artraits.txt", traitTable({{"Anneau", "10", "x", "", "", "", "A", "d"},
                                                    {"Cape", "20", "", "x", "", "", "B", "d"}})));
    // The handlers are called without a real key press, so row 2 stays active through the loop,
    // even for Qt::Key_Down. Its line has gold 20 and only slot 2 ticked.
    p.sprCreat.setActiveRow(2);
    for (int key : {int(Qt::Key_Shift), int(Qt::Key_A), int(Qt::Key_Down)}) {
        // Both edits are made again on each pass, so every key has to undo them by itself.
        p.txtOR->setText("777");
        p.sprValeurs.setText(1, 1, "1");
        sprCreat_KeyUp(p, key, 0);
        QCOMPARE(p.txtOR->text(), QStringLiteral("20"));
        QCOMPARE(p.sprValeurs.text(1, 1), QStringLiteral("0"));
        QCOMPARE(p.sprValeurs.text(2, 1), QStringLiteral("1"));
        QVERIFY(!e.plusOn());
    }
    // The active row decides, not the clicked cell's row.
    sprCreat_Click(p, 1, 1);
    QCOMPARE(p.txtOR->text(), QStringLiteral("20"));
}

void PanelTest::refreshBeforeAnyConstruction()
{
    WindowHarness e;
    MainParts& p = e.parts();
    // Row 0 means that no row is active. Both list handlers must cope with that and with empty
    // tables.
    QCOMPARE(p.sprCreat.activeRow(), 0);
    sprCreat_Click(p, 1, 1);
    sprCreat_KeyUp(p, Qt::Key_Down, 0);
    QVERIFY(!e.panelShown());
    QVERIFY(!e.plusOn());
    QVERIFY(!e.minusOn());
    QCOMPARE(p.sprValeurs.rowCount(), 0);
    QCOMPARE(p.txtOR->text(), QString());
}

void PanelTest::programTextsAreNotCut()
{
    WindowHarness e;
    MainParts& p = e.parts();
    const int goldLimit = p.txtOR->maxLength();
    const int classLimit = p.txtClasse->maxLength();
    // QLineEdit cuts setText at maxLength, so a gold five characters too long shows whether the
    // limit was raised before the box was filled.
    const QString gold = QString(goldLimit + 5, QLatin1Char('9'));
    e.construct(e.write("Artraits.txt", traitTable({{"Long", gold, "", "", "", "", "ABC", "d"},
                                                    {"Court", "5", "", "", "", "", "C", "d"}})));
    QCOMPARE(p.txtOR->text(), gold);
    QCOMPARE(p.txtClasse->text(), QStringLiteral("ABC"));
    p.txtOR->setFocus();
    // The cursor goes to the end with nothing selected: a selection would be replaced by the typed
    // digit, while a plain insertion is refused by a full box.
    p.txtOR->end(false);
    QTest::keyClicks(p.txtOR, "1");
    QCOMPARE(p.txtOR->text(), gold); // widened for the program's text, not for typing

    // Back on a short line the user again types within the designed limits.
    e.select(2);
    QCOMPARE(p.txtOR->maxLength(), goldLimit);
    QCOMPARE(p.txtClasse->maxLength(), classLimit);
    p.txtOR->setFocus();
    QTest::keyClicks(p.txtOR, QString(goldLimit + 3, QLatin1Char('1')));
    QCOMPARE(p.txtOR->text().size(), goldLimit);
}

void PanelTest::wideTable()
{
    // Columns 3 to 1998 are slots, 1996 in all, and hold "x" when the column number divides by 3.
    // Row 1000 is column 1002 and ticked; row 2 is column 4 and not.
    constexpr int columns = 2000;
    Line header{"Nom", "Or"}, line{"Large", "3"};
    for (int c = 3; c <= columns - 2; ++c) {
        header << QStringLiteral("S%1").arg(c);
        line << (c % 3 == 0 ? "x" : "");
    }
    header << "Classe"
           << "Desc";
    line << "Z"
         << "d";
    WindowHarness e;
    MainParts& p = e.parts();
    e.construct(e.write("Artraits.txt", {{"l1"}, header, line}));

    QCOMPARE(p.sprValeurs.rowCount(), columns - 4);
    for (int j : {1, 2, 1000, columns - 4}) {
        const int c = j + 2;
        QCOMPARE(p.sprValeurs.text(j, 1), QString(c % 3 == 0 ? "1" : "0"));
        QCOMPARE(p.sprValeurs.text(j, 2), QStringLiteral("S%1").arg(c));
    }
    QCOMPARE(p.txtClasse->text(), QStringLiteral("Z"));

    // Far slot columns round-trip through "C+" and back through "C-".
    p.sprValeurs.setText(columns - 5, 1, "1"); // column 1997, empty in the file
    // setText raises no click, so the handler is called for row 1995, which is column 1997, before
    // the line is stored.
    sprValeurs_Click(p, 1, columns - 5);
    cmdPlus_Click(p);
    QCOMPARE(p.sprCache.text(3, columns - 3), QStringLiteral("x"));
    // Column 1996 was empty in the file. Storing a line writes an unticked slot as one space, so
    // "C+" can change cells that nobody edited.
    QCOMPARE(p.sprCache.text(3, columns - 4), QStringLiteral(" "));
    QCOMPARE(p.sprCache.text(3, columns - 2), QStringLiteral("x"));
    QCOMPARE(p.sprCache.text(3, columns - 1), QStringLiteral("Z"));
    cmdMoins_Click(p);
    // "C-" has to bring back the whole line from the backup, including the empty cells that "C+"
    // had turned into spaces.
    for (int c = 1; c <= columns; ++c)
        QCOMPARE(p.sprCache.text(3, c), p.sprSauve.text(3, c));
}

// QTEST_MAIN makes the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
