#include "support/window_harness.h"
#include "tables/trait_layout.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QMenuBar>
#include <QtTest>

#include <functional>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

constexpr int Lines = 12;
constexpr int Slots = 4;
constexpr int StartLine = 5;
// Expected rows that depend on the list's page height.
constexpr int SomeLineAfterStart = -1;
constexpr int SomeLineBeforeStart = -2;

// Initials differ, so that typing a letter in the list finds exactly one line.
const QStringList Names{"Anneau", "Bague", "Cape",  "Dague",    "Epee",  "Fleau",
                        "Gant",   "Hache", "Icone", "Jambiere", "Kriss", "Lance"};

QList<Line> gestureTable()
{
    return namedLines(Names);
}

// The main window on screen and active, so that clicks give focus as they do for a player.
struct Screen : WindowHarness {
    GridView* list;
    GridView* slotTable;

    Screen() : list(window->sprCreatView()), slotTable(window->sprValeursView())
    {
        construct(write("Artraits.txt", gestureTable()));
        if (!showActive())
            qFatal("the main window never became active");
    }

    static QPoint at(GridView* view, int row, int col)
    {
        return view->visualRect(view->model()->index(row - 1, col - 1)).center();
    }
    void click(GridView* view, int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view->viewport(), button, {}, at(view, row, col));
    }
    // What a player's double click delivers: press, release, double-click press, release.
    void doubleClick(GridView* view, int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint p = at(view, row, col);
        QTest::mousePress(view->viewport(), button, {}, p);
        QTest::mouseRelease(view->viewport(), button, {}, p);
        QTest::mouseDClick(view->viewport(), button, {}, p);
        QTest::mouseRelease(view->viewport(), button, {}, p);
    }
    struct Cell {
        int row, col;
    };
    void drag(GridView* view, Cell from, Cell to, Qt::MouseButton button, bool move = true)
    {
        QWidget* v = view->viewport();
        const QPoint start = at(view, from.row, from.col), end = at(view, to.row, to.col);
        QTest::mousePress(v, button, {}, start);
        if (move) {
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(v, start + (end - start) * step / 4);
        }
        QTest::mouseRelease(v, button, {}, end);
    }
    void pressButton(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    int currentRow() const { return list->currentIndex().row() + 1; }
};

using Gesture = std::function<void(Screen&)>;

} // namespace

Q_DECLARE_METATYPE(Gesture)

class GesturesTest : public QObject
{
    Q_OBJECT

private slots:
    void panelFollowsTheActiveLine_data();
    void panelFollowsTheActiveLine();
    void slotBoxGestures_data();
    void slotBoxGestures();
    void keysPressTheLineButtons_data();
    void keysPressTheLineButtons();
    void oneEscapeLeavesTheMenuBar_data();
    void oneEscapeLeavesTheMenuBar();
};

void GesturesTest::panelFollowsTheActiveLine_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("line");       // where the active line ends
    QTest::addColumn<bool>("refreshed"); // false: the panel still holds the unstored edit

    constexpr int Marker = 1, Name = 2;
    const auto mouse = [](const QByteArray& tag, int line, bool refreshed, Gesture g) {
        QTest::newRow(tag.constData()) << g << line << refreshed;
    };
    mouse("left click on a name", 2, true, [](Screen& s) { s.click(s.list, 2, Name); });
    mouse("left click on a marker", 2, true, [](Screen& s) { s.click(s.list, 2, Marker); });
    mouse("left click on the selected line", StartLine, true,
          [](Screen& s) { s.click(s.list, StartLine, Name); });
    for (auto [name, button] :
         {std::pair{"right", Qt::RightButton}, std::pair{"middle", Qt::MiddleButton}}) {
        const QByteArray b(name);
        mouse(b + " click", StartLine, false,
              [button](Screen& s) { s.click(s.list, 2, Name, button); });
        mouse(b + " double click", StartLine, false,
              [button](Screen& s) { s.doubleClick(s.list, 2, Name, button); });
        mouse(b + " drag from line 6 to line 2", StartLine, false, [button](Screen& s) {
            s.drag(s.list, {6, Name}, {2, Name}, button);
        });
    }
    mouse("left drag from line 6 to line 2", 2, true, [](Screen& s) {
        s.drag(s.list, {6, Name}, {2, Name}, Qt::LeftButton);
    });
    mouse("left drag from line 2 down to line 7", 7, true, [](Screen& s) {
        s.drag(s.list, {2, Name}, {7, Marker}, Qt::LeftButton);
    });
    mouse("left press on a name, release on its marker", 2, true, [](Screen& s) {
        s.drag(s.list, {2, Name}, {2, Marker}, Qt::LeftButton);
    });
    mouse("left press on line 3, release on line 7 without a move", 3, true, [](Screen& s) {
        s.drag(s.list, {3, Name}, {7, Name}, Qt::LeftButton, false);
    });
    mouse("left double click", 2, true, [](Screen& s) { s.doubleClick(s.list, 2, Name); });

    const auto key = [](const char* tag, Qt::Key k, Qt::KeyboardModifiers mods, int line) {
        QTest::newRow(tag) << Gesture([k, mods](Screen& s) {
            s.list->setFocus();
            QTest::keyClick(s.list, k, mods);
        }) << line << true;
    };
    key("Down", Qt::Key_Down, {}, StartLine + 1);
    key("Up", Qt::Key_Up, {}, StartLine - 1);
    key("Page Down", Qt::Key_PageDown, {}, SomeLineAfterStart);
    key("Page Up", Qt::Key_PageUp, {}, SomeLineBeforeStart);
    key("Home", Qt::Key_Home, {}, StartLine);
    key("End", Qt::Key_End, {}, StartLine);
    key("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1);
    key("Ctrl+End", Qt::Key_End, Qt::ControlModifier, Lines);
    key("a letter finds its line", Qt::Key_C, {}, 3);
    // The cursor on a marker cell: the letter still looks among the names.
    for (const int col : {Marker, Name}) {
        QTest::addRow("a letter from column %d", col) << Gesture([col](Screen& s) {
            s.click(s.list, StartLine, col);
            s.click(s.slotTable, 1, 1); // the click above refreshed the panel
            QTest::keyClick(s.list, Qt::Key_H);
        }) << 8 << true;
    }
}

// Whatever moves the active line, the panel shows that line afterwards, and "C+" stores
// what the panel shows into that line and no other.
void GesturesTest::panelFollowsTheActiveLine()
{
    QFETCH(Gesture, gesture);
    QFETCH(int, line);
    QFETCH(bool, refreshed);
    Screen s;
    MainParts& p = s.parts();
    s.click(s.list, StartLine, 2);
    s.click(s.slotTable, 1, 1); // an edit not stored yet
    QVERIFY(s.plusOn());

    gesture(s);

    const int active = p.sprCreat.activeRow();
    QCOMPARE(s.currentRow(), active);
    if (line == SomeLineAfterStart)
        QVERIFY2(active > StartLine, qPrintable(QString::number(active)));
    else if (line == SomeLineBeforeStart)
        QVERIFY2(active < StartLine, qPrintable(QString::number(active)));
    else
        QCOMPARE(active, line);

    QStringList boxes = loadedBoxes(active);
    if (!refreshed)
        boxes[0] = boxes[0] == "1" ? "0" : "1";
    QCOMPARE(p.txtOR->text(), goldOf(active));
    QCOMPARE(s.panelBoxes(), boxes);
    QCOMPARE(s.plusOn(), !refreshed);

    s.click(s.slotTable, 2, 1);
    boxes[1] = boxes[1] == "1" ? "0" : "1";
    QCOMPARE(s.panelBoxes(), boxes);
    s.pressButton(p.cmdPlus);
    QCOMPARE(QApplication::focusWidget(), p.cmdMoins);

    for (int r = 1; r <= Lines; ++r) {
        const int row = layout::tableRowOfListRow(r);
        QCOMPARE(p.sprCreat.backColor(r, 1) == layout::MarkerColor, r == active);
        Line expected;
        for (int c = 1; c <= p.sprSauve.columnCount(); ++c)
            expected << p.sprSauve.text(row, c);
        if (r == active) {
            expected[layout::GoldColumn - 1] = goldOf(active);
            for (int j = 1; j <= Slots; ++j)
                expected[j + 1] = boxes.at(j - 1) == "1" ? "x" : " ";
        }
        Line stored;
        for (int c = 1; c <= p.sprCache.columnCount(); ++c)
            stored << p.sprCache.text(row, c);
        QCOMPARE(stored, expected);
    }
}

void GesturesTest::slotBoxGestures_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QStringList>("boxes"); // line 5 loads as 1 0 0 1
    QTest::addColumn<bool>("plusOn");
    constexpr int Box = 1, SlotName = 2;
    const QStringList loaded = loadedBoxes(StartLine);
    QCOMPARE(loaded, QStringList({"1", "0", "0", "1"}));

    QTest::newRow("left click on a box") << Gesture([](Screen& s) { s.click(s.slotTable, 2, Box); })
                                         << QStringList{"1", "1", "0", "1"} << true;
    QTest::newRow("two left clicks") << Gesture([](Screen& s) {
        s.click(s.slotTable, 2, Box);
        s.click(s.slotTable, 1, Box);
    }) << QStringList{"0", "1", "0", "1"}
                                     << true;
    QTest::newRow("left double click: two toggles")
        << Gesture([](Screen& s) { s.doubleClick(s.slotTable, 2, Box); }) << loaded << true;
    // Qt's own toggle would take the press on the square and leave the current cell behind,
    // so that Space would then toggle another box.
    QTest::newRow("left click on the square, then Space") << Gesture([](Screen& s) {
        const QRect cell = s.slotTable->visualRect(s.slotTable->model()->index(1, 0));
        const QPoint square(cell.left() + 8, cell.center().y());
        QTest::mouseClick(s.slotTable->viewport(), Qt::LeftButton, {}, square);
        QCOMPARE(s.slotTable->currentIndex().row(), 1);
        QTest::keyClick(s.slotTable, Qt::Key_Space);
    }) << loaded << true;
    QTest::newRow("left click on a slot name")
        << Gesture([](Screen& s) { s.click(s.slotTable, 2, SlotName); }) << loaded << false;
    QTest::newRow("right click on a box")
        << Gesture([](Screen& s) { s.click(s.slotTable, 2, Box, Qt::RightButton); }) << loaded
        << false;
    QTest::newRow("left press on a box, release on the next one") << Gesture([](Screen& s) {
        s.drag(s.slotTable, {2, Box}, {3, Box}, Qt::LeftButton);
    }) << loaded << true;
    // From the keyboard alone: onto the slot name, Left to its box, then Space.
    QTest::newRow("Space on a box") << Gesture([](Screen& s) {
        s.click(s.slotTable, 2, SlotName);
        QTest::keyClick(s.slotTable, Qt::Key_Left);
        QTest::keyClick(s.slotTable, Qt::Key_Space);
    }) << QStringList{"1", "1", "0", "1"}
                                    << true;
    QTest::newRow("Space on a slot name") << Gesture([](Screen& s) {
        s.click(s.slotTable, 2, SlotName);
        QTest::keyClick(s.slotTable, Qt::Key_Space);
    }) << loaded << false;
}

// Each toggle of a box comes with the Click that switches "C+" on, so that no change in the
// panel is one the player cannot store.
void GesturesTest::slotBoxGestures()
{
    QFETCH(Gesture, gesture);
    QFETCH(QStringList, boxes);
    QFETCH(bool, plusOn);
    Screen s;
    s.click(s.list, StartLine, 2);
    QVERIFY(!s.plusOn());

    gesture(s);

    QCOMPARE(s.panelBoxes(), boxes);
    QCOMPARE(s.plusOn(), plusOn);
    QCOMPARE(s.parts().sprCreat.activeRow(), StartLine);
}

void GesturesTest::keysPressTheLineButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// A keyboard player stores a line and takes it back; the focus walks from "C+" to "C-" to
// the list and never through the name box, whose text the next key would overwrite.
void GesturesTest::keysPressTheLineButtons()
{
    QFETCH(int, key);
    const auto k = Qt::Key(key);
    Screen s;
    MainParts& p = s.parts();
    p.txtNewName->setText(QStringLiteral("Mon essai"));
    s.click(s.list, StartLine, 2);
    s.click(s.slotTable, 2, 1);
    const int row = layout::tableRowOfListRow(StartLine);

    p.cmdPlus->setFocus();
    // Held down: the repeats must not press "C-" once the focus has moved there.
    QTest::keyPress(p.cmdPlus, k);
    QKeyEvent repeat(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(p.cmdPlus, &repeat);
    QTest::keyRelease(p.cmdPlus, k);
    QCOMPARE(p.sprCache.text(row, 4), QStringLiteral("x"));
    QCOMPARE(p.sprCreat.backColor(StartLine, 1), layout::MarkerColor);
    QVERIFY(!s.plusOn());
    QVERIFY(s.minusOn());
    QCOMPARE(QApplication::focusWidget(), p.cmdMoins);

    QTest::keyClick(QApplication::focusWidget(), k);
    QCOMPARE(p.sprCache.text(row, 4), QString());
    QCOMPARE(p.sprCreat.backColor(StartLine, 1), p.lCouleurDefaut);
    QVERIFY(!s.minusOn());
    QCOMPARE(QApplication::focusWidget(), s.list);
    QCOMPARE(p.txtNewName->text(), QStringLiteral("Mon essai"));
    QCOMPARE(p.sprCreat.activeRow(), StartLine);
}

void GesturesTest::oneEscapeLeavesTheMenuBar_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("menuKey");
    for (const char* control : {"sprCreat", "txtNewName"}) {
        QTest::addRow("%s, Alt+E", control) << control << int(Qt::Key_E);
        QTest::addRow("%s, Alt+L", control) << control << int(Qt::Key_L);
        QTest::addRow("%s, Alt+D", control) << control << int(Qt::Key_D);
    }
}

// After a menu opened from the keyboard and one Esc, the next keys go to the control that
// had the focus, not to the menu bar, where "L" would open the AutoMods and Return apply one.
void GesturesTest::oneEscapeLeavesTheMenuBar()
{
    QFETCH(QString, control);
    QFETCH(int, menuKey);
    Screen s;
    MainParts& p = s.parts();
    QWidget* focused = s.window->findChild<QWidget*>(control);
    QVERIFY(focused);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    const Grid table = p.sprCache;

    QTest::keyClick(focused, Qt::Key(menuKey), Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The window's own focus: the offscreen platform may leave the closed menu active.
    QTRY_COMPARE(s.window->focusWidget(), focused);
    QVERIFY(!s.window->menuBar()->hasFocus());

    QTest::keyClick(s.window->focusWidget(), Qt::Key_L);
    QTest::keyClick(s.window->focusWidget(), Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(s.dialogs.messages.empty()); // no AutoMod question
    QCOMPARE(tableDifference(p.sprCache, table), QString());
    if (focused == p.txtNewName)
        QCOMPARE(p.txtNewName->text(), QStringLiteral("l"));
    else
        QCOMPARE(p.sprCreat.activeRow(), Names.indexOf("Lance") + 1);
}

QTEST_MAIN(GesturesTest)
#include "tst_gestures.moc"
