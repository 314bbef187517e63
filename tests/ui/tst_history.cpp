/*
 * Checks undo and redo in the main window by driving it with simulated clicks and keys. Each row
 * of steps_data() gives a sequence of step words and the state expected after the last one.
 * steps() opens a fresh window on a small table, hands the words one by one to Window::run() and
 * stops at the first failed step. It then compares the working table, the list's markers, the gold
 * box, the unsaved state and the two menu captions. Since the window is new for each row, its
 * history holds nothing but that row's own steps.
 */
#include "support/window_harness.h"
#include "tables/trait_layout.h"
#include "ui/grid_view.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// Also the number of the last column, Description, where the badge rows expect their text.
constexpr int Columns = 10; // hands in columns 6 and 7: the header has no second "1"
constexpr int Lines = 55;   // the badge's row 52 among them
constexpr int BadgeRow = 52;
// The quotation marks at both ends and the line breaks are part of the cell's text, so the
// comparison covers them too.
const QString BadgeText = QStringLiteral("\"{Médaille du Courage}\n\n"
                                         "La médaille du courage augmente votre Moral de +1\n"
                                         "Et immunise vos troupes contre les sorts d'Esprit.\"");

QList<Line> historyTable()
{
    QList<Line> lines{
        {"Artraits", "", "", "", "", "", "", "", "", ""},
        {"Nom", "Or", "Tete", "Cou", "Torse", "MainG", "MainD", "Pieds", "Classe", "Description"},
        {"Épée de la Brume", "2000", " ", " ", " ", "x", " ", " ", "A", "lame"},
        {"Bouclier & lance", "500", "", "", "", "", " x ", "", "B", "rond"},
    };
    for (int k = 3; k <= Lines; ++k)
        lines << Line{QStringLiteral("Objet %1").arg(k), "100", "", "", "", "", "", "", "C",
                      k + 2 == BadgeRow ? "ancien" : "d"};
    return lines;
}

// The harness opened on historyTable(), with the step words on top. Its helpers check with
// QVERIFY, which returns only from the helper itself, so the caller has to ask afterwards whether
// the test failed.
struct Window : WindowHarness {
    explicit Window()
    {
        construct(write("Artraits.txt", historyTable()));
        // QVERIFY would merely leave the constructor and let the steps run without a focus widget,
        // so a window that stays inactive ends the program.
        if (!showActive())
            qFatal("the main window never became active");
    }
    QAction* item(const char* name) { return window->findChild<QAction*>(name); }
    // Sends the key to whatever has the focus, so Ctrl+Z right after a "gold" step goes to the
    // gold box. The focus is looked up again for the release because the press may have moved it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QVERIFY(QApplication::focusWidget());
        QTest::keyPress(QApplication::focusWidget(), k, mods);
        QTest::keyRelease(QApplication::focusWidget(), k, mods);
    }
    // A click on the bar's menu, then one on its item.
    void menuItem(const char* menuName, const char* itemName)
    {
        QMenuBar* bar = window->menuBar();
        auto* menu = bar->findChild<QMenu*>(menuName);
        QAction* action = window->findChild<QAction*>(itemName);
        QVERIFY(menu && action);
        // A menu's title is not a widget of its own, so the click aims at the rectangle the bar
        // gives to the menu's action.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
        // The offscreen platform leaves no window active once a popup closed; a desktop gives
        // the focus back to where it was.
        window->activateWindow();
        // A key step may come next, and it finds no focus widget until the window is active again.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Splits a step at its first colon: "gold:1500" gives the verb gold and the argument 1500,
    // while "undo" has an empty argument. The number after "sel" is a list row. The one after
    // "tick" is a row of the slot table, where 1 is Tete and 2 is Cou, the working table's columns
    // 3 and 4.
    void run(const QString& step)
    {
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        MainParts& p = parts();
        if (verb == "sel") {
            clickCell(window->sprCreatView(), arg.toInt(), layout::ListNameColumn);
        } else if (verb == "tick") {
            clickCell(window->sprValeursView(), arg.toInt(), layout::SlotTickColumn);
        } else if (verb == "gold") {
            QTest::mouseClick(p.txtOR, Qt::LeftButton);
            // The typed digits replace the selection; without it they would be inserted into the
            // gold already there.
            p.txtOR->selectAll();
            QTest::keyClicks(p.txtOR, arg);
        } else if (verb == "C+") {
            press(p.cmdPlus);
        } else if (verb == "C-") {
            press(p.cmdMoins);
        } else if (verb == "ambi") {
            menuItem("mnu_01", "mnu_01_1");
        } else if (verb == "badge") {
            menuItem("mnu_01", "mnu_01_2");
        } else if (verb == "undo") {
            // Depends on the focus, unlike "menuUndo", which picks the item from the menu.
            key(Qt::Key_Z, Qt::ControlModifier);
        } else if (verb == "redo") {
            key(Qt::Key_Y, Qt::ControlModifier);
        } else if (verb == "redoShift") {
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (verb == "menuUndo") {
            menuItem("mnu_03", "mnuAnnuler");
        } else if (verb == "menuRedo") {
            menuItem("mnu_03", "mnuRetablir");
        } else if (verb == "build") {
            press(p.cmdConstruct);
        } else if (verb == "save") {
            saveAs(QStringLiteral("Essai"));
        } else {
            // A misspelt step fails its row instead of being passed over.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // Queued events run now, so the next step or the final checks meet a settled window.
        QApplication::processEvents();
    }
};

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
};

void HistoryTest::steps_data()
{
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QStringList>("cells"); // "row,column=text" of the working table
    QTest::addColumn<QList<int>>("red");    // list rows 1 to 3 that carry the marker
    QTest::addColumn<QString>("gold");      // what the panel's gold box shows
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("undoCaption");
    QTest::addColumn<QString>("redoCaption");

    const QString nothingToUndo = QStringLiteral("&Annuler");
    const QString nothingToRedo = QStringLiteral("Ré&tablir");
    const QString undoPlus1 = QStringLiteral("&Annuler C+ (Épée de la Brume)");
    const QString redoPlus1 = QStringLiteral("Ré&tablir C+ (Épée de la Brume)");
    // "3,3= " expects exactly one space and "4,6=" an empty text, each as historyTable() wrote it.
    const QStringList loaded1{"3,2=2000", "3,3= ", "3,7= ", "4,6="};

    QTest::newRow("C+ undone: the line and the panel as loaded, nothing unsaved")
        << QStringList{"sel:1", "tick:1", "gold:1500", "C+", "undo"} << loaded1 << QList<int>{}
        << "2000" << false << nothingToUndo << redoPlus1;
    QTest::newRow("C+ undone, then redone with Ctrl+Y")
        << QStringList{"sel:1", "tick:1", "gold:1500", "C+", "undo", "redo"}
        << QStringList{"3,2=1500", "3,3=x", "3,4= "} << QList<int>{1} << "1500" << true << undoPlus1
        << nothingToRedo;
    QTest::newRow("three C+, two undone: the panel refilled only for the line it shows")
        << QStringList{"sel:1", "gold:1500", "C+", "gold:1400", "C+",
                       "sel:2", "tick:2",    "C+", "undo",      "undo"}
        << QStringList{"3,2=1500", "4,4="} << QList<int>{1} << "500" << true << undoPlus1
        << redoPlus1;
    QTest::newRow("C- undone: the stored line and its marker come back")
        << QStringList{"sel:1", "gold:1500", "C+", "C-", "undo"} << QStringList{"3,2=1500"}
        << QList<int>{1} << "1500" << true << undoPlus1
        << QStringLiteral("Ré&tablir C- (Épée de la Brume)");
    // Ticking twice leaves the box as it was, so "C+" stores what is already there. The marker and
    // the undo step still appear.
    QTest::newRow("a C+ that changes no cell: a step, nothing unsaved")
        << QStringList{"sel:1", "tick:1", "tick:1", "C+"} << loaded1 << QList<int>{1} << "2000"
        << false << undoPlus1 << nothingToRedo;
    QTest::newRow("that C+ undone takes the marker away")
        << QStringList{"sel:1", "tick:1", "tick:1", "C+", "undo"} << loaded1 << QList<int>{}
        << "2000" << false << nothingToUndo << redoPlus1;
    // Qt reads a single & in a caption as the mark of a shortcut letter, so the name's own & has
    // to be doubled.
    QTest::newRow("an artifact's & stays a character in the caption")
        << QStringList{"sel:2", "tick:1", "C+"} << QStringList{"4,3=x"} << QList<int>{2} << "500"
        << true << QStringLiteral("&Annuler C+ (Bouclier && lance)") << nothingToRedo;
    QTest::newRow("the ambidexterity leaves the panel alone")
        << QStringList{"gold:1700", "ambi"} << QStringList{"3,7=x", "4,6=x", "4,7= x "}
        << QList<int>{} << "1700" << true << QStringLiteral("&Annuler l'ambidextrie")
        << nothingToRedo;
    // The typed 1700 was never stored with "C+", so the refill brings back the table's 2000. The
    // menu is used because Ctrl+Z would go to the gold box.
    QTest::newRow("its undo from the menu refills the panel that shows a changed line")
        << QStringList{"gold:1700", "ambi", "menuUndo"} << loaded1 << QList<int>{} << "2000"
        << false << nothingToUndo << QStringLiteral("Ré&tablir l'ambidextrie");
    QTest::newRow("its redo from the menu refills it too")
        << QStringList{"ambi", "menuUndo", "gold:1700", "menuRedo"} << QStringList{"3,7=x", "4,6=x"}
        << QList<int>{} << "2000" << true << QStringLiteral("&Annuler l'ambidextrie")
        << nothingToRedo;
    QTest::newRow("Ctrl+Z in the gold box undoes its text, not the table")
        << QStringList{"ambi", "gold:1700", "undo"} << QStringList{"3,7=x"} << QList<int>{}
        << "2000" << true << QStringLiteral("&Annuler l'ambidextrie") << nothingToRedo;
    // Column 7 stays blank, so the ambidexterity was not redone. Text typed in the box alone does
    // not count as an unsaved change.
    QTest::newRow("Ctrl+Y in the gold box redoes its text, not the table")
        << QStringList{"ambi", "menuUndo", "gold:1700", "undo", "redo"} << QStringList{"3,7= "}
        << QList<int>{} << "1700" << false << nothingToUndo
        << QStringLiteral("Ré&tablir l'ambidextrie");
    QTest::newRow("the badge undone, then redone with Ctrl+Shift+Z")
        << QStringList{"badge", "undo", "redoShift"}
        << QStringList{QStringLiteral("%1,%2=%3").arg(BadgeRow).arg(Columns).arg(BadgeText)}
        << QList<int>{} << "2000" << true
        << QStringLiteral("&Annuler la rectification de la médaille du courage") << nothingToRedo;
    QTest::newRow("the badge undone: its description as loaded")
        << QStringList{"badge", "undo"}
        << QStringList{QStringLiteral("%1,%2=ancien").arg(BadgeRow).arg(Columns)} << QList<int>{}
        << "2000" << false << nothingToUndo
        << QStringLiteral("Ré&tablir la rectification de la médaille du courage");
    // The file holds 1500 and the table 2000 again, so there is something to save although nothing
    // is left to undo.
    QTest::newRow("undone below a save: unsaved")
        << QStringList{"sel:1", "gold:1500", "C+", "save", "undo"} << QStringList{"3,2=2000"}
        << QList<int>{} << "2000" << true << nothingToUndo << redoPlus1;
    QTest::newRow("redone back to the save: saved")
        << QStringList{"sel:1", "gold:1500", "C+", "save", "undo", "redo"}
        << QStringList{"3,2=1500"} << QList<int>{1} << "1500" << false << undoPlus1
        << nothingToRedo;
    QTest::newRow("a step after an undo drops what could be redone")
        << QStringList{"sel:1", "gold:1500", "C+", "undo", "sel:2", "tick:1", "C+"}
        << QStringList{"3,2=2000", "4,3=x"} << QList<int>{2} << "500" << true
        << QStringLiteral("&Annuler C+ (Bouclier && lance)") << nothingToRedo;
    // Before the construction both directions hold a step, "C+" to undo and the ambidexterity to
    // redo, so the row shows that both are dropped.
    QTest::newRow("a construction clears the history")
        << QStringList{"sel:1", "gold:1500", "C+", "ambi", "undo", "build"} << loaded1
        << QList<int>{} << "2000" << false << nothingToUndo << nothingToRedo;
}

void HistoryTest::steps()
{
    QFETCH(QStringList, sequence);
    QFETCH(QStringList, cells);
    QFETCH(QList<int>, red);
    QFETCH(QString, gold);
    QFETCH(bool, unsaved);
    QFETCH(QString, undoCaption);
    QFETCH(QString, redoCaption);

    Window w;
    for (const QString& step : sequence) {
        w.run(step);
        // A failed check inside run() returns only from there; without this test the remaining
        // steps would act on a window in the wrong state.
        if (QTest::currentTestFailed())
            return;
    }
    MainParts& p = w.parts();
    for (const QString& cell : cells) {
        const int row = cell.section(QLatin1Char(','), 0, 0).toInt();
        // "3,2=2000" is cut at "=" first and then at the comma, giving column 2. The expected text
        // is everything after the first "=", so it may itself hold commas.
        const int col = cell.section(QLatin1Char('='), 0, 0).section(QLatin1Char(','), 1).toInt();
        QCOMPARE(p.sprCache.text(row, col), cell.section(QLatin1Char('='), 1));
    }
    // Compared both ways: a listed row must carry the marker and an unlisted one must not.
    for (int listRow = 1; listRow <= 3; ++listRow)
        QCOMPARE(p.sprCreat.backColor(listRow, layout::ListMarkerColumn) == layout::MarkerColor,
                 red.contains(listRow));
    QCOMPARE(p.txtOR->text(), gold);
    QCOMPARE(p.unsaved.tableChanged(), unsaved);
    QAction* undo = w.item("mnuAnnuler");
    QAction* redo = w.item("mnuRetablir");
    QVERIFY(undo && redo);
    QCOMPARE(undo->text(), undoCaption);
    QCOMPARE(redo->text(), redoCaption);
    // A bare caption means that there is no step in that direction, and the item must then be
    // disabled.
    QCOMPARE(undo->isEnabled(), undoCaption != QStringLiteral("&Annuler"));
    QCOMPARE(redo->isEnabled(), redoCaption != QStringLiteral("Ré&tablir"));
    // "C-" follows the selected line's marker, also after an undo or a redo.
    QCOMPARE(p.cmdMoins->isEnabled(),
             p.sprCreat.backColor(p.sprCreat.activeRow(), layout::ListMarkerColumn) ==
                 layout::MarkerColor);
}

QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
