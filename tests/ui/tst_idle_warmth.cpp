#include "support/scripted_dialogs.h"
#include "support/window_harness.h"
#include "ui/command_button.h"
#include "ui/idle_warmth.h"
#include "ui/main_window.h"
#include "ui/title_window.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QtTest>

using namespace gildrake;

class IdleWarmthTest : public QObject
{
    Q_OBJECT

private slots:
    void stepsLetEventsThrough();
    void stopDropsTheRest_data();
    void stopDropsTheRest();
    void mainWindowUnchangedByItsWarmth();
    void clickDuringTheTitleWarmth();
    void rehearsedLooksAreTheClicks_data();
    void rehearsedLooksAreTheClicks();

private:
    // The windows of the program's own and any throwaway widget the steps left behind; the
    // menus are top-level widgets of their own.
    static QSet<QWidget*> topLevels()
    {
        QSet<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!qobject_cast<QMenu*>(w))
                found.insert(w);
        return found;
    }
};

// One step a turn: what the player does while the steps run is handled between two of them.
void IdleWarmthTest::stepsLetEventsThrough()
{
    IdleWarmth warmth;
    QStringList log;
    warmth.add([&] {
        log << "first";
        QMetaObject::invokeMethod(
            &warmth, [&] { log << "event"; }, Qt::QueuedConnection);
    });
    warmth.add([&] { log << "second"; });
    warmth.start();
    warmth.start();         // a second start runs nothing twice
    QVERIFY(log.isEmpty()); // nothing before the event loop turns
    QTRY_VERIFY(warmth.finished());
    QTest::qWait(20);
    QCOMPARE(log, QStringList({"first", "event", "second"}));
}

void IdleWarmthTest::stopDropsTheRest_data()
{
    QTest::addColumn<bool>("fromAStep");
    QTest::newRow("between two steps") << false;
    QTest::newRow("inside a step") << true;
}

void IdleWarmthTest::stopDropsTheRest()
{
    QFETCH(bool, fromAStep);
    IdleWarmth warmth;
    QStringList log;
    warmth.add([&] {
        log << "first";
        if (fromAStep)
            warmth.stop();
        else // as a click handled between this step and the next
            QMetaObject::invokeMethod(
                &warmth, [&] { warmth.stop(); }, Qt::QueuedConnection);
    });
    warmth.add([&] { log << "second"; });
    warmth.add([&] { log << "third"; });
    warmth.start();
    QTRY_VERIFY(warmth.finished());
    QTest::qWait(50);
    QCOMPARE(log, QStringList({"first"}));
}

// The window's idle steps paint its hidden panel off the screen and throwaway widgets beside
// it: none of it may show, stay behind or change what a construction then shows.
void IdleWarmthTest::mainWindowUnchangedByItsWarmth()
{
    const QSet<QWidget*> before = topLevels();
    testing::WindowHarness h;
    QVERIFY(h.showActive());
    QTest::qWait(500); // every step has run
    QCOMPARE(topLevels() - before, QSet<QWidget*>({h.window.get()}));
    MainParts& p = h.parts();
    QVERIFY(!p.fraRESS->isVisible());
    QCOMPARE(p.sprCreat.rowCount(), 0);
    QCOMPARE(p.sprValeurs.rowCount(), 1);

    h.construct(h.write(QStringLiteral("Artraits.txt"),
                        testing::namedLines({QStringLiteral("Épée"), QStringLiteral("Heaume")})));
    QCOMPARE(p.sprCreat.rowCount(), 2);
    QVERIFY(p.fraRESS->isVisible());
    QCOMPARE(h.panelBoxes(), testing::loadedBoxes(1));
    QCOMPARE(p.txtOR->text(), testing::goldOf(1));
}

// A click that comes before the title window's steps are done still opens the main window
// at once, and the steps left leave nothing behind.
void IdleWarmthTest::clickDuringTheTitleWarmth()
{
    const QSet<QWidget*> before = topLevels();
    testing::ScriptedDialogs dialogs;
    testing::RecordingPointer pointer;
    QPointer<TitleWindow> title = new TitleWindow;
    title->setSeams(&dialogs, &pointer);
    title->show();
    QVERIFY(QTest::qWaitForWindowExposed(title));
    title->Form_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!title);
    QTest::qWait(300);

    const QSet<QWidget*> added = topLevels() - before;
    QCOMPARE(added.size(), 1);
    auto* main = qobject_cast<MainWindow*>(*added.begin());
    QVERIFY(main && main->isVisible());
    QCOMPARE(main->parts().sprCreat.rowCount(), 0);
    QVERIFY(!main->parts().fraRESS->isVisible());
    delete main;
}

// The looks painted ahead are the ones the click then paints: a look of another state would
// leave the click to paint its own from nothing.
void IdleWarmthTest::rehearsedLooksAreTheClicks_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("focus");
    QTest::newRow("released") << false << false;
    QTest::newRow("released, with the focus") << false << true;
    QTest::newRow("pressed") << true << false;
    QTest::newRow("pressed, with the focus") << true << true;
}

void IdleWarmthTest::rehearsedLooksAreTheClicks()
{
    QFETCH(bool, down);
    QFETCH(bool, focus);
    QWidget window;
    auto* other = new QPushButton(QStringLiteral("Autre"), &window);
    other->setGeometry(10, 50, 80, 25);
    auto* button = new CommandButton(QStringLiteral("Construction..."), &window);
    button->setGeometry(8, 10, 129, 25);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    (focus ? static_cast<QWidget*>(button) : other)->setFocus();
    QTRY_COMPARE(button->hasFocus(), focus);

    const QPixmap look = button->paintLook(down, focus, button->underMouse());
    QCOMPARE(button->isDown(), false); // the rehearsal leaves the button alone
    button->setDown(down);
    // A grab shows the button over the window's colour, as the screen does.
    QImage rehearsed(look.size(), QImage::Format_ARGB32_Premultiplied);
    rehearsed.fill(button->palette().color(QPalette::Window));
    QPainter(&rehearsed).drawPixmap(0, 0, look);
    QCOMPARE(rehearsed, button->grab().toImage());
}

QTEST_MAIN(IdleWarmthTest)
#include "tst_idle_warmth.moc"
