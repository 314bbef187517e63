#include "support/window_harness.h"

#include "editing/line_store.h"
#include "tables/trait_layout.h"

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

const Line Loaded{"Anneau", "100", "x", "", "X", " x", "A", "Un anneau"};
const Line Other{"Cape", "20", "", "x", "", "", "B", "Une cape"};

void expectRow(const Grid& grid, int row, const Line& cells)
{
    for (int c = 1; c <= cells.size(); ++c)
        QCOMPARE(grid.text(row, c), cells[c - 1]);
}

} // namespace

class LineStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void plusRewritesEverySlot();
    void plusStoresTheGoldAsTyped_data();
    void plusStoresTheGoldAsTyped();
    void plusIgnoresTheClassBox();
    void minusRestoresTheLoadedLine();
    void minusUndoesADirectWriteOnItsLineOnly();
    void noSelectedLineTouchesNothing();
    void storeAndRevertKeepUndecodableBytes();

private:
    std::unique_ptr<WindowHarness> e;
};

void LineStoreTest::init()
{
    e = std::make_unique<WindowHarness>();
    e->construct(e->write("Artraits.txt", traitTable({Loaded, Other})));
    e->select(1);
}

void LineStoreTest::plusRewritesEverySlot()
{
    MainParts& p = e->parts();
    p.cmdCreer->setEnabled(false);
    sprValeurs_Click(p, 1, 2); // a click that changed no box
    QVERIFY(e->plusOn());
    cmdPlus_Click(p);

    // Shown unticked, so cleared to one space: "", "X" and " x" alike.
    expectRow(p.sprCache, 3, {"Anneau", "100", "x", " ", " ", " ", "A", "Un anneau"});
    expectRow(p.sprSauve, 3, Loaded);
    expectRow(p.sprCache, 4, Other);
    QCOMPARE(p.sprCreat.backColor(1, 1), layout::MarkerColor);
    QVERIFY(!e->plusOn());
    QVERIFY(e->minusOn());
    QVERIFY(p.cmdCreer->isEnabled());
    QVERIFY(e->panelShown());

    // Ticks changed in the panel are stored; the panel is not refilled by "C+".
    p.sprValeurs.setText(1, 1, "0");
    p.sprValeurs.setText(2, 1, "1");
    p.sprValeurs.setText(3, 1, "yes"); // anything but "1" clears
    sprValeurs_Click(p, 1, 1);
    cmdPlus_Click(p);
    expectRow(p.sprCache, 3, {"Anneau", "100", " ", "x", " ", " ", "A", "Un anneau"});
    QCOMPARE(p.sprValeurs.text(2, 1), QStringLiteral("1"));
}

void LineStoreTest::plusStoresTheGoldAsTyped_data()
{
    QTest::addColumn<QString>("gold");
    QTest::newRow("number") << "250";
    QTest::newRow("letters") << "beaucoup";
    QTest::newRow("empty") << "";
    QTest::newRow("spaces kept") << " 12 ";
}

void LineStoreTest::plusStoresTheGoldAsTyped()
{
    QFETCH(QString, gold);
    MainParts& p = e->parts();
    p.txtOR->setFocus();
    p.txtOR->selectAll();
    QTest::keyClick(p.txtOR, Qt::Key_Delete);
    QTest::keyClicks(p.txtOR, gold);
    QCOMPARE(p.txtOR->text(), gold);
    QVERIFY(e->plusOn());
    cmdPlus_Click(p);
    QCOMPARE(p.sprCache.text(3, layout::GoldColumn), gold);
    QCOMPARE(p.txtOR->text(), gold);
}

void LineStoreTest::plusIgnoresTheClassBox()
{
    MainParts& p = e->parts();
    p.txtClasse->setText("Z"); // the window keeps the box read-only; a text in it anyway
    sprValeurs_Click(p, 1, 1);
    cmdPlus_Click(p);
    QCOMPARE(p.sprCache.text(3, 7), QStringLiteral("A"));
    e->select(1);
    QCOMPARE(p.txtClasse->text(), QStringLiteral("A"));
}

void LineStoreTest::minusRestoresTheLoadedLine()
{
    MainParts& p = e->parts();
    p.txtOR->setText("1");
    p.sprValeurs.setText(2, 1, "1");
    cmdPlus_Click(p);
    p.txtOR->setText("2");
    p.sprValeurs.setText(4, 1, "1");
    cmdPlus_Click(p);
    QVERIFY(p.cmdCreer->isEnabled());

    cmdMoins_Click(p);
    expectRow(p.sprCache, 3, Loaded);
    QCOMPARE(p.sprCreat.backColor(1, 1), p.lCouleurDefaut);
    QVERIFY(!e->plusOn());
    QVERIFY(!e->minusOn());
    QVERIFY(p.cmdCreer->isEnabled());
    QVERIFY(e->panelShown());
    QCOMPARE(p.txtOR->text(), QStringLiteral("100"));
    QCOMPARE(p.sprValeurs.text(2, 1), QStringLiteral("0"));
    QCOMPARE(p.sprValeurs.text(1, 1), QStringLiteral("1"));

    // Unmarked now: moving away and back leaves "C-" off.
    e->select(2);
    e->select(1);
    QVERIFY(!e->minusOn());
}

void LineStoreTest::minusUndoesADirectWriteOnItsLineOnly()
{
    MainParts& p = e->parts();
    cmdPlus_Click(p);
    // As an AutoMod writes: straight into the working table, on both lines.
    p.sprCache.setText(3, 5, "x");
    p.sprCache.setText(3, 8, "Un anneau\nBadge");
    p.sprCache.setText(4, 8, "Une cape\nBadge");
    cmdMoins_Click(p);
    expectRow(p.sprCache, 3, Loaded);
    QCOMPARE(p.sprCache.text(4, 8), QStringLiteral("Une cape\nBadge"));
}

void LineStoreTest::noSelectedLineTouchesNothing()
{
    // A file with no artifact line: the list is empty and no row is active.
    WindowHarness two;
    MainParts& p = two.parts();
    two.construct(two.writeBytes("Artraits.txt", "l1\r\nNom\tOr\tTete1\tCou1\tC\tD\r\n"));
    QCOMPARE(p.sprCreat.activeRow(), 0);
    const Grid before = p.sprCache;
    p.txtOR->setText("5");
    p.sprValeurs.setText(1, 1, "1");
    cmdPlus_Click(p);
    QCOMPARE(tableDifference(p.sprCache, before), QString());
    cmdMoins_Click(p);
    QCOMPARE(tableDifference(p.sprCache, before), QString());
}

// A UTF-8 table (its BOM says so) with a stray Windows-1252 byte in a name, a gold and a
// description: through the window, "C+" writes the gold back byte for byte and "C-" puts back
// the very bytes that were loaded.
void LineStoreTest::storeAndRevertKeepUndecodableBytes()
{
    WindowHarness w;
    MainParts& p = w.parts();
    const QByteArray head = "\xEF\xBB\xBF"
                            "Artraits\r\nNom\tOr\tTete\tCou\tClasse\tDescription\r\n";
    const QByteArray other = "Cape\t50\t\tx\tB\tUne cape\r\n";
    auto line = [](const QByteArray& cou) {
        return "Ep\xE9"
               "e\t1\xA0"
               "00\tx\t" +
               cou +
               "\tA\tLame \xAB"
               "ancienne\xBB\r\n";
    };
    w.construct(w.writeBytes("Artraits.txt", head + line("") + other));
    QVERIFY(w.showActive());
    QCOMPARE(p.sprCache.codePage(), CodePage::Utf8);

    WindowHarness::clickCell(w.window->sprCreatView(), 1, 2);
    WindowHarness::clickCell(w.window->sprValeursView(), 2, 1);
    WindowHarness::press(p.cmdPlus);
    QCOMPARE(w.saveAs("Essai"), head + line("x") + other);

    WindowHarness::press(p.cmdMoins);
    QCOMPARE(w.saveAs("Essai"), head + line("") + other);
    QCOMPARE(w.dialogs.messages.back().text, w.savedMessage());
}

QTEST_MAIN(LineStoreTest)
#include "tst_line_store.moc"
