/*
 * Tests how the bytes of a tab-separated table are given a code page, decoded into cells and
 * encoded again on saving. Most tests load bytes into a Grid, check the page or the texts, then
 * save with tableBytes() and compare with the bytes they began with. A save is tried on the grid
 * as loaded and, in several tests, after every cell has been set anew, which sends the text
 * through the encoder. The counting functions beneath the detection are also called directly and
 * held against a slow count made here, or against their own other path.
 */
#include "support/file_bytes.h"
#include "support/table_compare.h"
#include "tables/code_page.h"
#include "tables/code_page_detection.h"
#include "tables/grid.h"
#include "tables/tab_file_reader.h"
#include "tables/tab_file_writer.h"
#include "tables/text_codec.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <set>

using namespace gildrake;
using gildrake::testing::cellDifference;
using gildrake::testing::readAll;

// Lets a CodePage travel in a QVariant, which the test tables' columns and QFETCH rely on. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(gildrake::CodePage)

namespace
{

const QString Pages = QStringLiteral(GILDRAKE_FIXTURES "/code_pages/");

// Takes the text as UTF-8, the encoding of the literals here, and gives its bytes in the page. A
// character the page lacks ends the program, since the test would otherwise run on bytes other
// than those it names.
QByteArray inPage(CodePage page, const char* utf8)
{
    QByteArray out;
    if (!codec::append(page, QString::fromUtf8(utf8), out))
        qFatal("%s cannot hold %s", qPrintable(codePageName(page)), utf8);
    return out;
}

// A table of artifacts: a header line, then one name, gold cost and description a line.
QByteArray artifactTable(const QByteArrayList& names, const QByteArrayList& descriptions = {})
{
    // The header is row 1 of the loaded grid, so names[i] is read back at row i + 2, column 1.
    // Header, gold and the default description are pure ASCII: only the names and descriptions
    // passed in weigh on the choice of page.
    QByteArray bytes = "Nom\tOr\tDescription\r\n";
    for (qsizetype i = 0; i < names.size(); ++i)
        bytes += names[i] + '\t' + QByteArray::number(100 * (i + 1)) + '\t' +
                 descriptions.value(i, "Sans histoire connue.") + "\r\n";
    return bytes;
}

QByteArrayList inPage(CodePage page, const QStringList& texts)
{
    QByteArrayList out;
    for (const QString& t : texts)
        out << inPage(page, t.toUtf8().constData());
    return out;
}

QByteArrayList repeated(const QByteArray& cell, int times)
{
    return QByteArrayList(times, cell);
}

// Every cell set to its own text: written through the page's encoder, not copied.
Grid retyped(const Grid& g)
{
    // Starting from a copy keeps what is not cell text, such as the page and the line ends, so a
    // save of the result can be compared with the original bytes.
    Grid edited(g);
    for (int r = 1; r <= g.rowCount(); ++r) {
        for (int c = 1; c <= g.columnCount(); ++c)
            edited.setText(r, c, g.text(r, c));
    }
    return edited;
}

// Twenty names a French edition could hold.
const QStringList FrenchNames = {
    "Épée de l'Aube",
    "Bâton du Vénérable",
    "Heaume d'Éther",
    "Cœur de Dragon",
    "Anneau de Lumière",
    "Bouclier « Égide »",
    "Cape de l'Ombre éternelle",
    "Gantelets du Géant",
    "Amulette de Clarté",
    "Dague empoisonnée",
    "Sceptre du Roi déchu",
    "Bottes de Célérité",
    "Médaille du Courage",
    "Orbe de Pénitence",
    "Couronne de l'Été",
    "Bracelet d'Éole",
    "Cuirasse d'Émeraude",
    "Grimoire « Ténèbres »",
    "ÉPAULIÈRES D'ÉBÈNE",
    "Lame « Âme » … l’Œil",
};

} // namespace

// QTest pairs each slot with the one of the same name ending in _data and runs it once for every
// row added there; the slots without such a partner run once.
class CodePageTest : public QObject
{
    Q_OBJECT

private slots:
    void detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("page");
        QTest::newRow("empty") << QByteArray() << CodePage::Windows1252;
        // ASCII bytes read the same in all these pages, so nothing in the file can decide;
        // Windows-1252 is the answer expected then.
        QTest::newRow("ASCII only")
            << QByteArray("Nom\tOr\r\nEpee\t100\r\n") << CodePage::Windows1252;
        // Too little text to tell: the western page.
        QTest::newRow("one short western word")
            << inPage(CodePage::Windows1252, "Épée\t100\r\n") << CodePage::Windows1252;
        // Only three bytes of this word are non-ASCII. The ten Cyrillic letters of the next row
        // are enough for their page to be found.
        QTest::newRow("one short Turkish word")
            << inPage(CodePage::Windows1254, "Kılıç\t100\r\n") << CodePage::Windows1252;
        QTest::newRow("two short Russian words")
            << inPage(CodePage::Windows1251, "Книга Магии\t100\r\n") << CodePage::Windows1251;
        QTest::newRow("UTF-8 without BOM")
            << readAll(Pages + "french_utf8_no_bom.txt") << CodePage::Utf8;
        QTest::newRow("UTF-8 with BOM")
            << readAll(GILDRAKE_FIXTURES "/artraits_utf8_bom.txt") << CodePage::Utf8;
        QTest::newRow("UTF-8 then a byte that is not")
            << readAll(GILDRAKE_FIXTURES "/malformed/invalid_utf8.txt") << CodePage::Windows1252;
        QTest::newRow("the French trait table")
            << readAll(GILDRAKE_FIXTURES "/Artraits.txt") << CodePage::Windows1252;
        QTest::newRow("Cyrillic names among English text")
            << readAll(Pages + "russian_names_english_text_1251.txt") << CodePage::Windows1251;
        QTest::newRow("Windows-1252")
            << readAll(Pages + "french_1252.txt") << CodePage::Windows1252;
        QTest::newRow("Windows-1250")
            << readAll(Pages + "polish_1250.txt") << CodePage::Windows1250;
        QTest::newRow("Windows-1251")
            << readAll(Pages + "russian_1251.txt") << CodePage::Windows1251;
        QTest::newRow("Windows-1253") << readAll(Pages + "greek_1253.txt") << CodePage::Windows1253;
        QTest::newRow("Windows-1254")
            << readAll(Pages + "turkish_1254.txt") << CodePage::Windows1254;
        QTest::newRow("Windows-1257")
            << readAll(Pages + "lithuanian_1257.txt") << CodePage::Windows1257;
    }
    void detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, page);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // The names are compared rather than the enum values so that a failure prints which page
        // was found.
        QCOMPARE(codePageName(g.codePage()), codePageName(page));
    }

    // A UTF-8 table with a few bytes typed in another page is still UTF-8: its names read right
    // and the stray bytes go back as they came, unedited or written through the encoder.
    void almostUtf8TableReadsAsUtf8()
    {
        QByteArrayList names, descriptions;
        for (const QString& name : FrenchNames) {
            names << name.toUtf8();
            descriptions << "Sans histoire connue.";
        }
        // The literal is split because a hex escape takes in every hex digit after it: unsplit,
        // the "fe" of "fense" would become part of \xE9.
        descriptions[4] = "Bonus de d\xE9"
                          "fense";
        descriptions[13] = "Arme l\xE9"
                           "gendaire";
        // Two stray bytes stand against some eighty bytes inside sequences, so well over 90 % of
        // the non-ASCII bytes are proper UTF-8 and the table passes for it.
        const QByteArray bytes = artifactTable(names, descriptions);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        QCOMPARE(codePageName(g.codePage()), codePageName(CodePage::Utf8));
        for (qsizetype i = 0; i < FrenchNames.size(); ++i)
            QCOMPARE(g.text(int(i) + 2, 1), FrenchNames[i]);
        // Row 6 is index 4 plus 2, column 3 the description. The stray byte E9 reads as U+DCE9,
        // that is 0xDC00 + 0xE9: a lone low surrogate, which valid UTF-8 never yields, so the
        // encoder can tell it from a real "é" and write the single byte back.
        QCOMPARE(g.text(6, 3), QString("Bonus de d") + QChar(0xDCE9) + "fense");
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bytes);

        // Setting the cells sends the stray characters through the encoder too, where the save
        // above could still give the bytes as loaded.
        Grid edited = retyped(g);
        const FileResult written = tableBytes(edited, &saved);
        QVERIFY2(written.ok(), qPrintable(written.text));
        QCOMPARE(saved.toHex(' '), bytes.toHex(' '));
        Grid back;
        QVERIFY(back.loadBytes(saved).ok());
        // The saved bytes are detected afresh, so the stray bytes do not tip the table into
        // another page the next time it is opened.
        QCOMPARE(back.codePage(), CodePage::Utf8);
    }

    // With stray bytes, a table reads as UTF-8 when its non-ASCII bytes hold at least four
    // well-formed sequences and at least 90 % of them lie inside one; bytes all valid need
    // neither. A table saved as read gives the same bytes, which read back in the same page.
    void utf8ShareDecidesThePage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        const QByteArray valid = "caf\xC3\xA9";         // two bytes in a sequence
        const QByteArray stray = "caf\xE9";             // one stray byte
        const QByteArray euro = "Prix en \xE2\x82\xAC"; // three bytes in a sequence
        QTest::newRow("ASCII only") << artifactTable({"Epee"}) << false;
        // With no stray byte the minimum of four sequences does not apply: a single "é" is enough.
        QTest::newRow("one sequence, no stray byte") << artifactTable({valid}) << true;
        QTest::newRow("stray bytes only") << artifactTable(repeated(stray, 30)) << false;
        // Nine bytes in sequences and one stray make exactly 90 %, so this row fails on the number
        // of sequences alone.
        QTest::newRow("three sequences and a stray byte (90 %)")
            << artifactTable(repeated(euro, 3) + repeated(stray, 1)) << false;
        // Twelve bytes of thirteen lie in sequences, and the fourth sequence meets the minimum.
        QTest::newRow("four sequences and a stray byte (92 %)")
            << artifactTable(repeated(euro, 4) + repeated(stray, 1)) << true;
        // 89 two-byte sequences are 178 bytes, and 178 of 200 is 89 %. The next row has 180 of
        // 200, exactly 90 %, which must still count as UTF-8.
        QTest::newRow("89 % inside sequences")
            << artifactTable(repeated(valid, 89) + repeated(stray, 22)) << false;
        QTest::newRow("90 % inside sequences")
            << artifactTable(repeated(valid, 90) + repeated(stray, 20)) << true;
        // The same bytes as in the row before, the stray ones in front: the answer must not be
        // settled on the start of the file, where no sequence has come yet.
        QTest::newRow("stray bytes first, then the sequences (90 %)")
            << artifactTable(repeated(stray, 20) + repeated(valid, 90)) << true;
        // Long runs of "€" across the reader's blocks, after runs of stray bytes: 210,000 bytes
        // in sequences need at most 23,333 stray ones.
        const QByteArrayList euros = repeated(QByteArray("\xE2\x82\xAC").repeated(700), 100);
        // These 23 runs hold 23,000 stray bytes, and each row adds the last few hundred. At 90 %
        // the sequences must hold nine times the stray bytes: 9 × 23,333 is 209,997, within the
        // 210,000 there are, while 9 × 23,334 is 210,006 and passes them.
        const QByteArrayList strays = repeated(QByteArray(1000, '\xE9'), 23);
        QTest::newRow("long runs, 23,333 stray bytes")
            << artifactTable(strays + repeated(QByteArray(333, '\xE9'), 1) + euros) << true;
        QTest::newRow("long runs, 23,334 stray bytes")
            << artifactTable(strays + repeated(QByteArray(334, '\xE9'), 1) + euros) << false;
        // Each byte of a sequence cut short, of an overlong form or of an encoded surrogate is
        // a stray one.
        QTest::newRow("sequences cut short (89 %)")
            << artifactTable(repeated(valid, 17) + repeated("\xE2\x82", 2)) << false;
        // The two malformed forms are 3 + 2 = 5 stray bytes. Against 46 bytes in sequences that is
        // 46 of 51, just over 90 %; the next row's 44 of 49 falls just short.
        QTest::newRow("overlong form and encoded surrogate (90 %)")
            << artifactTable(repeated(valid, 23) + QByteArrayList{"\xED\xA0\x80", "\xC0\xAF"})
            << true;
        QTest::newRow("overlong form and encoded surrogate (89 %)")
            << artifactTable(repeated(valid, 22) + QByteArrayList{"\xED\xA0\x80", "\xC0\xAF"})
            << false;
    }
    void utf8ShareDecidesThePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // Only UTF-8 or not is asked: which single-byte page a refused table gets depends on the
        // detector and is no matter here.
        QCOMPARE(g.codePage() == CodePage::Utf8, utf8);

        // The round trip runs for both outcomes, so bytes refused as UTF-8 must also survive in
        // the page chosen instead.
        Grid edited = retyped(g);
        QByteArray saved;
        const FileResult written = tableBytes(edited, &saved);
        QVERIFY2(written.ok(), qPrintable(written.text));
        QCOMPARE(saved.toHex(' '), bytes.toHex(' '));
        Grid back;
        QVERIFY(back.loadBytes(saved).ok());
        QCOMPARE(back.codePage(), g.codePage());
    }

    // Stray bytes told by their neighbours settle a table in a single-byte page before its
    // sequences are counted; they are never more than there are. Each table here lies at the
    // share's line, one way or the other, whichever block its bytes fall in and whichever way
    // the reader goes.
    void utf8ShareAtTheLineOnEveryCutPath_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        const QByteArray valid = "caf\xC3\xA9";
        // Each E9 announces a three-byte sequence but is followed by the tab after the name, so
        // its neighbour alone shows it to be stray. 180 bytes in sequences against 20 give exactly
        // 90 %.
        QTest::newRow("leads before ASCII (90 %)")
            << artifactTable(repeated(valid, 90) + repeated("caf\xE9", 20)) << true;
        QTest::newRow("leads before ASCII (89 %)")
            << artifactTable(repeated(valid, 89) + repeated("caf\xE9", 22)) << false;
        // Here the neighbour before tells: A9 can only continue a sequence, and the "a" in front
        // of it begins none.
        QTest::newRow("continuations after ASCII (90 %)")
            << artifactTable(repeated(valid, 90) + repeated("a\xA9", 20)) << true;
        QTest::newRow("continuations after ASCII (89 %)")
            << artifactTable(repeated(valid, 89) + repeated("a\xA9", 22)) << false;
        // 70 plain names and 20 mixed ones hold 90 sequences, 180 bytes, beside 20 stray bytes.
        // The stray byte touches a real sequence, after it in one form and before it in the other,
        // and must not take a byte of it along.
        QTest::newRow("stray bytes against sequences (90 %)")
            << artifactTable(repeated(valid, 70) + repeated("\xC3\xA9\xE9", 10) +
                             repeated("\xA9\xC3\xA9", 10))
            << true;
        // Eleven pairs are 22 stray bytes against 178. The first byte of a pair is followed by
        // another non-ASCII byte and not by ASCII, so the neighbours do not show all of them and
        // the full count has to refuse the table.
        QTest::newRow("stray bytes within runs, not seen by the cut (89 %)")
            << artifactTable(repeated(valid, 89) + repeated("\xE9\xE9", 11)) << false;
        // Four bytes to a lead: the fewest leads that 90 % in sequences can have.
        const QByteArray emoji = "\xF0\x9F\x98\x80";
        // 45 sequences of four bytes are 180 bytes with only 45 leads, against 20 stray bytes: 90
        // % again. With 22 in the next row it is 180 of 202, about 89 %.
        QTest::newRow("four-byte sequences, continuations after ASCII (90 %)")
            << artifactTable(repeated(emoji, 45) + repeated("a\xA9", 20)) << true;
        QTest::newRow("four-byte sequences, continuations after ASCII (89 %)")
            << artifactTable(repeated(emoji, 45) + repeated("a\xA9", 22)) << false;
    }
    void utf8ShareAtTheLineOnEveryCutPath()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        // The x's are ASCII and lengthen the first header cell, so the counts stay the same while
        // all the other bytes move on. Shifts 0 to 65 bring them to every position in a block of
        // up to 64 bytes, and a little past it.
        for (int shift = 0; shift <= 65; ++shift) {
            const QByteArray moved = QByteArray(shift, 'x') + bytes;
            // All the reader's paths must come to the same page. One that this machine cannot run
            // is passed over, so a run covers only what is available.
            for (CutPath path : {CutPath::Plain, CutPath::Sse2, CutPath::Avx2}) {
                if (!cutPathAvailable(path))
                    continue;
                // No page is given, so that the reader has to detect it.
                const ReadTable read = readTable(moved, std::nullopt, path);
                QVERIFY(read.result.ok());
                QCOMPARE(read.table->form.page == CodePage::Utf8, utf8);
            }
        }
    }

    // The count of sequences and stray bytes, sixteen bytes at a time, agrees with one made a
    // code point at a time, wherever its blocks end and however dense the sequences.
    void utf8CountAgreesWithCodePoints_data()
    {
        // These rows also serve strayByNeighboursNeverOvercounts(), so a piece or size added here
        // is tried there as well.
        QTest::addColumn<QByteArray>("bytes");
        // Sequences of every length, their edge cases, and their cut or malformed forms.
        const QByteArrayList pieces = {"a",
                                       "\t",
                                       "\xC3\xA9",
                                       "\xC2\x80",
                                       "\xDF\xBF",
                                       "\xC1\xBF",
                                       "\xE9",
                                       "\xE2\x82\xAC",
                                       "\xE0\xA0\x80",
                                       "\xE0\x9F\xBF",
                                       "\xED\x9F\xBF",
                                       "\xED\xA0\x80",
                                       "\xEF\xBF\xBF",
                                       "\xF0\x90\x80\x80",
                                       "\xF0\x8F\xBF\xBF",
                                       "\xF4\x8F\xBF\xBF",
                                       "\xF4\x90\x80\x80",
                                       "\xF5\x80\x80\x80",
                                       "\xE2\x82",
                                       "\xF0\x9F\x98",
                                       "\x80",
                                       "\xBF",
                                       "\xFF"};
        // A fixed seed and a plain linear congruential generator give the same bytes on every run
        // and machine, so a failing row can be repeated. The unsigned product wraps by design, and
        // the lowest eight bits are dropped because they repeat after a short period.
        quint32 state = 7;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        // The sizes lie on and around multiples of 16 and 64, where a whole block gives way to the
        // remainder, with larger ones that take many blocks.
        for (int size : {0, 1, 3, 15, 16, 17, 63, 64, 66, 67, 68, 131, 1000, 5000}) {
            QByteArray mixed;
            while (mixed.size() < size)
                mixed += pieces[qsizetype(next() % quint32(pieces.size()))];
            mixed.truncate(size); // may cut the last sequence
            QTest::addRow("mixed, %d bytes", size) << mixed;
        }
        // 60 blocks of four sequences a lane between two sums: the most a lane holds.
        QTest::newRow("four-byte sequences only") << QByteArray("\xF0\x9F\x98\x80").repeated(3000);
        QTest::newRow("stray bytes only") << QByteArray(5000, '\xE9');
        // The sequence fills bytes 200 to 202, past the last whole block of sixteen, which ends at
        // 192: it must be found in the remainder.
        QTest::newRow("ASCII then a sequence at the end") << QByteArray(200, 'a') + "\xE2\x82\xAC";
    }
    void utf8CountAgreesWithCodePoints()
    {
        QFETCH(QByteArray, bytes);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype n = bytes.size();
        // The slow count to compare with. The loop goes on one byte at a time, even after a whole
        // sequence: its continuation bytes come up again, add to nonAscii and, having length 0,
        // begin nothing. So C3 A9 gives one sequence, two bytes in it and two non-ASCII bytes.
        codec::Utf8Count expected;
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] < 0x80)
                continue;
            ++expected.nonAscii;
            // The first byte alone gives the length a sequence claims. F5 and FF claim four bytes
            // here and are turned down later by their value, as F5 already stands for U+140000 or
            // more.
            const int length = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : p[i] >= 0xC0 ? 2 : 0;
            // A sequence that the end of the bytes cuts short counts as none, and the bytes past
            // the end are never read.
            if (length == 0 || i + length > n)
                continue;
            // The shift leaves just the first byte's payload bits: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. E2 82 AC starts as 2, becomes 0x82 with the second byte and
            // 0x20AC, the euro, with the third.
            char32_t u = p[i] & (0x7F >> length);
            bool continued = true;
            for (int k = 1; k < length; ++k) {
                continued = continued && (p[i + k] & 0xC0) == 0x80;
                u = u << 6 | (p[i + k] & 0x3F);
            }
            // The least value each length may carry, indexed by the length; anything lower is an
            // overlong form. C1 BF comes to 0x7F, below 0x80, and E0 9F BF to 0x7FF, below 0x800,
            // so neither is a sequence.
            const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            // The upper limit refuses F4 90 80 80, which is 0x110000, and the last condition the
            // encoded surrogates, such as ED A0 80 for U+D800.
            if (continued && u >= least[length] && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF)) {
                ++expected.sequences;
                expected.inSequences += length;
            }
        }
        const codec::Utf8Count count = codec::countUtf8(bytes.constData(), n);
        QCOMPARE(count.sequences, expected.sequences);
        QCOMPARE(count.inSequences, expected.inSequences);
        QCOMPARE(count.nonAscii, expected.nonAscii);
        // The simpler count of non-ASCII bytes must agree with the one made along with the
        // sequences.
        QCOMPARE(codec::countNonAscii(bytes.constData(), n), expected.nonAscii);
    }

    // Stray bytes told by their neighbours, 32 at a time or one at a time over any stretch:
    // the same count, never above the stray bytes that the sequences leave.
    void strayByNeighboursNeverOvercounts_data() { utf8CountAgreesWithCodePoints_data(); }
    void strayByNeighboursNeverOvercounts()
    {
        QFETCH(QByteArray, bytes);
        const char* d = bytes.constData();
        const qsizetype n = bytes.size();
        const codec::Utf8Count count = codec::countUtf8(d, n);
        const codec::LoneCount whole = codec::countStrayByNeighbours(d, n, 0, n, false);
        QCOMPARE(whole.nonAscii, count.nonAscii);
        // The neighbours may miss stray bytes but must not invent any: one too many could push a
        // table at exactly 90 % out of UTF-8.
        QVERIFY(whole.stray <= count.nonAscii - count.inSequences);
        // For the empty row n - 1 is -1, which the check in the loop passes over.
        for (qsizetype from : {qsizetype(0), qsizetype(1), n / 3, n - 1}) {
            // from + 33 is one step of 32 bytes and one byte more. The other ends give the empty
            // stretch, a single byte, an end somewhere in the middle and the end of the bytes.
            for (qsizetype to : {from, from + 1, from + 33, (from + n) / 2 + 5, n}) {
                if (from < 0 || to > n || from > to)
                    continue;
                // The whole buffer is passed with the bounds of the stretch. The two calls differ
                // in the last argument alone, false for a byte at a time and true for 32.
                const codec::LoneCount plain = codec::countStrayByNeighbours(d, n, from, to, false);
                const codec::LoneCount wide = codec::countStrayByNeighbours(d, n, from, to, true);
                QCOMPARE(wide.nonAscii, plain.nonAscii);
                QCOMPARE(wide.stray, plain.stray);
            }
        }
    }

    // Our editions' tables, capitals included, read in their own page: no word of theirs
    // makes enough UTF-8 for a table to be taken for it.
    void singleBytePageTablesStayInTheirPage_data()
    {
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("French, Windows-1252")
            << CodePage::Windows1252 << FrenchNames
            << QStringList{"Forgée à l'aube, elle luit faiblement.",
                           "Son porteur résiste au froid « polaire ».",
                           "Œuvre d'un maître forgeron… disparu.", "Réservé aux héros."};
        // The capitals are the hard case. In Windows-1250 "Ó" is D3 and "Ł" is A3, so the "ÓŁ" of
        // "ŻÓŁTA" has the very bytes of a two-byte UTF-8 sequence, as has the "ĘŻ" of "WĘŻOWY", CA
        // AF. Such pairs must stay too few for the share.
        QTest::newRow("Polish, Windows-1250")
            << CodePage::Windows1250
            << QStringList{"Miecz Świtu",       "Hełm Żaru",        "Pierścień Łowcy",
                           "Różdżka Księżyca",  "Tarcza Wędrowca",  "Łuk Północy",
                           "Zbroja Ćmy",        "Naszyjnik Źródła", "Płaszcz Cienia",
                           "Rękawice Olbrzyma", "Amulet Mądrości",  "Sztylet Żmii",
                           "MIECZ ŚWITU",       "RÓŻDŻKA KSIĘŻYCA", "WĘŻOWY ŁUK",
                           "ŻÓŁTA TARCZA",      "KSIĘŻNA ŁĄK",      "MĘŻNY ŚWIĘTY"}
            << QStringList{"Wykuty o świcie, lśni słabo.", "Chroni przed zimnem północy.",
                           "Dzieło mistrza kowalstwa.", "Tylko dla bohaterów."};
        // "Ё" is A8 in Windows-1251, a continuation byte in UTF-8, and the capital before it can
        // pass for a lead: the "ЛЁ" of "ЛЁД" is CB A8, a well-formed pair.
        QTest::newRow("Russian, Windows-1251")
            << CodePage::Windows1251
            << QStringList{"Меч Рассвета",  "Шлем Зари",     "Кольцо Силы",      "Щит Охотника",
                           "Посох Мудреца", "Плащ Тени",     "Сапоги Скорости",  "Кинжал Змеи",
                           "Жёлтый Клинок", "Ёлочный Венец", "Доспех «Бастион»", "Амулет № 7",
                           "ЛЁД СЕВЕРА",    "ЖЁЛТЫЙ ЩИТ",    "ЗЕЛЁНЫЙ ЛУК",      "МЁД ЁЖИКА"}
            << QStringList{"Выкован на рассвете, слабо светится.", "Защищает от холода.",
                           "Работа мастера-кузнеца.", "Только для героев."};
    }
    void singleBytePageTablesStayInTheirPage()
    {
        QFETCH(CodePage, page);
        QFETCH(QStringList, names);
        QFETCH(QStringList, descriptions);
        QStringList described;
        // The few descriptions are dealt out in turn so that every name has one: with four of
        // them, the fifth name gets the first again.
        for (qsizetype i = 0; i < names.size(); ++i)
            described << descriptions[i % descriptions.size()];
        Grid g;
        QVERIFY(g.loadBytes(artifactTable(inPage(page, names), inPage(page, described))).ok());
        QCOMPARE(codePageName(g.codePage()), codePageName(page));
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(g.text(int(i) + 2, 1), names[i]);
    }

    // Only the fields with non-ASCII bytes go to the detector: the English text around the
    // Cyrillic names stays out of its sample, whole names go in.
    void sampleHoldsOnlyNonAsciiFields()
    {
        const QByteArray bytes = readAll(Pages + "russian_names_english_text_1251.txt");
        // The sample is one string with a line feed after or between the fields, hence the split
        // below and the allowance for an empty last piece.
        const QByteArray sample = nonAsciiFields(bytes, MaxDetectionSample);
        QVERIFY(!sample.isEmpty());
        for (const QByteArray& field : sample.split('\n')) {
            if (!field.isEmpty())
                QVERIFY2(!codec::isAscii(field.constData(), field.size()), field.constData());
        }
        // The first field of the sample must occur in the file as it stands there, which shows
        // that it was copied whole and not pieced together.
        QVERIFY(bytes.contains(sample.left(sample.indexOf('\n'))));
        // The sample alone, without the English text, is enough for the detector to find the page.
        QCOMPARE(codePageName(detectSingleBytePage(sample)), codePageName(CodePage::Windows1251));
    }

    void givenPageReplacesDetection()
    {
        const QByteArray russian = readAll(Pages + "russian_1251.txt");
        Grid g;
        // Detection would say Windows-1251 for this file. The page given wins even though it reads
        // the names wrong, as the next check shows.
        QVERIFY(g.loadBytes(russian, CodePage::Windows1250).ok());
        QCOMPARE(g.codePage(), CodePage::Windows1250);
        QVERIFY(g.text(3, 1) != QString::fromUtf8("Меч Рассвета"));
        // The same grid is loaded again, this time by path: the new page must replace the one from
        // the load before.
        QVERIFY(g.load(Pages + "russian_1251.txt", CodePage::Windows1251).ok());
        QCOMPARE(g.text(3, 1), QString::fromUtf8("Меч Рассвета"));

        // A BOM is the file's form whatever its page, and goes back with it.
        const QByteArray bom = readAll(GILDRAKE_FIXTURES "/artraits_utf8_bom.txt");
        QVERIFY(g.loadBytes(bom, CodePage::Windows1252).ok());
        QVERIFY(g.hasBom());
        // "ê" is C3 AA in UTF-8, and the two bytes read as "Ã" and "ª" in Windows-1252: the BOM
        // did not overrule the page given.
        QCOMPARE(g.text(2, 5), QString::fromUtf8("TÃªte"));
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bom);

        // Bytes that are all UTF-8, read in a single-byte page by hand, go back as they came.
        const QByteArray utf8 = readAll(Pages + "french_utf8_no_bom.txt");
        QVERIFY(g.loadBytes(utf8, CodePage::Windows1250).ok());
        // "É" is C3 89, in Windows-1250 "Ă" and "‰"; "é" is C3 A9, "Ă" and "©".
        QCOMPARE(g.text(3, 1), QString::fromUtf8("Ă‰pĂ©e de l'Aube"));
        const FileResult unedited = tableBytes(g, &saved);
        QVERIFY2(unedited.ok(), qPrintable(unedited.text));
        QCOMPARE(saved, utf8);

        // Plain ASCII is detected as Windows-1252, so UTF-8 can only come from the argument here.
        QVERIFY(g.loadBytes("abc\r\n", CodePage::Utf8).ok());
        QCOMPARE(g.codePage(), CodePage::Utf8);
    }

    // Every byte but the three separators reads as one character of its own and is written
    // back as it was, undefined ones included.
    void everyByteSurvivesInEveryPage_data()
    {
        QTest::addColumn<CodePage>("page");
        for (CodePage page : ChoosableCodePages) {
            // UTF-8 is left out because a byte above 0x7F is no character by itself there;
            // undecodableUtf8BytesSurvive() covers such bytes.
            if (page != CodePage::Utf8)
                QTest::newRow(qPrintable(codePageName(page))) << page;
        }
    }
    void everyByteSurvivesInEveryPage()
    {
        QFETCH(CodePage, page);
        QByteArray bytes;
        for (int b = 0; b < 256; ++b) {
            // Tab, line feed and carriage return would split the text into cells and rows. The
            // other 253 byte values make one cell, at row 1, column 1.
            if (b != '\t' && b != '\n' && b != '\r')
                bytes += char(b);
        }
        Grid g;
        QVERIFY(g.loadBytes(bytes, page).ok());
        const QString text = g.text(1, 1);
        QCOMPARE(text.size(), bytes.size());
        // As many different characters as bytes: no two bytes share a character, without which the
        // way back could not be told.
        QCOMPARE(std::set<QChar>(text.begin(), text.end()).size(), size_t(bytes.size()));
        QVERIFY(g.canEncode(text));
        // Each defined byte reads as ICU reads it; an undefined one as its own number.
        QStringDecoder icu(qPrintable(codePageName(page).toLower()));
#ifdef Q_OS_WIN
        if (!icu.isValid())
            QSKIP("Qt for Windows is built without ICU's converters");
#endif
        QVERIFY(icu.isValid());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // Each byte is decoded by itself. Where ICU gives U+FFFD, or not exactly one
            // character, the byte's own number is expected instead, so an undefined 81 must read
            // as U+0081.
            const QString expected = icu.decode(bytes.sliced(i, 1));
            const char16_t u = expected.size() == 1 && expected[0].unicode() != 0xFFFD
                                   ? expected[0].unicode()
                                   : char16_t(static_cast<unsigned char>(bytes[i]));
            QCOMPARE(text[i].unicode(), u);
        }
        g.setText(1, 1, text); // written through the encoder, not copied
        QByteArray saved;
        const FileResult written = tableBytes(g, &saved);
        QVERIFY2(written.ok(), qPrintable(written.text));
        QCOMPARE(saved.toHex(' '), bytes.toHex(' '));
    }

    // In a UTF-8 table a byte that is no part of valid UTF-8 reads as a character of its own,
    // beside the text around it, and is written back as that byte.
    void undecodableUtf8BytesSurvive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("valid"); // what reads as text, the stray bytes left out
        // The literal is split before the "e", which is a hex digit and would otherwise join the
        // escape.
        QTest::newRow("stray Windows-1252 letter") << QByteArray("Ep\xE9"
                                                                 "e \xC3\xA9t\xC3\xA9")
                                                   << QString::fromUtf8("Epe été");
        QTest::newRow("sequence cut by the end") << QByteArray("a\xE2\x82") << "a";
        QTest::newRow("sequence cut by a letter") << QByteArray("\xE2\x82"
                                                                "a\xC3\xA9")
                                                  << QString::fromUtf8("aé");
        // C0 AF decodes by the bits to 2F, the slash, in two bytes where one would do. Both bytes
        // must count as stray: a slash would be saved as the single byte 2F.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "";
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "";
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "";
        QTest::newRow("lone continuations") << QByteArray("\x80\xBF") << "";
        QTest::newRow("bytes UTF-8 never uses") << QByteArray("\xF5\xFE\xFF") << "";
        // The emoji reads as a surrogate pair, with the characters of the two stray bytes right
        // behind it. This checks that its low half is not mistaken for a stray byte, nor the stray
        // ones for part of it.
        QTest::newRow("beside a character outside the basic plane")
            << QByteArray("\xF0\x9F\x98\x80\xF0\x9F") << QString::fromUtf8("😀");
    }
    void undecodableUtf8BytesSurvive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, valid);
        // The BOM settles the page. Without it, these few bytes would mostly fall short of the
        // share for UTF-8 and be read in a single-byte page.
        const QByteArray file = "\xEF\xBB\xBF" + bytes + "\r\n";
        Grid g;
        QVERIFY(g.loadBytes(file).ok());
        QCOMPARE(g.codePage(), CodePage::Utf8);
        const QString text = g.text(1, 1);
        // A replacement character would have lost the byte, as all undecodable bytes would look
        // alike on saving.
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        QString readable;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Stray bytes read as low surrogates with no high one before them, and those are left
            // out. The low half of a pair follows its high half and is kept, so that an emoji
            // stays whole in the text compared.
            if (!text[i].isLowSurrogate() || (i > 0 && text[i - 1].isHighSurrogate()))
                readable += text[i];
        }
        QCOMPARE(readable, valid);
        QVERIFY(g.canEncode(text));
        g.setText(1, 1, text); // written through the encoder, not copied
        QByteArray saved;
        const FileResult written = tableBytes(g, &saved);
        QVERIFY2(written.ok(), qPrintable(written.text));
        QCOMPARE(saved.toHex(' '), file.toHex(' '));
    }

    void fixturesReadAndSaveByteForByte_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QString>("name");     // row 3, column 1
        QTest::addColumn<QString>("slotName"); // row 2, column 9
        QTest::newRow("Windows-1252") << "french_1252.txt" << CodePage::Windows1252
                                      << QString::fromUtf8("Épée de l'Aube") << "Main droite";
        QTest::newRow("Windows-1250")
            << "polish_1250.txt" << CodePage::Windows1250 << QString::fromUtf8("Miecz Świtu")
            << QString::fromUtf8("Prawa ręka");
        QTest::newRow("Windows-1251")
            << "russian_1251.txt" << CodePage::Windows1251 << QString::fromUtf8("Меч Рассвета")
            << QString::fromUtf8("Правая рука");
        QTest::newRow("Windows-1253")
            << "greek_1253.txt" << CodePage::Windows1253 << QString::fromUtf8("Ξίφος της Αυγής")
            << QString::fromUtf8("Δεξί χέρι");
        QTest::newRow("Windows-1254")
            << "turkish_1254.txt" << CodePage::Windows1254 << QString::fromUtf8("Şafak Kılıcı")
            << QString::fromUtf8("Sağ el");
        QTest::newRow("Windows-1257")
            << "lithuanian_1257.txt" << CodePage::Windows1257 << QString::fromUtf8("Aušros kardas")
            << QString::fromUtf8("Dešinė ranka");
        QTest::newRow("UTF-8") << "french_utf8_no_bom.txt" << CodePage::Utf8
                               << QString::fromUtf8("Épée de l'Aube") << "Main droite";
    }
    void fixturesReadAndSaveByteForByte()
    {
        QFETCH(QString, file);
        QFETCH(CodePage, page);
        QFETCH(QString, name);
        QFETCH(QString, slotName);
        const QByteArray bytes = readAll(Pages + file);
        Grid g;
        // The page is given, so a fault in detection fails in detection() and not here.
        QVERIFY(g.loadBytes(bytes, page).ok());
        QCOMPARE(g.text(3, 1), name);
        QCOMPARE(g.text(2, 9), slotName);
        // This cell holds a line break of its own, which the save must keep apart from the line
        // ends between rows.
        QVERIFY(g.text(4, 24).contains('\n'));
        QVERIFY(g.crlfMode());
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bytes);

        // Every cell written through the page's encoder gives the same bytes again.
        Grid edited = retyped(g);
        const FileResult written = tableBytes(edited, &saved);
        QVERIFY2(written.ok(), qPrintable(written.text));
        QCOMPARE(saved, bytes);

        // Names moved between rows read back in the page they were saved in.
        edited.setText(3, 1, g.text(5, 1));
        // Both texts come from the unedited g, so the first move cannot disturb the second. They
        // were read in this page, so the page is sure to hold them in their new cells.
        edited.setText(5, 9, g.text(2, 9));
        QVERIFY(tableBytes(edited, &saved).ok());
        Grid back;
        QVERIFY(back.loadBytes(saved, page).ok());
        // The grids are compared rather than the bytes, because the edited table no longer matches
        // the file.
        QCOMPARE(cellDifference(edited, back), QString());
    }

    void canEncodeFollowsThePage_data()
    {
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        QTest::newRow("1252 holds the euro") << CodePage::Windows1252 << "€" << true;
        QTest::newRow("1252 lacks ł") << CodePage::Windows1252 << "ł" << false;
        QTest::newRow("1250 holds ł and ś") << CodePage::Windows1250 << "łś" << true;
        QTest::newRow("1251 holds Cyrillic") << CodePage::Windows1251 << "Книга" << true;
        QTest::newRow("1251 lacks é") << CodePage::Windows1251 << "Médaille" << false;
        QTest::newRow("1253 holds Greek") << CodePage::Windows1253 << "Ωμέγα" << true;
        QTest::newRow("1254 holds ş and ı") << CodePage::Windows1254 << "şı" << true;
        QTest::newRow("1257 holds ų") << CodePage::Windows1257 << "ų" << true;
        QTest::newRow("1257 lacks Cyrillic") << CodePage::Windows1257 << "К" << false;
        QTest::newRow("UTF-8 holds any character") << CodePage::Utf8 << "Кł€😀" << true;
    }
    void canEncodeFollowsThePage()
    {
        QFETCH(CodePage, page);
        QFETCH(QString, text);
        QFETCH(bool, holds);
        Grid g;
        // One ASCII cell loads in any page, so the page given is the only thing that varies
        // between rows.
        QVERIFY(g.loadBytes("a\r\n", page).ok());
        QCOMPARE(g.canEncode(text), holds);
        // The writer agrees with the question.
        g.setText(1, 1, text);
        QByteArray saved;
        const FileResult written = tableBytes(g, &saved);
        // setText() takes a text that the page cannot hold; it is the save that reports it.
        QCOMPARE(written.ok(), holds);
        if (!holds) {
            // The error has a kind of its own, and its message names the row, the column and the
            // page. The numbers count from 1, as the grid's do.
            QCOMPARE(written.kind, FileError::CellNotWritable);
            QCOMPARE(written.text,
                     QStringLiteral("Impossible d'enregistrer le tableau : la cellule de "
                                    "la ligne 1, colonne 1 contient un caractère que "
                                    "l'encodage %1 ne peut pas représenter.")
                         .arg(codePageName(page)));
        }
    }
};

// Runs the tests without creating an application object, so nothing in them may depend on one.
QTEST_APPLESS_MAIN(CodePageTest)
#include "tst_code_page.moc"
