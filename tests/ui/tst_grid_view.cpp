#include "support/contrast.h"
#include "tables/grid.h"
#include "tables/trait_layout.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/pictured_scroll_bar.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace gildrake;
using namespace gildrake::testing;

// What the handlers would see when an event arrives.
struct Seen {
    int col = 0; // or the key code of a KeyUp
    int row = 0;
    int activeRow = 0;
    QString cellText; // the clicked cell's text at the time of the event
};

class GridViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modelPassesTheTester();
    void clickComesAfterTheRowMoved_data();
    void clickComesAfterTheRowMoved();
    void keyUpComesAfterTheRowMoved_data();
    void keyUpComesAfterTheRowMoved();
    void autoRepeatRaisesNoKeyUp();
    void clickTogglesCheckBox();
    void spaceTogglesLikeAClick();
    void activeRowAfterEmptyAndRefill();
    void backgroundColour_data();
    void backgroundColour();
    void markerStaysRedWhenSelected_data();
    void markerStaysRedWhenSelected();
    void bigRefillIsOneReset();
    void columnsKeepTheirProportions();
    void headerMeasuresAgainForANewFont_data();
    void headerMeasuresAgainForANewFont();
    void overflowRehearsalLeavesTheView_data();
    void overflowRehearsalLeavesTheView();
    void boxesAndTextsStandOut_data();
    void boxesAndTextsStandOut();

private:
    void fill(int rows);
    void click(int row, int col);

    Grid m_grid;
    std::unique_ptr<GridView> m_view;
    std::vector<Seen> m_clicks;
    std::vector<Seen> m_keys;
    std::vector<int> m_keyShifts;
};

void GridViewTest::init()
{
    m_grid = Grid();
    m_grid.setColumnCount(2);
    fill(6);
    m_view = std::make_unique<GridView>(
        m_grid, QStringList{QStringLiteral("..."), QStringLiteral("Nom des Artefacts...")},
        QList<double>{5.25, 47.35});
    m_view->resize(414, 137);
    m_clicks.clear();
    m_keys.clear();
    m_keyShifts.clear();
    connect(m_view.get(), &GridView::Click, this, [this](int col, int row) {
        m_clicks.push_back({col, row, m_grid.activeRow(), m_grid.text(row, col)});
    });
    connect(m_view.get(), &GridView::KeyUp, this, [this](int key, int shift) {
        m_keys.push_back({key, 0, m_grid.activeRow(), {}});
        m_keyShifts.push_back(shift);
    });
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void GridViewTest::cleanup()
{
    m_view.reset();
}

void GridViewTest::fill(int rows)
{
    GridBatch batch(m_grid);
    m_grid.setRowCount(rows);
    for (int r = 1; r <= rows; ++r)
        m_grid.setText(r, 2, QStringLiteral("Artefact %1").arg(r));
}

void GridViewTest::click(int row, int col)
{
    const QRect cell = m_view->visualRect(m_view->model()->index(row - 1, col - 1));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, cell.center());
}

void GridViewTest::modelPassesTheTester()
{
    QAbstractItemModelTester tester(m_view->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_grid.setText(2, 2, QStringLiteral("changé"));
    m_grid.makeCheckBox(1, 1, QStringLiteral("Autorisation"));
    m_grid.setBackColor(3, 1, layout::MarkerColor);
    fill(0);
    fill(40);
    m_grid.setRowCount(3);
    QVERIFY(m_grid.load(QStringLiteral("/no/such/file")).ok() == false);
}

// The artifact list reads the active row: it must already be the clicked one.
void GridViewTest::clickComesAfterTheRowMoved_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("name cell") << 4 << 2;
    QTest::newRow("marker cell") << 2 << 1;
    QTest::newRow("last row") << 6 << 2;
}

void GridViewTest::clickComesAfterTheRowMoved()
{
    QFETCH(int, row);
    QFETCH(int, col);
    click(row, col);
    QCOMPARE(m_clicks.size(), size_t(1));
    QCOMPARE(m_clicks[0].col, col);
    QCOMPARE(m_clicks[0].row, row);
    QCOMPARE(m_clicks[0].activeRow, row);
}

void GridViewTest::keyUpComesAfterTheRowMoved_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("activeRow");
    QTest::addColumn<int>("shift");
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 4 << 0;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 2 << 0;
    QTest::newRow("shift+down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 4 << 1;
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 6 << 2;
    QTest::newRow("no move") << int(Qt::Key_F5) << 0 << 3 << 0;
}

void GridViewTest::keyUpComesAfterTheRowMoved()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, activeRow);
    QFETCH(int, shift);
    click(3, 2);
    m_keys.clear();
    QTest::keyClick(m_view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A modifier raises its own KeyUp after the key's.
    QCOMPARE(m_keys.size(), size_t(modifiers ? 2 : 1));
    QCOMPARE(m_keys[0].col, key);
    QCOMPARE(m_keys[0].activeRow, activeRow);
    QCOMPARE(m_keyShifts[0], shift);
}

void GridViewTest::autoRepeatRaisesNoKeyUp()
{
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(m_view.get(), &repeat);
    QVERIFY(m_keys.empty());
}

// The slot table's handler reads the box after the click, so the toggle comes first.
void GridViewTest::clickTogglesCheckBox()
{
    for (int r = 1; r <= 3; ++r) {
        m_grid.makeCheckBox(r, 1, QStringLiteral("Autorisation"));
        m_grid.setText(r, 1, QStringLiteral("0"));
    }
    const QModelIndex box = m_view->model()->index(1, 0);
    QCOMPARE(box.data(Qt::DisplayRole).toString(), QStringLiteral("Autorisation"));
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    click(2, 1);
    QCOMPARE(m_grid.text(2, 1), QStringLiteral("1"));
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    click(2, 1);
    QCOMPARE(m_grid.text(2, 1), QStringLiteral("0"));
    QCOMPARE(m_clicks.size(), size_t(2));
    QCOMPARE(m_clicks[0].cellText, QStringLiteral("1"));
    QCOMPARE(m_clicks[1].cellText, QStringLiteral("0"));

    // Only the clicked box moves, and a click beside the boxes changes no text.
    QCOMPARE(m_grid.text(1, 1), QStringLiteral("0"));
    QCOMPARE(m_grid.text(3, 1), QStringLiteral("0"));
    click(2, 2);
    QCOMPARE(m_grid.text(2, 2), QStringLiteral("Artefact 2"));
    QCOMPARE(m_clicks.size(), size_t(3));

    // Not editable in any other way.
    QVERIFY(!(box.flags() & Qt::ItemIsEditable));
    QVERIFY(!(m_view->model()->index(1, 1).flags() & Qt::ItemIsEditable));
}

// The slot table's handler switches "C+" on from the Click, so Space must raise one too.
void GridViewTest::spaceTogglesLikeAClick()
{
    m_grid.makeCheckBox(1, 1, QStringLiteral("Autorisation"));
    m_grid.setText(1, 1, QStringLiteral("0"));
    m_view->setCurrentIndex(m_view->model()->index(0, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Space);
    QCOMPARE(m_grid.text(1, 1), QStringLiteral("1"));
    QCOMPARE(m_clicks.size(), size_t(1));
    QCOMPARE(m_clicks[0].col, 1);
    QCOMPARE(m_clicks[0].row, 1);
    QCOMPARE(m_clicks[0].cellText, QStringLiteral("1"));

    // A held key does not flicker the box.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QCoreApplication::sendEvent(m_view.get(), &repeat);
    QCOMPARE(m_grid.text(1, 1), QStringLiteral("1"));

    // Beside the boxes Space changes nothing and is no click.
    m_view->setCurrentIndex(m_view->model()->index(0, 1));
    QTest::keyClick(m_view.get(), Qt::Key_Space);
    QCOMPARE(m_grid.text(1, 2), QStringLiteral("Artefact 1"));
    QCOMPARE(m_clicks.size(), size_t(1));
}

void GridViewTest::activeRowAfterEmptyAndRefill()
{
    click(5, 2);
    QCOMPARE(m_grid.activeRow(), 5);
    fill(0);
    QCOMPARE(m_grid.activeRow(), 0);
    QVERIFY(!m_view->currentIndex().isValid());
    fill(4);
    QCOMPARE(m_grid.activeRow(), 1);
    QCOMPARE(m_view->currentIndex().row(), 0);
    // The next key starts from the first row, not from where the user was before.
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_keys.back().activeRow, 2);
}

void GridViewTest::backgroundColour_data()
{
    QTest::addColumn<uint>("number");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("marker 255 is red") << uint(layout::MarkerColor) << QColor(255, 0, 0);
    QTest::newRow("high byte is blue") << 0xFF0000u << QColor(0, 0, 255);
    QTest::newRow("mixed") << 0x336699u << QColor(0x99, 0x66, 0x33);
}

void GridViewTest::backgroundColour()
{
    QFETCH(uint, number);
    QFETCH(QColor, colour);
    m_grid.setBackColor(2, 1, number);
    const QModelIndex cell = m_view->model()->index(1, 0);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), colour);
    // And it is what the user sees, not just what the model says.
    const QImage shot = m_view->viewport()->grab().toImage();
    const QRect r = m_view->visualRect(cell);
    QCOMPARE(QColor(shot.pixel(r.left() + 3, r.top() + 3)), colour);
}

void GridViewTest::markerStaysRedWhenSelected_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("clicked") << false;
    QTest::newRow("reached with the arrow keys") << true;
}

// The red of a stored line must stay readable on the line the player is on.
void GridViewTest::markerStaysRedWhenSelected()
{
    QFETCH(bool, byKeyboard);
    m_grid.setBackColor(2, 1, layout::MarkerColor);
    m_view->setFocus();
    if (byKeyboard) {
        click(1, 2);
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QTest::keyClick(m_view.get(), Qt::Key_Left);
    } else {
        click(2, 1);
    }
    const QModelIndex marker = m_view->model()->index(1, 0);
    QCOMPARE(m_view->currentIndex(), marker);
    QVERIFY(m_view->selectionModel()->isSelected(marker));

    const QImage shot = m_view->viewport()->grab().toImage();
    const QRect inside = m_view->visualRect(marker).adjusted(3, 3, -3, -3);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            QVERIFY2(QColor(shot.pixel(x, y)) == QColor(255, 0, 0),
                     qPrintable(QStringLiteral("%1,%2 is %3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(QColor(shot.pixel(x, y)).name())));
}

// Construction fills the list inside a batch; the view must see one reset, not a signal
// per row, and stay on a fixed row height whatever the texts hold.
void GridViewTest::bigRefillIsOneReset()
{
    QSignalSpy resets(m_view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(m_view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(m_view->model(), &QAbstractItemModel::dataChanged);
    fill(32766);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(m_view->model()->rowCount(), 32766);
    m_grid.setText(2, 2, QStringLiteral("deux\nlignes"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(m_view->rowHeight(1), m_view->rowHeight(0));
    m_view->scrollToBottom();
    QCOMPARE(m_view->rowAt(m_view->viewport()->height() - 2) + 1, 32766);
}

// The header keeps its captions' size across refills; a new font needs a new one, or the
// captions would be cut or float above the rows.
void GridViewTest::headerMeasuresAgainForANewFont_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("larger") << 30;
    QTest::newRow("smaller") << 6;
}

void GridViewTest::headerMeasuresAgainForANewFont()
{
    QFETCH(int, pixels);
    const QSize first = m_view->horizontalHeader()->sizeHint();
    fill(40); // a refill resets the header
    QCOMPARE(m_view->horizontalHeader()->sizeHint(), first);

    QFont font = m_view->font();
    font.setPixelSize(pixels);
    m_view->setFont(font);
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(m_view->model());
    plain.setFont(font);
    QCOMPARE(m_view->horizontalHeader()->sizeHint(), plain.sizeHint());
    QVERIFY(plain.sizeHint() != first);
}

// The idle rehearsal shows the scroll bar and fits the columns beside it off the screen; the
// view must look and measure as before, whether its rows fit or already overflow it, shown
// or in a hidden panel; rows that fit leave the picture of a long table's bar, which the
// refill then lays.
void GridViewTest::overflowRehearsalLeavesTheView_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("rows that fit") << 6 << false;
    QTest::newRow("rows that overflow") << 40 << false;
    QTest::newRow("rows that fit, hidden") << 6 << true;
    QTest::newRow("rows that overflow, hidden") << 40 << true;
}

void GridViewTest::overflowRehearsalLeavesTheView()
{
    QFETCH(int, rows);
    QFETCH(bool, hidden);
    fill(rows);
    if (hidden) { // the window shown again looks as it will after the rehearsal
        m_view->hide();
        m_view->show();
    }
    QTest::qWait(20);
    const QImage before = m_view->grab().toImage();
    const int firstColumn = m_view->columnWidth(0);
    const bool scrollBar = m_view->verticalScrollBar()->isVisible();

    if (hidden)
        m_view->hide();
    m_view->rehearseOverflow();
    if (hidden)
        m_view->show();
    QTest::qWait(20);
    QCOMPARE(m_view->verticalScrollBar()->isVisible(), scrollBar);
    QCOMPARE(m_view->columnWidth(0), firstColumn);
    QCOMPARE(m_view->grab().toImage(), before);

    if (scrollBar)
        return;
    fill(400);
    QTest::qWait(20);
    m_view->grab();
    const auto* bar = dynamic_cast<const PicturedScrollBar*>(m_view->verticalScrollBar());
    QVERIFY(bar && bar->lookPictured());
}

void GridViewTest::columnsKeepTheirProportions()
{
    for (int width : {414, 300, 600}) {
        m_view->resize(width, 137);
        const int viewport = m_view->viewport()->width();
        const int first = m_view->columnWidth(0);
        QVERIFY2(qAbs(first - viewport * 5.25 / 52.6) <= 1,
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(width).arg(first).arg(viewport)));
        QCOMPARE(first + m_view->columnWidth(1), viewport);
    }
}

void GridViewTest::boxesAndTextsStandOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light desktop") << false;
    QTest::newRow("dark desktop") << true;
}

// Under Fusion, a light or a dark palette: a box's outline and its tick stand out from the
// row at 3 : 1 at least, the names at 4.5 : 1, measured in the painted picture.
void GridViewTest::boxesAndTextsStandOut()
{
    QFETCH(bool, dark);
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QVERIFY(fusion);
    m_view->setStyle(fusion);
    m_view->setPalette(dark ? darkPalette() : fusion->standardPalette());
    m_grid.makeCheckBox(1, 1, QStringLiteral("Autorisation"));
    m_grid.makeCheckBox(2, 1, QStringLiteral("Autorisation"));
    m_grid.setText(2, 1, QStringLiteral("1"));
    QTest::qWait(20);

    const QImage shot = m_view->viewport()->grab().toImage();
    const QColor base = m_view->palette().color(QPalette::Base);
    const int box = fusion->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_view.get());
    for (int row : {0, 1}) {
        const QRect cell = m_view->visualRect(m_view->model()->index(row, 0));
        const int y = cell.center().y();
        QCOMPARE(QColor(shot.pixel(cell.left() + 1, y)), base);
        const double outline = strongest(shot, y, cell.left(), cell.left() + box / 2, base);
        QVERIFY2(outline >= 3, qPrintable(QStringLiteral("row %1: box outline at %2 : 1")
                                              .arg(row + 1)
                                              .arg(outline, 0, 'f', 2)));
        if (row == 1) {
            // The tick, inside the box.
            double tick = 1;
            for (int ty = cell.top(); ty <= cell.bottom(); ++ty)
                tick = std::max(tick, strongest(shot, ty, cell.left() + box / 3,
                                                cell.left() + box * 2 / 3, base));
            QVERIFY2(tick >= 3, qPrintable(QStringLiteral("tick at %1 : 1").arg(tick, 0, 'f', 2)));
        }
        qInfo("%s, row %d: box outline %.2f : 1", dark ? "dark" : "light", row + 1, outline);
    }
    const QRect name = m_view->visualRect(m_view->model()->index(2, 1));
    double text = 1;
    for (int y = name.top(); y <= name.bottom(); ++y)
        text = std::max(text, strongest(shot, y, name.left(), name.right() - 2, base));
    qInfo("%s: name %.2f : 1", dark ? "dark" : "light", text);
    QVERIFY2(text >= 4.5, qPrintable(QStringLiteral("name at %1 : 1").arg(text, 0, 'f', 2)));
    m_view->setStyle(nullptr);
    delete fusion;
}

QTEST_MAIN(GridViewTest)
#include "tst_grid_view.moc"
