/*
 * Checks the column arithmetic for tab-separated headers. Header rows run through both forms of
 * anchorColumn, joined line and field reader, which must agree; the hand columns and slot count
 * are checked on plain numbers, so no application object is needed.
 */
#include "tables/trait_layout.h"

#include <QTest>

using namespace gildrake;

class TraitLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void anchorColumn_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("expected");
        // The result counts the tabs before the line's second 1, or is 0 without one: here three
        // tabs precede d1.
        QTest::newRow("second 1 in the fourth field") << "a\tb1\tc\td1\te" << 3;
        QTest::newRow("single 1") << "a\tb1\tc\td\te" << 0;
        QTest::newRow("no 1") << "a\tb\tc" << 0;
        QTest::newRow("empty line") << "" << 0;
        QTest::newRow("second 1 in the last field") << "a1\tb\tc\td1" << 3;
        QTest::newRow("both in the same field") << "x\t11\ty" << 1;
        QTest::newRow("second 1 right after a tab") << "1\t1" << 1;
        QTest::newRow("third 1 ignored") << "1\t\t1\t1" << 2;
        QTest::newRow("fixture header")
            << "Nom\tOr\tAnneau 1\tBracelet 1\tTête\tCou\tÉpaules\tTorse\tMain droite" << 3;
    }
    void anchorColumn()
    {
        QFETCH(QString, header);
        QFETCH(int, expected);
        QCOMPARE(layout::anchorColumn(header), expected);
        // Field by field, as construction reads the header, the same.
        const QStringList fields = header.split('\t');
        // The reader gets columns counted from 1, hence c - 1; an empty header still splits into
        // one empty field.
        QCOMPARE(layout::anchorColumn(int(fields.size()), [&](int c) { return fields[c - 1]; }),
                 expected);
        // A field holding a tab counts it, as the joined line does.
        QCOMPARE(layout::anchorColumn(2, [&](int c) { return c == 1 ? header : QString("1"); }),
                 layout::anchorColumn(header + "\t1"));
    }

    void handColumnsFollowTheAnchor()
    {
        QCOMPARE(layout::firstHandColumn(3), 9);
        QCOMPARE(layout::secondHandColumn(3), 10);
        QCOMPARE(layout::firstHandColumn(0), 6);
        // The count stops at 0 instead of going negative: 5 gives 1, 4 and 2 give 0.
        QCOMPARE(layout::slotCount(5), 1);
        QCOMPARE(layout::slotCount(4), 0);
        QCOMPARE(layout::slotCount(2), 0);
    }
};

QTEST_APPLESS_MAIN(TraitLayoutTest)
#include "tst_trait_layout.moc"
