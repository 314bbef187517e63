/*
 * Checks the text rules that tie paths to work files: the typed name read out of a path, the file
 * name built from a typed name, and the test for a game file. Nothing is opened or created, so the
 * Windows and Unix spellings in the rows run on any system. The first and last are driven by rows,
 * and the other is a round trip through both directions.
 */
#include "files/work_file_name.h"

#include <QTest>

using namespace gildrake;

class WorkFileNameTest : public QObject
{
    Q_OBJECT

private slots:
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
        // An empty name is still a name: the result holds an empty string, unlike the rows with no
        // marker, which hold nothing.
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
        // After the last slash only "b)_Artraits.scp" is left, which has no marker.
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
        // The slot bears the name of the function it tests. Without the namespace the call would
        // find the slot itself.
        const auto got = gildrake::typedNameFromPath(path);
        QCOMPARE(got.has_value(), hasName);
        // An empty optional must not be read, so the name is compared only when one is due.
        if (hasName)
            QCOMPARE(*got, name);
    }

    void workFileNameRoundTrips()
    {
        QCOMPARE(workFileName(" Essai "), "(TXT_ Essai )_Artraits.scp");
        // The spaces at both ends must survive the way out and back.
        QCOMPARE(*gildrake::typedNameFromPath("/d/" + workFileName(" Essai ")), " Essai ");
    }

    void isGameFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("game");
        QTest::newRow("game file") << R"(C:\Jeux\Artraits.txt)" << true;
        // Letter case counts here, whereas the marker of a work file is accepted in any case.
        QTest::newRow("upper case") << R"(C:\Jeux\ARTRAITS.TXT)" << false;
        QTest::newRow("mixed case") << "/j/Artraits.Txt" << false;
        QTest::newRow("work file") << "/j/(TXT_a)_Artraits.scp" << false;
        // Only the last three letters matter, not a dot before them. "xt" is shorter than the
        // ending and must simply be refused.
        QTest::newRow("just txt") << "txt" << true;
        QTest::newRow("too short") << "xt" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isGameFilePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, game);
        QCOMPARE(gildrake::isGameFilePath(path), game);
    }
};

QTEST_APPLESS_MAIN(WorkFileNameTest)
#include "tst_work_file_name.moc"
