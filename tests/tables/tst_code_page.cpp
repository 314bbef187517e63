#include "support/file_bytes.h"
#include "support/table_compare.h"
#include "tables/code_page.h"
#include "tables/code_page_detection.h"
#include "tables/grid.h"
#include "tables/table_save.h"
#include "tables/text_codec.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <set>

using namespace gildrake;
using gildrake::testing::cellDifference;
using gildrake::testing::readAll;

Q_DECLARE_METATYPE(gildrake::CodePage)

namespace
{

const QString Pages = QStringLiteral(GILDRAKE_FIXTURES "/code_pages/");

QByteArray inPage(CodePage page, const char* utf8)
{
    QByteArray out;
    if (!codec::append(page, QString::fromUtf8(utf8), out))
        qFatal("%s cannot hold %s", qPrintable(codePageName(page)), utf8);
    return out;
}

} // namespace

class CodePageTest : public QObject
{
    Q_OBJECT

private slots:
    void detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("page");
        QTest::newRow("empty") << QByteArray() << CodePage::Windows1252;
        QTest::newRow("ASCII only")
            << QByteArray("Nom\tOr\r\nEpee\t100\r\n") << CodePage::Windows1252;
        // Too little text to tell: the western page.
        QTest::newRow("one short western word")
            << inPage(CodePage::Windows1252, "Épée\t100\r\n") << CodePage::Windows1252;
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
        QCOMPARE(codePageName(g.codePage()), codePageName(page));
    }

    // Only the fields with non-ASCII bytes go to the detector: the English text around the
    // Cyrillic names stays out of its sample, whole names go in.
    void sampleHoldsOnlyNonAsciiFields()
    {
        const QByteArray bytes = readAll(Pages + "russian_names_english_text_1251.txt");
        const QByteArray sample = nonAsciiFields(bytes, MaxDetectionSample);
        QVERIFY(!sample.isEmpty());
        for (const QByteArray& field : sample.split('\n')) {
            if (!field.isEmpty())
                QVERIFY2(!codec::isAscii(field.constData(), field.size()), field.constData());
        }
        QVERIFY(bytes.contains(sample.left(sample.indexOf('\n'))));
        QCOMPARE(codePageName(detectSingleBytePage(sample)), codePageName(CodePage::Windows1251));
    }

    void givenPageReplacesDetection()
    {
        const QByteArray russian = readAll(Pages + "russian_1251.txt");
        Grid g;
        QVERIFY(g.loadBytes(russian, CodePage::Windows1250).ok());
        QCOMPARE(g.codePage(), CodePage::Windows1250);
        QVERIFY(g.text(3, 1) != QString::fromUtf8("Меч Рассвета"));
        QVERIFY(g.load(Pages + "russian_1251.txt", CodePage::Windows1251).ok());
        QCOMPARE(g.text(3, 1), QString::fromUtf8("Меч Рассвета"));

        // A BOM is the file's form whatever its page, and goes back with it.
        const QByteArray bom = readAll(GILDRAKE_FIXTURES "/artraits_utf8_bom.txt");
        QVERIFY(g.loadBytes(bom, CodePage::Windows1252).ok());
        QVERIFY(g.hasBom());
        QCOMPARE(g.text(2, 5), QString::fromUtf8("TÃªte"));
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bom);

        // Bytes that are all UTF-8, read in a single-byte page by hand, go back as they came.
        const QByteArray utf8 = readAll(Pages + "french_utf8_no_bom.txt");
        QVERIFY(g.loadBytes(utf8, CodePage::Windows1250).ok());
        QCOMPARE(g.text(3, 1), QString::fromUtf8("Ă‰pĂ©e de l'Aube"));
        const FileResult unedited = tableBytes(g, &saved);
        QVERIFY2(unedited.ok(), qPrintable(unedited.text));
        QCOMPARE(saved, utf8);

        QVERIFY(g.loadBytes("abc\r\n", CodePage::Utf8).ok());
        QCOMPARE(g.codePage(), CodePage::Utf8);
    }

    // Every byte but the three separators reads as one character of its own and is written
    // back as it was, undefined ones included.
    void everyByteSurvivesInEveryPage_data()
    {
        QTest::addColumn<CodePage>("page");
        for (CodePage page : ChoosableCodePages) {
            if (page != CodePage::Utf8)
                QTest::newRow(qPrintable(codePageName(page))) << page;
        }
    }
    void everyByteSurvivesInEveryPage()
    {
        QFETCH(CodePage, page);
        QByteArray bytes;
        for (int b = 0; b < 256; ++b) {
            if (b != '\t' && b != '\n' && b != '\r')
                bytes += char(b);
        }
        Grid g;
        QVERIFY(g.loadBytes(bytes, page).ok());
        const QString text = g.text(1, 1);
        QCOMPARE(text.size(), bytes.size());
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
        QTest::newRow("stray Windows-1252 letter") << QByteArray("Ep\xE9"
                                                                 "e \xC3\xA9t\xC3\xA9")
                                                   << QString::fromUtf8("Epe été");
        QTest::newRow("sequence cut by the end") << QByteArray("a\xE2\x82") << "a";
        QTest::newRow("sequence cut by a letter") << QByteArray("\xE2\x82"
                                                                "a\xC3\xA9")
                                                  << QString::fromUtf8("aé");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "";
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "";
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "";
        QTest::newRow("lone continuations") << QByteArray("\x80\xBF") << "";
        QTest::newRow("bytes UTF-8 never uses") << QByteArray("\xF5\xFE\xFF") << "";
        QTest::newRow("beside a character outside the basic plane")
            << QByteArray("\xF0\x9F\x98\x80\xF0\x9F") << QString::fromUtf8("😀");
    }
    void undecodableUtf8BytesSurvive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, valid);
        const QByteArray file = "\xEF\xBB\xBF" + bytes + "\r\n";
        Grid g;
        QVERIFY(g.loadBytes(file).ok());
        QCOMPARE(g.codePage(), CodePage::Utf8);
        const QString text = g.text(1, 1);
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        QString readable;
        for (qsizetype i = 0; i < text.size(); ++i) {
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
        QVERIFY(g.loadBytes(bytes, page).ok());
        QCOMPARE(g.text(3, 1), name);
        QCOMPARE(g.text(2, 9), slotName);
        QVERIFY(g.text(4, 24).contains('\n'));
        QVERIFY(g.crlfMode());
        QByteArray saved;
        QVERIFY(tableBytes(g, &saved).ok());
        QCOMPARE(saved, bytes);

        // Every cell written through the page's encoder gives the same bytes again.
        Grid edited(g);
        for (int r = 1; r <= g.rowCount(); ++r) {
            for (int c = 1; c <= g.columnCount(); ++c)
                edited.setText(r, c, g.text(r, c));
        }
        const FileResult written = tableBytes(edited, &saved);
        QVERIFY2(written.ok(), qPrintable(written.text));
        QCOMPARE(saved, bytes);

        // Names moved between rows read back in the page they were saved in.
        edited.setText(3, 1, g.text(5, 1));
        edited.setText(5, 9, g.text(2, 9));
        QVERIFY(tableBytes(edited, &saved).ok());
        Grid back;
        QVERIFY(back.loadBytes(saved, page).ok());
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
        QVERIFY(g.loadBytes("a\r\n", page).ok());
        QCOMPARE(g.canEncode(text), holds);
        // The writer agrees with the question.
        g.setText(1, 1, text);
        QByteArray saved;
        const FileResult written = tableBytes(g, &saved);
        QCOMPARE(written.ok(), holds);
        if (!holds) {
            QCOMPARE(written.kind, FileError::CellNotWritable);
            QCOMPARE(written.text,
                     QStringLiteral("Impossible d'enregistrer le tableau : la cellule de "
                                    "la ligne 1, colonne 1 contient un caractère que "
                                    "l'encodage %1 ne peut pas représenter.")
                         .arg(codePageName(page)));
        }
    }
};

QTEST_APPLESS_MAIN(CodePageTest)
#include "tst_code_page.moc"
