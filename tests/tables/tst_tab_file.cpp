/*
 * Checks that a tab-separated table survives the way from bytes to cells and back. Bytes are
 * parsed by readTable or loaded into a Grid, edited through setText, then written by tableBytes,
 * writeTable or saveTable and read again, and the cells, the bytes or the error kind are compared.
 * Most cases turn on two choices made at reading: the line-end mode, where a single CR LF makes
 * lone LFs text, and the encoding. The other tests hold the internals to account: the width of the
 * index, the fast cuts, the size of the pieces, and what a failed save leaves on disk.
 */
#include "files/table_save.h"
#include "support/file_bytes.h"
#include "support/table_compare.h"
#include "support/utf16_bytes.h"
#include "tables/grid.h"
#include "tables/stored_table.h"
#include "tables/tab_file_reader.h"
#include "tables/tab_file_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#include <thread>

using namespace gildrake;
using gildrake::testing::cellDifference;
using gildrake::testing::readAll;
using gildrake::testing::utf16Bytes;
using gildrake::testing::writeAll;

// Needed for FileError to be stored in a test-data column and fetched back.
Q_DECLARE_METATYPE(gildrake::FileError)

namespace
{

// The build must define GILDRAKE_FIXTURES as a string literal. Paths are made by adding "/" and a
// name, so it is given without a closing slash.
const QString Fixtures = QStringLiteral(GILDRAKE_FIXTURES);

// The cells of a grid as rows of texts, to compare with a table of cases.
QList<QStringList> cellsOf(const Grid& g)
{
    QList<QStringList> rows;
    // Grid counts rows and columns from 1. The inner loop runs to the width of the table, so a
    // short row comes out padded with empty texts and the expected rows must be padded likewise.
    for (int r = 1; r <= g.rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c <= g.columnCount(); ++c)
            row << g.text(r, c);
        rows << row;
    }
    return rows;
}

// Saves, reloads in the page it was saved in, and says where the reloaded table differs.
QString reloadDifference(const Grid& g)
{
    // An empty answer means that nothing differs; a refusal or a failed reload comes back as text,
    // so one QCOMPARE with QString() reports all three outcomes.
    QByteArray bytes;
    if (const FileResult written = tableBytes(g, &bytes); !written.ok())
        return "refused: " + written.text;
    // Giving the page takes detection out of the comparison, so this says nothing about whether
    // the saved bytes would be recognised unaided. Tests that care about that load again without a
    // page.
    Grid back;
    if (!back.loadBytes(bytes, g.codePage()).ok())
        return "reload failed";
    return cellDifference(g, back);
}

#ifdef Q_OS_UNIX
// Makes writes past `bytes` fail for this process, as a full disk would.
class FileSizeLimit
{
public:
    // Acts on the whole process until the destructor runs, so the object belongs in a block around
    // the one save under test; a file written by the test itself inside that block would fail as
    // well.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process. Ignored, it leaves write() to fail with an error
        // that the save can report.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Lowers the soft limit alone. The hard limit stays where it was, which is what allows an
        // unprivileged process to raise the soft one again afterwards.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the handler returns, so there is no moment at which a write
        // could hit the limit with the fatal default in place.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_old{};
    // What std::signal gave back for the earlier handler; it is put back as it was, whether a
    // function or a default.
    void (*m_previousHandler)(int) = nullptr;
};
#endif

// Keeps what a save hands on, the longest piece, and how many bytes came straight from the
// table's file rather than from a copy.
class PieceSink : public ByteSink
{
public:
    // Keeps a view and no copy, so the bytes it points to, those of a StoredTable in these tests,
    // must outlive the sink.
    explicit PieceSink(QByteArrayView file) : m_file(file) {}
    bool put(QByteArrayView piece) override
    {
        largest = std::max(largest, piece.size());
        // Compares addresses, not contents: a piece counts when it lies wholly between the first
        // and last byte of the file in memory. A copy with equal bytes lies elsewhere and adds
        // nothing.
        if (piece.data() >= m_file.data() && piece.data() + piece.size() <= m_file.end())
            viewed += piece.size();
        bytes += piece;
        return true;
    }
    bool restart() override
    {
        // The largest piece is left alone on purpose of the bound: an attempt given up and started
        // again must have kept to the megabyte too. The bytes and the viewed count describe the
        // final attempt.
        bytes.clear();
        viewed = 0;
        return true;
    }

    QByteArray bytes;
    qsizetype largest = 0;
    qint64 viewed = 0;

private:
    // The range that put() tests its pieces against.
    QByteArrayView m_file;
};

} // namespace

using Rows = QList<QStringList>;

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, which fills the rows. A renamed test therefore needs its data slot renamed with it.
class TabFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Two more tests call this function for their own rows, streamedCountMatchesTheCut and
    // everyCutPathGivesTheSameTable. A case added here is run by all three and must load without a
    // refusal.
    void rowsAndFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("crlf");
        // No bytes give no rows at all, which differs from one empty row; that one needs a line
        // end.
        QTest::newRow("empty file") << QByteArray() << Rows{} << false;
        QTest::newRow("one row with CR LF") << QByteArray("a\r\n") << Rows{{"a"}} << true;
        // A line end closes a row rather than opening another: the second CR LF closes an empty
        // second row, and there is no third.
        QTest::newRow("empty last row") << QByteArray("a\r\n\r\n") << Rows{{"a"}, {""}} << true;
        QTest::newRow("no final line end") << QByteArray("a") << Rows{{"a"}} << false;
        QTest::newRow("widest row sets the columns")
            << QByteArray("a\tb\tc\r\nd\r\n\te\r\n")
            << Rows{{"a", "b", "c"}, {"d", "", ""}, {"", "e", ""}} << true;
        // One CR LF anywhere sets the mode for the whole file. The row ends fall after "c\rd" and
        // after "e\n", and the lone LF and CR stay inside their cells.
        QTest::newRow("CR LF mode keeps lone LF and CR")
            << QByteArray("a\nb\tc\rd\r\ne\n\r\n") << Rows{{"a\nb", "c\rd"}, {"e\n", ""}} << true;
        // With CR LF present a line end cuts even between quotes, so the cell is split in two and
        // each half keeps its quote.
        QTest::newRow("CR LF mode ignores quotes")
            << QByteArray("\"a\r\nb\"\r\n") << Rows{{"\"a"}, {"b\""}} << true;
        // Of the two CRs only the one next to the LF belongs to the line end; the first is the
        // last character of the cell.
        QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << Rows{{"a\r"}, {"b"}} << true;
        QTest::newRow("LF mode") << QByteArray("a\tb\nc\n") << Rows{{"a", "b"}, {"c", ""}} << false;
        // The quotes stay part of the cell's text. They decide where the cell ends and are not
        // stripped, which is what lets the table be written back unchanged.
        QTest::newRow("LF mode: quoted LF stays in the cell")
            << QByteArray("n\t\"un\ndeux\"\nm\t\"trois\"\n")
            << Rows{{"n", "\"un\ndeux\""}, {"m", "\"trois\""}} << false;
        QTest::newRow("LF mode: quote closed by a tab")
            << QByteArray("\"a\nb\"\tc\nd") << Rows{{"\"a\nb\"", "c"}, {"d", ""}} << false;
        QTest::newRow("LF mode: quote closed at the end of the file")
            << QByteArray("x\t\"a\nb\"") << Rows{{"x", "\"a\nb\""}} << false;
        // Without a closing quote the first one is text like any other, and the LF after it ends
        // the row as usual.
        QTest::newRow("LF mode: unclosed quote is ordinary")
            << QByteArray("\"a\nb\tc\n") << Rows{{"\"a", ""}, {"b", "c"}} << false;
        // A quote closes only before a tab, a line end or the end of the file. The one before b is
        // passed over; the one after c stands before an LF and closes.
        QTest::newRow("LF mode: inner quote does not close")
            << QByteArray("\"a\"b\nc\"\n") << Rows{{"\"a\"b\nc\""}} << false;
        // Only a quote that is the first character of a field opens anything.
        QTest::newRow("LF mode: quote inside a field opens nothing")
            << QByteArray("a\"\nb\"\n") << Rows{{"a\""}, {"b\""}} << false;
        QTest::newRow("LF mode: lone CR is text")
            << QByteArray("a\rb\n") << Rows{{"a\rb"}} << false;
        QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << Rows{} << false;
        // The first three bytes are the BOM and vanish; the same three bytes again are text. In
        // the second column nothing is a BOM, so both stay. The literal is broken up because a and
        // b are hexadecimal digits and would be drawn into the escape before them.
        QTest::newRow("U+FEFF at the start of cells")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "a\t\xEF\xBB\xBF\xEF\xBB\xBF"
                          "b\r\n")
            << Rows{{QChar(0xFEFF) + QString("a"), QString(2, QChar(0xFEFF)) + "b"}} << true;
        // Starts are held in two bytes up to 65,535 bytes into a row, then in four.
        const QByteArray x65534(65534, 'x'), x65535(65535, 'x');
        // The second field starts at 65,534 + 1 tab = 65,535, the last value two bytes hold. The
        // count runs from the row's start after the BOM; counted from the start of the file it
        // would be 65,538.
        QTest::newRow("field 65,535 bytes into its row")
            << QByteArray("\xEF\xBB\xBF" + x65534 + "\tb\r\nc\td\r\n")
            << Rows{{QString(x65534), "b"}, {"c", "d"}} << true;
        // One x more puts the start at 65,536, the first value too large for two bytes, while the
        // rows around it stay short.
        QTest::newRow("field 65,536 bytes into its row, after short rows")
            << QByteArray("a\tb\r\n" + x65535 + "\tc\r\nd\te\r\n")
            << Rows{{"a", "b"}, {QString(x65535), "c"}, {"d", "e"}} << true;
        QTest::newRow("LF mode: field 65,536 bytes into its row")
            << QByteArray("a\tb\n" + x65535 + "\tc\nd\te")
            << Rows{{"a", "b"}, {QString(x65535), "c"}, {"d", "e"}} << false;
    }
    // Two bytes a start while they suffice: a dense table's index is its largest part. A row
    // too long for them widens the starts of its own block of rows, never the others'.
    void startsWidenOnlyForLongRows_data()
    {
        // The number of blocks follows from the rows: 2 * B + 5 rows make two full blocks and one
        // of five, hence three flags.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("longRows"); // from 1; their second field lies past 64 KiB
        QTest::addColumn<QList<bool>>("wideBlocks");
        constexpr int B = ParsedTable::BlockRows;
        QTest::newRow("no long row")
            << 2 * B + 5 << QList<int>{} << QList<bool>{false, false, false};
        QTest::newRow("one row, long") << 1 << QList<int>{1} << QList<bool>{true};
        // Rows B + 1 to 2 * B form the second block, so row B + 40 lies inside it, with short rows
        // before and after.
        QTest::newRow("a long row amid the second block")
            << 2 * B + 5 << QList<int>{B + 40} << QList<bool>{false, true, false};
        // Neighbouring rows on the two sides of a block edge: each must widen its own block, and
        // the third block stays narrow.
        QTest::newRow("the last row of a block, then the first of the next")
            << 3 * B << QList<int>{B, B + 1} << QList<bool>{true, true, false};
        // Three rows remain for the second block, the last of them long, so it widens only when
        // the reading is almost over.
        QTest::newRow("the last row of the table, in a short block")
            << B + 3 << QList<int>{B + 3} << QList<bool>{false, true};
        QTest::newRow("two long rows of one block")
            << B << QList<int>{2, B - 1} << QList<bool>{true};
    }
    void startsWidenOnlyForLongRows()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, longRows);
        QFETCH(QList<bool>, wideBlocks);
        const QByteArray x65535(65535, 'x');
        QByteArray bytes;
        Rows expected;
        for (int r = 1; r <= rows; ++r) {
            // A long first field of 65,535 bytes and its tab put the second field at 65,536, one
            // past what two bytes hold.
            const QByteArray first = longRows.contains(r) ? x65535 : "n" + QByteArray::number(r);
            bytes += first + "\t" + QByteArray::number(r) + "\r\n";
            expected.append({QString(first), QString::number(r)});
        }
        const ReadTable read = readTable(bytes);
        QVERIFY(read.result.ok());
        const ParsedTable& t = *read.table;
        QList<bool> wide;
        qsizetype wideRows = 0;
        for (int b = 0; b < int(t.blocks.size()); ++b) {
            wide.append(t.blocks[size_t(b)].wide);
            // The last block may be short, so its rows are what remains of the table. With B + 3
            // rows, block 1 counts 3.
            if (wide.back())
                wideRows += std::min(ParsedTable::BlockRows, rows - b * ParsedTable::BlockRows);
        }
        QCOMPARE(wide, wideBlocks);
        // Each start is written once, in the width of its block.
        QCOMPARE(t.wideStarts.size(), size_t(2 * wideRows));
        // Two starts a row, because every row here has exactly two fields. A start left behind in
        // the narrow list when its block was widened would show in these sums.
        QCOMPARE(t.narrowStarts.size(), size_t(2 * (rows - wideRows)));
        // The flags and the counts could be right with the starts wrong, so the cells are read
        // through a Grid as well.
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(cellsOf(g), expected);
    }
    void rowsAndFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        QFETCH(bool, crlf);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(cellsOf(g), rows);
        QCOMPARE(g.crlfMode(), crlf);
        // And every one of them comes back cell for cell.
        QCOMPARE(reloadDifference(g), QString());
    }

    // A quoted field of an LF file keeps its tabs, and the table is saved in its LF form,
    // edits and all.
    void quotedTabInLfModeIsKeptAndSaved()
    {
        // There is no CR LF here, so LF mode applies and the quoted field may hold a tab,
        // something the CR LF form has no way to keep.
        const QByteArray bytes = "a\tb\nNom\tCout\n\"Epee\tlongue\"\t100\n";
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(cellsOf(g), (Rows{{"a", "b"}, {"Nom", "Cout"}, {"\"Epee\tlongue\"", "100"}}));
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bytes);
        g.setText(3, 2, "150");
        // A tab and an LF in one cell, both between quotes that open and close the field: the LF
        // form can still hold it, so no change of form is due.
        g.setText(3, 1, "\"Epee\tcourte\nou longue\"");
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, "a\tb\nNom\tCout\n\"Epee\tcourte\nou longue\"\t150\n");
        QCOMPARE(reloadDifference(g), QString());
    }

    void encodingDetection_data()
    {
        // Detection is seen through three results, the page, the BOM and the first cell. Saving
        // then has to give the same bytes, so a wrong guess that merely displayed badly would
        // still be caught here.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("firstCell");
        // Bytes that would mean the same in both encodings are taken as Windows-1252, not UTF-8.
        QTest::newRow("pure ASCII") << QByteArray("abc\r\n") << false << false << "abc";
        QTest::newRow("Windows-1252")
            << QByteArray("caf\xE9 \x9C\x80\r\n") << false << false << QString::fromUtf8("café œ€");
        // The five bytes to which Windows-1252 assigns no character. Each reads as the control of
        // the same number, so that it can be written back as the same byte.
        QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D") << false << false
                                         << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("valid UTF-8")
            << QByteArray("caf\xC3\xA9\r\n") << true << false << QString::fromUtf8("café");
        // One sequence against one stray byte is too poor a share for UTF-8, so the whole table is
        // read as Windows-1252 and the valid sequence shows as two characters.
        QTest::newRow("UTF-8 then one bad byte") << QByteArray("caf\xC3\xA9\tcaf\xE9\r\n") << false
                                                 << false << QString::fromUtf8("cafÃ©");
        // C0 AF would spell a slash in two bytes where one is enough. Strict UTF-8 forbids that,
        // so the bytes are read as two Windows-1252 characters.
        QTest::newRow("overlong form is not UTF-8")
            << QByteArray("\xC0\xAF") << false << false << QString::fromUtf8("À¯");
        // ED A0 80 would be U+D800, half of a UTF-16 pair and no character on its own.
        QTest::newRow("encoded surrogate is not UTF-8")
            << QByteArray("\xED\xA0\x80") << false << false << QString::fromUtf8("í\u00A0€");
        QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF"
                                           "abc\r\n")
                             << true << true << "abc";
        // Only one U+FEFF is taken as the mark. Dropping the second as well would lose a character
        // of the first cell.
        QTest::newRow("BOM then a kept U+FEFF") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFz") << true
                                                << true << QChar(0xFEFF) + QString("z");
    }
    void encodingDetection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(bool, bom);
        QFETCH(QString, firstCell);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(g.codePage() == CodePage::Utf8, utf8);
        QCOMPARE(g.hasBom(), bom);
        QCOMPARE(g.text(1, 1), firstCell);
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bytes);
    }

    void fixtureReadsLikeTheGameFile()
    {
        Grid g;
        QVERIFY(g.load(Fixtures + "/Artraits.txt").ok());
        // The size and the cells below are those of the fixture; a change to that file has to be
        // followed here and in the tests that address row 52, row 40 or 62 rows.
        QCOMPARE(g.rowCount(), 62);
        QCOMPARE(g.columnCount(), 24);
        QCOMPARE(g.codePage(), CodePage::Windows1252);
        QCOMPARE(g.text(52, 1), QString::fromUtf8("Médaille du courage"));
        QCOMPARE(g.text(2, 9), "Main droite");
        // The spaces around the mark are part of the cell; nothing trims them.
        QCOMPARE(g.text(10, 10), " x ");
        QCOMPARE(g.text(40, 24), QString());
        // A CR LF file whose description holds a lone LF, which must not have cut the row.
        QVERIFY(g.text(52, 24).contains('\n'));

        // The same table in the other forms reads to the same cells.
        for (const char* other : {"artraits_lf.txt", "artraits_utf8_bom.txt"}) {
            Grid o;
            QVERIFY(o.load(Fixtures + "/" + other).ok());
            QCOMPARE(cellDifference(g, o), QString());
        }
    }

    void unEditedFixturesSaveByteForByte_data()
    {
        QTest::addColumn<QString>("name");
        // The names serve as paths under the fixtures folder too. Malformed files belong here as
        // much as good ones: what was read must be written back even when it makes little sense.
        for (const char* name :
             {"Artraits.txt", "artraits_utf8_bom.txt", "short.txt", "two_lines.txt",
              "(TXT_Essai)_Artraits.scp", "malformed/invalid_utf8.txt", "malformed/nul_bytes.txt",
              "malformed/one_line.txt", "malformed/empty.txt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void unEditedFixturesSaveByteForByte()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QByteArray original = readAll(Fixtures + "/" + name);
        Grid g;
        QVERIFY(g.load(Fixtures + "/" + name).ok());
        // Written under a new name in an empty folder, so the bytes read back can come only from
        // this save.
        const FileResult saved = saveTable(g, dir.filePath("out"));
        QVERIFY2(saved.ok(), qPrintable(saved.text));
        QCOMPARE(readAll(dir.filePath("out")), original);
    }

    // Every fixture (the fuzzer's past finds included) gives a table that reads back.
    void everyFixtureReadsBack_data()
    {
        QTest::addColumn<QString>("path");
        // entryList does not go down into folders, so each one is named; the null QString stands
        // for the fixtures folder itself. A file dropped into any of the four becomes a case by
        // itself.
        for (const QString& sub :
             {QString(), QStringLiteral("/malformed"), QStringLiteral("/fuzz-regressions"),
              QStringLiteral("/code_pages")}) {
            const QDir dir(Fixtures + sub);
            for (const QString& f : dir.entryList(QDir::Files))
                QTest::newRow(qPrintable(sub + "/" + f)) << dir.filePath(f);
        }
    }
    void everyFixtureReadsBack()
    {
        QFETCH(QString, path);
        Grid g;
        // Gives the grid a known content first, so that a refused load that had already cleared or
        // half filled it would be noticed.
        QVERIFY(g.loadBytes("kept\r\n").ok());
        const FileResult r = g.load(path);
        if (!r.ok()) {
            // Only a refusal with a reason, and the table stays as it was.
            QVERIFY(!r.text.isEmpty());
            QCOMPARE(g.text(1, 1), "kept");
            return;
        }
        QCOMPARE(reloadDifference(g), QString());
    }

    void lfTableSavesInLfForm()
    {
        Grid g;
        QVERIFY(g.load(Fixtures + "/artraits_lf.txt").ok());
        // Guards the fixture: were it to gain a CR LF, the rest of the test would no longer be
        // about the LF form.
        QVERIFY(!g.crlfMode());
        QByteArray bytes;
        QVERIFY(tableBytes(g, &bytes).ok());
        QCOMPARE(bytes, readAll(Fixtures + "/artraits_lf.txt"));

        // The badge's quoted description and a slot mark fit the LF form.
        g.setText(52, 24, "\"{M\u00e9daille}\n\nLa m\u00e9daille du courage\"");
        g.setText(3, 10, "x");
        QVERIFY(tableBytes(g, &bytes).ok());
        // A change to the CR LF form would also read back cell for cell, so the form itself is
        // checked here before the cells are.
        QVERIFY(!bytes.contains("\r\n"));
        Grid back;
        QVERIFY(back.loadBytes(bytes).ok());
        QVERIFY(!back.crlfMode());
        QCOMPARE(cellDifference(g, back), QString());
    }

    void editsReadBackCellForCell_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Windows-1252") << "Artraits.txt";
        QTest::newRow("UTF-8 with BOM") << "artraits_utf8_bom.txt";
        QTest::newRow("LF mode") << "artraits_lf.txt";
    }
    // The edits gather what is awkward to write: a quote that never closes, a cell ending in CR, a
    // cell starting with LF, an emptied cell and one that grew. The unquoted LF is something the
    // LF form cannot hold, so the LF fixture has to leave its form to keep it.
    void editsReadBackCellForCell()
    {
        QFETCH(QString, fixture);
        Grid g;
        QVERIFY(g.load(Fixtures + "/" + fixture).ok());
        const QString badge = QString::fromUtf8("\"{Médaille du Courage}\n\nLa médaille du courage "
                                                "augmente votre Moral de +1\nEt immunise vos "
                                                "troupes contre les sorts d'Esprit.\"");
        g.setText(52, 24, badge);
        g.setText(3, 10, "x");
        g.setText(4, 1, "\"ouvre");
        g.setText(5, 2, "fin\r");
        g.setText(6, 2, "\ndebut");
        g.setText(7, 24, QString::fromUtf8("€ œ Ÿ ’ « ç »"));
        g.setText(8, 1, "");
        g.setText(40, 24, "now longer than it was read");
        // Two rows are added and only the second is given a text, so row 63 must come back as an
        // empty row and not disappear.
        g.setRowCount(64);
        g.setText(64, 3, "x");
        QCOMPARE(reloadDifference(g), QString());

        QTemporaryDir dir;
        QVERIFY(saveTable(g, dir.filePath("(TXT_Essai)_Artraits.scp")).ok());
        Grid back;
        // Loaded without a page, unlike reloadDifference, so the encoding must be recognised from
        // the file itself and agree with that of the grid.
        QVERIFY(back.load(dir.filePath("(TXT_Essai)_Artraits.scp")).ok());
        QCOMPARE(back.text(52, 24), badge);
        QCOMPARE(back.codePage(), g.codePage());
        QCOMPARE(back.hasBom(), g.hasBom());
        QCOMPARE(cellDifference(g, back), QString());
    }

    // A table of several megabytes goes to disk in pieces: the file holds what toBytes()
    // gives, a second form starts the file again, and a refusal found past the first piece
    // still leaves the earlier file whole.
    void largeTablesSaveInPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("editedRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saved");
        QByteArray crlf, lf;
        // A row averages about 45 bytes, so row 50,000 starts roughly 2.2 million bytes in, well
        // past the first megabyte. The last field grows with r from nothing to 54 bytes, so the
        // lines differ in length and piece edges fall at varied places in them.
        for (int r = 0; r < 60000; ++r) {
            const QByteArray row =
                "nom " + QByteArray::number(r) + "\tx\t\t12\t" + QByteArray(r % 7 * 9, 'd');
            crlf += row + "\r\n";
            lf += row + "\n";
        }
        QTest::newRow("CR LF, Windows-1252") << crlf << 50000 << QString::fromUtf8("Épée") << true;
        // An LF outside quotes cannot stand in an LF table. The writer learns this after pieces
        // have gone out, so it must begin again in CR LF and leave nothing of the first attempt.
        QTest::newRow("LF, a cell only CR LF holds, past the first piece")
            << lf << 50000 << "deux\nlignes" << true;
        // The closing row holds a character Windows-1252 lacks, and the edit holds another.
        QTest::newRow("UTF-16 LE")
            << testing::utf16Bytes(QString::fromLatin1(crlf) + QString::fromUtf8("Ω\r\n"), false)
            << 50000 << QString::fromUtf8("Épée ω") << true;
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + crlf + "\xC3\xA9\r\n"
                                        << 50000 << QString::fromUtf8("ω") << true;
        // Windows-1252 bytes that read as UTF-8, written only past the first piece.
        QTest::newRow("refused past the first piece")
            << crlf << 50000 << QString::fromUtf8("Ã©") << false;
        // Sequences in the first piece, stray bytes past it: their share counts over the pieces.
        const QByteArray accented = QByteArray("caf\xC3\xA9\t").repeated(10) + "\r\n" + crlf;
        // Ten sequences of two bytes make 20 bytes. U+DCE9 stands for a stray byte E9; two of them
        // are 2 in 22 and pass, three are 3 in 23 and do not. A count begun anew with each piece
        // would see the stray bytes alone and refuse both.
        QTest::newRow("UTF-8, stray bytes past the first piece, within the share")
            << accented << 50000 << QString(2, QChar(0xDCE9)) << true;
        QTest::newRow("UTF-8, stray bytes past the first piece, beyond the share")
            << accented << 50000 << QString(3, QChar(0xDCE9)) << false;
    }
    void largeTablesSaveInPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, editedRow);
        QFETCH(QString, text);
        QFETCH(bool, saved);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // One edit near the start and one deep in the table, so an edited cell falls in the first
        // piece and another in a later one.
        g.setText(2, 1, "x");
        g.setText(editedRow, 5, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("(TXT_Essai)_Artraits.scp");
        // The path is already taken, so a refusal can be told from a save that destroyed what was
        // there.
        writeAll(path, "earlier");
        QByteArray expected;
        // The table written in memory is the yardstick: the save on disk must agree with it in
        // outcome, kind, message and bytes.
        const FileResult inMemory = tableBytes(g, &expected);
        const FileResult onDisk = saveTable(g, path);
        QCOMPARE(onDisk.ok(), saved);
        QCOMPARE(onDisk.kind, inMemory.kind);
        QCOMPARE(onDisk.text, inMemory.text);
        // Hidden files are listed too, since a temporary file left behind could be one. The target
        // alone may remain, whether or not the save was refused.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        if (!saved) {
            QCOMPARE(readAll(path), QByteArray("earlier"));
            return;
        }
        // Guards the case itself: at two megabytes or less the save might not go past a second
        // piece, and the test would prove little.
        QVERIFY(expected.size() > 2 * (1 << 20));
        QVERIFY(readAll(path) == expected);
        Grid back;
        // The page is given because the point here is the cells; detection is the concern of other
        // tests.
        QVERIFY(back.load(path, g.codePage()).ok());
        QCOMPARE(cellDifference(g, back), QString());
    }

    // However long a row or a cell, a save hands on a megabyte at most at a time, and the
    // unedited bytes of a file written in its own form go out as they lie in it: a huge cell
    // costs no copy. A cut inside a cell falls between characters, or the class check and the
    // UTF-16 conversion would find broken ones and refuse the table.
    void savePiecesStayBounded_data()
    {
        constexpr qsizetype MiB = 1 << 20;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // At least this many bytes straight from the file; the first kilobyte waits for the
        // start to be judged.
        QTest::addColumn<qint64>("viewed");
        const QByteArray head = "Artraits\r\nNom\tOr\tDescription\r\n";
        // 24 bytes repeated 125,829 times, about 2.9 MiB in a single cell: with pieces of at most
        // one MiB it has to go out in three or more.
        const QByteArray latin = QByteArray("Une description \xE9tendue ").repeated(3 * MiB / 25);
        const QByteArray crlf = head + "Anneau\t100\t" + latin + "\r\nBague\t200\tcourte\r\n";
        QTest::newRow("huge first description, its row edited")
            << crlf << 3 << "987654321"
            << head + "Anneau\t987654321\t" + latin + "\r\nBague\t200\tcourte\r\n"
            << qint64(latin.size() - 2048);
        // The edit comes after the long cell, so that cell lies in a stretch of untouched rows; in
        // the case above it shares its row with the edit. Both must be handed on uncopied.
        QTest::newRow("huge first description, the next row edited")
            << crlf << 4 << "987654321"
            << head + "Anneau\t100\t" + latin + "\r\nBague\t987654321\tcourte\r\n"
            << qint64(latin.size() - 2048);
        // Line ends change throughout the output, yet the inside of the long cell does not, so it
        // can still come straight from the file. The margin of 2,048 bytes leaves room for the
        // start, which may be copied.
        QByteArray lf = crlf;
        lf.replace("\r\n", "\n");
        QTest::newRow("huge description of an LF table written in CR LF")
            << lf << 4 << "deux\nlignes"
            << head + "Anneau\t100\t" + latin + "\r\nBague\tdeux\nlignes\tcourte\r\n"
            << qint64(latin.size() - 2048);
        // Three bytes a character, and a megabyte is not a multiple of three.
        const QByteArray euros = QString(MiB, QChar(0x20AC)).toUtf8();
        // The cell is 3 MiB long. 1,048,576 is 3 * 349,525 + 1, so pieces of exactly a megabyte
        // could not all end between characters.
        const QByteArray utf8 = head + "Anneau\t100\t" + euros + "\r\nBague\t200\t\r\n";
        QTest::newRow("UTF-8 read from its bytes, huge cell of three-byte characters")
            << utf8 << 4 << "987654321"
            << head + "Anneau\t100\t" + euros + "\r\nBague\t987654321\t\r\n"
            << qint64(euros.size() - 2048);
        const QString wide =
            QString::fromLatin1(head) + "Anneau\t100\t" + QString(MiB, QChar(0x20AC));
        // No viewed bytes are asked for here, nor for the UTF-8 surrogate case: what is checked is
        // the bound on the pieces and the bytes themselves.
        QTest::newRow("UTF-16 LE, huge cell of three-byte characters")
            << utf16Bytes(wide + "\r\nBague\t200\t\r\n", false) << 4 << "987654321"
            << utf16Bytes(wide + "\r\nBague\t987654321\t\r\n", false) << qint64(0);
        // A pair at every odd unit: a part of the text ending at an even one would split one.
        const QString pairs = "a" + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(MiB / 2);
        // The edit itself is the long text. Its 524,288 pairs take four bytes each in UTF-8, over
        // 2 MiB; a pair cut in two would leave lone surrogates, which UTF-8 cannot carry.
        QTest::newRow("huge edited text of surrogate pairs, UTF-8")
            << "\xEF\xBB\xBF" + head + "Anneau\t100\tcourte\r\n"
            << 3 << pairs << "\xEF\xBB\xBF" + head + "Anneau\t" + pairs.toUtf8() + "\tcourte\r\n"
            << qint64(0);
        // One byte a character once written, so 3 MiB go out from a text that holds twice as much
        // in memory.
        const QString accents = QString(3 * MiB, QChar(0xE9));
        QTest::newRow("huge edited text, Windows-1252")
            << crlf << 4 << accents
            << head + "Anneau\t100\t" + latin + "\r\nBague\t" + accents.toLatin1() + "\tcourte\r\n"
            << qint64(latin.size() - 2048);
    }
    void savePiecesStayBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QFETCH(qint64, viewed);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        g.setText(row, 2, text);
        // Held in a variable for the whole write, because the sink compares addresses with these
        // bytes and the table must keep them alive until the checks are done.
        const StoredTable stored = g.stored();
        PieceSink sink(stored.fileBytes());

        const FileResult written = writeTable(stored, sink);

        QVERIFY2(written.ok(), qPrintable(written.text));
        // The bound covers an attempt given up as well, since the sink keeps its largest piece
        // across a restart.
        QVERIFY2(sink.largest <= (1 << 20), qPrintable(QString::number(sink.largest)));
        QVERIFY(sink.bytes == expected);
        // At least, not exactly: the writer is free to hand on more of the file uncopied than the
        // case demands.
        QVERIFY2(sink.viewed >= viewed, qPrintable(QString::number(sink.viewed)));
    }

    // A CR LF table is written as stretches of its file between the edited cells: each edit
    // must take the place of its cell exactly, tabs and line ends kept around it.
    void editedCellsAmongUneditedOnes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("cells"); // row, column, row, column...
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("saved");
        // The third row has two fields in a table of three columns, so the same text offers a full
        // row and a short one.
        const QByteArray t = "a\tbb\tccc\r\ndd\te\tf\r\ng\th\r\n";
        QTest::newRow("first cell") << t << QList<int>{1, 1} << QStringList{"X"}
                                    << QByteArray("X\tbb\tccc\r\ndd\te\tf\r\ng\th\r\n");
        QTest::newRow("last cell of a row") << t << QList<int>{2, 3} << QStringList{"Y"}
                                            << QByteArray("a\tbb\tccc\r\ndd\te\tY\r\ng\th\r\n");
        // Nothing of the file lies between these two edits but the tab, which must be neither lost
        // nor doubled.
        QTest::newRow("two cells side by side")
            << t << QList<int>{1, 2, 1, 3} << QStringList{"P", "Q"}
            << QByteArray("a\tP\tQ\r\ndd\te\tf\r\ng\th\r\n");
        // The lower row is edited first. The output has to follow the order of the table, not that
        // of the edits.
        QTest::newRow("two columns, two rows")
            << t << QList<int>{2, 1, 1, 3} << QStringList{"R", "longer text"}
            << QByteArray("a\tbb\tlonger text\r\nR\te\tf\r\ng\th\r\n");
        QTest::newRow("emptied cell") << t << QList<int>{2, 2} << QStringList{""}
                                      << QByteArray("a\tbb\tccc\r\ndd\t\tf\r\ng\th\r\n");
        // The row had no third field, so a tab has to be added before W; a row cut short keeps its
        // own length as long as nothing is written past it.
        QTest::newRow("short row, a cell past its fields")
            << t << QList<int>{3, 3} << QStringList{"W"}
            << QByteArray("a\tbb\tccc\r\ndd\te\tf\r\ng\th\tW\r\n");
        QTest::newRow("short row, its last field")
            << t << QList<int>{3, 2} << QStringList{"Z"}
            << QByteArray("a\tbb\tccc\r\ndd\te\tf\r\ng\tZ\r\n");
        // Typed as Unicode, written as the single byte E9 for each accented letter. The expected
        // literal is broken before the last e, which would otherwise be read as part of the
        // escape.
        QTest::newRow("accented edit in Windows-1252")
            << t << QList<int>{1, 2} << QStringList{"\u00E9p\u00E9e"}
            << QByteArray("a\t\xE9p\xE9"
                          "e\tccc\r\ndd\te\tf\r\ng\th\r\n");
        // The file did not end in a line end, and replacing its very last bytes must not bring one
        // in.
        QTest::newRow("last row without a line end, its last cell")
            << QByteArray("a\tb\r\nc\td") << QList<int>{2, 2} << QStringList{"Z"}
            << QByteArray("a\tb\r\nc\tZ");
        QTest::newRow("last row without a line end, its first cell")
            << QByteArray("a\tb\r\nc\td") << QList<int>{2, 1} << QStringList{"Z"}
            << QByteArray("a\tb\r\nZ\td");
        // The row between the edits has no field text at all, only its line end. It must stay a
        // row of its own and gain no tab, although the table has two columns.
        QTest::newRow("empty row between edited ones")
            << QByteArray("a\tb\r\n\r\nc\td\r\n") << QList<int>{1, 2, 3, 1} << QStringList{"B", "C"}
            << QByteArray("a\tB\r\n\r\nC\td\r\n");
    }
    void editedCellsAmongUneditedOnes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, cells);
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, saved);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // The cells lie flat in pairs: text i goes to the row at 2 * i and the column at 2 * i +
        // 1, so that list must be twice as long as the texts.
        for (qsizetype i = 0; i < texts.size(); ++i)
            g.setText(cells[2 * i], cells[2 * i + 1], texts[i]);
        QByteArray out;
        QVERIFY(tableBytes(g, &out).ok());
        QCOMPARE(out, saved);
        QCOMPARE(reloadDifference(g), QString());
    }

    // With a cell edited in every row, the rows between the edits still go out as views of the
    // file, not as a copy of it.
    void editedRowsAreNotCopied()
    {
        const QByteArray name(100, 'n');
        QByteArray bytes;
        // Hides the file's alias of the same name within this test; here Rows is a number.
        constexpr int Rows = 3000;
        for (int r = 0; r < Rows; ++r)
            bytes += name + "\t100\tcourte\r\n";
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        for (int r = 1; r <= Rows; ++r)
            g.setText(r, 2, QStringLiteral("7"));
        const StoredTable stored = g.stored();
        PieceSink sink(stored.fileBytes());

        QVERIFY(writeTable(stored, sink).ok());

        QByteArray expected = bytes;
        // The pattern includes both tabs and occurs once a row, so this gives what editing column
        // 2 of each row should.
        expected.replace("\t100\t", "\t7\t");
        QVERIFY(sink.bytes == expected);
        QVERIFY2(sink.largest <= (1 << 20), qPrintable(QString::number(sink.largest)));
        // The names alone are 3,000 * 100 = 300,000 bytes of the 339,000 in the file. Copying each
        // edited row whole would leave almost nothing viewed.
        QVERIFY2(sink.viewed >= qint64(Rows) * name.size(),
                 qPrintable(QString::number(sink.viewed)));
    }

    // Tables the writer mends so that they still read back cell for cell.
    void writtenSoThatItReadsBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<int>("rows"); // the row count set after the edit, 0 for none
        // Written as it stands, "a\tb\nc" has no CR LF, so the LF would cut it into two rows when
        // read. The added CR LF turns the lone LF into text.
        QTest::newRow("single row gets an LF")
            << QByteArray("a\tb") << 1 << 2 << "b\nc" << QByteArray("a\tb\nc\r\n") << 0;
        // The quotes already keep the LF in the cell, so nothing needs mending and no line end is
        // added. The empty text goes into a column the table did not have and leaves no trace in
        // the bytes.
        QTest::newRow("single row keeps its quoted LF")
            << QByteArray("\"a\nb\"") << 1 << 2 << "" << QByteArray("\"a\nb\"") << 0;
        // Without a line end the bytes would be a quote, a tab and a quote: one quoted field
        // holding a tab. In the CR LF form quotes mean nothing, so the two cells stay apart.
        QTest::newRow("single row where a quote would take in a tab")
            << QByteArray("x\t\"") << 1 << 1 << "\"" << QByteArray("\"\t\"\r\n") << 0;
        // "a\r\n" alone would read as one row. The empty last row exists only through a line end
        // of its own, so one is written though the file had none.
        QTest::newRow("last row emptied")
            << QByteArray("a\r\nb") << 2 << 1 << "" << QByteArray("a\r\n\r\n") << 0;
        // An empty file has no rows, and the table has one, so a bare LF stands for it.
        QTest::newRow("only row emptied")
            << QByteArray("a") << 1 << 1 << "" << QByteArray("\n") << 0;
        QTest::newRow("LF table: quoted tab and LF stay LF")
            << QByteArray("a\tb\nc\td\n") << 2 << 2 << "\"e\tf\ng\""
            << QByteArray("a\tb\nc\t\"e\tf\ng\"\n") << 0;
        // What the LF form cannot hold goes out in the CR LF form.
        QTest::newRow("LF table: LF outside quotes")
            << QByteArray("a\tb\nc\td\n") << 2 << 1 << "e\nf" << QByteArray("a\tb\r\ne\nf\td\r\n")
            << 0;
        // The CR of the cell followed by the LF of the row would look like CR LF and both swallow
        // the CR and change the mode of the whole file. In the CR LF form the cell's CR comes
        // before a full line end and stays.
        QTest::newRow("LF table: CR before the line end")
            << QByteArray("a\tb\nc\td\n") << 1 << 2 << "b\r" << QByteArray("a\tb\r\r\nc\td\r\n")
            << 0;
        // No later quote stands before a tab, a line end or the end, so the opening one remains
        // text and the LF form will do.
        QTest::newRow("LF table: ordinary quote that nothing closes")
            << QByteArray("a\tb\nc\td\n") << 1 << 1 << "\"a" << QByteArray("\"a\tb\nc\td\n") << 0;
        // The quote at the very start was harmless until this edit. Now the one after d stands
        // before a line end and would close it, making a single cell of everything between, so the
        // CR LF form is used.
        QTest::newRow("LF table: later cell would close an ordinary quote")
            << QByteArray("\"a\tb\nc\td\n") << 2 << 2 << "d\"" << QByteArray("\"a\tb\r\nc\td\"\r\n")
            << 0;
        // Without a mark of its own, the table would lose the first character of its first cell,
        // taken for the BOM. Writing a BOM first leaves the second one as text.
        QTest::newRow("UTF-8 text starting with U+FEFF")
            << QByteArray("\xC3\xA9\r\n") << 1 << 1 << QChar(0xFEFF) + QString("a")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "a\r\n")
            << 0;
        // The two bytes 78 00 have a NUL at every other place and would be refused as UTF-16
        // without a BOM. The UTF-8 mark settles the encoding beforehand.
        QTest::newRow("UTF-8 text that would look like UTF-16")
            << QByteArray("\xC3\xA9") << 1 << 1 << QString("x") + QChar(0)
            << QByteArray("\xEF\xBB\xBFx\0", 5) << 0;
        // As the last cell of a file with no line end, "b\r" was no trouble. The new row puts a
        // line end after it, which calls for the CR LF form; the empty second row then needs its
        // own line end to exist.
        QTest::newRow("LF table: a row added after a last cell ending in CR")
            << QByteArray("a\tb\r") << 1 << 1 << "a" << QByteArray("a\tb\r\r\n\r\n") << 2;
    }
    void writtenSoThatItReadsBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        QFETCH(int, rows);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        g.setText(row, col, text);
        // Applied after the edit, so the added rows are empty and follow the edited one.
        if (rows > 0)
            g.setRowCount(rows);
        QByteArray out;
        QVERIFY(tableBytes(g, &out).ok());
        QCOMPARE(out, saved);
        QCOMPARE(reloadDifference(g), QString());
    }

    // What cannot be written faithfully is refused, and an earlier file stays whole.
    void refusedTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<FileError>("kind");
        QTest::newRow("tab") << QByteArray("a\tb\r\n") << "x\ty" << FileError::CellNotWritable;
        QTest::newRow("CR LF") << QByteArray("a\tb\r\n") << "x\r\ny" << FileError::CellNotWritable;
        QTest::newRow("outside Windows-1252")
            << QByteArray("a\tb\r\n") << QString::fromUtf8("日本") << FileError::CellNotWritable;
        // In Windows-1252 byte 80 is the euro sign, so writing the control U+0080 as that byte
        // would bring back another character.
        QTest::newRow("C1 control Windows-1252 lacks")
            << QByteArray("a\tb\r\n") << QString(QChar(0x80)) << FileError::CellNotWritable;
        QTest::newRow("lone surrogate in UTF-8")
            << QByteArray("\xEF\xBB\xBF"
                          "a\tb\r\n")
            << QString(QChar(0xD800)) << FileError::CellNotWritable;
        // Each character can be written, but the bytes C3 A9 together are a valid UTF-8 sequence
        // and the only ones beyond ASCII, so the table would come back as UTF-8.
        QTest::newRow("Windows-1252 that would read as UTF-8")
            << QByteArray("a\tb\r\n") << QString::fromUtf8("Ã©") << FileError::WouldReadOtherwise;
        // The first three characters become EF BB BF, which a reader takes as the UTF-8 mark.
        QTest::newRow("Windows-1252 starting like a BOM")
            << QByteArray("a\tb\r\n") << QString::fromUtf8("ï»¿\xC3\xA9")
            << FileError::WouldReadOtherwise;
        // These two characters become FF FE, the mark of little-endian UTF-16.
        QTest::newRow("Windows-1252 starting like a UTF-16 BOM")
            << QByteArray("a\tb\r\n") << QString::fromUtf8("ÿþ") << FileError::WouldReadOtherwise;
        // The edit replaces the cell that held the table's single sequence, leaving one stray byte
        // E9. Read again, the file would pass for Windows-1252.
        QTest::newRow("UTF-8 without a BOM given a byte that is not UTF-8")
            << QByteArray("\xC3\xA9\tb\r\n") << QString(QChar(0xDCE9))
            << FileError::WouldReadOtherwise;
        // The tab inside quotes needs the LF form and the LF outside quotes needs the CR LF form.
        // No form holds both, so the table is refused instead of mended.
        QTest::newRow("LF table that neither form holds")
            << QByteArray("n\t\"a\tb\"\n") << QString("x\ny") << FileError::CellNotWritable;
    }
    void refusedTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(FileError, kind);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        g.setText(1, 1, text);
        // canEncode judges characters, not their place in a table. A text it accepts must
        // therefore be refused for another reason: a tab or line end in it, or first bytes that
        // would change the encoding. A new row that fits none of these fails here first.
        QVERIFY(!g.canEncode(text) || text.contains('\t') || text.contains("\r\n") ||
                text.contains('\n') || text.startsWith(QChar(0xC3)) ||
                text.startsWith(QChar(0xEF)) || text.startsWith(QChar(0xFF)) ||
                text.startsWith(QChar(0xDCE9)));
        // The output is filled in on success alone; after a refusal the caller still has what it
        // had before.
        QByteArray out = "untouched";
        const FileResult written = tableBytes(g, &out);
        QCOMPARE(written.kind, kind);
        QVERIFY(written.text.startsWith("Impossible d'enregistrer le tableau"));
        QCOMPARE(out, QByteArray("untouched"));

        QTemporaryDir dir;
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier");
        QCOMPARE(saveTable(g, path).kind, kind);
        QCOMPARE(readAll(path), QByteArray("earlier"));
    }

    // The writer refuses a table that reading back would take for another encoding, by the
    // reader's own rule; a page chosen by hand is read again when chosen again and is not
    // checked.
    void writerFollowsTheReader_data()
    {
        // The page travels as an int, so that -1 can stand for leaving the choice to detection.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("page");          // given by hand, -1 for none
        QTest::addColumn<QStringList>("texts"); // into column 2 from row 2 on
        QTest::addColumn<bool>("saved");
        // Forty bytes in sequences.
        QByteArray utf8 = "Nom\tOr\r\n";
        // Twenty names with one two-byte sequence each, the 40 bytes that the stray ones are
        // weighed against.
        for (int i = 0; i < 20; ++i)
            utf8 += "Caf\xC3\xA9 " + QByteArray::number(i) + "\t10\r\n";
        const QString e(QChar(0xDCE9)); // a stray 0xE9, as a UTF-8 table holds it
        const QStringList strays{"d" + e, "l" + e, "h" + e, "r" + e, "b" + e};
        // Four stray bytes beside 40 in sequences are 4 in 44, about 9 in a hundred, and still
        // pass for UTF-8. The fifth makes 5 in 45, about 11, and the table would be read as
        // Windows-1252.
        QTest::newRow("UTF-8, stray bytes within the share")
            << utf8 << -1 << strays.mid(0, 4) << true;
        QTest::newRow("UTF-8, stray bytes beyond the share") << utf8 << -1 << strays << false;
        // The same texts as the refused case. With the page given at saving and loading alike, no
        // detection takes place that could go wrong.
        QTest::newRow("UTF-8 chosen by hand, stray bytes beyond the share")
            << utf8 << int(CodePage::Utf8) << strays << true;
        // Two stray bytes; "Ã©" is a sequence in Windows-1252.
        QByteArray western = "Nom\tOr\r\nCaf\xE9\t10\r\nTh\xE9\t10\r\n";
        // Ten more rows make room for the texts: nine of them from row 2 on reach row 10 of 13.
        for (int i = 0; i < 10; ++i)
            western += "Epee " + QByteArray::number(i) + "\t10\r\n";
        const QString sequence = QString::fromUtf8("Ã©");
        // Eight sequences are 16 bytes beside 2 stray ones, so stray bytes are 2 in 18 and the
        // table still reads as Windows-1252. A ninth makes it 2 in 20, few enough for UTF-8, and
        // the save is refused.
        QTest::newRow("Windows-1252, too few sequences to read as UTF-8")
            << western << -1 << QStringList(8, sequence) << true;
        QTest::newRow("Windows-1252 that would read as UTF-8")
            << western << -1 << QStringList(9, sequence) << false;
        QTest::newRow("Windows-1252 chosen by hand that would read as UTF-8")
            << western << int(CodePage::Windows1252) << QStringList(9, sequence) << true;
    }
    void writerFollowsTheReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, page);
        QFETCH(QStringList, texts);
        QFETCH(bool, saved);
        const std::optional<CodePage> given =
            page < 0 ? std::nullopt : std::optional<CodePage>(CodePage(page));
        Grid g;
        QVERIFY(g.loadBytes(bytes, given).ok());
        // Starts at row 2 to leave the heading alone. In the Windows-1252 table the stray bytes
        // stand in column 1, which these edits do not touch.
        for (qsizetype i = 0; i < texts.size(); ++i)
            g.setText(int(i) + 2, 2, texts[i]);
        QByteArray out;
        const FileResult written = tableBytes(g, &out);
        QCOMPARE(written.ok(), saved);
        if (!saved) {
            QCOMPARE(written.kind, FileError::WouldReadOtherwise);
            return;
        }
        Grid back;
        // Read back under the same terms as the first time, by hand or by detection; otherwise the
        // hand-chosen cases would be guessed afresh and come out in another page.
        QVERIFY(back.loadBytes(out, given).ok());
        QCOMPARE(cellDifference(g, back), QString());
        if (!given)
            QCOMPARE(back.codePage() == CodePage::Utf8, g.codePage() == CodePage::Utf8);
    }

    // UTF-16 with its BOM, in either byte order, as text editors write "Unicode": read with its
    // names right, written back in the same form.
    void utf16TablesReadAndSaveBack_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("crlf");
        // Accented Latin, Cyrillic and a symbol outside the first 65,536 characters, which takes a
        // surrogate pair in UTF-16.
        const QString name = QString::fromUtf8("Épée \xF0\x9F\x97\xA1 Меч");
        const QString crlf = "Artraits\r\nNom\tOr\tTete\r\n" + name + "\t100\tx\r\nCape\t5\t\r\n";
        const Rows crlfRows{
            {"Artraits", "", ""}, {"Nom", "Or", "Tete"}, {name, "100", "x"}, {"Cape", "5", ""}};
        // The quoted LF must be recognised after decoding; in UTF-16 a quote and an LF are two
        // bytes each.
        const QString lf = QString::fromUtf8("Nom\tDescription\nÉcu\t\"deux\nlignes\"\n");
        const Rows lfRows{{"Nom", "Description"}, {QString::fromUtf8("Écu"), "\"deux\nlignes\""}};
        for (bool big : {false, true}) {
            const char* order = big ? "BE" : "LE";
            QTest::newRow(qPrintable(QString("%1, CR LF").arg(order)))
                << big << crlf << crlfRows << true;
            QTest::newRow(qPrintable(QString("%1, LF").arg(order))) << big << lf << lfRows << false;
        }
    }
    void utf16TablesReadAndSaveBack()
    {
        QFETCH(bool, bigEndian);
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QFETCH(bool, crlf);
        QByteArray bytes = utf16Bytes(text, bigEndian);
        Grid g;
        // The BOM decides, even over a page given by hand.
        QVERIFY(g.loadBytes(bytes, CodePage::Windows1251).ok());
        QCOMPARE(g.codePage(), bigEndian ? CodePage::Utf16Be : CodePage::Utf16Le);
        QCOMPARE(cellsOf(g), rows);
        QCOMPARE(g.crlfMode(), crlf);
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        // Compared as hexadecimal, so that a failure shows the bytes with their order instead of
        // unprintable text.
        QCOMPARE(saved.toHex(' '), bytes.toHex(' '));

        // Counted as it streams by, the same shape.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Pieces of three bytes, an odd number, split two-byte units across the edges, so the
        // count has to carry half a unit from one piece to the next.
        const TableShape shape = measureTable(buffer, bytes.size(), 3);
        QVERIFY(!shape.tooLarge);
        QCOMPARE(shape.rows, g.rowCount());
        QCOMPARE(shape.columns, g.columnCount());

        // Edited, it stays UTF-16 in its byte order.
        const QString edited = QString::fromUtf8("Ωμέγα \xF0\x9F\x98\x80");
        QVERIFY(g.canEncode(edited));
        // U+DCE9 marks a stray byte in a UTF-8 table. In UTF-16 it is half a pair without the
        // other and cannot be written.
        QVERIFY(!g.canEncode(QString(QChar(0xDCE9))));
        g.setText(rows.size(), 1, edited);
        QVERIFY(tableBytes(g, &saved).ok());
        QString expected = text;
        // The last occurrence is replaced by position, since it is the first cell of the last row
        // that was edited. The rest of the text, including its line ends, must be as it was.
        expected.replace(expected.lastIndexOf(rows.last().first()), rows.last().first().size(),
                         edited);
        QCOMPARE(saved.toHex(' '), utf16Bytes(expected, bigEndian).toHex(' '));
        QCOMPARE(reloadDifference(g), QString());
    }

    // UTF-16 that cannot be read back faithfully is refused with a message that names it;
    // NULs that are not every other byte are a table's own.
    void utf16WithoutBomOrMalformedIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const QString table = "Nom\tOr\r\nEpee\t100\r\n";
        // The third argument leaves out the BOM.
        QTest::newRow("LE without BOM") << utf16Bytes(table, false, false) << true;
        QTest::newRow("BE without BOM") << utf16Bytes(table, true, false) << true;
        QTest::newRow("one unit without BOM") << QByteArray("x\0", 2) << true;
        // A high surrogate followed by a tab instead of its low half. With a BOM the encoding is
        // beyond doubt, so the fault is in the text and cannot be read as anything else.
        QTest::newRow("unpaired high surrogate")
            << utf16Bytes("a" + QString(QChar(0xD83D)) + "\tb\r\n", false) << true;
        QTest::newRow("unpaired low surrogate at the end")
            << utf16Bytes("ab" + QString(QChar(0xDE00)), true) << true;
        QTest::newRow("pair cut by the end")
            << utf16Bytes("a" + QString(QChar(0xD83D)), false) << true;
        // UTF-16 comes in pairs of bytes, so an odd length cannot be whole.
        QTest::newRow("a byte left over") << utf16Bytes("ab", false) + 'c' << true;
        // The length is given because the literal holds NULs. Two of them among 13 bytes do not
        // alternate with the text, so they are simply characters of their cells.
        QTest::newRow("a few stray NULs") << QByteArray("a\0b\tc\0\r\nd\te\r\n", 13) << false;
        // Every byte is NUL, not every other one, so this is not taken for UTF-16.
        QTest::newRow("NULs only") << QByteArray(64, '\0') << false;
        QByteArray late = utf16Bytes(QString(600, 'a'), false, false);
        late[1100] = 'z'; // past the first 1,024 bytes
        QTest::newRow("every other byte NUL, broken late") << late << true;
        // In little-endian order the letters lie at even places, so this clears a letter and makes
        // one unit of two NULs. That exception is enough for the bytes to be read as an ordinary
        // table.
        late[1000] = '\0';
        QTest::newRow("every other byte NUL but one") << late << false;
    }
    void utf16WithoutBomOrMalformedIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        Grid g;
        QVERIFY(g.loadBytes("kept\r\n").ok());
        const FileResult r = g.loadBytes(bytes);
        QCOMPARE(!r.ok(), refused);
        // Counted as it streams by, the same answer.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        DeviceSource source(buffer, 0, -1, 7);
        // The check made before a large file is loaded must agree with the load in kind and, on
        // refusal, in wording, or the size of a file would change the answer its reader gets.
        const FileResult counted = precheckTable(source, bytes.size());
        QCOMPARE(counted.kind, r.kind);
        if (!refused)
            return;
        QCOMPARE(r.kind, FileError::Encoding);
        QVERIFY2(r.text.contains("UTF-16"), qPrintable(r.text));
        QCOMPARE(counted.text, r.text);
        QCOMPARE(g.text(1, 1), "kept");
    }

    void canEncode()
    {
        // A grid that has loaded nothing encodes as Windows-1252: it takes the euro sign and
        // refuses a letter that page lacks.
        Grid cp;
        QVERIFY(cp.canEncode(QString::fromUtf8("é€œŸ’")));
        QVERIFY(cp.canEncode(QString::fromUtf16(u"\u0081\u009D")));
        QVERIFY(!cp.canEncode(QString::fromUtf8("ĉ")));
        QVERIFY(!cp.canEncode(QString::fromUtf8("😀")));
        Grid utf8;
        // The mark alone gives a table with no rows, yet it sets the page to UTF-8.
        QVERIFY(utf8.loadBytes("\xEF\xBB\xBF").ok());
        QVERIFY(utf8.canEncode(QString::fromUtf8("ĉ😀")));
        QVERIFY(!utf8.canEncode(QString(QChar(0xDC00))));
        // The letter after it is not a low surrogate, so the high one stays unpaired and the whole
        // text is refused.
        QVERIFY(!utf8.canEncode(QString(QChar(0xD800)) + "a"));
    }

    void badInputGivesATable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 2 MiB without a separator: a single cell longer than any piece of a save.
        QTest::newRow("megabyte line") << QByteArray(2 << 20, 'a');
        // Each group of four quotes becomes a quote, a letter, a tab and an LF, so 65,536 rows
        // each open a quote that nothing closes. A search that ran to the end of the file for each
        // would take time with the square of the size.
        QTest::newRow("many lone quotes in LF mode")
            << QByteArray(1 << 18, '"').replace(QByteArray("\"\"\"\""), QByteArray("\"a\t\n"));
        // Each quote is followed by another, so none closes the first until the last one, which
        // stands at the end of the file.
        QTest::newRow("quote after quote") << QByteArray(1 << 20, '"');
        QByteArray binary(1 << 16, 0);
        // A fixed formula and no random source, so a failure can be repeated. The product stays
        // below 2^31 for all 65,536 values of i.
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char((i * 7919) >> 3);
        QTest::newRow("binary") << binary;
        QTest::newRow("NUL bytes") << QByteArray(1000, '\0');
        // The last two bytes begin a three-byte character that never ends. The BOM settles on
        // UTF-8, so they must be kept as stray bytes and not dropped.
        QTest::newRow("truncated UTF-8") << QByteArray("\xEF\xBB\xBF\xE2\x82");
    }
    void badInputGivesATable()
    {
        QFETCH(QByteArray, bytes);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QVERIFY(g.rowCount() >= 1);
        QCOMPARE(reloadDifference(g), QString());
    }

    void fileOverTheLimitIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte past the limit; the content is of no matter because the size must be enough to
        // refuse the file.
        QVERIFY(f.resize(MaxTableFileSize + 1)); // sparse: nothing is written
        f.close();
        Grid g;
        QVERIFY(g.loadBytes("kept\r\n").ok());
        const FileResult r = g.load(path);
        QVERIFY(!r.ok());
        QCOMPARE(r.kind, FileError::TooLarge);
        QCOMPARE(g.text(1, 1), "kept");
    }

    // Shapes that would cost far more memory than their file are refused before the cells are
    // allocated, and the table stays as it was.
    void tooManyCellsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 6,000 fields on one line and 6,000 lines: 36 million cells from 12 KB.
        QTest::newRow("tabs then line ends") << QByteArray(6000, '\t') + QByteArray(6000, '\n');
        // One row of 1,048,577 empty fields: too many cells even without a second row to multiply
        // them.
        QTest::newRow("megabyte of tabs") << QByteArray(1 << 20, '\t');
        QTest::newRow("two megabytes of empty lines") << QByteArray(2 << 20, '\n');
        // 1,048,576 rows of one cell, so neither many columns nor empty cells are needed to be
        // refused.
        QTest::newRow("short names on short lines") << QByteArray("ab\n").repeated(1 << 20);
    }
    void tooManyCellsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        Grid g;
        QVERIFY(g.loadBytes("kept\r\n").ok());
        const FileResult r = g.loadBytes(bytes);
        QVERIFY(!r.ok());
        QCOMPARE(r.kind, FileError::TooManyCells);
        QCOMPARE(g.text(1, 1), "kept");
        // The row count is checked beside the text, since a load given up midway could have kept
        // the first cell and still resized the table.
        QCOMPARE(g.rowCount(), 1);
    }

    void wideAndLongTablesWithinTheirFileAreRead()
    {
        Grid g;
        // The tabs give 401 fields, and the first LF ends that same row, so there are 4,000 rows:
        // 1,604,000 cells from 4,400 bytes. A wide and long table is accepted at this size, where
        // 6,000 by 6,000 is refused.
        QVERIFY(g.loadBytes(QByteArray(400, '\t') + QByteArray(4000, '\n')).ok());
        QCOMPARE(g.rowCount(), 4000);
        QCOMPARE(g.columnCount(), 401);
        QVERIFY(g.loadBytes(QByteArray(100000, '\n')).ok());
        QCOMPARE(g.rowCount(), 100000);
    }

    // Counted in pieces as a large file streams by, every table cuts as it does in memory, with
    // piece edges inside and at the ends of the 16- and 64-byte blocks of the fast cuts.
    void streamedCountMatchesTheCut_data() { rowsAndFields_data(); }
    void streamedCountMatchesTheCut()
    {
        // The expected rows in the data go unused: the grid, loaded from the same bytes in one go,
        // is the reference.
        QFETCH(QByteArray, bytes);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // Single bytes split each CR LF, BOM and quoted field; the sizes around 16, 32 and 64 put
        // an edge on either side of a block's end; the last one takes each of these tables in one
        // piece.
        for (qsizetype piece : {1, 2, 3, 7, 15, 16, 17, 33, 63, 64, 65, 1 << 20}) {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            const TableShape shape = measureTable(buffer, bytes.size(), piece);
            QVERIFY(!shape.tooLarge);
            QCOMPARE(shape.rows, g.rowCount());
            QCOMPARE(shape.columns, g.columnCount());
        }
    }

    // The cut looks at one byte, 16 or 64 at a time: moved across every block boundary, and in
    // long tables of separators in every order, each way gives the same table.
    void everyCutPathGivesTheSameTable_data()
    {
        rowsAndFields_data(); // its rows and line ends are not looked at here
        // The CR is byte 63 and the LF byte 64 of the unshifted text, the last of one 64-byte
        // block and the first of the next, so the pair can only be recognised by carrying
        // something over.
        QTest::newRow("CR LF split over two blocks")
            << QByteArray(63, 'a') + "\r\nb\tc\r\n" + QByteArray(60, 'd') + "\r\r\n"
            << Rows{} << true;
        // The opening quote is byte 63, the end of a block, and what it encloses lies in the next.
        QTest::newRow("quote at a block's end") << QByteArray(63, '\t') + "\"a\nb\"\tc\n"
                                                << Rows{} << false;
        QByteArray mixed;
        quint32 seed = 22;
        const char alphabet[] = {'\t', '\r', '\n', '"', 'a', 'a', 'a', 'b'};
        for (int i = 0; i < 5000; ++i) {
            // A linear congruential generator with a fixed seed gives the same bytes on each run.
            // Unsigned arithmetic wraps without harm, and the upper bits are used because the low
            // ones repeat after short periods.
            seed = seed * 1103515245 + 12345;
            mixed += alphabet[(seed >> 16) % sizeof alphabet];
        }
        QTest::newRow("every separator in every order") << mixed << Rows{} << true;
        // Without any CR there is no CR LF, so the same order of tabs, quotes and LFs is cut by
        // the rules of LF mode.
        QTest::newRow("the same in LF mode")
            << QByteArray(mixed).replace('\r', 'r') << Rows{} << false;
        // Short rows of tabs about a long one amid the second block of rows, whose starts
        // widen when its last field is met.
        QByteArray widened;
        // In row BlockRows + 40 the last field starts 70,001 bytes in, past 65,535. By then 39
        // rows of three fields in that block have narrow starts, which must be moved to the wide
        // list on each cutting path alike.
        for (int r = 1; r <= ParsedTable::BlockRows + 80; ++r)
            widened += r == ParsedTable::BlockRows + 40 ? QByteArray(70000, 'y') + "\tz\r\n"
                                                        : QByteArray("a\t\tb\r\n");
        QTest::newRow("a block widened by a long row") << widened << Rows{} << true;
    }
    void everyCutPathGivesTheSameTable()
    {
        QFETCH(QByteArray, bytes);
        // The 66 shifts move each byte through all places of a 64-byte block, and so of a 16-byte
        // one.
        for (int shift = 0; shift <= 65; ++shift) {
            // The added letters may change the table, since a BOM or a quote at the start then
            // stands inside a cell. That does not matter here: the paths are compared with each
            // other on the same bytes, not with the expected rows.
            const QByteArray moved = QByteArray(shift, 'x') + bytes;
            const ReadTable plain = readTable(moved, std::nullopt, CutPath::Plain);
            QVERIFY(plain.result.ok());
            for (CutPath path : {CutPath::Sse2, CutPath::Avx2}) {
                // A processor without the instructions leaves its path out, so a pass on such a
                // machine says nothing about that path.
                if (!cutPathAvailable(path))
                    continue;
                const ReadTable read = readTable(moved, std::nullopt, path);
                QVERIFY(read.result.ok());
                // The parsed index is compared member by member rather than through cells, so a
                // difference that happens to give equal texts is found as well. A member added to
                // ParsedTable has to be added here by hand.
                const ParsedTable &a = *plain.table, &b = *read.table;
                QCOMPARE(b.rows, a.rows);
                QCOMPARE(b.columns, a.columns);
                QVERIFY(b.narrowStarts == a.narrowStarts);
                QVERIFY(b.wideStarts == a.wideStarts);
                QVERIFY(b.blocks == a.blocks);
                QCOMPARE(b.firstRowStart, a.firstRowStart);
                QVERIFY(b.rowEnds == a.rowEnds);
                QVERIFY(b.rowFirsts == a.rowFirsts);
                QCOMPARE(b.form.crlf, a.form.crlf);
                QCOMPARE(b.form.finalLineEnd, a.form.finalLineEnd);
            }
        }
    }

    // A file large enough to be counted before it is read: refused from the count, else read.
    void largeFilesAreCountedFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Artraits.txt");
        // One byte past the size from which files are counted first; all line ends, so the count
        // alone must refuse it.
        writeAll(path, QByteArray(CountedFirstFileSize + 1, '\n'));
        Grid g;
        QVERIFY(g.loadBytes("kept\r\n").ok());
        const FileResult r = g.load(path);
        QVERIFY(!r.ok());
        QCOMPARE(r.kind, FileError::TooManyCells);
        QCOMPARE(g.text(1, 1), "kept");

        const QByteArray fixture = readAll(Fixtures + "/artraits_lf.txt");
        QByteArray table = fixture;
        // Doubling stops at the first size past the limit, so the table is a whole number of
        // copies of the fixture. Since the fixture ends in a line end, each copy begins a new row.
        while (table.size() <= CountedFirstFileSize)
            table += table;
        writeAll(path, table);
        QVERIFY(g.load(path).ok());
        QCOMPARE(g.rowCount(), 62 * int(table.size() / fixture.size()));
        // Row 64 is the second row of the second copy, which shows that the copies were cut where
        // they meet.
        QCOMPARE(g.text(62 + 2, 9), "Main droite");
    }

    void unreadablePathsAreRefused_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<FileError>("kind");
        QTest::newRow("missing file") << "missing.txt" << FileError::Missing;
        QTest::newRow("folder") << "." << FileError::NotAFile;
        // The test writes "plain" as a regular file, and this path goes on below it as though it
        // were a folder. It counts as missing, like a name that is not there.
        QTest::newRow("under a file") << "plain/Artraits.txt" << FileError::Missing;
    }
    void unreadablePathsAreRefused()
    {
        QFETCH(QString, relative);
        QFETCH(FileError, kind);
        QTemporaryDir dir;
        writeAll(dir.filePath("plain"), "x");
        Grid g;
        QVERIFY(g.loadBytes("kept\r\n").ok());
        const FileResult r = g.load(dir.filePath(relative));
        QCOMPARE(r.kind, kind);
        QVERIFY(r.text.startsWith("Impossible de lire le fichier"));
        // After a refusal the earlier table must still be there in size as well as in content.
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.text(1, 1), "kept");
    }

    void failedSaveKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        Grid g;
        QVERIFY(g.load(Fixtures + "/Artraits.txt").ok());

        // A folder that is a regular file: nothing can be created under it.
        writeAll(dir.filePath("plain"), "x");
        // The reason is the player's language, not the system's.
        FileResult saved = saveTable(g, dir.filePath("plain/(TXT_a)_Artraits.scp"));
        QCOMPARE(saved.kind, FileError::Unwritable);
#ifdef Q_OS_WIN
        // Windows calls such a path one that does not exist.
        QCOMPARE(saved.text,
                 "Impossible d'écrire le fichier : le fichier ou son dossier n'existe pas.");
#else
        QCOMPARE(saved.text, "Impossible d'écrire le fichier : un élément du chemin n'est pas un "
                             "dossier.");
#endif
        // Missing folders are not created by a save; the message names the missing path instead.
        saved = saveTable(g, dir.filePath("no/such/folder/out.scp"));
        QCOMPARE(saved.kind, FileError::Unwritable);
        QCOMPARE(saved.text,
                 "Impossible d'écrire le fichier : le fichier ou son dossier n'existe pas.");

        // A write that fails half-way (here a file size limit, as a full disk would).
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier save");
#ifdef Q_OS_UNIX
        {
            // The limit ends with the block. Left in force, it would also break the save further
            // down that has to succeed.
            FileSizeLimit limit(1000);
            saved = saveTable(g, path);
        }
        QCOMPARE(saved.kind, FileError::Unwritable);
        QCOMPARE(saved.text,
                 "Impossible d'écrire le fichier : le fichier dépasse la taille permise.");
        QCOMPARE(readAll(path), QByteArray("earlier save"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left
#endif

        // The same path and the same grid work once the limit is gone, so the failure left nothing
        // behind that stands in the way, and the earlier file is now replaced.
        QVERIFY(saveTable(g, path).ok());
        QCOMPARE(readAll(path), readAll(Fixtures + "/Artraits.txt"));
    }

    // The file on disk holds the bytes the writer made, however they were handed on: in many
    // small pieces, in several MiB, or started over in the CR LF form.
    void savedFileHoldsTheWrittenBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("every"); // an edit in column 2 of every n-th row, 0 for none
        QTest::addColumn<QString>("text");
        QByteArray dense;
        // About 47 bytes a row, so close to a megabyte in all; the unedited case repeats it four
        // times to fill several pieces.
        for (int r = 0; r < 20000; ++r)
            dense += "Anneau " + QByteArray::number(r) + "\t100\tune description assez longue\r\n";
        QTest::newRow("an edit in every row") << dense << 1 << "7";
        // Forty edits, in rows 1, 501, 1,001 and so on, with long untouched stretches between
        // them.
        QTest::newRow("an edit every 500 rows") << dense << 500 << "\u00E9p\u00E9e";
        QTest::newRow("unedited, several MiB") << dense.repeated(4) << 0 << "";
        QByteArray lf = dense;
        lf.replace("\r\n", "\n");
        // The LF form cannot hold the edit: the writing starts over in the CR LF one.
        QTest::newRow("LF table started over in CR LF") << lf << 7 << "deux\nlignes";
    }
    void savedFileHoldsTheWrittenBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, every);
        QFETCH(QString, text);
        QTemporaryDir dir;
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // The test on "every" comes first because a step of 0 would never leave row 1.
        for (int r = 1; every > 0 && r <= g.rowCount(); r += every)
            g.setText(r, 2, text);
        // Written in memory first, through the same writer but with no file, to give the bytes the
        // disk must hold.
        QByteArray expected;
        QVERIFY(tableBytes(g, &expected).ok());
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier save");

        const FileResult saved = saveTable(g, path);

        QVERIFY2(saved.ok(), qPrintable(saved.text));
        QVERIFY(readAll(path) == expected);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

#ifdef Q_OS_UNIX
    // A disk that fills up part-way through a batch of pieces: the same message, the earlier
    // file whole, no temporary file left.
    void writeFailingPartWay_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("at the first byte") << 0;
        QTest::newRow("inside the first piece") << 100;
        // The table takes about 1.8 million bytes, so this limit is met after a first megabyte has
        // been written with success and before the end.
        QTest::newRow("inside a later batch") << 1500000;
    }
    void writeFailingPartWay()
    {
        QFETCH(int, limit);
        QTemporaryDir dir;
        QByteArray bytes;
        for (int r = 0; r < 40000; ++r)
            bytes += "Anneau " + QByteArray::number(r) + "\t100\tune description assez longue\r\n";
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // An edit in every third row breaks the output into many short pieces, so the failure
        // falls among them and not inside one long stretch.
        for (int r = 1; r <= g.rowCount(); r += 3)
            g.setText(r, 2, QStringLiteral("7"));
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        writeAll(path, "earlier save");

        FileResult saved;
        {
            // Built inside the block so that the limit is lifted before the results are read,
            // whichever way the save ended.
            FileSizeLimit fileSize{rlim_t(limit)};
            saved = saveTable(g, path);
        }

        QCOMPARE(saved.kind, FileError::Unwritable);
        QCOMPARE(saved.text,
                 "Impossible d'écrire le fichier : le fichier dépasse la taille permise.");
        QCOMPARE(readAll(path), QByteArray("earlier save"));
        // Exactly the earlier file remains: hidden names are listed as well, so a temporary file
        // not removed after the failure would make two.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
#endif

    // What a save finds at its path: a file is replaced only when that is allowed, and a link
    // is never written through nor replaced.
    void whatStandsAtThePath_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<FileError>("kind");
        for (const bool replace : {false, true}) {
            const char* mode = replace ? "replace" : "never replace";
            QTest::addRow("nothing, %s", mode) << "nothing" << replace << FileError::None;
            // The one case apart from an empty path in which the mode decides between success and
            // refusal.
            QTest::addRow("a file, %s", mode)
                << "file" << replace << (replace ? FileError::None : FileError::Exists);
            // A link is refused in both modes, even where replacing is allowed: following it would
            // change a file elsewhere, and replacing it would lose the link.
            QTest::addRow("a link to a file, %s", mode)
                << "link" << replace << FileError::SymbolicLink;
            QTest::addRow("a dangling link, %s", mode)
                << "dangling" << replace << FileError::SymbolicLink;
            // A folder counts as something that exists when nothing may be replaced. When
            // replacing is allowed, the attempt itself cannot succeed, hence the other kind.
            QTest::addRow("a folder, %s", mode)
                << "folder" << replace << (replace ? FileError::Unwritable : FileError::Exists);
        }
    }
    void whatStandsAtThePath()
    {
        QFETCH(QString, standing);
        QFETCH(bool, replace);
        QFETCH(FileError, kind);
#ifndef Q_OS_UNIX
        if (standing == QLatin1String("link") || standing == QLatin1String("dangling"))
            QSKIP("symbolic links are made by hand on this system");
#endif
        QTemporaryDir dir;
        Grid g;
        QVERIFY(g.load(Fixtures + "/Artraits.txt").ok());
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        const QString target = dir.filePath("ailleurs.txt");
        // The permissions are set by hand on the earlier file, so that they can be recognised on
        // the file that replaces it.
        const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        if (standing == QLatin1String("file")) {
            writeAll(path, "earlier save");
            QVERIFY(QFile::setPermissions(path, kept));
        }
        if (standing == QLatin1String("link")) {
            writeAll(target, "elsewhere");
            QVERIFY(QFile::link(target, path));
        }
        if (standing == QLatin1String("dangling"))
            QVERIFY(QFile::link(target, path));
        if (standing == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir("(TXT_a)_Artraits.scp"));
        // QDir leaves out links whose target is missing unless System is asked for, and without it
        // the dangling link would not appear in either list.
        const QStringList before =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

        const FileResult saved =
            saveTable(g, path, replace ? Overwrite::Allowed : Overwrite::Never);

        QCOMPARE(saved.kind, kind);
        QCOMPARE(saved.text.isEmpty(), kind == FileError::None);
        // No temporary file is left, and nothing appears anywhere else.
        QStringList after = before;
        // A successful save on an empty path adds one name. In all other cases the list must be
        // the same as before, which also rules out a temporary file.
        if (standing == QLatin1String("nothing"))
            after << "(TXT_a)_Artraits.scp";
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            after);
        if (saved.ok())
            QCOMPARE(readAll(path), readAll(Fixtures + "/Artraits.txt"));
        else if (standing == QLatin1String("file"))
            QCOMPARE(readAll(path), QByteArray("earlier save"));
            // A file replaced keeps its permissions (the "user" bits repeat the owner's). Windows
            // files have access lists instead, which the new file inherits from its folder.
#ifdef Q_OS_UNIX
        if (standing == QLatin1String("file"))
            QCOMPARE(QFileInfo(path).permissions() & ~QFile::Permissions(0x0700), kept);
#endif
        // The file behind the link must keep its content, since writing through the link would
        // succeed without any other sign.
        if (standing == QLatin1String("link"))
            QCOMPARE(readAll(target), QByteArray("elsewhere"));
        // The link is still a link to the same place, not a regular file put in its stead.
        if (standing == QLatin1String("link") || standing == QLatin1String("dangling"))
            QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        // Opening a dangling link for writing would create its target, so the absence of that file
        // shows it was not followed.
        if (standing == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(target));
    }

    // Two copies of the program creating one name at the same moment: one creates it, the
    // other is told, and the file holds the first one's table whole.
    void twoSaversAtOnce()
    {
        QTemporaryDir dir;
        Grid first, second;
        QVERIFY(first.loadBytes("premier\tx\r\n").ok());
        // The two tables differ in their bytes, so the file tells which of the savers wrote it and
        // would betray a mixture.
        QVERIFY(second.loadBytes("second\t \r\n").ok());
        const QString path = dir.filePath("(TXT_a)_Artraits.scp");
        for (int round = 0; round < 20; ++round) {
            // Each round needs a free name, or both savers would be refused from the second round
            // on.
            QFile::remove(path);
            // Both start together. A spin, not std::latch, whose wait can hang MinGW's runtime.
            std::atomic<int> waiting = 2;
            // Each thread takes one off the counter and waits until it is 0, so the first to
            // arrive is held until the second is there. The counter starts at 2 and lives inside
            // the round, so it is fresh each time.
            const auto arriveAndWait = [&waiting] {
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
            };
            // Written by the threads through references and read only after both joins, so no lock
            // is needed.
            FileResult a, b;
            std::thread one([&] {
                arriveAndWait();
                a = saveTable(first, path, Overwrite::Never);
            });
            std::thread two([&] {
                arriveAndWait();
                b = saveTable(second, path, Overwrite::Never);
            });
            one.join();
            two.join();
            // Exactly one may succeed. Two successes would mean that one table silently replaced
            // the other, and two failures that the name was lost to both.
            QVERIFY2(a.ok() != b.ok(), qPrintable(a.text + " / " + b.text));
            QCOMPARE((a.ok() ? b : a).kind, FileError::Exists);
            // The content must be that of the saver that reported success, complete, and not the
            // other's.
            QCOMPARE(readAll(path),
                     a.ok() ? QByteArray("premier\tx\r\n") : QByteArray("second\t \r\n"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
    }

    // Grids loaded from one file stay apart once edited.
    void gridsOfOneFileStayIndependent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Artraits.txt");
        // A copy, because the test overwrites the file further down.
        QVERIFY(QFile::copy(Fixtures + "/Artraits.txt", path));
        Grid work, backup;
        QVERIFY(work.load(path).ok());
        // Loaded a second time from the same unchanged file, so that content shared between loads
        // would be in play when the edits begin.
        QVERIFY(work.load(path).ok());
        QVERIFY(backup.load(path).ok());
        const Grid pristine(backup);

        work.setText(52, 24, "badge");
        work.setText(3, 9, " ");
        QCOMPARE(backup.text(52, 24), pristine.text(52, 24));
        // Cell 3, 9 was changed in work to a space; the other grid still gives the mark from the
        // file.
        QCOMPARE(backup.text(3, 9), "x");
        // A copied grid is independent as well: cutting it down to ten rows leaves all 62 in the
        // one it came from.
        Grid copy(work);
        copy.setRowCount(10);
        QCOMPARE(work.rowCount(), 62);
        QCOMPARE(work.text(52, 24), "badge");
        backup.setColumnCount(30);
        // backup now has 30 columns and pristine 24, and still no difference is reported: columns
        // without any text do not count as one.
        QCOMPARE(cellDifference(backup, pristine), QString());

        // Loading again drops every edit.
        QVERIFY(work.load(path).ok());
        QCOMPARE(cellDifference(work, pristine), QString());

        // Same size, other bytes: read anew, not taken from the earlier load.
        QByteArray changed = readAll(path);
        // One letter for another leaves the length as it was, so a check of the size alone would
        // miss the change.
        changed[changed.indexOf("Main droite")] = 'N';
        writeAll(path, changed);
        Grid other;
        QVERIFY(other.load(path).ok());
        QCOMPARE(other.text(2, 9), "Nain droite");
        // The file has been overwritten, but a grid loaded earlier must keep giving the old text
        // until it is loaded again.
        QCOMPARE(work.text(2, 9), "Main droite");
        QVERIFY(work.load(path).ok());
        QCOMPARE(work.text(2, 9), "Nain droite");
    }

    void largeTable()
    {
        // No 16-bit limit anywhere.
        QByteArray bytes;
        // Well past 65,535 rows, the most a 16-bit row number could count, with cells checked at
        // rows 40,000 and 200,000.
        for (int r = 1; r <= 200000; ++r)
            bytes += "n" + QByteArray::number(r) + "\t500\tx\t \r\n";
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(g.rowCount(), 200000);
        QCOMPARE(g.text(200000, 1), "n200000");
        QCOMPARE(g.text(40000, 3), "x");
        QByteArray out;
        QVERIFY(tableBytes(g, &out).ok());
        // The unedited table comes out byte for byte, including its last column, where the cells
        // are a single space.
        QCOMPARE(out, bytes);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TabFileTest)
#include "tst_tab_file.moc"
