/*
 * Runs the main window for real and compares it with its design: where the controls stand, how
 * they follow a resize, their captions and states, focus order, menu, grids, accessibility and
 * file drops. Each test works on a window fresh from its harness, still in the designed state, and
 * shows it itself when the load step or the focus matters. In many data tables the row's tag is
 * the object name of the control under test, so renaming a control breaks the lookup. Tests that
 * need full tables fill them only once the window is shown, because the first show empties the
 * list.
 */
#include "support/window_harness.h"
#include "tables/trait_layout.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace gildrake;

// QtTest calls the private slots in turn and wraps each data row of a test in its own init() and
// cleanup(), so no row sees what another did to the window.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // QtTest runs a slot ending in _data first, then calls the slot of the same name without the
    // ending once for each row that was added.
    void geometry_data();
    void geometry();
    void grownWindow_data();
    void grownWindow();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void fitsNoLowerThanThreeRows();
    void captions_data();
    void captions();
    void captionsFitTheirBoxes();
    void designedState_data();
    void designedState();
    void textBoxes_data();
    void textBoxes();
    void typingStopsAtTheLimit();
    void tabOrder_data();
    void tabOrder();
    void windowAfterLoad();
    void menu();
    void grids();
    void pictures();
    void screenReaders();
    void fileDrop_data();
    void fileDrop();

private:
    // Looks a control up by object name. Null, with a warning, when there is none.
    QWidget* control(const QString& name) const;
    // A list and a slot table longer than any window shows, the panel shown.
    void fillTables();
    // Where a control stands in the client area.
    QRect inClient(const QWidget* c) const;

    // Owns the window together with the temporary folder, the scripted dialogs and the pointer
    // that the tests look into.
    std::unique_ptr<testing::WindowHarness> m_harness;
    // Borrowed from the harness: valid from init() to cleanup() only.
    MainWindow* m_window = nullptr;
};

void MainWindowTest::init()
{
    // Start::Designed leaves the window unshown and its load step still to run. windowAfterLoad()
    // depends on that: it reads the title before and after the first show.
    m_harness = std::make_unique<testing::WindowHarness>(testing::WindowHarness::Start::Designed);
    m_window = m_harness->window.get();
}

void MainWindowTest::cleanup()
{
    // Cleared before the harness goes, so the borrowed pointer does not outlive the window it
    // points to.
    m_window = nullptr;
    m_harness.reset();
}

QWidget* MainWindowTest::control(const QString& name) const
{
    // The search goes down through all levels, so the controls inside the hidden panel fraRESS are
    // found like those of the client area.
    auto* w = m_window->findChild<QWidget*>(name);
    if (!w)
        qWarning("no control named %s", qPrintable(name));
    return w;
}

// Position and size in twips as designed, inside the client area or the frame.
void MainWindowTest::geometry_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    auto row = [](const char* name, int x, int y, int w, int h) {
        QTest::newRow(name) << x << y << w << h;
    };
    // From here to cmdCreer the position counts from the corner of the client area.
    row("Label1", 120, 105, 4590, 285);
    row("txtFichierExt", 120, 345, 4275, 300);
    row("cmdoFic", 4455, 345, 570, 315);
    row("cmdLoad", 5130, 345, 1740, 315);
    row("Label2", 120, 825, 5400, 285);
    row("cmdConstruct", 120, 1080, 1935, 375);
    row("Label3", 120, 1665, 5400, 285);
    row("sprCreat", 120, 1920, 6210, 2055);
    row("cmdPlus", 6360, 1920, 510, 285);
    row("cmdMoins", 6360, 2235, 510, 285);
    row("txtNewName", 1740, 4005, 1980, 285);
    row("Label21", 120, 4050, 2265, 195);
    row("fraRESS", 120, 4320, 6720, 1950);
    // 5055 x 735 twips are 337 x 49 pixels, exactly the size pictures() expects of foot.jpg.
    // Changing one means changing the other.
    row("Image1", 30, 6300, 5055, 735);
    row("Label20", 5160, 6390, 1695, 255);
    row("cmdCreer", 5160, 6630, 1695, 405);
    // This row and those after it stand inside fraRESS, so their positions count from the panel's
    // corner, not from the client area's.
    row("sprValeurs", 120, 270, 6495, 1185);
    row("Label19", 75, 1560, 1695, 270);
    row("txtOR", 1470, 1500, 1065, 285);
    row("Label4", 2670, 1560, 1695, 270);
    row("txtClasse", 3975, 1500, 390, 285);
}

void MainWindowTest::geometry()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QWidget* c = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(c);
    // Fifteen twips make a pixel at 96 dpi. Every number in the table is a multiple of 15, so the
    // division loses nothing: cmdCreer at 5160, 6630 with 1695 x 405 gives 344, 442 with 113 x 27.
    // geometry() is relative to the parent, as the table is.
    QCOMPARE(c->geometry(), QRect(x / 15, y / 15, w / 15, h / 15));
}

// Call it after the window has been shown: the load step of the first show sets the list back to
// no rows, and whatever was filled in before would be lost.
void MainWindowTest::fillTables()
{
    MainParts& p = m_window->parts();
    p.sprCreat.setRowCount(60);
    // The grids count rows and columns from 1, while the Qt models behind their views count from
    // 0.
    for (int r = 1; r <= 60; ++r)
        p.sprCreat.setText(r, 2, QStringLiteral("Artefact %1").arg(r));
    // grownWindow() expects to see all 18 of these rows at 1280 x 1000, so the two numbers go
    // together.
    p.sprValeurs.setRowCount(18);
    for (int j = 1; j <= 18; ++j) {
        p.sprValeurs.makeCheckBox(j, 1, QStringLiteral("Autorisation"), 0);
        p.sprValeurs.setText(j, 2, QStringLiteral("Emplacement %1").arg(j));
    }
    // The panel is hidden by design, and the slot table in it can only be measured once it shows.
    p.fraRESS->show();
}

QRect MainWindowTest::inClient(const QWidget* c) const
{
    // Brings the panel's controls and the window's own into one system of coordinates. sprValeurs
    // stands at 8, 18 in the panel, the panel at 8, 288, so the result is 16, 306.
    return QRect(c->mapTo(m_window->centralWidget(), QPoint(0, 0)), c->size());
}

namespace
{

// The rows a grid shows whole.
int wholeRows(const QTableView* view)
{
    // A row counts when the whole rectangle of its first cell lies in the viewport. One cut by the
    // lower edge or scrolled out of sight does not.
    int rows = 0;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->viewport()->rect().contains(view->visualRect(view->model()->index(r, 0))))
            ++rows;
    return rows;
}

// The same 21 names as in geometry_data(). fitsTheScreen() walks this list, so a new control is
// checked there only if it is added here by hand.
const QStringList EveryControl{
    "Label1",  "txtFichierExt", "cmdoFic",  "cmdLoad",  "Label2",  "cmdConstruct",
    "Label3",  "sprCreat",      "cmdPlus",  "cmdMoins", "Label21", "txtNewName",
    "fraRESS", "sprValeurs",    "Label19",  "txtOR",    "Label4",  "txtClasse",
    "Image1",  "Label20",       "cmdCreer",
};

} // namespace

// Enlarged by its border to 1280 × 1000: the list and the slot table take the height, the
// path box, the list and the slot table the width; every other control keeps its size and
// stays beside its neighbours: "C+" and "C-" beside the list, the name box under it, the
// picture in the lower left corner, "Création du fichier" in the lower right one.
void MainWindowTest::grownWindow_data()
{
    // Each row says how one control answers the extra space. The columns are independent: a
    // control may move down by the list's growth and also grow with the slot table, as fraRESS
    // does.
    QTest::addColumn<bool>("right");   // moves right by the extra width
    QTest::addColumn<bool>("wider");   // grows by it
    QTest::addColumn<QString>("down"); // moves down by the list's extra height, or both's
    QTest::addColumn<QString>("taller");
    auto row = [](const char* name, bool right, bool wider, const char* down, const char* taller) {
        QTest::newRow(name) << right << wider << QString::fromLatin1(down)
                            << QString::fromLatin1(taller);
    };
    row("Label1", false, false, "", "");
    row("txtFichierExt", false, true, "", "");
    row("cmdoFic", true, false, "", "");
    row("cmdLoad", true, false, "", "");
    row("Label2", false, false, "", "");
    row("cmdConstruct", false, false, "", "");
    row("Label3", false, false, "", "");
    row("sprCreat", false, true, "", "list");
    row("cmdPlus", true, false, "", "");
    row("cmdMoins", true, false, "", "");
    row("Label21", false, false, "list", "");
    row("txtNewName", false, false, "list", "");
    row("fraRESS", false, true, "list", "slots");
    // Moves down though it keeps its place in the panel, because the test measures in the client
    // area and the panel itself moves.
    row("sprValeurs", false, true, "list", "slots");
    row("Label19", false, false, "list+slots", "");
    row("txtOR", false, false, "list+slots", "");
    row("Label4", false, false, "list+slots", "");
    row("txtClasse", false, false, "list+slots", "");
    row("Image1", false, false, "list+slots", "");
    row("Label20", true, false, "list+slots", "");
    row("cmdCreer", true, false, "list+slots", "");
}

void MainWindowTest::grownWindow()
{
    QFETCH(bool, right);
    QFETCH(bool, wider);
    QFETCH(QString, down);
    QFETCH(QString, taller);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Has to follow the show, and precede the measuring below: wholeRows() can count only rows
    // that exist.
    fillTables();
    QWidget* c = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(c);
    auto* list = m_window->findChild<QTableView*>("sprCreat");
    auto* slotTable = m_window->findChild<QTableView*>("sprValeurs");
    // The starting place is measured rather than taken from the twips table, so this test checks
    // the movement alone and geometry() the designed place.
    const QRect designed = inClient(c);
    const int listRows = wholeRows(list);
    const int listHeight = list->height(), slotHeight = slotTable->height();

    m_window->resize(1280, 1000);
    QTRY_COMPARE(m_window->size(), QSize(1280, 1000));
    const QSize client = m_window->centralWidget()->size();
    // 459 x 470 is the designed client size. The width gains 1280 - 459 = 821 pixels; the height
    // gains what the menu bar leaves, so with a bar of 22 pixels it is 1000 - 22 - 470 = 508.
    const int extraWidth = client.width() - 459, extraHeight = client.height() - 470;
    QCOMPARE(extraWidth, 1280 - 459);
    const int listExtra = list->height() - listHeight, slotExtra = slotTable->height() - slotHeight;
    // Half the height each.
    QCOMPARE(listExtra + slotExtra, extraHeight);
    // One pixel of difference is allowed because an odd height cannot be halved: 509 splits into
    // 255 and 254.
    QVERIFY2(qAbs(listExtra - slotExtra) <= 1, qPrintable(QString::number(listExtra)));
    QVERIFY2(wholeRows(list) >= 2 * listRows, qPrintable(QString::number(wholeRows(list))));
    // All the rows fillTables() made are in view without scrolling.
    QCOMPARE(wholeRows(slotTable), 18);

    // The expected rectangle is built up from the flags of the row. translate() keeps the size,
    // while setWidth() and setHeight() keep the upper left corner, so the order of these steps
    // does not matter.
    QRect expected = designed;
    if (right)
        expected.translate(extraWidth, 0);
    if (wider)
        expected.setWidth(expected.width() + extraWidth);
    // "list+slots" contains both words, so both shifts are applied and add up to the whole extra
    // height. cmdCreer thus goes 821 pixels right and extraHeight down.
    if (down.contains("list"))
        expected.translate(0, listExtra);
    if (down.contains("slots"))
        expected.translate(0, slotExtra);
    // Compared whole, unlike the shift above: a control grows with one table at most.
    if (taller == "list")
        expected.setHeight(expected.height() + listExtra);
    if (taller == "slots")
        expected.setHeight(expected.height() + slotExtra);
    QCOMPARE(inClient(c), expected);

    // Back to the designed size, back to the designed place.
    m_window->resize(459, 470 + m_window->menuBar()->height());
    // The layout may settle only after some turns of the event loop, hence the wait before the
    // final comparison. A control that drifted on the way out and back would show up there.
    QTRY_COMPARE(m_window->centralWidget()->size(), QSize(459, 470));
    QCOMPARE(inClient(c), designed);
}

// At 96, 120, 144 and 192 dpi, as Qt gives the screen and the window manager's frame in
// device-independent pixels: a 1366 × 768 screen less a 48-pixel task bar, and a
// 2560 × 1440 one. Where the designed height does not fit, the window opens fitted to the
// area, the tables giving up rows, and every control stays on screen.
void MainWindowTest::fitsTheScreen_data()
{
    // The area is what the screen leaves to windows, and the frame is what the window manager adds
    // around one. Both are divided by the scale: at 144 dpi the height is (768 - 48) / 1.5 = 480
    // and the width 1366 / 1.5, rounded to 911.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<bool>("designed"); // the designed client size
    QTest::newRow("96 dpi, 1366 x 768") << QRect(0, 0, 1366, 720) << QMargins(1, 20, 1, 5) << true;
    QTest::newRow("120 dpi, 1366 x 768") << QRect(0, 0, 1093, 576) << QMargins(2, 17, 2, 5) << true;
    // Does not fit as designed: 470 for the client and 14 + 4 for the frame already make 488, over
    // 480 before the menu bar is counted.
    QTest::newRow("144 dpi, 1366 x 768") << QRect(0, 0, 911, 480) << QMargins(2, 14, 2, 4) << false;
    // An area that starts at y = 32, the 48-pixel bar divided by 1.5. A fit that took the origin
    // to be 0, 0 would slide under the bar.
    QTest::newRow("144 dpi, 1366 x 768, the task bar on top")
        << QRect(0, 32, 911, 480) << QMargins(2, 14, 2, 4) << false;
    QTest::newRow("192 dpi, 2560 x 1440")
        << QRect(0, 0, 1280, 696) << QMargins(1, 10, 1, 3) << true;
    // The same size again with its origin at x = 1366, so centring must count from the area's left
    // edge.
    QTest::newRow("a second screen to the right")
        << QRect(1366, 0, 911, 480) << QMargins(2, 14, 2, 4) << false;
}

void MainWindowTest::fitsTheScreen()
{
    QFETCH(QRect, area);
    QFETCH(QMargins, frame);
    QFETCH(bool, designed);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCoreApplication::processEvents(); // the window's own fit, once it is framed
    fillTables();

    // Area and frame come from the data row, not from the screen the test happens to run on.
    m_window->fitInto(area, frame);
    // geometry() leaves the window manager's frame out, so the margins are added to get the
    // rectangle that has to fit on the screen.
    const QRect outer = m_window->geometry().marginsAdded(frame);
    QTRY_VERIFY2(area.contains(outer), qPrintable(QStringLiteral("%1,%2 %3 x %4")
                                                      .arg(outer.x())
                                                      .arg(outer.y())
                                                      .arg(outer.width())
                                                      .arg(outer.height())));
    // Centred.
    QVERIFY(qAbs(outer.center().x() - area.center().x()) <= 1);
    // Halving an odd remainder may put the centre one pixel off, in either direction.
    QVERIFY(qAbs(outer.center().y() - area.center().y()) <= 1);
    const QSize client = m_window->centralWidget()->size();
    // Fitting takes from the height only; the width stays as designed in all the rows.
    QCOMPARE(client.width(), 459);
    // Either the designed height is kept, or the window with its frame uses up the full height of
    // the area: no rows are given up without need.
    if (designed)
        QCOMPARE(client.height(), 470);
    else
        QCOMPARE(outer.height(), area.height());
    // The player may enlarge it, and shrink it back to this size only.
    QCOMPARE(m_window->minimumSize(), m_window->size());

    const QRect clientRect(QPoint(0, 0), client);
    for (const QString& name : EveryControl) {
        QWidget* c = control(name);
        // Containment in the client area is enough here, since the outer rectangle was already
        // found to lie within the screen area.
        QVERIFY2(clientRect.contains(inClient(c)), qPrintable(name));
    }
    // Three whole rows is the floor below which neither table is squeezed;
    // fitsNoLowerThanThreeRows() tests the floor itself.
    for (const char* grid : {"sprCreat", "sprValeurs"})
        QVERIFY2(wholeRows(m_window->findChild<QTableView*>(grid)) >= 3, grid);
    // With the designed height kept, the lowest button stands where geometry_data() puts it: 5160
    // / 15 = 344 and 6630 / 15 = 442.
    if (designed)
        QCOMPARE(inClient(control("cmdCreer")), QRect(344, 442, 113, 27));
}

// A screen too low for even three rows of each table: the window keeps them, and its title
// bar and left edge stay on the screen so that it can be moved.
void MainWindowTest::fitsNoLowerThanThreeRows()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCoreApplication::processEvents();
    fillTables();
    // The frame takes 25 of these 300 pixels, which leaves 275 for the menu bar and the client
    // area together.
    const QRect area(0, 0, 800, 300);
    const QMargins frame(1, 20, 1, 5);
    m_window->fitInto(area, frame);
    QTRY_COMPARE(m_window->centralWidget()->height(), m_window->smallestClientHeight());
    // Shows that the tables did give up rows before the floor was reached.
    QVERIFY(m_window->smallestClientHeight() < 470);
    const QRect outer = m_window->geometry().marginsAdded(frame);
    // The window is too tall for the area, so it is aligned to the top rather than centred:
    // centring would push the title bar above the screen. Across there is room, and it is centred
    // as usual.
    QCOMPARE(outer.top(), area.top());
    QVERIFY(qAbs(outer.center().x() - area.center().x()) <= 1);
    for (const char* grid : {"sprCreat", "sprValeurs"})
        QCOMPARE(wholeRows(m_window->findChild<QTableView*>(grid)), 3);
}

void MainWindowTest::captions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("bold");
    // Captions and tips hold accented letters and are read as UTF-8. An empty tip means that the
    // control must have none.
    auto row = [](const char* name, const char* text, const char* tip, bool bold) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(tip) << bold;
    };
    row("Label1", "Etape n°1 : Localisation du fichier Building.txt", "", true);
    row("cmdoFic", "...", "Rechercher le fichier \"CRTRAITS.txt\"", false);
    row("cmdLoad", "Charger un 'spt'", "Permet de recharger un fichier de travail...", false);
    row("Label2", "Etape n°2 : Extraction des entêtes et construction des choix", "", true);
    row("cmdConstruct", "Construction...", "", false);
    row("Label3", "Etape n°3 : Changements dans les données", "", true);
    row("cmdPlus", "C+", "Valide les changement de cette ligne...", false);
    row("cmdMoins", "C-", "Retour à la version originale de la ligne...", false);
    row("Label21", "Nom de votre Fichier :", "", false);
    row("fraRESS", "Données Paramétrables", "", true);
    // The underscores belong to the caption and are compared with it. Only captionsFitTheirBoxes()
    // sets them aside.
    row("Label19", "Coût en Or__________", "", false);
    row("Label4", "Classe__________", "", false);
    row("Label20", "Etape n°4 : La FIN", "", true);
    row("cmdCreer", "Création du fichier",
        "Appuyez sur ce bouton pour déclencher la création de votre fichier et du texte "
        "d'info...",
        false);
}

void MainWindowTest::captions()
{
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, bold);
    QWidget* c = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(c);
    // Labels and buttons keep their caption in text(), a group box in title(). A control of
    // another kind fails the row instead of passing unchecked.
    if (auto* label = qobject_cast<QLabel*>(c))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QPushButton*>(c))
        QCOMPARE(button->text(), text);
    else if (auto* frame = qobject_cast<QGroupBox*>(c))
        QCOMPARE(frame->title(), text);
    else
        QFAIL("not a captioned control");
    QCOMPARE(c->toolTip(), toolTip);
    QCOMPARE(c->font().bold(), bold);
}

// A caption cut at the edge of its box is a plain layout fault, so measure every one.
void MainWindowTest::captionsFitTheirBoxes()
{
    // Walks the labels found in the window rather than a list of names, so a label added later is
    // measured too.
    for (QLabel* label : m_window->findChildren<QLabel*>()) {
        // The underscore lines of the gold and class labels run on under their text boxes.
        QString text = label->text();
        while (text.endsWith(QLatin1Char('_')))
            text.chop(1);
        // A label without text, such as one showing a picture, has nothing to cut.
        if (text.isEmpty())
            continue;
        // The width depends on the label's own font, so a bold heading is measured as bold.
        const int needed = label->fontMetrics().horizontalAdvance(text);
        QVERIFY2(needed <= label->width(), qPrintable(QStringLiteral("%1 needs %2 px of %3")
                                                          .arg(label->objectName())
                                                          .arg(needed)
                                                          .arg(label->width())));
    }
    for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
        // Leave room for the button's own frame.
        const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 6;
        // cmdoFic is the narrowest button, 34 pixels being the width of cmdPlus and cmdMoins and
        // 38 its own; the 6 pixels leave 28 to "C+" and 32 to "...".
        QVERIFY2(needed <= button->width(), qPrintable(button->objectName()));
    }
    auto* frame = m_window->findChild<QGroupBox*>("fraRESS");
    // The panel is 448 pixels wide as designed, so its title has to stay under 224.
    QVERIFY(frame->fontMetrics().horizontalAdvance(frame->title()) < frame->width() / 2);
}

void MainWindowTest::designedState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hidden");
    auto row = [](const char* name, bool enabled, bool hidden) {
        QTest::newRow(name) << enabled << hidden;
    };
    for (const char* name :
         {"txtFichierExt", "cmdoFic", "cmdLoad", "cmdConstruct", "sprCreat", "txtNewName", "Image1",
          "Label1", "Label2", "Label3", "Label20", "Label21"})
        row(name, true, false);
    // These three start disabled, which is also why the walk in tabOrder() passes over them in the
    // designed state.
    row("cmdPlus", false, false);
    row("cmdMoins", false, false);
    row("cmdCreer", false, false);
    // Hidden but enabled: showing the panel is all it takes to make its boxes usable.
    row("fraRESS", true, true);
}

void MainWindowTest::designedState()
{
    QFETCH(bool, enabled);
    QFETCH(bool, hidden);
    // Shown first, so that what is compared is the state after the load step, as the player meets
    // it.
    m_window->show();
    QWidget* c = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(c);
    QCOMPARE(c->isEnabled(), enabled);
    // isHidden() tells whether the control itself was hidden, whatever its parents do; isVisible()
    // would mix the two.
    QCOMPARE(c->isHidden(), hidden);
}

void MainWindowTest::textBoxes_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("rightAligned");
    QTest::addColumn<bool>("readOnly");
    // 32767 is the limit QLineEdit has by default, so the path box sets none of its own.
    QTest::newRow("txtFichierExt") << 32767 << false << true;
    QTest::newRow("txtNewName") << 16 << false << false;
    QTest::newRow("txtOR") << 10 << true << false;
    QTest::newRow("txtClasse") << 1 << true << true;
}

void MainWindowTest::textBoxes()
{
    QFETCH(int, maxLength);
    QFETCH(bool, rightAligned);
    QFETCH(bool, readOnly);
    // The search is by type as well as name, so a control that is no longer a line edit gives null
    // and fails on the next line.
    auto* box = m_window->findChild<QLineEdit*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(box);
    QVERIFY(box->text().isEmpty());
    QCOMPARE(box->maxLength(), maxLength);
    QCOMPARE(bool(box->alignment() & Qt::AlignRight), rightAligned);
    QCOMPARE(box->isReadOnly(), readOnly);
    // Drawn above the labels they stand over.
    const QObjectList siblings = box->parent()->children();
    // Qt paints siblings in the order of the child list, later ones on top, so no label may follow
    // the box. The overlap is real: Label19 reaches from x = 5 to 118 and txtOR begins at 98.
    for (qsizetype i = siblings.indexOf(box) + 1; i < siblings.size(); ++i)
        QVERIFY2(!qobject_cast<QLabel*>(siblings.at(i)), "a label is drawn over the box");
}

void MainWindowTest::typingStopsAtTheLimit()
{
    m_window->show();
    MainParts& p = m_window->parts();
    p.fraRESS->show();
    // 21 letters are typed and the first 16 stay. The gold box below likewise keeps 10 digits of
    // 12, and the read-only path box takes nothing.
    QTest::keyClicks(p.txtNewName, QStringLiteral("abcdefghijklmnopqrstu"));
    QCOMPARE(p.txtNewName->text(), QStringLiteral("abcdefghijklmnop"));
    QTest::keyClicks(p.txtOR, QStringLiteral("123456789012"));
    QCOMPARE(p.txtOR->text(), QStringLiteral("1234567890"));
    QTest::keyClicks(p.txtFichierExt, QStringLiteral("abc"));
    QVERIFY(p.txtFichierExt->text().isEmpty());
}

void MainWindowTest::tabOrder_data()
{
    // The shorter walk is the longer one without the six controls that cannot take the focus:
    // three disabled buttons and three controls in the hidden panel. A change of order has to be
    // made in both rows.
    QTest::addColumn<bool>("everythingOn");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("designed state")
        << false << QStringList{"txtFichierExt", "cmdoFic",    "cmdConstruct",
                                "sprCreat",      "txtNewName", "cmdLoad"};
    QTest::newRow("panel shown, buttons enabled")
        << true << QStringList{"txtFichierExt", "cmdoFic", "cmdConstruct", "sprCreat",
                               "cmdCreer",      "txtOR",   "cmdPlus",      "cmdMoins",
                               "txtNewName",    "cmdLoad", "sprValeurs",   "txtClasse"};
}

void MainWindowTest::tabOrder()
{
    QFETCH(bool, everythingOn);
    QFETCH(QStringList, expected);
    MainParts& p = m_window->parts();
    if (everythingOn) {
        p.fraRESS->show();
        for (QPushButton* b : {p.cmdPlus, p.cmdMoins, p.cmdCreer})
            b->setEnabled(true);
    }
    m_window->show();
    m_window->activateWindow();
    // Without an active window the application has no focus widget, and the walk below would have
    // nothing to start from.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(QApplication::focusWidget(), p.txtFichierExt);

    QStringList walked;
    // Twice the length of the list, so the walk must also wrap from the last control to the first:
    // 12 presses for the six names, 24 for the twelve.
    for (int i = 0; i < 2 * expected.size(); ++i) {
        walked << QApplication::focusWidget()->objectName();
        // A press alone: the release would reach the list's KeyUp handler, which is not
        // under test here and may change the panel.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Joined into single strings, so a failure prints both walks and not just the first entry that
    // differs.
    QCOMPARE(walked.join(' '), (expected + expected).join(' '));
}

void MainWindowTest::windowAfterLoad()
{
    const QString designed = QStringLiteral("Gildrake  (module de changement des Artefacts...)");
    QCOMPARE(m_window->windowTitle(), designed);
    // Three rows put in beforehand, to prove that the load step empties the list.
    m_window->parts().sprCreat.setRowCount(3);
    m_window->show();
    QCOMPARE(m_window->windowTitle(), designed + QStringLiteral(" v1.1"));
    QCOMPARE(m_window->parts().sprCreat.rowCount(), 0);
    QCOMPARE(m_window->parts().sprCreat.columnCount(), 2);

    // A second show (after a minimise, say) must not run the load step again.
    m_window->hide();
    m_window->show();
    // A load step that ran again and added its version once more would end the title in " v1.1
    // v1.1".
    QCOMPARE(m_window->windowTitle(), designed + QStringLiteral(" v1.1"));

    QCOMPARE(m_window->centralWidget()->size(), QSize(459, 470));
    // Only the menu bar stands between the window's height and the client's. Other tests resize
    // the window relying on that sum.
    QCOMPARE(m_window->height() - m_window->menuBar()->height(), 470);
    // The designed size is the least the window takes on a screen that holds it; a player
    // may enlarge it or maximise it.
    QCOMPARE(m_window->minimumSize(), m_window->size());
    // QWIDGETSIZE_MAX is Qt's value for no upper limit.
    QCOMPARE(m_window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!m_window->windowIcon().isNull());
    QVERIFY(QApplication::quitOnLastWindowClosed());
}

void MainWindowTest::menu()
{
    MainParts& p = m_window->parts();
    QVERIFY(p.mnu_01 && p.mnu_01_1 && p.mnu_01_2);
    QCOMPARE(p.mnu_01->text(), QStringLiteral("&Les AutoMods"));
    // The heading in the bar is disabled while its two entries are enabled, so enabling the
    // heading alone opens the menu for use.
    QVERIFY(!p.mnu_01->isEnabled());
    QVERIFY(m_window->menuBar()->actions().contains(p.mnu_01));
    // Compares the whole list, so an extra entry, a separator or a changed order fails.
    QCOMPARE(p.mnu_01->menu()->actions(), (QList<QAction*>{p.mnu_01_1, p.mnu_01_2}));
    QCOMPARE(p.mnu_01_1->text(), QStringLiteral("&L'ambidextrie ---> (Par Tarvel)"));
    QCOMPARE(p.mnu_01_2->text(),
             QStringLiteral("&Rectification sur la 'médaille du courage' ---> (Par Morsang)"));
    QVERIFY(p.mnu_01_1->isEnabled());
    QVERIFY(p.mnu_01_2->isEnabled());
}

void MainWindowTest::grids()
{
    MainParts& p = m_window->parts();
    // The two working grids have no view in the window and begin with a single cell.
    for (Grid* hidden : {&p.sprCache, &p.sprSauve}) {
        QCOMPARE(hidden->rowCount(), 1);
        QCOMPARE(hidden->columnCount(), 1);
        QCOMPARE(hidden->textCapacity(1, 1), 999);
        // Outside the one cell the grid has, so this is the capacity given where nothing was set.
        QCOMPARE(hidden->textCapacity(2, 1), 60);
    }
    QCOMPARE(p.sprValeurs.columnCount(), 2);
    // A copy run from its build folder keeps its work files beside it.
    QCOMPARE(p.workFolder.path, QCoreApplication::applicationDirPath());
    QVERIFY(!p.workFolder.isDataFolder);
    // Compares addresses: the window must talk to the harness's own objects, or the tests that
    // look for messages there would pass on an empty record.
    QCOMPARE(p.dialogs, &m_harness->dialogs);
    QCOMPARE(p.pointer, &m_harness->pointer);

    struct Headers {
        const char* name;
        QStringList captions;
    };
    for (const Headers& h :
         {Headers{"sprCreat", {"...", "Nom des Artefacts..."}},
          Headers{"sprValeurs", {QString::fromUtf8("Etat Validité"), "Positionnement"}}}) {
        auto* view = m_window->findChild<QTableView*>(h.name);
        QVERIFY(view);
        QVERIFY(view->verticalHeader()->isHidden());
        // The model counts its columns from 0, so caption 0 belongs to what the grid calls column
        // 1.
        for (int c = 0; c < 2; ++c)
            QCOMPARE(view->model()->headerData(c, Qt::Horizontal).toString(), h.captions.at(c));
    }
}

void MainWindowTest::pictures()
{
    const QImage title(QStringLiteral(":/gildrake/title.jpg"));
    const QImage foot(QStringLiteral(":/gildrake/foot.jpg"));
    const QImage icon(QStringLiteral(":/gildrake/gildrake.png"));
    QCOMPARE(title.size(), QSize(401, 200));
    QCOMPARE(foot.size(), QSize(337, 49));
    QCOMPARE(icon.size(), QSize(32, 32));
    // The icon is a palette image of one byte per pixel, which is what bounds its colours to 256.
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY(icon.colorCount() <= 256);
    auto* image = m_window->findChild<QLabel*>("Image1");
    // The label holds the picture at its own size, unscaled.
    QCOMPARE(image->pixmap().size(), foot.size());
}

// What a screen reader is told: every box and grid by the name of its label, the cells by
// their texts, the slot boxes with their state.
void MainWindowTest::screenReaders()
{
    MainParts& p = m_window->parts();
    p.fraRESS->show();
    m_window->show();
    // The name is not the caption as drawn: the gold and class boxes drop the underscores of their
    // labels, and the list goes by its column heading rather than by Label3.
    const std::pair<const char*, QString> names[] = {
        {"txtFichierExt", "Etape n°1 : Localisation du fichier Building.txt"},
        {"txtOR", "Coût en Or"},
        {"txtClasse", "Classe"},
        {"txtNewName", "Nom de votre Fichier :"},
        {"sprCreat", "Nom des Artefacts..."},
        {"sprValeurs", "Données Paramétrables"},
    };
    for (const auto& [objectName, name] : names) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control(objectName));
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), name);
    }

    // A line's marker cell is read as the line's name, and says when the line is stored.
    p.sprCreat.setRowCount(2);
    p.sprCreat.setText(1, 2, QStringLiteral("Anneau"));
    p.sprCreat.setText(2, 2, QStringLiteral("Épée courte"));
    p.sprCreat.setBackColor(2, 1, layout::MarkerColor);
    const QStringList slotNames{"Tete1", "Cou"};
    p.sprValeurs.setRowCount(2);
    for (int j = 1; j <= 2; ++j) {
        p.sprValeurs.makeCheckBox(j, 1, QStringLiteral("Autorisation"), 0);
        // A slot's box is ticked by the text "1" and cleared by "0", so slot 1 is the ticked one.
        p.sprValeurs.setText(j, 1, j == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        p.sprValeurs.setText(j, 2, slotNames.at(j - 1));
    }
    QAccessibleTableInterface* list =
        QAccessible::queryAccessibleInterface(control("sprCreat"))->tableInterface();
    QVERIFY(list);
    QCOMPARE(list->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        const QString name = p.sprCreat.text(r + 1, 2);
        const QString described = r == 1 ? QStringLiteral("ligne validée") : QString();
        for (int c = 0; c < 2; ++c)
            QCOMPARE(list->cellAt(r, c)->text(QAccessible::Name), name);
        // Only the marker cell carries the description, so a reader moving along the line hears it
        // once.
        QCOMPARE(list->cellAt(r, 0)->text(QAccessible::Description), described);
        QCOMPARE(list->cellAt(r, 1)->text(QAccessible::Description), QString());
    }
    QAccessibleTableInterface* slotTable =
        QAccessible::queryAccessibleInterface(control("sprValeurs"))->tableInterface();
    QVERIFY(slotTable);
    for (int j = 1; j <= 2; ++j) {
        QCOMPARE(slotTable->cellAt(j - 1, 1)->text(QAccessible::Name), slotNames.at(j - 1));
        QAccessibleInterface* box = slotTable->cellAt(j - 1, 0);
        // The caption is the same in all the boxes, so the slot's name goes in front to tell them
        // apart: "Tete1 : Autorisation".
        QCOMPARE(box->text(QAccessible::Name),
                 slotNames.at(j - 1) + QStringLiteral(" : Autorisation"));
        QVERIFY(box->state().checkable);
        QCOMPARE(bool(box->state().checked), j == 1);
    }
    // The box still shows its designed caption.
    QCOMPARE(p.sprValeurs.checkBoxLabel(1, 1), QStringLiteral("Autorisation"));
    // The longer accessible name must not leak into what the view draws.
    QCOMPARE(m_window->sprValeursView()->model()->index(0, 0).data().toString(),
             QStringLiteral("Autorisation"));
}

void MainWindowTest::fileDrop_data()
{
    QTest::addColumn<QStringList>("names"); // in the temporary folder; "/" ends a folder's
    QTest::addColumn<QString>("target");    // the control it lands on
    QTest::addColumn<bool>("taken");
    // "client" is looked up by object name like any other target, and stands for a drop beside the
    // boxes.
    QTest::newRow("a file") << QStringList{"era_ARTRAITS.TXT"} << "client" << true;
    QTest::newRow("a file on the path box") << QStringList{"copie.txt"} << "txtFichierExt" << true;
    QTest::newRow("a file on the name box") << QStringList{"copie.txt"} << "txtNewName" << true;
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "client" << false;
    QTest::newRow("a folder") << QStringList{"jeu/"} << "client" << false;
    QTest::newRow("a folder on the name box") << QStringList{"jeu/"} << "txtNewName" << false;
    QTest::newRow("a remote file")
        << QStringList{"https://exemple.org/Artraits.txt"} << "client" << false;
}

// Taken as "..." takes a chosen file: the path box and the path only; anything else is
// refused without a word, and leaves the boxes as they were.
void MainWindowTest::fileDrop()
{
    QFETCH(QStringList, names);
    QFETCH(QString, target);
    QFETCH(bool, taken);
    MainParts& p = m_window->parts();
    // Known values to start from, so a refused drop can be seen to have changed nothing.
    p.sFichier = QStringLiteral("/avant/Artraits.txt");
    p.txtFichierExt->setText(p.sFichier);
    p.txtNewName->setText(QStringLiteral("garde"));
    QList<QUrl> urls;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("https:"))) {
            urls << QUrl(name);
        } else if (name.endsWith(QLatin1Char('/'))) {
            // The folder really exists, so it is refused for being a folder and not for being
            // missing. The slash only marks it in the table and is cut off: "jeu/" becomes "jeu".
            QVERIFY(QDir(m_harness->temp.path()).mkpath(name));
            urls << QUrl::fromLocalFile(m_harness->temp.filePath(name.chopped(1)));
        } else {
            urls << QUrl::fromLocalFile(m_harness->writeBytes(name, "Artraits\r\n"));
        }
    }
    QMimeData data;
    data.setUrls(urls);
    // A line edit takes dropped text by itself. Offering the address as text too shows that the
    // name box does not swallow it.
    data.setText(urls.first().toString());
    QWidget* on = control(target);
    QVERIFY(on);
    // The position is in the target's own coordinates, since the events below are sent straight to
    // that control.
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent even when the entry was refused, so the drop has to turn the data down on its own
    // account.
    QApplication::sendEvent(on, &drop);

    // The path box and sFichier both hold the path with the platform's separators. For a refused
    // drop both keep the old path.
    const QString expected = taken ? QDir::toNativeSeparators(urls.first().toLocalFile())
                                   : QStringLiteral("/avant/Artraits.txt");
    QCOMPARE(p.sFichier, expected);
    QCOMPARE(p.txtFichierExt->text(), expected);
    QCOMPARE(p.txtNewName->text(), QStringLiteral("garde"));
    // Neither an error message nor a file dialog was recorded, for a drop taken or refused.
    QVERIFY(m_harness->dialogs.messages.empty());
    QVERIFY(m_harness->dialogs.fileTitles.isEmpty());
    QCOMPARE(p.sprCache.rowCount(), 1); // nothing read
}

// The test class is declared in this source and not in a header, so its moc output has to be
// included at the end, after the class it refers to.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
