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
    }

    void handColumnsFollowTheAnchor()
    {
        QCOMPARE(layout::firstHandColumn(3), 9);
        QCOMPARE(layout::secondHandColumn(3), 10);
        QCOMPARE(layout::firstHandColumn(0), 6);
        QCOMPARE(layout::slotCount(5), 1);
        QCOMPARE(layout::slotCount(4), 0);
        QCOMPARE(layout::slotCount(2), 0);
    }

    void typedNameFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<QString>("name");
        QTest::newRow("work file") << R"(C:\Jeux\(TXT_Essai)_Artraits.scp)" << true << "Essai";
        QTest::newRow("lower-case marker")
            << R"(C:\Jeux\(txt_Essai)_Artraits.scp)" << true << "Essai";
        QTest::newRow("mixed-case marker") << "/x/(TxT_Mon nom)_Artraits.scp" << true << "Mon nom";
        QTest::newRow("spaces kept") << "/x/(TXT_  a b )_Artraits.scp" << true << "  a b ";
        QTest::newRow("empty name") << "/x/(TXT_)_Artraits.scp" << true << "";
        QTest::newRow("first marker of the name wins")
            << "/j/(TXT_a)(TXT_b)_Artraits.scp" << true << "a";
        QTest::newRow("first ) after the marker") << "/(x)/(TXT_ab)c)" << true << "ab";
        // Folders are not read: a marker in one would give the wrong name.
        QTest::newRow("marker in a folder")
            << "/j/(TXT_mods)jeu/(TXT_Essai)_Artraits.scp" << true << "Essai";
        QTest::newRow("marker in a Windows folder")
            << R"(C:\(TXT_mods)jeu\(TXT_Essai)_Artraits.scp)" << true << "Essai";
        QTest::newRow("marker only in a folder") << "/j/(TXT_mods)jeu/Artraits.scp" << false << "";
        QTest::newRow("marker spans a folder") << "/j/(TXT_a/b)_Artraits.scp" << false << "";
        QTest::newRow("no marker") << R"(C:\Jeux\Artraits.scp)" << false << "";
        QTest::newRow("no closing parenthesis") << "/x/(TXT_Essai_Artraits.scp" << false << "";
        QTest::newRow(") only before the marker") << "/a)/(TXT_Essai" << false << "";
        QTest::newRow("no folder at all") << "(TXT_Essai)_Artraits.scp" << true << "Essai";
    }
    void typedNameFromPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, hasName);
        QFETCH(QString, name);
        const auto got = layout::typedNameFromPath(path);
        QCOMPARE(got.has_value(), hasName);
        if (hasName)
            QCOMPARE(*got, name);
    }

    void workFileNameRoundTrips()
    {
        QCOMPARE(layout::workFileName(" Essai "), "(TXT_ Essai )_Artraits.scp");
        QCOMPARE(*layout::typedNameFromPath("/d/" + layout::workFileName(" Essai ")), " Essai ");
    }

    void isGameFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("game");
        QTest::newRow("game file") << R"(C:\Jeux\Artraits.txt)" << true;
        QTest::newRow("upper case") << R"(C:\Jeux\ARTRAITS.TXT)" << false;
        QTest::newRow("mixed case") << "/j/Artraits.Txt" << false;
        QTest::newRow("work file") << "/j/(TXT_a)_Artraits.scp" << false;
        QTest::newRow("just txt") << "txt" << true;
        QTest::newRow("too short") << "xt" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isGameFilePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, game);
        QCOMPARE(layout::isGameFilePath(path), game);
    }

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
        QCOMPARE(layout::trimSpaces(text), trimmed);
        QCOMPARE(layout::isBlank(text), blank);
    }
};

QTEST_APPLESS_MAIN(TraitLayoutTest)
#include "tst_trait_layout.moc"
