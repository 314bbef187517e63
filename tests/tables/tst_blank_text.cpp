/*
 * Checks that trimming takes off leading and trailing spaces only, and that a text counts as blank
 * when nothing but spaces is in it. Each row gives one text with both expected answers, and the
 * one test function puts it to both functions.
 */
#include "tables/blank_text.h"

#include <QTest>

using namespace gildrake;

class BlankTextTest : public QObject
{
    Q_OBJECT

private slots:
    void trimSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<bool>("blank");
        QTest::newRow("mark with spaces") << " x "
                                          << "x" << false;
        QTest::newRow("spaces only") << "   "
                                     << "" << true;
        QTest::newRow("empty") << ""
                               << "" << true;
        QTest::newRow("tab is kept") << "\tx "
                                     << "\tx" << false;
        // QString::trimmed() would take U+00A0 off as white space; this row holds the trimming to
        // the plain space.
        QTest::newRow("no-break space is kept")
            << QString(QChar(0xA0)) + "x" << QString(QChar(0xA0)) + "x" << false;
        QTest::newRow("inner spaces kept") << "  a  b "
                                           << "a  b" << false;
        QTest::newRow("lone tab is not blank") << "\t"
                                               << "\t" << false;
    }
    void trimSpaces()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QFETCH(bool, blank);
        QCOMPARE(gildrake::trimSpaces(text), trimmed);
        QCOMPARE(gildrake::isBlank(text), blank);
    }
};

QTEST_APPLESS_MAIN(BlankTextTest)
#include "tst_blank_text.moc"
