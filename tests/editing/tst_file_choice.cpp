#include "editing/file_choice.h"
#include "support/window_harness.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <vector>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

using Chooser = void (*)(MainParts&);

} // namespace

Q_DECLARE_METATYPE(Chooser)

class FileChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void chooser_data();
    void chooser();
    void firstTableFolder_data();
    void firstTableFolder();
};

void FileChoiceTest::chooser_data()
{
    QTest::addColumn<Chooser>("click");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("opensBesideLastTable"); // else always where work files go
    // Each chooser's own filter first, then the game's archives, then any file.
    const QString others = QStringLiteral(";;Archive du jeu (*.lod *.pac);;Tous les fichiers (*)");
    QTest::newRow("...") << Chooser(cmdoFic_Click)
                         << QStringLiteral("Fichier Artraits.txt (Artraits.txt)") + others << true;
    QTest::newRow("Charger un 'spt'")
        << Chooser(cmdLoad_Click)
        << QStringLiteral("Fichier de scripts (*TXT*Artraits.scp)") + others << false;
}

// One run through the answers a dialog can give: a path, a cancel (the path it held), an
// archive, a path with spaces around it, a blank and an empty name.
void FileChoiceTest::chooser()
{
    QFETCH(Chooser, click);
    QFETCH(QString, filter);
    QFETCH(bool, opensBesideLastTable);
    WindowHarness b;
    MainParts& p = b.parts();
    b.loadWorkingTable(QStringLiteral("artraits_60.txt"));
    p.sFichier = QStringLiteral("/avant/Artraits.txt");
    const bool creerEnabled = p.cmdCreer->isEnabled();
    const bool menuEnabled = p.mnu_01->isEnabled();
    const QString cell = p.sprCache.text(52, 12);
    QStringList seenWhileOpen;
    b.dialogs.whileFileDialogOpen = [&] { seenWhileOpen << p.sFichier; };

    struct Step {
        std::optional<QString> answer; // nullopt: the user cancels
        QString sFichier;
        QString pathBox;
    };
    const QString a = QStringLiteral("/jeu/Artraits.txt");
    const QString archive = QStringLiteral("/jeu/Data/DONNEES.LOD");
    const QString spaced = QStringLiteral("  /jeu 2/(TXT_b)_Artraits.scp ");
    const std::vector<Step> steps = {
        {a, a, a},
        {std::nullopt, a, a},
        {archive, archive, archive},
        {spaced, spaced, spaced},
        {QStringLiteral("   "), QStringLiteral("   "), spaced},
        {QString(), QString(), spaced},
    };
    for (const Step& s : steps) {
        if (s.answer)
            b.dialogs.files.push_back(*s.answer);
        click(p);
        QCOMPARE(p.sFichier, s.sFichier);
        QCOMPARE(p.txtFichierExt->text(), s.pathBox);
    }

    QCOMPARE(b.dialogs.fileTitles,
             QStringList(steps.size(), QStringLiteral("Localisation du fichier à extraire...")));
    QCOMPARE(b.dialogs.fileFilters, QStringList(steps.size(), filter));
    // "..." first opens beside this portable copy, then beside the last path answered.
    const QStringList besideLast = {b.folder,
                                    QStringLiteral("/jeu"),
                                    QStringLiteral("/jeu"),
                                    QStringLiteral("/jeu/Data"),
                                    QStringLiteral("  /jeu 2"),
                                    QStringLiteral("  /jeu 2")};
    QCOMPARE(b.dialogs.fileFolders,
             opensBesideLastTable ? besideLast : QStringList(steps.size(), b.folder));
    // The old path is gone before the dialog shows.
    QCOMPARE(seenWhileOpen, QStringList(steps.size(), QString()));

    // Choosing reads nothing and changes nothing else.
    QVERIFY(b.dialogs.messages.empty());
    QVERIFY(b.pointer.calls.isEmpty());
    QCOMPARE(p.sprCache.text(52, 12), cell);
    QCOMPARE(p.sprCache.rowCount(), 60);
    QCOMPARE(p.cmdCreer->isEnabled(), creerEnabled);
    QCOMPARE(p.mnu_01->isEnabled(), menuEnabled);
    QVERIFY(b.workFiles().isEmpty());
}

void FileChoiceTest::firstTableFolder_data()
{
    QTest::addColumn<bool>("dataFolder"); // the copy keeps its work files in the player's folder
    QTest::addColumn<bool>("noWorkFolder");
    QTest::addColumn<bool>("opensInDocuments"); // else in the program's own folder
    QTest::newRow("portable copy") << false << false << false;
    QTest::newRow("installed copy") << true << false << true;
    QTest::newRow("no folder takes work files") << true << true << true;
}

// Where "..." opens before any file was chosen, and that a choice of "Charger un 'spt'"
// does not move it while a drop does.
void FileChoiceTest::firstTableFolder()
{
    QFETCH(bool, dataFolder);
    QFETCH(bool, noWorkFolder);
    QFETCH(bool, opensInDocuments);
    WindowHarness b;
    MainParts& p = b.parts();
    const QString documents = b.temp.filePath(QStringLiteral("Documents"));
    p.documentsFolder = documents;
    p.workFolder = {noWorkFolder ? QString() : b.folder, dataFolder};
    const QString first = opensInDocuments ? documents : b.folder;

    const QString workFile = b.folder + QStringLiteral("/(TXT_a)_Artraits.scp");
    const QString table = QStringLiteral("/jeu/DONNEES/Artraits.txt");
    cmdoFic_Click(p); // cancelled on first use: nothing chosen
    b.dialogs.files.push_back(workFile);
    cmdLoad_Click(p);
    b.dialogs.files.push_back(table);
    cmdoFic_Click(p);
    cmdoFic_Click(p); // cancelled
    fileDropped(p, QStringLiteral("/autre/ARTRAITS.TXT"));
    cmdoFic_Click(p);
    cmdLoad_Click(p);
    QCOMPARE(b.dialogs.fileFolders,
             QStringList({first, p.workFolder.path, first, QStringLiteral("/jeu/DONNEES"),
                          QStringLiteral("/autre"), p.workFolder.path}));
}

int runFileChoiceTests(int argc, char** argv)
{
    FileChoiceTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_file_choice.moc"
