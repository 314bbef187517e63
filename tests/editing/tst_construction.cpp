/*
 * Checks what building the tables from a file does to the window, for loose text files and for
 * archives that hold the table. A construction fills the working table sprCache and the backup
 * sprSauve, then derives from them the list sprCreat, the slot list sprValeurs, the anchor column
 * iColRepere and the name box. The tests of refused files copy these tables first and compare
 * afterwards, since a failed construction must change none of them. The recorded pointer calls and
 * message boxes show how far an attempt got: a path that is no file is refused before the pointer
 * turns busy, a failed reading after it.
 */
#include "support/window_harness.h"

#include "editing/line_store.h"
#include "support/lod_archive_writer.h"
#include "support/peak_memory.h"
#include "tables/lod_archive.h"
#include "tables/trait_layout.h"

#include <QAction>
#include <QDir>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// Each line holds the name, the gold, four slots, the class and the description. The empty name
// and the one made of blanks are there because such lines must still get a row in the list; "X"
// and " x" vary how a slot is marked.
const QList<Line> Artifacts{
    {"Anneau", "100", "x", "", "X", " x", "A", "Un anneau"},
    {"", "5", "", "x", "", "", "B", "Sans nom"},
    {"   ", "7", "", "", "", "", "C", "Que des blancs"},
    {"Epee longue", "250", "x", "x", "x", "x", "D", "Longue"},
};

// Demands exactly one message, so a test that tries several files must clear the list between
// them. A failed comparison leaves only this helper; the calling test goes on, although it is
// marked as failed.
void expectSystemError(const ScriptedDialogs& dialogs, const QString& text)
{
    QCOMPARE(dialogs.messages.size(), size_t(1));
    const MessageRequest& m = dialogs.messages.front();
    QCOMPARE(m.text, text);
    QCOMPARE(m.title, QStringLiteral("Erreur Système"));
    QVERIFY(m.icon == MessageIcon::Error);
    QVERIFY(m.buttons == MessageButtons::Ok);
}

// What a refused construction adds once a table was built: the table that stays.
QString stays(const QString& builtFrom)
{
    return QStringLiteral("\r\n\r\nLe tableau lu dans « %1 » reste dans la fenêtre ; rien "
                          "n'en a été changé.")
        .arg(QDir::toNativeSeparators(builtFrom));
}

} // namespace

// Qt Test calls these slots one by one, each after its _data slot if it has one. Each test makes
// its own window, so none depends on what another built.
class ConstructionTest : public QObject
{
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void listFollowsTheFile();
    void tablesAreTheFileLoadedTwice();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void reportsAFileThatCannotBeRead_data();
    void reportsAFileThatCannotBeRead();
    void nameBoxFromPath_data();
    void nameBoxFromPath();
    void constructingAgainStartsOver();
    void shortFiles_data();
    void shortFiles();
    void archiveBuildsAsTheLooseFile_data();
    void archiveBuildsAsTheLooseFile();
    void badArchiveChangesNothing_data();
    void badArchiveChangesNothing();
    void refusedArchiveCostsLittle();
};

// The rows dress one table in different names, line ends and encodings, and fixtures() expects the
// same content from them all. "avant" as the name box means that the text set before the
// construction was kept.
void ConstructionTest::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("nameBox");
    QTest::newRow("game file") << "Artraits.txt"
                               << "avant";
    QTest::newRow("upper-case name, no work-file marker") << "ARTRAITS.TXT"
                                                          << "avant";
    QTest::newRow("work file") << "(TXT_Essai)_Artraits.scp"
                               << "Essai";
    QTest::newRow("LF line ends") << "artraits_lf.txt"
                                  << "avant";
    QTest::newRow("UTF-8 with BOM") << "artraits_utf8_bom.txt"
                                    << "avant";
}

void ConstructionTest::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, nameBox);
    WindowHarness e;
    MainParts& p = e.parts();
    const QString path = e.copy(file);
    p.txtNewName->setText("avant");
    e.construct(path);

    QVERIFY(e.dialogs.messages.empty());
    // Two header lines and 60 artifacts: row r of the list is row r + 2 of the tables.
    QCOMPARE(p.sprCache.rowCount(), 62);
    QCOMPARE(p.sprCache.columnCount(), 24);
    QCOMPARE(p.sprCreat.rowCount(), 60);
    QCOMPARE(p.iColRepere, 3);
    QCOMPARE(p.sprCreat.text(1, 2), QStringLiteral("Épée de la Brume"));
    // A nameless artifact keeps its row; skipping it would shift each later list row away from its
    // line in the tables.
    QCOMPARE(p.sprCreat.text(20, 2), QString());
    QCOMPARE(p.sprCreat.text(21, 2), QStringLiteral("   "));
    QCOMPARE(p.sprCreat.text(60, 2), QStringLiteral("Tablette d'Argile"));
    // A quoted cell may contain a line break. It stays one cell, quotes included, and does not
    // start a new row.
    QCOMPARE(p.sprSauve.text(52, 24),
             QStringLiteral("\"Cette médaille récompense la bravoure au combat.\n"
                            "Elle est remise aux plus braves.\""));
    QCOMPARE(p.sprCache.text(40, 23), QString());
    // Of the 24 columns, name, gold, class and description are no slots, which leaves 20.
    QCOMPARE(p.sprValeurs.rowCount(), 20);
    QCOMPARE(p.sprValeurs.text(7, 2), QStringLiteral("Main droite"));
    QCOMPARE(p.txtNewName->text(), nameBox);
    QVERIFY(p.mnu_01->isEnabled());
}

void ConstructionTest::listFollowsTheFile()
{
    WindowHarness e;
    MainParts& p = e.parts();
    // Set beforehand to show, at the end of the test, that a construction does not switch this
    // button off.
    p.cmdCreer->setEnabled(true);
    e.construct(e.write("Artraits.txt", traitTable(Artifacts)));

    QVERIFY(e.dialogs.messages.empty());
    QCOMPARE(e.pointer.calls, QStringList({"busy", "default"}));
    QCOMPARE(p.iColRepere, 4);
    QCOMPARE(p.sprCreat.rowCount(), int(Artifacts.size()));
    // Zero is what the field holds while no colour has been captured, so a captured colour has to
    // differ from it.
    QVERIFY(p.lCouleurDefaut != 0);
    QCOMPARE(p.lCouleurDefaut, Grid::DefaultBackColor);
    for (int r = 1; r <= p.sprCreat.rowCount(); ++r) {
        QCOMPARE(p.sprCreat.text(r, 2), Artifacts[r - 1][0]);
        // The name column is locked against typing, while the marker column beside it stays
        // unlocked and starts without the marker colour.
        QVERIFY(p.sprCreat.isLocked(r, 2));
        QCOMPARE(p.sprCreat.backColor(r, 2), p.lCouleurDefaut);
        QVERIFY(p.sprCreat.backColor(r, 1) != layout::MarkerColor);
        QVERIFY(!p.sprCreat.isLocked(r, 1));
    }
    QVERIFY(p.mnu_01->isEnabled());
    // The panel shows the active row (1) and the line buttons are as the refresh left them.
    QCOMPARE(p.sprCreat.activeRow(), 1);
    QVERIFY(e.panelShown());
    // The gold of the first line in Artifacts: the panel is filled without any click.
    QCOMPARE(p.txtOR->text(), QStringLiteral("100"));
    QVERIFY(!e.plusOn());
    QVERIFY(!e.minusOn());
    QVERIFY(p.cmdCreer->isEnabled());
}

void ConstructionTest::tablesAreTheFileLoadedTwice()
{
    WindowHarness e;
    MainParts& p = e.parts();
    // A description of exactly the capacity set below, so one character less of room would show as
    // a cut text.
    const QString longText = QString(600, QLatin1Char('d'));
    QList<Line> artifacts = Artifacts;
    artifacts[0][7] = longText;
    const QString path = e.write("Artraits.txt", traitTable(artifacts));

    // What the working table would hold after load, capacity 600 on the last column, load.
    Grid reference = p.sprCache;
    QVERIFY(reference.load(path).ok());
    // Capacity is set cell by cell, and the rows exist only after a first load. The second load
    // then fills the cells with the larger room in place.
    for (int r = 1; r <= reference.rowCount(); ++r)
        reference.setTextCapacity(r, reference.columnCount(), 600);
    QVERIFY(reference.load(path).ok());

    e.construct(path);
    QCOMPARE(tableDifference(p.sprCache, reference), QString());
    QCOMPARE(tableDifference(p.sprSauve, reference), QString());
    QCOMPARE(p.sprSauve.text(3, 8), longText);
    // Row 5 holds a short description: the capacity is given to the last column of each row, not
    // just where the text is long.
    QCOMPARE(p.sprCache.textCapacity(5, 8), 600);
}

void ConstructionTest::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("path"); // relative to the temporary folder; "" for none
    QTest::addColumn<bool>("builtBefore");
    QTest::newRow("nothing chosen yet") << QString() << false;
    QTest::newRow("nothing chosen, after a construction") << QString() << true;
    QTest::newRow("file gone") << "parti.txt" << true;
    QTest::newRow("folder") << "dossier" << true;
    QTest::newRow("folder, first run") << "dossier" << false;
}

// Tries paths that lead to no readable file, with and without a table already built, and expects
// the same short message and an untouched window in each case.
void ConstructionTest::refusesWhatIsNoFile()
{
    QFETCH(QString, path);
    QFETCH(bool, builtBefore);
    WindowHarness e;
    MainParts& p = e.parts();
    // Makes the folder exist, so that its row tests a path that is there but is not a file.
    QDir(e.temp.path()).mkdir("dossier");
    if (builtBefore) {
        e.construct(e.write("Artraits.txt", traitTable(Artifacts)));
        // An edit and a marker that a rebuild would wipe out. Without them a table silently read
        // again could pass for an unchanged one.
        p.sprCache.setText(3, 2, "edit");
        p.sprCreat.setBackColor(1, 1, layout::MarkerColor);
        e.pointer.calls.clear();
    }
    p.txtNewName->setText("garde");
    const Grid cache = p.sprCache, backup = p.sprSauve, list = p.sprCreat;
    const int anchor = p.iColRepere;
    const quint32 colour = p.lCouleurDefaut;
    const bool menu = p.mnu_01->isEnabled();

    e.construct(path.isEmpty() ? QString() : e.temp.filePath(path));

    expectSystemError(e.dialogs, QStringLiteral("Le fichier n'existe pas..."));
    // The refusal comes before any reading, so the pointer never turned busy.
    QVERIFY(e.pointer.calls.isEmpty());
    QCOMPARE(tableDifference(p.sprCache, cache), QString());
    QCOMPARE(tableDifference(p.sprSauve, backup), QString());
    QCOMPARE(tableDifference(p.sprCreat, list), QString());
    QCOMPARE(p.iColRepere, anchor);
    QCOMPARE(p.lCouleurDefaut, colour);
    QCOMPARE(p.txtNewName->text(), QStringLiteral("garde"));
    // The menu must be neither switched on by a failed first try nor switched off by a failed
    // later one.
    QCOMPARE(p.mnu_01->isEnabled(), menu);
}

void ConstructionTest::reportsAFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("builtBefore");
    QTest::newRow("over the size limit") << "big" << true;
    QTest::newRow("more lines than its size allows") << "shape" << true;
    QTest::newRow("read fails") << "unreadable" << true;
    QTest::newRow("over the size limit, no table yet") << "big" << false;
}

// These paths pass the existence check and fail only while being read. The tables must survive
// that, and the message ends with the sentence from stays() only if there is a table to speak of.
void ConstructionTest::reportsAFileThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, builtBefore);
    WindowHarness e;
    MainParts& p = e.parts();
    const QString first = e.write("Artraits.txt", traitTable(Artifacts));
    if (builtBefore)
        e.construct(first);
    p.sprCache.setText(3, 2, "edit");
    e.pointer.calls.clear();
    // Copied after the edit above, so the comparison at the end also covers the edit.
    const Grid cache = p.sprCache, backup = p.sprSauve, list = p.sprCreat;

    QString path;
    if (kind == "big") {
        path = e.writeBytes("Gros.txt", "Artraits\r\n");
        QFile f(path);
        QVERIFY(f.resize(MaxTableFileSize + 1)); // sparse: costs no disk
    } else if (kind == "shape") {
        // Two million empty lines would be two million list rows.
        path = e.writeBytes("Vide.txt", QByteArray(2 << 20, '\n'));
    } else {
        // Passes the existence check, yet every read of it fails.
        path = QStringLiteral("/proc/self/mem");
    }
    e.construct(path);

    // The reader's own account of the failure, shown as it is.
    QString expected = QStringLiteral("Impossible de lire le fichier : erreur de lecture ou "
                                      "d'écriture sur le support.");
    if (kind == "big")
        expected = QStringLiteral("Le fichier est trop volumineux pour être ouvert : %1 "
                                  "(256 Mio au plus).")
                       .arg(path);
    else if (kind == "shape") // three times 2 MiB and 30 MiB
        expected = QStringLiteral("Le fichier compte trop de cellules ou de lignes pour être "
                                  "ouvert : les lire demanderait plus de 36 Mio de mémoire.");
    // The path box names the refused file: the message says which table stays.
    if (builtBefore)
        expected += stays(first);
    expectSystemError(e.dialogs, expected);
    // The pointer must also return to default when the reading fails.
    QCOMPARE(e.pointer.calls, QStringList({"busy", "default"}));
    // It has to be back before the message opens, or the player would face the question box with a
    // busy pointer.
    QCOMPARE(e.dialogs.busyWhenAsked, std::vector<bool>{false});
    QCOMPARE(tableDifference(p.sprCache, cache), QString());
    QCOMPARE(tableDifference(p.sprSauve, backup), QString());
    QCOMPARE(tableDifference(p.sprCreat, list), QString());
}

// "avant" again means that the box is left alone. The rows separate a marker with an empty name,
// which clears the box, from a missing or unclosed marker, which does not touch it.
void ConstructionTest::nameBoxFromPath_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("work file") << "(TXT_Essai)_Artraits.scp"
                               << "Essai";
    QTest::newRow("marker in lower case") << "(txt_Essai)_Artraits.scp"
                                          << "Essai";
    QTest::newRow("game file") << "Artraits.txt"
                               << "avant";
    QTest::newRow("TXT is not txt, but holds no name") << "ARTRAITS.TXT"
                                                       << "avant";
    QTest::newRow("Txt with a name") << "(TXT_Jeu)_Artraits.Txt"
                                     << "Jeu";
    QTest::newRow("no marker") << "Artraits.scp"
                               << "avant";
    QTest::newRow("no closing bracket") << "(TXT_Essai_Artraits.scp"
                                        << "avant";
    QTest::newRow("empty name") << "(TXT_)_Artraits.scp"
                                << "";
    QTest::newRow("longer than the box") << "(TXT_UnNomBienTropLongPourLaBoite)_Artraits.scp"
                                         << "UnNomBienTropLongPourLaBoite";
    // Only the file name counts: a search through the whole path would meet the folder's marker
    // first and give "mods".
    QTest::newRow("in a folder named like a work file") << "(TXT_mods)jeu/(TXT_Essai)_Artraits.scp"
                                                        << "Essai";
}

void ConstructionTest::nameBoxFromPath()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    WindowHarness e;
    MainParts& p = e.parts();
    // Read before the construction, which may widen the box to fit a long name.
    const int designedLimit = p.txtNewName->maxLength();
    p.txtNewName->setText("avant");
    e.construct(e.write(fileName, traitTable(Artifacts)));
    QVERIFY(e.dialogs.messages.empty());
    QCOMPARE(p.txtNewName->text(), expected);

    // Typing never goes past the designed limit, also in a box widened for a long name.
    p.txtNewName->setFocus();
    // Moves the cursor to the end without selecting, so that the typed text is added and not put
    // in place of the name.
    p.txtNewName->end(false);
    const QString typed(20, QLatin1Char('z'));
    QTest::keyClicks(p.txtNewName, typed);
    // "avant" can be filled up to the designed limit. The 28 letters of
    // "UnNomBienTropLongPourLaBoite" already exceed it, so typing adds nothing there.
    QCOMPARE(p.txtNewName->text(),
             (expected + typed).left(qMax(designedLimit, int(expected.size()))));
    p.txtNewName->selectAll();
    QTest::keyClicks(p.txtNewName, typed);
    // Once the long name has been replaced, the designed limit applies again; the extra width was
    // for that name alone.
    QCOMPARE(p.txtNewName->text(), typed.left(designedLimit));
}

void ConstructionTest::constructingAgainStartsOver()
{
    WindowHarness e;
    MainParts& p = e.parts();
    const QString first = e.write("Artraits.txt", traitTable(Artifacts));
    e.construct(first);
    const quint32 captured = p.lCouleurDefaut;

    // Edits of every kind: a stored line, a marker, a direct write as an AutoMod makes.
    e.select(1);
    p.txtOR->setText("999");
    cmdPlus_Click(p);
    // Row 6 is the last artifact, after two header rows, and column 8 its description. Written
    // straight into the table, the change bypasses the line buttons.
    p.sprCache.setText(6, 8, "changé");
    p.sprCreat.setBackColor(3, 1, layout::MarkerColor);

    e.construct(first);
    Grid fresh;
    QVERIFY(fresh.load(first).ok());
    // Compares text alone, because this grid was loaded once and never had its cell capacity
    // raised.
    for (int r = 1; r <= fresh.rowCount(); ++r)
        for (int c = 1; c <= fresh.columnCount(); ++c)
            QCOMPARE(p.sprCache.text(r, c), fresh.text(r, c));
    for (int r = 1; r <= p.sprCreat.rowCount(); ++r)
        QVERIFY(p.sprCreat.backColor(r, 1) != layout::MarkerColor);
    // Nothing is left to take back: the stored line went with the old table.
    QVERIFY(!e.minusOn());
    QCOMPARE(p.lCouleurDefaut, captured);

    // Another, narrower file: the list shrinks and the colour captured first stays.
    p.lCouleurDefaut = 0x123456;
    e.construct(e.write("Autre.txt", {{"l1"}, {"a\tb1\tc1"}, {"Seul\t1\tx\tC\tD"}}));
    QCOMPARE(p.sprCreat.rowCount(), 1);
    QCOMPARE(p.sprCreat.text(1, 2), QStringLiteral("Seul"));
    // The header fields are "a", "b1" and "c1". The second one with a 1 is column 3, and the
    // anchor is the column before it.
    QCOMPARE(p.iColRepere, 2);
    QCOMPARE(p.lCouleurDefaut, quint32(0x123456));
    QCOMPARE(p.sprCreat.backColor(1, 2), quint32(0x123456));
    QCOMPARE(p.sprCache.columnCount(), 5);
    // Five columns less name, gold, class and description leave one slot.
    QCOMPARE(p.sprValeurs.rowCount(), 1);
}

// Files that stop before the first artifact. The anchor is read from the second line: in "a, b1,
// c, d1" the second field with a 1 is column 4, which gives 3, and without a second line it is 0.
void ConstructionTest::shortFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("anchor");
    // The header's second "1" in its last field, no tab after it.
    QTest::newRow("two lines") << QByteArray("premiere\r\na\tb1\tc\td1\r\n") << 2 << 3;
    QTest::newRow("two lines, no final line end")
        << QByteArray("premiere\r\na\tb1\tc\td1") << 2 << 3;
    QTest::newRow("one line") << QByteArray("a1\tb1\r\n") << 1 << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
}

void ConstructionTest::shortFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, anchor);
    WindowHarness e;
    MainParts& p = e.parts();
    // A stale value, so that an anchor of 0 must have been written by the construction and not
    // merely left over.
    p.iColRepere = 9;
    e.construct(e.writeBytes("Artraits.txt", bytes));

    QVERIFY(e.dialogs.messages.empty());
    QCOMPARE(p.sprCache.rowCount(), rows);
    QCOMPARE(p.sprSauve.rowCount(), rows);
    // Also with one line or none the list is empty; taking off the two header rows must not give a
    // negative count.
    QCOMPARE(p.sprCreat.rowCount(), 0);
    QCOMPARE(p.iColRepere, anchor);
    // With no artifact row there is no cell to take the colour from, so the field stays uncaptured
    // for a later file.
    QCOMPARE(p.lCouleurDefaut, quint32(0));
    QVERIFY(p.mnu_01->isEnabled());
    QVERIFY(!e.panelShown());
    QCOMPARE(p.txtOR->text(), QString()); // no line selected: the header is no artifact
    QVERIFY(!e.plusOn());
    QVERIFY(!e.minusOn());
    QCOMPARE(e.pointer.calls, QStringList({"busy", "default"}));
}

// Three forms of the table are packed both compressed and stored. The last rows give the archive
// names of other kinds of file, one of them that of the table itself.
void ConstructionTest::archiveBuildsAsTheLooseFile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("name");
    const QString lod = QStringLiteral("(TXT_Jeu)_Donnees.LOD");
    for (const char* f : {"Artraits.txt", "artraits_lf.txt", "artraits_utf8_bom.txt"}) {
        QTest::addRow("%s, compressed", f) << f << true << lod;
        QTest::addRow("%s, stored", f) << f << false << lod;
    }
    // Known by its mark alone.
    for (const char* name : {"(TXT_Jeu)_Donnees.pac", "(TXT_Jeu)_Artraits.scp", "ARTRAITS.TXT"})
        QTest::addRow("named %s", name) << "Artraits.txt" << true << name;
}

// Same rows, same code page, same list and panel; the name box keeps its text even when
// the archive's name looks like a work file's.
void ConstructionTest::archiveBuildsAsTheLooseFile()
{
    QFETCH(QString, fixture);
    QFETCH(bool, compressed);
    QFETCH(QString, name);
    const QByteArray table = readAll(fixturePath(fixture));
    QVERIFY(!table.isEmpty());

    // Two windows side by side: the one built from the loose file is the reference for the one
    // built from the archive.
    WindowHarness loose, packed;
    loose.construct(loose.writeBytes(fixture, table));
    // The table sits between two other entries and under an upper-case name, so taking the first
    // or last entry, or matching the case exactly, would fail.
    const QByteArray archive = lodArchive({{"gildrake_decor.spr", QByteArray(5000, 's'), true},
                                           {"ARTRAITS.TXT", table, compressed},
                                           {"gildrake_notes.txt", "autre", false}});
    const QString path = packed.writeBytes(name, archive);
    packed.parts().txtNewName->setText("avant");
    packed.select(1);
    packed.construct(path);

    QVERIFY(packed.dialogs.messages.empty());
    MainParts& a = loose.parts();
    MainParts& b = packed.parts();
    QCOMPARE(tableDifference(b.sprCache, a.sprCache), QString());
    QCOMPARE(tableDifference(b.sprSauve, a.sprSauve), QString());
    QCOMPARE(tableDifference(b.sprCreat, a.sprCreat), QString());
    QCOMPARE(tableDifference(b.sprValeurs, a.sprValeurs), QString());
    // These say how the table will be written back, so they must survive the way through the
    // archive as well.
    QCOMPARE(b.sprCache.codePage(), a.sprCache.codePage());
    QCOMPARE(b.sprCache.hasBom(), a.sprCache.hasBom());
    QCOMPARE(b.sprCache.crlfMode(), a.sprCache.crlfMode());
    QCOMPARE(b.iColRepere, a.iColRepere);
    QCOMPARE(b.sprCreat.rowCount(), 60);
    QCOMPARE(b.txtOR->text(), a.txtOR->text());
    QCOMPARE(b.txtClasse->text(), a.txtClasse->text());
    QCOMPARE(packed.panelShown(), loose.panelShown());
    QVERIFY(b.mnu_01->isEnabled());
    // The archive's name may carry "(TXT_Jeu)", but that must not reach the name box as it would
    // from a work file.
    QCOMPARE(b.txtNewName->text(), QStringLiteral("avant"));
    QCOMPARE(packed.pointer.calls, QStringList({"busy", "default"}));
    // Read, never written.
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), archive);
}

// The cases come from badArchives(). A positive sparseSize stretches the written file to that
// length, and the error is passed as an int so that it needs no registered type in the data table.
void ConstructionTest::badArchiveChangesNothing_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<qint64>("sparseSize");
    QTest::addColumn<int>("error");
    for (const BadArchive& bad : badArchives())
        QTest::newRow(bad.name) << bad.bytes << bad.sparseSize << int(bad.error);
}

// Builds a good table, alters it, then tries each damaged archive. The message must be the
// reader's own text followed by the table that stays, and the window must look as it did before
// the first attempt.
void ConstructionTest::badArchiveChangesNothing()
{
    QFETCH(QByteArray, archive);
    QFETCH(qint64, sparseSize);
    QFETCH(int, error);
    WindowHarness e;
    MainParts& p = e.parts();
    const QString first = e.write("Artraits.txt", traitTable(Artifacts));
    e.construct(first);
    // An active row other than the first, as a rebuild would go back to row 1.
    e.select(4);
    p.sprCache.setText(3, 2, "edit");
    p.sprCreat.setBackColor(1, 1, layout::MarkerColor);
    p.txtNewName->setText("garde");
    e.pointer.calls.clear();
    const Grid cache = p.sprCache, backup = p.sprSauve, list = p.sprCreat, slotTable = p.sprValeurs;
    const QString gold = p.txtOR->text();
    const int anchor = p.iColRepere;

    // A marked file under a mod's suffix is refused as the same archive named ".lod" is.
    QStringList names{QStringLiteral("(TXT_x)_Donnees.lod")};
    // The mark is four bytes with a zero at the end, hence the explicit length. A file without it
    // is tried only as ".lod", because under another suffix nothing would tell that it is an
    // archive.
    if (archive.startsWith(QByteArray("LOD\0", 4)))
        names << QStringLiteral("(TXT_x)_Donnees.pac");
    for (const QString& name : names) {
        const QString path = e.writeBytes(name, archive);
        if (sparseSize > 0)
            QVERIFY(QFile(path).resize(sparseSize)); // sparse: costs no disk
        // expectSystemError wants exactly one message, and the second name would otherwise find
        // that of the first still there.
        e.dialogs.messages.clear();
        e.dialogs.busyWhenAsked.clear();
        e.pointer.calls.clear();
        e.construct(path);

        // Asks the reader directly, so the text need not be repeated here. The kind of error is
        // still compared with the one listed for the case.
        const ArchivedTable expected = readTableFromArchive(path);
        QCOMPARE(int(expected.result.kind), error);
        expectSystemError(e.dialogs, expected.result.text + stays(first));
        QCOMPARE(e.pointer.calls, QStringList({"busy", "default"}));
        QCOMPARE(e.dialogs.busyWhenAsked, std::vector<bool>{false});
    }
    // Compared once after the loop: damage done by either attempt would still be visible here.
    QCOMPARE(tableDifference(p.sprCache, cache), QString());
    QCOMPARE(tableDifference(p.sprSauve, backup), QString());
    QCOMPARE(tableDifference(p.sprCreat, list), QString());
    QCOMPARE(tableDifference(p.sprValeurs, slotTable), QString());
    QCOMPARE(p.sprCreat.activeRow(), 4);
    QCOMPARE(p.txtOR->text(), gold);
    QCOMPARE(p.iColRepere, anchor);
    QCOMPARE(p.txtNewName->text(), QStringLiteral("garde"));
}

// A 250 KB archive whose table is 250 MiB of line ends: refused for its shape while it is
// inflated, never held, so that the refusal costs under 64 MiB above the window.
void ConstructionTest::refusedArchiveCostsLittle()
{
    constexpr qint64 MiB = 1024 * 1024;
    WindowHarness e;
    MainParts& p = e.parts();
    QVERIFY(e.showActive());
    const QString path = e.writeBytes(
        "donnees.lod",
        lodArchiveOfStream("artraits.txt", zlibStreamOfRepeated("\n", 250 * MiB), 250 * MiB));
    // Sets the path directly, so that the press below starts only the construction and the
    // measurement holds little else.
    p.sFichier = path;

    const bool measured = PeakMemory::restart();
    // Taken with the window shown and the archive already written, so neither counts towards the
    // peak.
    const qint64 window = PeakMemory::residentBytes();
    WindowHarness::press(p.cmdConstruct);
    // Read before readTableFromArchive is called below, since that second pass over the archive
    // could raise the peak.
    const qint64 peak = PeakMemory::peakBytes() - window;
    qInfo("archive of 250 MiB of line ends, %lld KB: peak %.1f MiB above the window",
          QFileInfo(path).size() / 1000, double(peak) / MiB);

    // No table was built before, so the message comes without the sentence from stays().
    expectSystemError(e.dialogs, readTableFromArchive(path).result.text);
    QVERIFY(e.dialogs.messages.front().text.startsWith("Le fichier compte trop de cellules"));
    QCOMPARE(p.sprCreat.rowCount(), 0);
    // Skips only the memory limit: the message and the empty list have been checked by now in
    // every build.
    if (!measured)
        QSKIP("the peak memory was not measured in this build");
    // Holding the inflated table would take 250 MiB by itself, so staying under 64 MiB shows that
    // it was refused along the way.
    QVERIFY2(peak < 64 * MiB, qPrintable(QString::number(peak / MiB)));
}

QTEST_MAIN(ConstructionTest)
#include "tst_construction.moc"
