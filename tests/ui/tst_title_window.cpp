#include "support/scripted_dialogs.h"
#include "support/window_harness.h"
#include "ui/main_window.h"
#include "ui/title_window.h"

#include <QAccessible>
#include <QPointer>
#include <QtTest>

#include <map>

using namespace gildrake;

class TitleWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    // First: Qt's labels are the process's, and a title window painted earlier would have
    // put them in French already.
    void qtLabelsFrenchOnTheEarliestClick();
    void designedWindow();
    void clickOpensMainWindowAndCloses_data();
    void clickOpensMainWindowAndCloses();
    void startFileTakenAsChosen();

private:
    static MainWindow* shownMainWindow();
};

void TitleWindowTest::cleanup()
{
    // A main window deleted takes its own top-level windows with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow*>(w) || qobject_cast<TitleWindow*>(w))
            windows.append(w);
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
}

MainWindow* TitleWindowTest::shownMainWindow()
{
    MainWindow* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<MainWindow*>(w); main && main->isVisible()) {
            if (found)
                return nullptr; // two main windows is a fault too
            found = main;
        }
    }
    return found;
}

// The title window puts Qt's labels in French while it waits; a click that comes before
// that finds them French in the main window all the same.
void TitleWindowTest::qtLabelsFrenchOnTheEarliestClick()
{
    testing::ScriptedDialogs dialogs;
    testing::RecordingPointer pointer;
    QPointer<TitleWindow> title = new TitleWindow;
    title->setSeams(&dialogs, &pointer);
    title->show();
    title->Form_Click();
    QVERIFY(shownMainWindow());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

void TitleWindowTest::designedWindow()
{
    TitleWindow title;
    QVERIFY(title.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(title.windowType(), Qt::SplashScreen);
    QCOMPARE(title.size(), QSize(399, 199));
    QCOMPARE(title.minimumSize(), title.maximumSize());
    QCOMPARE(title.windowTitle(), QStringLiteral("Form1"));
    // A screen reader hears how to go on; the caption stays as designed.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&title);
    QVERIFY(heard);
    QCOMPARE(
        heard->text(QAccessible::Description),
        QStringLiteral("Appuyez sur Entrée ou sur Espace, ou cliquez, pour ouvrir le programme."));
    title.show();
    QVERIFY(QTest::qWaitForWindowExposed(&title));

    // The picture at its natural size from the top-left corner, its right and bottom edges
    // cut off.
    const QImage picture =
        QImage(QStringLiteral(":/gildrake/title.jpg")).convertToFormat(QImage::Format_RGB32);
    const QImage shot = title.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(399, 199));
    for (QPoint p : {QPoint(0, 0), QPoint(200, 100), QPoint(398, 198), QPoint(120, 60)})
        QCOMPARE(QColor(shot.pixel(p)), QColor(picture.pixel(p)));

    // Nothing but a click, Return, Enter or Space closes it.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Tab})
        QTest::keyClick(&title, key);
    QTest::qWait(50);
    QVERIFY(title.isVisible());
    QVERIFY(!shownMainWindow());
}

void TitleWindowTest::clickOpensMainWindowAndCloses_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"mouse click", "Return", "Enter", "Space", "Form_Click"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// Form_Load closes the title window while the title window's own click is still being
// handled: the window must go only once that handler has returned.
void TitleWindowTest::clickOpensMainWindowAndCloses()
{
    QFETCH(QString, how);
    testing::ScriptedDialogs dialogs;
    testing::RecordingPointer pointer;
    QPointer<TitleWindow> title = new TitleWindow;
    title->setSeams(&dialogs, &pointer);
    title->show();
    QVERIFY(QTest::qWaitForWindowExposed(title));

    const std::map<QString, Qt::Key> keys{
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    if (how == "mouse click") {
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(150, 80));
        // A second click, while the deletion is still pending, opens nothing more.
        if (title)
            QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(150, 80));
    } else if (keys.count(how)) {
        QTest::keyClick(title, keys.at(how));
        if (title)
            QTest::keyClick(title, keys.at(how));
    } else {
        title->Form_Click();
    }

    MainWindow* main = shownMainWindow();
    QVERIFY(main);
    QCOMPARE(main->windowTitle(),
             QStringLiteral("Gildrake  (module de changement des Artefacts...) v1.1"));
    QCOMPARE(main->parts().sprCreat.rowCount(), 0);
    QVERIFY(main->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!main->parentWidget());
    QVERIFY(!main->isModal());
    QCOMPARE(main->parts().dialogs, &dialogs);
    QCOMPARE(main->parts().pointer, &pointer);

    QVERIFY(!title || title->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!title);

    // Closing the main window ends the run at once, without a question.
    QPointer<MainWindow> closing = main;
    QVERIFY(main->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closing);
    QVERIFY(dialogs.messages.empty());
}

// The command line's table goes where the "..." chooser puts a chosen file, and nowhere
// else: nothing is read, asked or enabled before the player presses "Construction...".
void TitleWindowTest::startFileTakenAsChosen()
{
    testing::ScriptedDialogs dialogs;
    testing::RecordingPointer pointer;
    const QString path =
        QDir::toNativeSeparators(testing::fixturePath(QStringLiteral("Artraits.txt")));
    auto* title = new TitleWindow;
    title->setSeams(&dialogs, &pointer);
    title->setStartFile(path);
    title->show();
    QVERIFY(QTest::qWaitForWindowExposed(title));
    title->Form_Click();

    MainWindow* main = shownMainWindow();
    QVERIFY(main);
    const MainParts& parts = main->parts();
    QCOMPARE(parts.sFichier, path);
    QCOMPARE(parts.txtFichierExt->text(), path);
    QCOMPARE(parts.sprCreat.rowCount(), 0);
    QVERIFY(!parts.fraRESS->isVisible());
    QVERIFY(!parts.cmdCreer->isEnabled());
    QVERIFY(!parts.mnu_01->isEnabled());
    QVERIFY(dialogs.messages.empty());
    QVERIFY(dialogs.fileTitles.isEmpty());
    QVERIFY(pointer.calls.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(main->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TitleWindowTest)
#include "tst_title_window.moc"
