/*
 * Checks a table of text cells, with rows and columns counted from 1, by driving it through its
 * calls and comparing what it reads back, saves and reports. Cells are tried as loaded from bytes,
 * as edited and as shown from another table, since the same text must read alike in each form. The
 * tests reshape, copy, reload and undo between the writing and the reading, because that is where
 * a text or a colour could end up in the wrong cell. What an observer hears is written down as
 * strings and compared in order. Each test builds its own grids, so none depends on another having
 * run.
 */
#include "tables/grid.h"
#include "tables/tab_file_writer.h"

#include <QTest>

#include <optional>
#include <tuple>

using namespace gildrake;

namespace
{

// Turns each notice into one string in order of arrival, so a test can compare a whole exchange
// with a list. Tests clear the list between steps, otherwise earlier notices would count in the
// next comparison.
struct Recorder : GridObserver {
    QStringList events;
    void gridAboutToReset() override { events << "about"; }
    void gridReset() override { events << "reset"; }
    void gridCellChanged(int row, int col) override
    {
        events << QStringLiteral("cell %1,%2").arg(row).arg(col);
    }
};

// Gives each cell a text that names its own place, "3.2" for row 3, column 2, so a cell that moves
// in a reshape is seen at once. The texts are set one by one, which makes them edits rather than
// parts of a loaded file.
Grid filled(int rows, int cols)
{
    Grid g(rows, cols);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c)
            g.setText(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }
    return g;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and supplies rows,
// and its namesake then runs once per row, taking the values by column name.
class GridTest : public QObject
{
    Q_OBJECT

private slots:
    // The positions are meant for a grid of 3 rows and 2 columns. As counting starts at 1, row 0
    // and column 0 are already outside, and so are 4,1 and 1,3, each one step past the end.
    void outsideTheCounts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("row 0") << 0 << 1;
        QTest::newRow("column 0") << 1 << 0;
        QTest::newRow("negative") << -1 << -1;
        QTest::newRow("row past the end") << 4 << 1;
        QTest::newRow("column past the end") << 1 << 3;
        // Column 2 exists here, so the row alone must be enough to turn the position away.
        QTest::newRow("badge row of a short table") << 52 << 2;
    }
    void outsideTheCounts()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        Grid g = filled(3, 2);
        Recorder rec;
        // Attached after the filling, so the list holds only what the calls below cause.
        g.setObserver(&rec);
        g.setText(row, col, "lost");
        g.setBackColor(row, col, 255);
        g.setLocked(row, col);
        g.makeCheckBox(row, col, "Autorisation");
        g.setTextCapacity(row, col, 600);
        // Writing outside the counts is silent: no notice, no growth, and reading the same place
        // gives the defaults rather than an error.
        QVERIFY(rec.events.isEmpty());
        QCOMPARE(g.text(row, col), QString());
        QVERIFY(g.isEmptyText(row, col));
        QCOMPARE(g.backColor(row, col), Grid::DefaultBackColor);
        QVERIFY(!g.isLocked(row, col));
        QVERIFY(!g.isCheckBox(row, col));
        QCOMPARE(g.textCapacity(row, col), Grid::DefaultTextCapacity);
        QCOMPARE(g.rowCount(), 3);
        QCOMPARE(g.columnCount(), 2);
        // The last real cell keeps its text, which shows that no outside write landed on it.
        QCOMPARE(g.text(3, 2), "3.2");
    }

    void rowAndColumnCountsKeepWhatStaysInRange()
    {
        Grid g = filled(4, 3);
        g.setBackColor(2, 2, 255);
        g.setLocked(2, 3);
        // Cuts rows 3 and 4. Reading 3,1 afterwards is a read outside the counts, hence the empty
        // text.
        g.setRowCount(2);
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(g.text(3, 1), QString());
        g.setRowCount(5);
        QCOMPARE(g.text(2, 3), "2.3");
        QCOMPARE(g.backColor(2, 2), 255u);
        QVERIFY(g.isLocked(2, 3));
        // Rows that come back are new: empty, unlocked, default colour.
        for (int r = 3; r <= 5; ++r) {
            for (int c = 1; c <= 3; ++c) {
                QVERIFY(g.isEmptyText(r, c));
                QVERIFY(!g.isLocked(r, c));
                QCOMPARE(g.backColor(r, c), Grid::DefaultBackColor);
            }
        }
        // Column 3 goes and comes back as a new one, so the lock set on 2,3 is gone with its text.
        // Column 2 was inside the counts throughout and keeps both text and colour.
        g.setColumnCount(2);
        g.setColumnCount(4);
        QCOMPARE(g.text(1, 2), "1.2");
        QCOMPARE(g.text(2, 2), "2.2");
        QCOMPARE(g.text(1, 3), QString());
        QVERIFY(!g.isLocked(2, 3));
        QCOMPARE(g.backColor(2, 2), 255u);
        // The far corner of the 5 by 4 grid must accept a write, so the added rows and columns are
        // real cells.
        g.setText(5, 4, "new");
        QCOMPARE(g.text(5, 4), "new");
        g.setRowCount(0);
        QCOMPARE(g.rowCount(), 0);
        QCOMPARE(g.text(1, 1), QString());
    }

    void growingOneRowAtATime()
    {
        // How the artifact list is filled: thousands of single-row appends.
        Grid g(0, 2);
        for (int r = 1; r <= 40000; ++r) {
            // The row has to exist before its text is set, because a write past the count is
            // dropped. Odd rows get one character and even rows a longer text, so 39999 reads "x"
            // and 40000 reads "Nom 40000".
            g.setRowCount(r);
            g.setText(r, 2, r % 2 ? QStringLiteral("x") : QStringLiteral("Nom %1").arg(r));
        }
        QCOMPARE(g.rowCount(), 40000);
        QCOMPARE(g.text(39999, 2), "x");
        QCOMPARE(g.text(40000, 2), "Nom 40000");
    }

    void coloursLocksAndCheckBoxes()
    {
        Grid g(2, 2);
        QCOMPARE(g.backColor(1, 1), 0xFFFFFFu);
        // Other tests use 255 as the colour that was set. Were it the default, they would pass
        // without any colour being kept.
        QVERIFY(Grid::DefaultBackColor != 255u);
        g.setBackColor(1, 2, 255);
        QCOMPARE(g.backColor(1, 2), 255u);
        QCOMPARE(g.backColor(1, 1), Grid::DefaultBackColor);

        g.setLocked(2, 2);
        QVERIFY(g.isLocked(2, 2));
        // A lock is only a mark that can be read back; it does not stop setText.
        g.setText(2, 2, "still written");
        QCOMPARE(g.text(2, 2), "still written");
        g.setLocked(2, 2, false);
        QVERIFY(!g.isLocked(2, 2));

        g.makeCheckBox(2, 1, "Autorisation", 0);
        QVERIFY(g.isCheckBox(2, 1));
        QVERIFY(!g.isCheckBox(1, 1));
        QCOMPARE(g.checkBoxLabel(2, 1), "Autorisation");
        // The state of a check box is the text of its cell, "1" or "0", while the label is kept
        // apart and read through checkBoxLabel.
        g.setText(2, 1, "1");
        QVERIFY(g.textEquals(2, 1, QLatin1StringView("1")));
        g.setText(2, 1, "0");
        QVERIFY(!g.textEquals(2, 1, QLatin1StringView("1")));
        QCOMPARE(g.text(2, 1), "0");
    }

    void capacityNeverCuts()
    {
        Grid g(1, 1);
        QCOMPARE(g.textCapacity(1, 1), 60);
        // The capacity is a number kept for the cell and not a limit on it: with a capacity of 3,
        // a text of 700 characters comes back whole.
        g.setTextCapacity(1, 1, 3);
        QCOMPARE(g.textCapacity(1, 1), 3);
        const QString long700(700, QChar('a'));
        g.setText(1, 1, long700);
        QCOMPARE(g.text(1, 1), long700);

        // A load keeps the capacities of cells that still exist, and cuts nothing.
        QByteArray bytes = "a\t" + QByteArray(700, 'b') + "\r\nc\td\r\n";
        // The load turns the 1 by 1 grid into 2 by 2. Cell 1,1 existed before and keeps its
        // capacity of 3, while 1,2 is new and starts at 60.
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(g.textCapacity(1, 1), 3);
        QCOMPARE(g.textCapacity(1, 2), 60);
        QCOMPARE(g.text(1, 2).size(), 700);
        QCOMPARE(g.text(1, 1), "a");
    }

    void loadResetsAttributes()
    {
        Grid g(3, 3);
        g.setBackColor(1, 1, 255);
        g.setLocked(1, 2);
        g.makeCheckBox(1, 3, "Autorisation");
        g.setTextCapacity(2, 2, 600);
        // Colour, lock and check box go even though row 1 is still there after the load, unlike in
        // a change of row count, which keeps them. The capacity of 2,2 stays, since the file still
        // has a second row.
        QVERIFY(g.loadBytes("a\tb\tc\r\nd\te\tf\r\n").ok());
        QCOMPARE(g.backColor(1, 1), Grid::DefaultBackColor);
        QVERIFY(!g.isLocked(1, 2));
        QVERIFY(!g.isCheckBox(1, 3));
        QCOMPARE(g.textCapacity(2, 2), 600);
    }

    void activeRow()
    {
        Grid g;
        // 0 means that there is no active row, which goes with a grid without rows. As soon as
        // rows appear, the first one becomes active.
        QCOMPARE(g.activeRow(), 0);
        g.setRowCount(3);
        QCOMPARE(g.activeRow(), 1);
        g.setActiveRow(3);
        QCOMPARE(g.activeRow(), 3);
        // A row past the end is ignored rather than clamped, so 3 stays active.
        g.setActiveRow(9);
        QCOMPARE(g.activeRow(), 3);
        // Cutting the active row away moves the mark to the last row left, here from 3 to 2.
        // Growing again does not bring the old place back.
        g.setRowCount(2);
        QCOMPARE(g.activeRow(), 2);
        g.setRowCount(6);
        QCOMPARE(g.activeRow(), 2);
        g.setRowCount(0);
        QCOMPARE(g.activeRow(), 0);
        g.setActiveRow(1);
        QCOMPARE(g.activeRow(), 0);
        g.setRowCount(4);
        QCOMPARE(g.activeRow(), 1);
        // Empty input is a successful load of a table without rows, so the active row falls to 0.
        // The next load starts again at 1.
        QVERIFY(g.loadBytes("").ok());
        QCOMPARE(g.activeRow(), 0);
        QVERIFY(g.loadBytes("a\nb\n").ok());
        QCOMPARE(g.activeRow(), 1);
    }

    void observerAndBatches()
    {
        Grid g(2, 2);
        Recorder rec;
        g.setObserver(&rec);

        g.setText(1, 2, "a");
        g.setBackColor(2, 1, 255);
        // A colour change is reported in the same way as a text change, with the cell's row and
        // column.
        QCOMPARE(rec.events, QStringList({"cell 1,2", "cell 2,1"}));
        rec.events.clear();

        g.setRowCount(3);
        g.setColumnCount(1);
        g.setRowCount(3); // no change, nothing to say
        // Two of the three calls change the shape, and each gives one pair. The third asks for the
        // count the grid already has and must stay quiet.
        QCOMPARE(rec.events, QStringList({"about", "reset", "about", "reset"}));
        rec.events.clear();

        {
            // While a batch is open, single cell notices are held back and the whole work is
            // reported as one reset. Batches nest: closing the inner one sends nothing, and
            // "reset" comes only when the outer one ends, even with a load in between.
            GridBatch outer(g);
            g.setText(1, 1, "b");
            {
                GridBatch inner(g);
                g.setRowCount(10);
                g.setLocked(2, 1);
            }
            QCOMPARE(rec.events, QStringList({"about"}));
            QVERIFY(g.loadBytes("x\ty\r\n").ok());
        }
        QCOMPARE(rec.events, QStringList({"about", "reset"}));
        rec.events.clear();

        QVERIFY(g.loadBytes("p\tq\r\n").ok());
        QCOMPARE(rec.events, QStringList({"about", "reset"}));
        rec.events.clear();
        // A load that fails must not send even "about", or the observer would be left waiting for
        // a reset that does not come.
        QVERIFY(!g.load("/nonexistent/Artraits.txt").ok());
        QVERIFY(rec.events.isEmpty());
    }

    void copiesCarryContentNotObserver()
    {
        Grid source = filled(3, 2);
        source.setBackColor(2, 2, 255);
        source.setLocked(1, 1);
        Recorder sourceRec;
        source.setObserver(&sourceRec);

        // The copy starts without the source's observer, so a change to the copy is not reported
        // there. The source's text must stay as it was too.
        Grid copy(source);
        copy.setText(1, 1, "changed");
        QVERIFY(sourceRec.events.isEmpty());
        QCOMPARE(source.text(1, 1), "1.1");

        Grid target(1, 1);
        Recorder targetRec;
        target.setObserver(&targetRec);
        // Assignment takes over content, colours and locks but leaves the target its own observer,
        // which hears of the change as one reset.
        target = source;
        QCOMPARE(targetRec.events, QStringList({"about", "reset"}));
        QVERIFY(sourceRec.events.isEmpty());
        QCOMPARE(target.text(3, 2), "3.2");
        QCOMPARE(target.backColor(2, 2), 255u);
        QVERIFY(target.isLocked(1, 1));
        // Cell 2,1 did not exist in the 1 by 1 target, so the notice shows that the observer is
        // still attached and that the new shape is in use.
        target.setText(2, 1, "t");
        QCOMPARE(targetRec.events.last(), "cell 2,1");
        QCOMPARE(source.text(2, 1), "2.1");
    }

    void textTestsOnLoadedAndEditedCells()
    {
        Grid g;
        // The four cells are "x", one space, nothing and "café". A space is a text and must not be
        // taken for an empty cell.
        QVERIFY(g.loadBytes("x\t \t\tcaf\xe9\r\n").ok());
        QVERIFY(g.textEquals(1, 1, QLatin1StringView("x")));
        QVERIFY(!g.textEquals(1, 2, QLatin1StringView("x")));
        QVERIFY(g.textEquals(1, 2, QLatin1StringView(" ")));
        QVERIFY(g.isEmptyText(1, 3));
        QVERIFY(g.textEquals(1, 3, QLatin1StringView("")));
        QVERIFY(g.textEquals(1, 4, QLatin1StringView("caf\xe9")));
        QCOMPARE(g.text(1, 4), QString::fromUtf8("café"));
        g.setText(1, 1, " ");
        QVERIFY(g.textEquals(1, 1, QLatin1StringView(" ")));
        g.setText(1, 1, "");
        QVERIFY(g.isEmptyText(1, 1));
        g.setText(1, 3, "x");
        QVERIFY(g.textEquals(1, 3, QLatin1StringView("x")));
        QVERIFY(!g.isEmptyText(1, 3));
    }

    // What a control shows stops at 1,024 units and "…", never inside a pair, a sequence or a
    // letter with its marks, whether the cell is loaded, edited or shown from another table;
    // blank needs no decoding.
    void shownTextIsShortened_data()
    {
        QTest::addColumn<QByteArray>("cell");
        // -1 stands for no page given, which leaves the choice to the load.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("units"); // before "…"; -1 for the whole text
        const QString smile = QString::fromUtf8("😀");
        // Kept as an int because Qt Test wants each value in a row to have exactly the type of its
        // column.
        const int n = int(Grid::MaxShownChars);
        QTest::newRow("1,024 letters, whole") << QByteArray(n, 'a') << -1 << -1;
        QTest::newRow("1,025 letters") << QByteArray(n + 1, 'a') << -1 << n;
        QTest::newRow("Windows-1252")
            << QByteArray(3000, '\xE9') << int(CodePage::Windows1252) << n;
        // The limit counts UTF-16 units and not bytes: 1,024 of these letters take 2,048 bytes in
        // the file.
        QTest::newRow("UTF-8, two bytes a letter")
            << QString(3000, QChar(0xE9)).toUtf8() << -1 << n;
        QTest::newRow("UTF-8, pairs") << smile.repeated(600).toUtf8() << -1 << n;
        // The "a" and 511 pairs make 1,023 units. The next pair would take units 1,024 and 1,025,
        // so it is left out whole.
        QTest::newRow("UTF-8, a pair across the end")
            << ("a" + smile.repeated(600)).toUtf8() << -1 << n - 1;
        QTest::newRow("UTF-8, stray bytes") << QByteArray(3000, '\xE9') << int(CodePage::Utf8) << n;
        QTest::newRow("UTF-8, 1,024 pairs' worth whole")
            << smile.repeated(n / 2).toUtf8() << -1 << -1;
        // The cut falls between two letters: a letter keeps its combining marks, an emoji its
        // modifier.
        const QString marked = QString::fromUtf8("e\u0301\u0323");
        // The "e" is unit 1,024 and its marks are 1,025 and 1,026. The three belong together, so
        // the cut moves back to 1,023.
        QTest::newRow("a letter and its marks across the cut")
            << (QString(n - 1, 'a') + marked + "bcd").toUtf8() << -1 << n - 1;
        // 1,021 letters and the three units of the marked "e" fill the limit exactly, so the cut
        // needs no moving.
        QTest::newRow("a letter and its marks just before the cut")
            << (QString(n - 3, 'a') + marked + "bcd").toUtf8() << -1 << n;
        // The mark belongs to the last "a" within the limit, so that letter goes with it and 1,023
        // remain.
        QTest::newRow("a mark right after the cut")
            << (QString(n, 'a') + QChar(0x301) + "b").toUtf8() << -1 << n - 1;
        QTest::newRow("a pair and its mark across the cut")
            << (QString(n - 2, 'a') + smile + QChar(0x301)).toUtf8() << -1 << n - 2;
        // The hand takes units 1,023 and 1,024 and its skin tone the two after them. A cut at the
        // limit would show the hand in another colour, so both go.
        QTest::newRow("an emoji and its skin tone across the cut")
            << (QString(n - 2, 'a') + QString::fromUtf8("👍🏽")).toUtf8() << -1 << n - 2;
        // The whole cell is one letter of 2,001 units with no place to cut inside, which leaves
        // nothing but "…".
        QTest::newRow("one letter with 2,000 marks")
            << ("e" + QString(2000, QChar(0x301))).toUtf8() << -1 << 0;
    }
    void shownTextIsShortened()
    {
        QFETCH(QByteArray, cell);
        QFETCH(int, page);
        QFETCH(int, units);
        Grid loaded;
        const std::optional<CodePage> given =
            page < 0 ? std::nullopt : std::optional<CodePage>(CodePage(page));
        QVERIFY(loaded.loadBytes("Nom\tOr\r\n" + cell + "\t  \r\n", given).ok());
        const QString whole = loaded.text(2, 1);
        // The "…" comes on top of the limit, so a shortened text can be 1,025 units long.
        const QString expected = units < 0 ? whole : whole.left(units) + QChar(0x2026);
        Grid edited(loaded);
        // Setting the same text again makes the cell an edit, so the shortening is tried on that
        // form as well.
        edited.setText(2, 1, whole);
        Grid list(1, 2);
        list.showColumnOf(2, loaded, 1, 2);
        for (const auto& [grid, row, col] :
             {std::tuple{&loaded, 2, 1}, std::tuple{&edited, 2, 1}, std::tuple{&list, 1, 2}}) {
            bool shortened = false;
            QCOMPARE(grid->shownText(row, col, &shortened), expected);
            QCOMPARE(shortened, units >= 0);
            QVERIFY(!grid->isBlankText(row, col));
        }
        // Shortening concerns only what is shown; text still gives the whole cell.
        QCOMPARE(loaded.text(2, 1), whole);
        QVERIFY(loaded.isBlankText(2, 2));
        QVERIFY(!loaded.isBlankText(1, 2));
    }

    // The list's names are read from the backup table's parse when shown.
    void shownColumnReadsTheSourceAsItWas()
    {
        Grid backup;
        // The "e" after \xE9 is written as \x65, because a plain "e" would be read as one more
        // digit of the escape.
        QVERIFY(backup.loadBytes("t\r\nh\r\nEp\xE9\x65\tx\r\nArc\tx\r\n\tx\r\n").ok());
        Grid list(4, 2);
        list.setText(1, 2, "old");
        // Column 2 of the list shows column 1 of the source from its row 3 on, so list row 1 reads
        // source row 3 and list row 4 would read row 6, which the five-row source does not have.
        // The "old" set before gives way.
        list.showColumnOf(2, backup, 1, 3);
        QCOMPARE(list.text(1, 2), QString::fromUtf8("Epée"));
        QCOMPARE(list.text(2, 2), "Arc");
        QVERIFY(list.isEmptyText(3, 2)); // an empty name
        QVERIFY(list.isEmptyText(4, 2)); // past the source's rows
        QVERIFY(list.textEquals(2, 2, QLatin1StringView("Arc")));

        // What the source holds later, or a reload of it, does not reach the list.
        backup.setText(4, 1, "changed");
        // The edit hits the very cell that list row 2 shows, and the reload then replaces the
        // whole source. The list must go on reading what was there when the column was tied to it.
        QVERIFY(backup.loadBytes("other\r\n").ok());
        QCOMPARE(list.text(2, 2), "Arc");

        // A text set in the column replaces the one shown, an empty one too; copies keep both.
        list.setText(1, 2, "");
        list.setText(2, 2, "Lance");
        const Grid copy(list);
        QCOMPARE(copy.text(1, 2), QString());
        QCOMPARE(copy.text(2, 2), "Lance");
        // Cutting row 2 drops the "Lance" set there, but the column stays tied to the source.
        list.setRowCount(1);
        list.setRowCount(2);
        QCOMPARE(list.text(2, 2), "Arc"); // a new row shows the source again
        QCOMPARE(copy.text(2, 2), "Lance");

        // An edited source is copied as it is now.
        Grid edited;
        QVERIFY(edited.loadBytes("a\r\nb\r\nc\r\n").ok());
        edited.setText(3, 1, "d");
        list.showColumnOf(2, edited, 1, 2);
        QCOMPARE(list.text(1, 2), "b");
        QCOMPARE(list.text(2, 2), "d");
        edited.setText(3, 1, "e");
        QCOMPARE(list.text(2, 2), "d");
    }

    // A shown cell answers every read as the source's own cell does, its bytes read in the
    // source's page, and compares with cells of other files and pages by its text.
    void shownCellReadsAsTheSourceCell_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<int>("page");
        QTest::newRow("ASCII") << QByteArray("Arc") << int(CodePage::Windows1252);
        QTest::newRow("one ASCII character") << QByteArray("x") << int(CodePage::Windows1252);
        QTest::newRow("empty") << QByteArray() << int(CodePage::Windows1252);
        QTest::newRow("blank") << QByteArray("  ") << int(CodePage::Windows1252);
        QTest::newRow("Windows-1252") << QByteArray("Ep\xE9\x65") << int(CodePage::Windows1252);
        // The same two bytes are other letters in Windows-1252, so a reader that used the wrong
        // page would be caught here.
        QTest::newRow("Windows-1251") << QByteArray("\xC4\xF0") << int(CodePage::Windows1251);
        QTest::newRow("UTF-8") << QByteArray("Ep\xC3\xA9\x65") << int(CodePage::Utf8);
        QTest::newRow("one UTF-8 character") << QByteArray("\xC3\xA9") << int(CodePage::Utf8);
    }
    void shownCellReadsAsTheSourceCell()
    {
        QFETCH(QByteArray, cell);
        QFETCH(int, page);
        const CodePage sourcePage = CodePage(page);
        const QByteArray file = "h\th\r\n" + cell + "\t" + cell + "\r\n";
        Grid source;
        QVERIFY(source.loadBytes(file, sourcePage).ok());
        Grid list(1, 2);
        list.showColumnOf(2, source, 1, 2);
        const QString text = source.text(2, 1);
        QCOMPARE(list.text(1, 2), text);
        QCOMPARE(list.shownText(1, 2), source.shownText(2, 1));
        QCOMPARE(list.isBlankText(1, 2), source.isBlankText(2, 1));
        QCOMPARE(list.isEmptyText(1, 2), cell.isEmpty());
        for (const char* probe : {"Arc", "x", "", "  "})
            QCOMPARE(list.textEquals(1, 2, QLatin1StringView(probe)), text == QLatin1String(probe));
        QCOMPARE(list.textEquals(1, 2, QLatin1StringView("Ep\xE9\x65")),
                 text == QString::fromUtf8("Epée"));

        // The same text in the source's page and in the others, held as bytes or as a text.
        const QList<CodePage> pages = {sourcePage, CodePage::Windows1252, CodePage::Utf8};
        // Each page is tried only if it can hold the text: UTF-8 by encoding it anew, the source's
        // page with the cell's own bytes, Windows-1252 if the Latin-1 form equals those bytes. The
        // Cyrillic cell is therefore skipped for Windows-1252.
        for (const CodePage otherPage : pages) {
            QByteArray encoded;
            if (otherPage == CodePage::Utf8)
                encoded = text.toUtf8();
            else if (otherPage == sourcePage)
                encoded = cell;
            else if (text.toLatin1() == cell)
                encoded = cell; // Windows-1252 holds these as Latin-1 does
            else
                continue;
            Grid same;
            // The text goes into column 2 because sameText compares the same row and column in
            // both grids. It is asked both ways round, as either side may be the shown cell.
            QVERIFY(same.loadBytes("-\t" + encoded + "\r\n", otherPage).ok());
            QVERIFY(list.sameText(1, 2, same));
            QVERIFY(same.sameText(1, 2, list));
            Grid longer;
            // One more letter at the end must make the texts differ, so a comparison that stops at
            // the shorter text fails here.
            QVERIFY(longer.loadBytes("-\t" + encoded + "z\r\n", otherPage).ok());
            QVERIFY(!list.sameText(1, 2, longer));
            QVERIFY(!longer.sameText(1, 2, list));
        }
        Grid typed(1, 2);
        typed.setText(1, 2, text);
        QVERIFY(list.sameText(1, 2, typed));
        typed.setText(1, 2, text + "z");
        QVERIFY(!list.sameText(1, 2, typed));

        // A copy of the shown cell into a grid of the source's file takes its text.
        Grid target;
        QVERIFY(target.loadBytes(file, sourcePage).ok());
        // Cell 1,1 of the list was left empty, and copying it must empty the "h" of the target
        // rather than leave it.
        target.setTextFrom(1, 1, list);
        QCOMPARE(target.text(1, 1), QString());
        target.setTextFrom(1, 2, list);
        QCOMPARE(target.text(1, 2), text);
        QVERIFY(target.sameText(1, 2, list));
    }

    void columnCapacityWithCellExceptions()
    {
        Grid g(3, 4);
        g.setTextCapacity(1, 1, 999);
        g.setColumnTextCapacity(4, 600);
        // A capacity set on a cell goes before that of its column, whichever was set first, and
        // other cells of the column are not affected.
        QCOMPARE(g.textCapacity(1, 1), 999);
        QCOMPARE(g.textCapacity(2, 1), 60);
        QCOMPARE(g.textCapacity(3, 4), 600);
        g.setTextCapacity(2, 4, 70);
        QCOMPARE(g.textCapacity(2, 4), 70);
        g.setRowCount(5); // rows added later take the column's
        QCOMPARE(g.textCapacity(5, 4), 600);
        QVERIFY(g.loadBytes("a\tb\tc\td\te\r\n").ok());
        QCOMPARE(g.textCapacity(1, 1), 999);
        QCOMPARE(g.textCapacity(1, 4), 600);
        QCOMPARE(g.textCapacity(1, 5), 60);
    }

    // A property set on many cells stays right when it turns from a few entries into one per
    // cell, and through reshapes either way.
    void manyCellPropertiesSurviveReshapes()
    {
        Grid g(300, 3);
        for (int r = 1; r <= 300; r += 2) {
            g.setBackColor(r, 2, 255);
            g.setLocked(r, 3);
            g.makeCheckBox(r, 1, QStringLiteral("case %1").arg(r));
        }
        // Widening changes where a cell falls in a row by row count: 2,1 is the fourth cell of a
        // grid with 3 columns but the fifth with 4. Properties must follow their cell, and the new
        // column must start unlocked.
        g.setColumnCount(4);
        g.setRowCount(200);
        for (int r = 1; r <= 200; ++r) {
            const bool odd = r % 2;
            QCOMPARE(g.backColor(r, 2), odd ? 255u : Grid::DefaultBackColor);
            QCOMPARE(g.isLocked(r, 3), odd);
            QCOMPARE(g.checkBoxLabel(r, 1), odd ? QStringLiteral("case %1").arg(r) : QString());
            QVERIFY(!g.isLocked(r, 4));
        }
        // Setting the default colour has to replace the 255 already there, not be passed over as
        // nothing to keep.
        g.setBackColor(1, 2, Grid::DefaultBackColor);
        QCOMPARE(g.backColor(1, 2), Grid::DefaultBackColor);

        // Grown far past the few cells that differ, as the window's 1 x 1 tables are by a load.
        g.setRowCount(40000);
        QCOMPARE(g.backColor(3, 2), 255u);
        QCOMPARE(g.backColor(39999, 2), Grid::DefaultBackColor);
        QVERIFY(g.isLocked(199, 3));
        g.setBackColor(39999, 2, 255);
        QCOMPARE(g.backColor(39999, 2), 255u);
    }

    // One cell of a loaded table through every kind of edit (one ASCII character, which holds
    // no string, a longer text, none, and the file's own bytes again), before and after the
    // table changes shape, in a copy, and as saved.
    void editsOfALoadedTableInEveryForm()
    {
        Grid original;
        QVERIFY(original.loadBytes("a\tb\tc\r\nd\te\tf\r\n").ok());
        for (const bool reshaped : {false, true}) {
            // Each pass starts from a copy of the loaded table, so the edits of the first pass
            // cannot show in the second.
            Grid g = original;
            const QStringList steps{"x", "longer", "y", "", QString(QChar(0xE9)), "z", "z2"};
            for (const QString& text : steps) {
                g.setText(2, 2, text);
                // A second cell changes along with the first, with "l" when the other gets
                // "longer", so an edit that disturbs its neighbour is noticed.
                g.setText(1, 3, text.left(1));
                if (reshaped && text == "longer")
                    g.setColumnCount(4); // the cells leave the shared parse here
                QCOMPARE(g.text(2, 2), text);
                QCOMPARE(g.text(1, 3), text.left(1));
                QCOMPARE(g.isEmptyText(2, 2), text.isEmpty());
                QCOMPARE(g.textEquals(2, 2, QLatin1StringView(text.toLatin1())), true);
            }
            const Grid copy = g;
            // Taken after the copy was made, so the copy must keep "z2" and "z" while this grid
            // returns to the file's texts.
            g.setTextFrom(2, 2, original);
            g.setTextFrom(1, 3, original);
            QCOMPARE(g.text(2, 2), QStringLiteral("e"));
            QCOMPARE(g.text(1, 3), QStringLiteral("c"));
            QCOMPARE(copy.text(2, 2), QStringLiteral("z2"));
            QCOMPARE(copy.text(1, 3), QStringLiteral("z"));
            QByteArray saved;
            QVERIFY(tableBytes(copy, &saved).ok());
            // The same bytes are expected in both passes, so the empty fourth column of the
            // reshaped grid must not add a tab at the end of a line.
            QCOMPARE(saved, QByteArray("a\tb\tz\r\nd\tz2\tf\r\n"));
            QVERIFY(tableBytes(g, &saved).ok());
            QCOMPARE(saved, QByteArray("a\tb\tc\r\nd\te\tf\r\n"));
        }
    }

    void editedTextsSurviveReshapes()
    {
        Grid g = filled(5, 5);
        g.setRowCount(3);
        g.setColumnCount(7);
        g.setText(3, 7, "late");
        // Takes column 7 away with its "late", which must not turn up in column 6 instead.
        g.setColumnCount(6);
        g.setRowCount(8);
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 5; ++c)
                QCOMPARE(g.text(r, c), QStringLiteral("%1.%2").arg(r).arg(c));
        }
        QCOMPARE(g.text(3, 6), QString());
        QCOMPARE(g.text(8, 1), QString());
    }
    // A step noted while a handler writes, undone and redone, in every form a grid holds its
    // cells in: each cell comes back to its text, and a loaded one to its very bytes.
    void changesUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("loaded, reading the parse") << "parse";
        QTest::newRow("loaded, then reshaped: a slice per cell") << "reshaped";
        QTest::newRow("built by hand") << "hand";
        QTest::newRow("a column shown from another grid") << "shown";
    }
    void changesUndoneAndRedone()
    {
        QFETCH(QString, form);
        // 0x81 is undefined in Windows-1252: only the bytes themselves give it back.
        const QByteArray file = "a\t\x81"
                                "b\t \r\nc\td\tx\r\n";
        // The file's text is split after \x81 because the "b" would otherwise be read as part of
        // the escape.
        Grid source;
        QVERIFY(source.loadBytes(file).ok());
        Grid g;
        if (form == "hand") {
            g = filled(2, 3);
        } else {
            QVERIFY(g.loadBytes(file).ok());
            if (form == "reshaped") {
                // Growing and shrinking again leaves the same cells and texts, but the grid no
                // longer reads them from the parse.
                g.setRowCount(3);
                g.setRowCount(2);
            } else if (form == "shown") {
                g.showColumnOf(3, source, 1, 1);
            }
        }
        const auto texts = [&g] {
            QStringList all;
            for (int r = 1; r <= g.rowCount(); ++r)
                for (int c = 1; c <= g.columnCount(); ++c)
                    all << g.text(r, c);
            return all;
        };
        QByteArray bytesBefore;
        // Taken after the form is set up, so an undo is measured against that form and not against
        // the file.
        QVERIFY(tableBytes(g, &bytesBefore).ok());
        const QStringList before = texts();

        CellChanges changes;
        const auto write = [&](int r, int c, const QString& text) {
            // The note must come before the write, since it keeps what the cell holds at that
            // moment for the undo.
            g.recordBefore(changes, r, c);
            g.setText(r, c, text);
        };
        write(1, 2, QStringLiteral("x"));
        write(1, 3, QStringLiteral("épée"));
        write(2, 1, QString());
        write(2, 2, QStringLiteral("y"));
        // Undo has to go back to what the cell held before the first of the two writes, not to
        // "y", and redo has to give "zé".
        write(2, 2, QStringLiteral("zé")); // noted twice
        g.recordBefore(changes, 2, 3);
        g.setTextFrom(2, 3, source);
        g.recordBefore(changes, 1, 1); // noted, then not changed: forgotten
        g.recordAfter(changes);
        const QStringList after = texts();
        QVERIFY(after != before);
        // Seven notes were made for six cells, and the unchanged 1,1 is to be dropped.
        QVERIFY(changes.size() <= 6);

        g.restore(changes, false);
        QCOMPARE(texts(), before);
        QByteArray bytes;
        QVERIFY(tableBytes(g, &bytes).ok());
        // Compared as bytes as well as texts, because two different bytes can read as the same
        // text, and a saved file would then differ after an undo.
        QCOMPARE(bytes, bytesBefore);
        // True replays the step and false takes it back. The undo that follows shows that the same
        // changes can be used again.
        g.restore(changes, true);
        QCOMPARE(texts(), after);
        g.restore(changes, false);
        QCOMPARE(texts(), before);
    }
};

// Runs the tests without creating a Qt application object, so nothing tested here may depend on
// one. The moc file has to be included after it because the class with Q_OBJECT is defined in a
// source file.
QTEST_APPLESS_MAIN(GridTest)
#include "tst_grid.moc"
