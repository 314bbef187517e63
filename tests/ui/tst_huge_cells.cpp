/*
 * Checks that the main window copes with cells far longer than it can show. Both tests write a
 * table file, construct the window from it, compare the shortened texts on screen with the whole
 * ones in the grids, then store a line with "C+" and compare the saved bytes. The first also
 * limits memory and answer times, where the build can measure them.
 */
#include "support/peak_memory.h"
#include "support/window_harness.h"
#include "tables/trait_layout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 Answer = 100; // ms for a click or a wheel notch

const QByteArray Head = "Artraits\r\nNom\tOr\tTete\tCou\tClasse\tDescription\r\n";

// Words of Windows-1252 text, `size` bytes of them, starting with a number of its own.
QByteArray words(int number, qsizetype size)
{
    QByteArray text = QByteArray::number(number) + ' ';
    // Split in two because c is a hex digit: in one literal the escape would run on into the next
    // word's first letter.
    const QByteArray word = "Lame \xE9"
                            "clatante ";
    // One word too many, then cut to size: for 3000 bytes, 201 words of 15 bytes after "1 " make
    // 3017, truncated to 3000.
    text += word.repeated(size / word.size() + 1);
    text.truncate(size);
    return text;
}

// Adds the ellipsis whatever the length, so it gives the expected text only for cells longer than
// 1,024 characters.
QString shortened(const QString& whole)
{
    return whole.left(1024) + QChar(0x2026);
}

// Takes the grid's row and column, counted from 1, and returns the text the view displays, not the
// stored one.
QString shown(GridView* view, int row, int col)
{
    return view->model()->index(row - 1, col - 1).data().toString();
}

// The repaint is immediate and the queued events are run before the clock is read, so work put off
// by the gesture counts too.
qint64 msFor(const std::function<void()>& gesture, GridView* view)
{
    QElapsedTimer timer;
    timer.start();
    gesture();
    view->viewport()->repaint(); // painted, as the player sees it
    QApplication::processEvents();
    return timer.elapsed();
}

// One notch is 120 units of angle; a positive count turns the wheel towards the user, down the
// list.
void wheelNotch(GridView* view, int notches)
{
    const QPointF at = view->viewport()->rect().center();
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
}

} // namespace

class HugeCellsTest : public QObject
{
    Q_OBJECT
private slots:
    void tenHugeNames();
    void hugeGoldClassAndSlotName();
};

// Ten names of 4 MiB: the window builds within 4 times the file and 32 MiB above itself, shows
// each name's first 1,024 characters, answers every click and wheel notch at once, and saves
// the names whole.
void HugeCellsTest::tenHugeNames()
{
    constexpr int Lines = 10;
    WindowHarness w;
    MainParts& p = w.parts();
    GridView* list = w.window->sprCreatView();
    QVERIFY(w.showActive());
    auto line = [](int i, const char* cou) {
        return words(i, 4 * MiB) + '\t' + QByteArray::number(100 * i) + "\tx\t" + cou +
               "\tA\tUne description\r\n";
    };
    QString path;
    qint64 fileSize = 0;
    {
        QByteArray file = Head;
        for (int i = 1; i <= Lines; ++i)
            file += line(i, "");
        path = w.writeBytes("Artraits.txt", file);
        fileSize = file.size();
    } // freed before the window's memory is taken

    // Has to come after the file's bytes are freed and before the construction, or the peak would
    // include them or miss the work.
    const bool measured = PeakMemory::restart();
    const qint64 window = PeakMemory::residentBytes();
    p.sFichier = path;
    // The time is not used; msFor() is called so that the first painting falls within the measured
    // peak.
    msFor([&] { WindowHarness::press(p.cmdConstruct); }, list);
    const qint64 peak = PeakMemory::peakBytes() - window;
    qInfo("ten 4 MiB names, %.1f MiB: peak %.1f MiB above the window", double(fileSize) / MiB,
          double(peak) / MiB);

    QVERIFY(w.dialogs.messages.empty());
    QCOMPARE(p.sprCreat.rowCount(), Lines);
    const QString first = QString::fromLatin1(words(1, 4 * MiB));
    QCOMPARE(shown(list, 1, 2), shortened(first));
    QCOMPARE(p.sprCreat.text(1, 2), first);

    qint64 slowest = 0;
    for (int r = 1; r <= Lines; ++r) {
        slowest = std::max(slowest, msFor([&] { WindowHarness::clickCell(list, r, 2); }, list));
        // Proves that the click reached its line: row 3 must show a gold of 300.
        QCOMPARE(p.sprCreat.activeRow(), r);
        QCOMPARE(p.txtOR->text(), QString::number(100 * r));
    }
    for (int notch : {-1, -1, 1, 1, 1})
        slowest = std::max(slowest, msFor([&] { wheelNotch(list, notch); }, list));
    qInfo("slowest click or wheel notch: %lld ms", slowest);
    if (measured) {
        // The names alone make 40 MiB, so the limit lies a little above 4 * 40 + 32 = 192 MiB.
        QVERIFY2(peak < 4 * fileSize + 32 * MiB, qPrintable(QString::number(peak / MiB)));
        QVERIFY2(slowest < Answer, qPrintable(QString::number(slowest)));
    }

    WindowHarness::clickCell(list, 1, 2);
    WindowHarness::clickCell(w.window->sprValeursView(), 2, 1);
    WindowHarness::press(p.cmdPlus);
    QByteArray expected = Head + line(1, "x");
    for (int i = 2; i <= Lines; ++i)
        expected += line(i, "");
    QVERIFY(w.saveAs("Essai") == expected);
    // Comes last, so the texts and the saved file are checked even where nothing can be measured.
    if (!measured)
        QSKIP("the peak memory and the answer times were not measured in this build");
}

// A gold, a class and a slot name longer than any box: shown shortened, the gold read-only,
// and "C+" keeps the stored gold whole.
void HugeCellsTest::hugeGoldClassAndSlotName()
{
    WindowHarness w;
    MainParts& p = w.parts();
    QVERIFY(w.showActive());
    const QByteArray gold(5000, '9');
    const QByteArray kind = words(1, 3000);
    const QByteArray slot = words(2, 2000);
    // The long slot name stands in the header as the third slot column's neighbour to Tete; only
    // Anneau's tick there and Cape's gold vary between the loaded and the saved table.
    auto table = [&](const char* cou, const QByteArray& secondGold) {
        return "Artraits\r\nNom\tOr\tTete\t" + slot + "\tClasse\tDescription\r\nAnneau\t" + gold +
               "\tx\t" + cou + "\t" + kind + "\td\r\nCape\t" + secondGold + "\t\tx\tB\td\r\n";
    };
    w.construct(w.writeBytes("Artraits.txt", table("", "100")));
    WindowHarness::clickCell(w.window->sprCreatView(), 1, 2);

    QCOMPARE(p.txtOR->text(), shortened(QString::fromLatin1(gold)));
    QVERIFY(p.txtOR->isReadOnly());
    QCOMPARE(p.txtClasse->text(), shortened(QString::fromLatin1(kind)));
    QCOMPARE(shown(w.window->sprValeursView(), 2, 2), shortened(QString::fromLatin1(slot)));
    p.txtOR->setFocus();
    QTest::keyClicks(p.txtOR, "5");
    // The read-only box ignored the digit, so there is no change for "C+" to store.
    QVERIFY(!w.plusOn());

    WindowHarness::clickCell(w.window->sprValeursView(), 2, 1);
    WindowHarness::press(p.cmdPlus);
    // The stored gold must be all 5000 digits, not the 1,025 characters the box shows.
    QCOMPARE(p.sprCache.text(3, layout::GoldColumn), QString::fromLatin1(gold));

    // A gold that fits is typed into again.
    WindowHarness::clickCell(w.window->sprCreatView(), 2, 2);
    QVERIFY(!p.txtOR->isReadOnly());
    p.txtOR->setFocus();
    // Puts the cursor behind the last digit without selecting, so that typing 5 turns 100 into
    // 1005.
    p.txtOR->end(false);
    QTest::keyClicks(p.txtOR, "5");
    WindowHarness::press(p.cmdPlus);
    // "C+" writes a space into Cape's unticked Tete, which was empty in the file. Anneau has an
    // "x" there, so the replacement matches Cape's line only.
    QCOMPARE(w.saveAs("Essai"), table("x", "1005").replace("\t\tx\tB", "\t \tx\tB"));
}

QTEST_MAIN(HugeCellsTest)
#include "tst_huge_cells.moc"
