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
};

void FileChoiceTest::chooser_data()
{
    QTest::addColumn<Chooser>("click");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("opensWhereWorkFilesGo"); // else where the dialog was left
    // Each chooser's own filter first, then the game's archives, then any file.
    const QString others = QStringLiteral(";;Archive du jeu (*.lod *.pac);;Tous les fichiers (*)");
    QTest::newRow("...") << Chooser(cmdoFic_Click)
                         << QStringLiteral("Fichier Artraits.txt (Artraits.txt)") + others << false;
    QTest::newRow("Charger un 'spt'")
        << Chooser(cmdLoad_Click)
        << QStringLiteral("Fichier de scripts (*TXT*Artraits.scp)") + others << true;
}

// One run through the answers a dialog can give: a path, a cancel (the path it held), an
// archive, a path with spaces around it, a blank and an empty name.
void FileChoiceTest::chooser()
{
    QFETCH(Chooser, click);
    QFETCH(QString, filter);
    QFETCH(bool, opensWhereWorkFilesGo);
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
    QCOMPARE(b.dialogs.fileFolders,
             QStringList(steps.size(), opensWhereWorkFilesGo ? b.folder : QString()));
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

int runFileChoiceTests(int argc, char** argv)
{
    FileChoiceTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_file_choice.moc"
