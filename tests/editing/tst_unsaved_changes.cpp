/*
 * Checks when the editor counts work as unsaved, and that it asks before a close, the end of the
 * desktop session or a new construction would lose it. A Session brings a window to a named
 * starting state and clears the recorded dialogs, so what is counted afterwards comes from the
 * step under test. Answers are scripted before that step and the recorded messages examined after
 * it. Where a close or a construction is refused with No, Snapshots from before and after must be
 * equal. States and handlers are passed as strings, so a new name needs its own branch in the code
 * that reads them.
 */
#include "support/window_harness.h"

#include "editing/automods.h"
#include "editing/file_choice.h"
#include "editing/line_store.h"
#include "editing/unsaved_changes.h"
#include "editing/work_file.h"
#include "ui/grid_view.h"

#include <QAction>
#include <QDir>

#include <algorithm>
#include <tuple>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// Both questions are spelled out in full, line ends included, so a change of wording in the
// program has to be repeated here.
const QString QuitQuestion =
    QStringLiteral("Des changements n'ont pas été sauvegardés avec \"Création du fichier\"."
                   "\r\n\r\nQuitter quand même ?");
const QString RebuildQuestion =
    QStringLiteral("Des changements n'ont pas été sauvegardés avec \"Création du fichier\"."
                   "\r\n\r\nSi le tableau est reconstruit, ils seront perdus. Continuer ?");

// A failed QCOMPARE returns from this helper only; the calling test carries on. No is the default
// button, so a hasty Enter does not throw work away.
void expectQuestion(const MessageRequest& m, const QString& text)
{
    QCOMPARE(m.text, text);
    QCOMPARE(m.title, QStringLiteral("Message système"));
    QCOMPARE(m.icon, MessageIcon::Question);
    QCOMPARE(m.buttons, MessageButtons::YesNo);
    QCOMPARE(m.defaultButton, MessageAnswer::No);
}

// Counting by icon keeps success and error messages out of the figure: an ordinary save shows a
// message, yet its row expects 0 questions.
int questionsAsked(const ScriptedDialogs& dialogs)
{
    return int(
        std::count_if(dialogs.messages.begin(), dialogs.messages.end(),
                      [](const MessageRequest& m) { return m.icon == MessageIcon::Question; }));
}

// A window with the 60-artifact fixture constructed, then "constructed" as it is, or with a
// "panel edit" not stored, that edit "stored" with "C+", or stored and "saved".
struct Session : WindowHarness {
    // The copy the window was built from. Tests delete it, overwrite it or hand it to the file
    // choosers.
    QString gameFile;

    // The states build on each other: "stored" makes the panel edit and presses "C+", and "saved"
    // adds the save to that. "constructed" enters none of the branches and keeps the first line
    // selected.
    explicit Session(const QString& start)
    {
        gameFile = copy(QStringLiteral("Artraits.txt"));
        construct(gameFile);
        parts().txtNewName->setText(QStringLiteral("Essai"));
        if (start == QLatin1String("panel edit") || start == QLatin1String("stored") ||
            start == QLatin1String("saved")) {
            select(3);
            parts().txtOR->setText(QStringLiteral("4321")); // raises txtOR_Change: "C+" on
        }
        if (start == QLatin1String("stored") || start == QLatin1String("saved"))
            cmdPlus_Click(parts());
        if (start == QLatin1String("saved"))
            cmdCreer_Click(parts());
        // The steps above may have shown messages and moved the pointer, so both logs are emptied
        // for the test's own step.
        dialogs.messages.clear();
        pointer.calls.clear();
    }
};

// Everything the player can see or that a later handler reads.
struct Snapshot {
    // The grids are held by value, so later edits in the window do not reach the snapshot.
    Grid cache, backup, list, slotTable;
    QStringList boxes;
    QList<bool> states;
    QString file;
    int anchor = 0;
    quint32 colour = 0;
    int activeRow = 0;

    explicit Snapshot(WindowHarness& e)
    {
        MainParts& p = e.parts();
        cache = p.sprCache;
        backup = p.sprSauve;
        list = p.sprCreat;
        slotTable = p.sprValeurs;
        boxes = {p.txtFichierExt->text(), p.txtNewName->text(), p.txtOR->text(),
                 p.txtClasse->text()};
        states = {e.panelShown(),        e.plusOn(),
                  e.minusOn(),           p.cmdCreer->isEnabled(),
                  p.mnu_01->isEnabled(), p.unsaved.tableChanged()};
        file = p.sFichier;
        anchor = p.iColRepere;
        colour = p.lCouleurDefaut;
        activeRow = p.sprCreat.activeRow();
    }
};

// Returns an empty text when the two are equal and otherwise names the first difference met. Tests
// compare the result with QString(), so a failure prints where the states part.
QString difference(const Snapshot& a, const Snapshot& b)
{
    // The literals decay to const char* inside std::tuple, so the four tuples have one type and
    // fit an initializer list although the names differ in length. Pointers spare a copy of the
    // grids.
    for (auto [x, y, what] :
         {std::tuple{&a.cache, &b.cache, "working table"},
          std::tuple{&a.backup, &b.backup, "backup table"}, std::tuple{&a.list, &b.list, "list"},
          std::tuple{&a.slotTable, &b.slotTable, "slot table"}}) {
        if (const QString why = tableDifference(*x, *y); !why.isEmpty())
            return QStringLiteral("%1: %2").arg(QLatin1StringView(what), why);
    }
    if (a.boxes != b.boxes)
        return QStringLiteral("boxes: %1 / %2").arg(a.boxes.join('|'), b.boxes.join('|'));
    if (a.states != b.states)
        return QStringLiteral("panel, buttons, menu or unsaved state");
    if (a.file != b.file || a.anchor != b.anchor || a.colour != b.colour ||
        a.activeRow != b.activeRow)
        return QStringLiteral("editing state");
    return {};
}

} // namespace

class UnsavedChangesTest : public QObject
{
    Q_OBJECT
private slots:
    void stateAfterHandler_data();
    void stateAfterHandler();
    void closingTheWindow_data();
    void closingTheWindow();
    void sessionEnding_data();
    void sessionEnding();
    void constructionAsksFirst_data();
    void constructionAsksFirst();
};

void UnsavedChangesTest::stateAfterHandler_data()
{
    QTest::addColumn<QString>("start"); // constructed, panel edit, stored, saved
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("answerYes"); // to whatever the handler asks
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("questions");
    // The tag is made from the row's own values, with ", No" added, so two rows that differ only
    // in the answer keep different names.
    const auto row = [](const char* start, const char* handler, bool yes, bool unsaved,
                        int questions) {
        QTest::addRow("%s, %s%s", start, handler, yes ? "" : ", No")
            << start << handler << yes << unsaved << questions;
    };
    row("constructed", "nothing", true, false, 0);
    // "C+" on a line it has not written before counts as a change, while "C+ again" rewrites the
    // line just saved and does not.
    row("constructed", "C+", true, true, 0);
    row("saved", "C-", true, true, 0);
    // Panel edits count only while the panel differs from the working table's line.
    row("constructed", "gold typed", true, true, 0);
    // Typing 5 and erasing it leaves nothing unsaved although "C+" stays on: the button follows
    // events, the unsaved state compares contents.
    row("constructed", "gold typed and erased", true, false, 0);
    row("constructed", "slot ticked", true, true, 0);
    row("constructed", "slot ticked twice", true, false, 0);
    row("constructed", "name clicked", true, false, 0);
    // Handlers that write what the table already holds leave nothing to lose.
    row("saved", "C+ again", true, false, 0);
    row("saved", "C+ again, another gold", true, true, 0);
    // A list click refills the panel: edits never stored are dropped, as they always were.
    row("panel edit", "list clicked", true, false, 0);
    row("constructed", "ambidexterity", true, true, 1);
    row("constructed", "ambidexterity", false, false, 1);
    row("constructed", "ambidexterity, no hand columns", true, false, 0);
    row("constructed", "badge", true, true, 1);
    // The AutoMod has run before, but the log is cleared after the save, so only the last run is
    // counted. It still asks, and then finds nothing left to change.
    row("constructed", "ambidexterity again after a save", true, false, 1);
    row("constructed", "badge again after a save", true, false, 1);
    row("stored", "construction", true, false, 1);
    row("stored", "construction", false, true, 1);
    row("panel edit", "construction", true, false, 1);
    row("constructed", "construction", true, false, 0);
    // With the file gone nothing is asked, and the stored work remains in the table, still
    // unsaved.
    row("stored", "construction, file gone", true, true, 0);
    row("stored", "save", true, false, 0);
    row("panel edit", "save", true, true, 0); // the save keeps the table, not the panel
    row("stored", "save, no name", true, true, 0);
    row("stored", "save, folder missing", true, true, 0);
    // This question is about replacing the file, not about losing changes. No leaves the work
    // unsaved, Yes saves it.
    row("stored", "save over a foreign file", false, true, 1);
    row("stored", "save over a foreign file", true, false, 1);
    row("stored", "game file chooser", true, true, 0);
    row("stored", "work file chooser", true, true, 0);
}

void UnsavedChangesTest::stateAfterHandler()
{
    QFETCH(QString, start);
    QFETCH(QString, handler);
    QFETCH(bool, answerYes);
    QFETCH(bool, unsaved);
    QFETCH(int, questions);
    Session s(start);
    MainParts& p = s.parts();
    s.dialogs.answers = {answerYes ? MessageAnswer::Yes : MessageAnswer::No};
    // Meant for the two chooser rows. Choosing a file builds nothing yet, so the stored work stays
    // unsaved and no question is due.
    s.dialogs.files = {s.gameFile};

    if (handler == "C+") {
        s.select(5);
        cmdPlus_Click(p);
    } else if (handler == "C-") {
        cmdMoins_Click(p);
    } else if (handler.startsWith("gold typed")) {
        QTest::keyClicks(p.txtOR, QStringLiteral("5"));
        if (handler.endsWith("erased"))
            QTest::keyClick(p.txtOR, Qt::Key_Backspace);
        QVERIFY(s.plusOn());
    } else if (handler.startsWith("slot ticked")) {
        // Model indexes count from 0, so (1, 0) is the check box of slot row 2. The space key goes
        // through the view, which makes both the tick and the event that follows it real.
        GridView* slotView = s.window->sprValeursView();
        slotView->setCurrentIndex(slotView->model()->index(1, 0));
        QTest::keyClick(slotView, Qt::Key_Space);
        if (handler.endsWith("twice"))
            QTest::keyClick(slotView, Qt::Key_Space);
        QVERIFY(s.plusOn());
    } else if (handler.startsWith("C+ again")) {
        if (handler.endsWith("another gold"))
            QTest::keyClicks(p.txtOR, QStringLiteral("0"));
        cmdPlus_Click(p);
    } else if (handler.endsWith("again after a save")) {
        const bool badge = handler.startsWith("badge");
        // Both AutoMod handlers have the same signature, so one pointer can stand for either.
        const auto automod = badge ? mnu_01_2_Click : mnu_01_1_Click;
        automod(p);
        // A mark " x " copied to the other hand by the first run is made "x" by the second.
        if (!badge)
            automod(p);
        cmdCreer_Click(p);
        // Without this check, a save that failed to clear the state would be blamed on the last
        // AutoMod run.
        QVERIFY(!hasUnsavedChanges(p));
        s.dialogs.messages.clear();
        automod(p);
    } else if (handler == "name clicked") {
        sprValeurs_Click(p, 2, 2);
    } else if (handler == "list clicked") {
        s.select(4);
    } else if (handler == "ambidexterity") {
        mnu_01_1_Click(p);
    } else if (handler == "ambidexterity, no hand columns") {
        // With the anchor moved to the last column this AutoMod has no hand columns to work on, so
        // it neither asks nor changes anything.
        p.iColRepere = p.sprCache.columnCount();
        mnu_01_1_Click(p);
    } else if (handler == "badge") {
        mnu_01_2_Click(p);
    } else if (handler == "construction") {
        cmdConstruct_Click(p);
    } else if (handler == "construction, file gone") {
        QVERIFY(QFile::remove(s.gameFile));
        cmdConstruct_Click(p);
    } else if (handler.startsWith("save")) {
        if (handler == "save, no name")
            p.txtNewName->setText(QStringLiteral("  "));
        if (handler == "save, folder missing")
            p.workFolder.path = s.temp.filePath(QStringLiteral("absent"));
        if (handler == "save over a foreign file")
            s.writeBytes(s.workFilePath(QStringLiteral("Essai")), "autre\r\n");
        cmdCreer_Click(p);
    } else if (handler == "game file chooser") {
        cmdoFic_Click(p);
    } else if (handler == "work file chooser") {
        cmdLoad_Click(p);
    } else {
        // A misspelt handler name ends up here and fails, instead of passing as a row that does
        // nothing.
        QVERIFY(handler == "nothing");
    }

    QCOMPARE(hasUnsavedChanges(p), unsaved);
    QCOMPARE(questionsAsked(s.dialogs), questions);
}

void UnsavedChangesTest::closingTheWindow_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asks");
    // Rows without a question carry answerYes true, because the test expects the result of close()
    // to equal it.
    QTest::newRow("nothing unsaved") << "constructed" << true << false;
    QTest::newRow("saved") << "saved" << true << false;
    QTest::newRow("stored, Yes") << "stored" << true << true;
    QTest::newRow("stored, No") << "stored" << false << true;
    QTest::newRow("panel edit, No") << "panel edit" << false << true;
}

// The window's own close, as the close button or Alt+F4 asks for it.
void UnsavedChangesTest::closingTheWindow()
{
    QFETCH(QString, start);
    QFETCH(bool, answerYes);
    QFETCH(bool, asks);
    Session s(start);
    s.window->show();
    // Visibility is checked after the close, so the window has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.dialogs.answers = {answerYes ? MessageAnswer::Yes : MessageAnswer::No};
    const Snapshot before(s);

    // close() returns false when the close event was refused, which is how a No shows from
    // outside.
    const bool closed = s.window->close();

    QCOMPARE(questionsAsked(s.dialogs), asks ? 1 : 0);
    // The total is checked beside the questions, so a stray information or error message would
    // fail too.
    QCOMPARE(int(s.dialogs.messages.size()), asks ? 1 : 0);
    if (asks)
        expectQuestion(s.dialogs.messages.front(), QuitQuestion);
    QCOMPARE(closed, answerYes);
    QCOMPARE(s.window->isVisible(), !answerYes);
    if (!answerYes)
        QCOMPARE(difference(Snapshot(s), before), QString());
}

// A session manager as the window's commitDataRequest handler meets it.
struct ScriptedSessionEnd : SessionEnd {
    bool interaction = true;
    // Keeps the calls in order: leave to ask comes first, then release once the question is
    // answered, and cancel last.
    QStringList calls;
    bool allowsInteraction() override
    {
        calls << "allowsInteraction";
        return interaction;
    }
    void release() override { calls << "release"; }
    void cancel() override { calls << "cancel"; }
};

void UnsavedChangesTest::sessionEnding_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("interaction"); // the session manager lets the window ask
    QTest::addColumn<QString>("answer");   // Yes, No, or "Yes, then C+" (a change after it)
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("rescued");
    QTest::addColumn<bool>("closeAsks"); // the window's close afterwards
    // Once a question was allowed, release follows whatever the answer is; only a No adds cancel,
    // which stops the logout.
    const QStringList asked{"allowsInteraction", "release"};
    QTest::newRow("nothing unsaved") << "saved" << true << "Yes" << QStringList() << false << false;
    QTest::newRow("stored, No") << "stored" << true << "No" << asked + QStringList{"cancel"}
                                << false << true;
    // The Yes is remembered, so the close that follows does not ask again. In the next row another
    // stored change brings the question back.
    QTest::newRow("stored, Yes") << "stored" << true << "Yes" << asked << false << false;
    QTest::newRow("stored, Yes, then a change")
        << "stored" << true << "Yes, then C+" << asked << false << true;
    // Without leave to ask, the stored line goes to a rescue file and then counts as kept, so the
    // close asks nothing. In the row below, a panel edit is not in the table, is not rescued and
    // is still asked about.
    QTest::newRow("stored, no leave to ask")
        << "stored" << false << "" << QStringList{"allowsInteraction"} << true << false;
    QTest::newRow("panel edit, no leave to ask")
        << "panel edit" << false << "" << QStringList{"allowsInteraction"} << false << true;
}

// The desktop logs out and asks the program first: the close question where it may ask, the
// rescue file where it may not.
void UnsavedChangesTest::sessionEnding()
{
    QFETCH(QString, start);
    QFETCH(bool, interaction);
    QFETCH(QString, answer);
    QFETCH(QStringList, calls);
    QFETCH(bool, rescued);
    QFETCH(bool, closeAsks);
    Session s(start);
    MainParts& p = s.parts();
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    // For the "saved" start this list already holds a work file, which must not be taken for a
    // rescue.
    const QStringList files = s.workFiles();
    ScriptedSessionEnd session;
    session.interaction = interaction;
    s.dialogs.answers = {answer.startsWith("Yes") ? MessageAnswer::Yes : MessageAnswer::No};

    s.window->commitData(session);

    QCOMPARE(session.calls, calls);
    const bool asked = calls.contains("release");
    QCOMPARE(questionsAsked(s.dialogs), asked ? 1 : 0);
    if (asked)
        expectQuestion(s.dialogs.messages.front(), QuitQuestion);
    QStringList added = s.workFiles();
    for (const QString& f : files)
        added.removeOne(f);
    QCOMPARE(added.size(), rescued ? 1 : 0);
    if (rescued)
        QVERIFY2(added.front().startsWith("(TXT_secours-"), qPrintable(added.front()));
    QVERIFY(s.window->isVisible()); // the session manager, not the window, ends the program

    if (answer.endsWith("C+")) {
        QTest::keyClicks(p.txtOR, QStringLiteral("7"));
        cmdPlus_Click(p);
    }
    s.dialogs.messages.clear();
    // Yes in every row, so the window closes here whichever way the session ended.
    s.dialogs.answers = {MessageAnswer::Yes};
    QVERIFY(s.window->close());
    QCOMPARE(questionsAsked(s.dialogs), closeAsks ? 1 : 0);
}

void UnsavedChangesTest::constructionAsksFirst_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("answerYes");
    for (const char* start : {"stored", "panel edit", "AutoMod"}) {
        QTest::addRow("%s, Yes", start) << start << true;
        QTest::addRow("%s, No", start) << start << false;
    }
}

void UnsavedChangesTest::constructionAsksFirst()
{
    QFETCH(QString, start);
    QFETCH(bool, answerYes);
    // "AutoMod" is no state of Session, so the test starts from "constructed" and applies the
    // AutoMod itself.
    const bool automod = start == QLatin1String("AutoMod");
    Session s(automod ? QStringLiteral("constructed") : start);
    MainParts& p = s.parts();
    if (automod) {
        mnu_01_2_Click(p);
        s.dialogs.messages.clear();
        s.pointer.calls.clear();
    }
    // The file changed on disk meanwhile: only a construction that runs can show it.
    const QString other =
        s.write("Artraits.txt", traitTable({{"Nouveau", "1", "x", "", "", "", "A", "Neuf"}}));
    // The same path was overwritten, so a construction meets the new content without another file
    // being chosen.
    QCOMPARE(other, s.gameFile);
    s.dialogs.answers = {answerYes ? MessageAnswer::Yes : MessageAnswer::No};
    const Snapshot before(s);

    cmdConstruct_Click(p);

    QVERIFY(!s.dialogs.messages.empty());
    expectQuestion(s.dialogs.messages.front(), RebuildQuestion);
    // The question has to come before the pointer turns busy, since the program is then waiting
    // for the player.
    QCOMPARE(s.dialogs.busyWhenAsked.front(), false);
    if (answerYes) {
        QCOMPARE(int(s.dialogs.messages.size()), 1);
        QCOMPARE(p.sprCreat.rowCount(), 1);
        QCOMPARE(p.sprCreat.text(1, 2), QStringLiteral("Nouveau"));
        QCOMPARE(s.pointer.calls, QStringList({"busy", "default"}));
        QVERIFY(!hasUnsavedChanges(p));
    } else {
        QCOMPARE(int(s.dialogs.messages.size()), 1);
        QVERIFY(s.pointer.calls.isEmpty());
        // A No must leave no trace, neither in the tables and boxes nor, checked just above, in
        // the pointer.
        QCOMPARE(difference(Snapshot(s), before), QString());
        QVERIFY(hasUnsavedChanges(p));
    }
}

QTEST_MAIN(UnsavedChangesTest)
#include "tst_unsaved_changes.moc"
