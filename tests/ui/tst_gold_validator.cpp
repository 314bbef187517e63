/*
 * Checks which characters the gold box takes from the keyboard, the clipboard or an insertion,
 * given the code page its table was read in. The tests, most of them driven by data rows, each
 * build a fresh window and call open(), which loads a one-line table and leaves the caret behind
 * the gold value. They then change the box and compare its text; those that insert directly also
 * check whether "C+" came on. A refused insertion must leave both the text and the button as they
 * were.
 */
#include "support/window_harness.h"

#include "editing/code_page_choice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QValidator>

using namespace gildrake;
using namespace gildrake::testing;

class GoldValidatorTest : public QObject
{
    Q_OBJECT
private slots:
    void insertedText_data();
    void insertedText();
    void perCodePage_data();
    void perCodePage();
    void typingAndPasting();
    void programTextStaysEditable();
};

namespace
{

// Builds the window, loads a one-artifact table in the asked encoding and shows the panel.
void open(WindowHarness& e, const QString& gold, bool utf8)
{
    // "Epee" is pure ASCII, so its bytes read the same in each page perCodePage() picks; "Épée"
    // puts bytes beyond ASCII into the UTF-8 file.
    const QString name = utf8 ? QStringLiteral("Épée") : QStringLiteral("Epee");
    e.construct(
        e.write("Artraits.txt", traitTable({{name, gold, "x", "", "", "", "A", "d"}}), utf8));
    e.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    e.parts().txtOR->setFocus();
    // Moves the caret without selecting: with the old value selected, an insertion would replace
    // it and "1" + inserted would not match.
    e.parts().txtOR->end(false);
}

} // namespace

void GoldValidatorTest::insertedText_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digits") << false << "25" << true;
    // The box is not limited to numbers.
    QTest::newRow("letters and blanks") << false << " ab " << true;
    QTest::newRow("euro, held by Windows-1252") << false << "€" << true;
    QTest::newRow("tab") << false << "1\t2" << false;
    QTest::newRow("CR") << false << "1\r2" << false;
    QTest::newRow("LF") << false << "1\n2" << false;
    QTest::newRow("quote") << false << "1\"2" << false;
    QTest::newRow("outside Windows-1252") << false << QString(QChar(0x0100)) << false;
    QTest::newRow("same letter in a UTF-8 table") << true << QString(QChar(0x0100)) << true;
    QTest::newRow("quote in a UTF-8 table") << true << "\"" << false;
}

void GoldValidatorTest::insertedText()
{
    QFETCH(bool, utf8);
    QFETCH(QString, inserted);
    QFETCH(bool, accepted);
    WindowHarness e;
    open(e, "1", utf8);
    QLineEdit* box = e.parts().txtOR;
    box->insert(inserted); // the path of typing and pasting: validated, undone when refused
    QCOMPARE(box->text(), accepted ? "1" + inserted : QStringLiteral("1"));
    QCOMPARE(e.plusOn(), accepted);
}

void GoldValidatorTest::perCodePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("lacking");
    const auto row = [](const char* tag, CodePage page, const char* held, QString lacking) {
        // A lone surrogate has no UTF-8 form, so the lacking text comes as a QString while the
        // held text can be a plain literal.
        QTest::newRow(tag) << int(page) << QString::fromUtf8(held) << lacking;
    };
    row("Windows-1252", CodePage::Windows1252, "é€", "Ж");
    row("Windows-1250", CodePage::Windows1250, "łŚ", "Ж");
    row("Windows-1251", CodePage::Windows1251, "Жё", "é");
    row("Windows-1253", CodePage::Windows1253, "Ωά", "é");
    row("Windows-1254", CodePage::Windows1254, "ğŞ", "Ж");
    row("Windows-1257", CodePage::Windows1257, "ųŠ", "Ж");
    row("UTF-8", CodePage::Utf8, "Жé", QString(QChar(0xD83D))); // half of a surrogate pair
}

// The box follows the page the table is read in, here chosen in the "Encodage" menu.
void GoldValidatorTest::perCodePage()
{
    QFETCH(int, page);
    QFETCH(QString, held);
    QFETCH(QString, lacking);
    WindowHarness e;
    // Chosen before open(), because construct() there loads the table.
    mnu_02_Click(e.parts(), CodePage(page));
    open(e, "1", false);
    QCOMPARE(e.parts().sprCache.codePage(), CodePage(page));
    QLineEdit* box = e.parts().txtOR;
    // The refused text goes first, while "C+" is still off; after the accepted one the button
    // would be on either way.
    box->insert(lacking);
    QCOMPARE(box->text(), QStringLiteral("1"));
    QVERIFY(!e.plusOn());
    box->insert(held);
    QCOMPARE(box->text(), "1" + held);
    QVERIFY(e.plusOn());
}

void GoldValidatorTest::typingAndPasting()
{
    WindowHarness e;
    open(e, "1", false);
    QLineEdit* box = e.parts().txtOR;
    // Each key is judged alone: 1, 12, the quote dropped, then 123.
    QTest::keyClicks(box, "2\"3");
    QCOMPARE(box->text(), QStringLiteral("123"));

    // A paste is judged whole: the tab also keeps out the 4 and the 5.
    QGuiApplication::clipboard()->setText("4\t5");
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("123"));
    QGuiApplication::clipboard()->setText("45");
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("12345"));

    // The length limit still cuts what is typed.
    QTest::keyClicks(box, "6789012");
    // Five characters and seven more make twelve, so this holds only for a limit of twelve or
    // less.
    QCOMPARE(box->text().size(), box->maxLength());
}

void GoldValidatorTest::programTextStaysEditable()
{
    WindowHarness e;
    // A quote in the middle of a field is plain text to the reader.
    open(e, "1\"2", false);
    QLineEdit* box = e.parts().txtOR;
    // With a quote already loaded, a 3 still goes in but a second quote does not: what counts is
    // the added text, not the whole.
    QCOMPARE(box->text(), QStringLiteral("1\"2"));
    QTest::keyClicks(box, "3");
    QCOMPARE(box->text(), QStringLiteral("1\"23"));
    QTest::keyClicks(box, "\"");
    QCOMPARE(box->text(), QStringLiteral("1\"23"));
    // The program can still put any text in.
    box->setText("a\"b");
    QCOMPARE(box->text(), QStringLiteral("a\"b"));
    // QLineEdit holds back returnPressed and editingFinished while its input is not acceptable, so
    // text set by the program must count as acceptable.
    QVERIFY(box->hasAcceptableInput());
}

QTEST_MAIN(GoldValidatorTest)
#include "tst_gold_validator.moc"
