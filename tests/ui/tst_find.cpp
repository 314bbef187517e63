#include "support/window_harness.h"
#include "tables/trait_layout.h"
#include "ui/grid_view.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// Latin-1 bytes: the table reads as Windows-1252, and the find looks at the names decoded.
const QStringList Names{
    "Épée de feu", "Anneau de vie",         "Bouclier du lion", "Grand anneau",        "Casque",
    "Épée courte", "Bottes de l'éclaireur", "Anneau de force",  "Médaille du courage",
};
const QString NothingFound = QStringLiteral("Aucun nom d'artefact ne contient ce texte");
const QColor NothingFoundBase(255, 204, 204);

QList<Line> findTable()
{
    return namedLines(Names);
}

// The main window on screen with the table built; keys go where the focus is, press and
// release each to the control that has the focus at that moment, as a keyboard sends them.
struct Finder : WindowHarness {
    GridView* list;
    QLineEdit* field;

    Finder() : list(window->sprCreatView())
    {
        construct(write("Artraits.txt", findTable()));
        if (!showActive())
            qFatal("the main window never became active");
        field = window->findChild<QLineEdit*>("txtRecherche");
        if (!field)
            qFatal("no find field");
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyPress(QApplication::focusWidget(), k, mods);
        QTest::keyRelease(QApplication::focusWidget(), k, mods);
    }
    // A French keyboard has keys of its own for é, à and the like: their key codes are the
    // capital letters' (Qt::Key_Eacute).
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QWidget* to = QApplication::focusWidget();
            if (c.unicode() < 0x80) {
                QTest::keyClick(to, c.toLatin1());
                continue;
            }
            const auto code = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, to, code, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, to, code, QString(c), Qt::NoModifier);
        }
    }
    void find(const QString& text)
    {
        key(Qt::Key_F, Qt::ControlModifier);
        type(text);
    }
    void clickLine(int line) { clickCell(list, line, layout::ListNameColumn); }
    bool fieldOpen() const { return !field->parentWidget()->isHidden(); }
};

using Gesture = std::function<void(Finder&)>;

} // namespace

Q_DECLARE_METATYPE(Gesture)

class FindTest : public QObject
{
    Q_OBJECT

private slots:
    void findMovesTheCursor_data();
    void findMovesTheCursor();
    void editionMenu();
    void fieldCoversNoControl();
};

void FindTest::findMovesTheCursor_data()
{
    QTest::addColumn<int>("start"); // the line clicked before, whose panel is then edited
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("line");   // the list's active line afterwards
    QTest::addColumn<bool>("found"); // the field's look: false says nothing was found
    QTest::addColumn<bool>("open");  // the field still open, with the focus; else the list has it
    QTest::addColumn<bool>("refreshed"); // the panel refilled, the unstored edit dropped
    const auto row = [](const char* tag, int start, Gesture g, int line, bool found, bool open,
                        bool refreshed) {
        QTest::newRow(tag) << start << g << line << found << open << refreshed;
    };
    const auto typed = [](const QString& text) {
        return Gesture([text](Finder& f) { f.find(text); });
    };

    row("epee finds Épée, at or after the current line", 3, typed("epee"), 6, true, true, true);
    row("ANNEAU finds Grand anneau", 3, typed("ANNEAU"), 4, true, true, true);
    row("a word inside the name", 1, typed("lion"), 3, true, true, true);
    row("an accent typed that the name lacks", 1, typed("cásque"), 5, true, true, true);
    row("É typed for é", 1, typed("ÉCLAIREUR"), 7, true, true, true);
    row("the current line holds it: the cursor stays", 4, typed("anneau"), 4, true, true, true);
    row("round past the end", 7, typed("epee"), 1, true, true, true);
    row("Return goes to the next one", 1, Gesture([](Finder& f) {
            f.find("epee");
            f.key(Qt::Key_Return);
        }),
        6, true, true, true);
    row("F3 twice: the next one, then round the end", 1, Gesture([](Finder& f) {
            f.find("epee");
            f.key(Qt::Key_F3);
            f.key(Qt::Key_F3);
        }),
        1, true, true, true);
    row("Shift+F3 goes to the previous one, round the start", 1, Gesture([](Finder& f) {
            f.find("epee");
            f.key(Qt::Key_F3, Qt::ShiftModifier);
        }),
        6, true, true, true);
    row("no name holds it: the cursor and the panel stay", 3, typed("zzz"), 3, false, true, false);
    row("a letter more than any name holds", 1, typed("epeex"), 1, false, true, true);
    row("F3 after the field closed: the last text, next line", 1, Gesture([](Finder& f) {
            f.find("anneau");
            f.key(Qt::Key_Escape);
            f.key(Qt::Key_F3);
        }),
        4, true, false, true);
    row("Shift+F3 after the field closed: the last text, previous line", 1, Gesture([](Finder& f) {
            f.find("anneau");
            f.key(Qt::Key_Escape);
            f.key(Qt::Key_F3, Qt::ShiftModifier);
        }),
        8, true, false, true);
    row("F3 before any search opens the field", 1, Gesture([](Finder& f) { f.key(Qt::Key_F3); }), 1,
        true, true, false);
    row("Esc closes the field, the list takes the focus", 1, Gesture([](Finder& f) {
            f.find("lion");
            f.key(Qt::Key_Escape);
        }),
        3, true, false, true);
    // Esc closes on its release, which must not reach the list and refill the panel.
    row("an edit after the find survives Esc", 1, Gesture([](Finder& f) {
            f.find("lion");
            Finder::clickCell(f.window->sprValeursView(), 1, layout::SlotTickColumn);
            QTest::mouseClick(f.field, Qt::LeftButton);
            f.key(Qt::Key_Escape);
        }),
        3, true, false, false);
    row("Alt+D, R opens the field from the menu", 3, Gesture([](Finder& f) {
            f.key(Qt::Key_D, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QTRY_COMPARE(QApplication::focusWidget(), f.field);
            f.type("anneau");
        }),
        4, true, true, true);
    row("Ctrl+F from the gold box", 1, Gesture([](Finder& f) {
            QTest::mouseClick(f.parts().txtOR, Qt::LeftButton);
            f.find("casque");
        }),
        5, true, true, true);
    row("the text rubbed out: no move, the plain look", 1, Gesture([](Finder& f) {
            f.find("zz");
            f.key(Qt::Key_Backspace);
            f.key(Qt::Key_Backspace);
        }),
        1, true, true, false);
    row("Return with the field empty", 4, Gesture([](Finder& f) {
            f.key(Qt::Key_F, Qt::ControlModifier);
            f.key(Qt::Key_Return);
        }),
        4, true, true, false);
}

// Every find moves the list's cursor, and the panel follows as after a key in the list;
// the find asks nothing and changes no table.
void FindTest::findMovesTheCursor()
{
    QFETCH(int, start);
    QFETCH(Gesture, gesture);
    QFETCH(int, line);
    QFETCH(bool, found);
    QFETCH(bool, open);
    QFETCH(bool, refreshed);
    Finder f;
    MainParts& p = f.parts();
    f.clickLine(start);
    Finder::clickCell(f.window->sprValeursView(), 1, layout::SlotTickColumn); // not stored
    QVERIFY(f.plusOn());
    const Grid before = p.sprCache;

    gesture(f);

    QCOMPARE(p.sprCreat.activeRow(), line);
    QCOMPARE(f.list->currentIndex().row() + 1, line);
    QCOMPARE(f.list->currentIndex().column() + 1, layout::ListNameColumn);
    QVERIFY(f.list->selectionModel()->isSelected(f.list->currentIndex()));
    QStringList boxes = loadedBoxes(line);
    if (!refreshed)
        boxes[0] = boxes[0] == "1" ? "0" : "1";
    QCOMPARE(f.panelBoxes(), boxes);
    QCOMPARE(p.txtOR->text(), goldOf(line));
    QCOMPARE(f.plusOn(), !refreshed);
    QVERIFY(f.panelShown());

    QCOMPARE(f.fieldOpen(), open);
    QCOMPARE(QApplication::focusWidget(), open ? static_cast<QWidget*>(f.field) : f.list);
    if (open) {
        QCOMPARE(f.field->palette().color(QPalette::Base) == NothingFoundBase, !found);
        QCOMPARE(f.field->accessibleDescription(), found ? QString() : NothingFound);
    }
    QVERIFY(f.dialogs.messages.empty());
    QCOMPARE(tableDifference(p.sprCache, before), QString());
}

void FindTest::editionMenu()
{
    Finder f;
    const QList<QAction*> menus = f.window->menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QAction* edition = menus.last();
    QCOMPARE(edition->text(), QStringLiteral("É&dition"));
    QVERIFY(edition->isEnabled());
    struct Item {
        const char* text;
        QKeySequence keys;
    };
    // The history's items stand first, disabled while there is nothing to take back.
    const Item items[] = {
        {"&Annuler", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Ré&tablir", QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {"", QKeySequence()},
        {"&Modifications…", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"", QKeySequence()},
        {"&Rechercher…", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"Rechercher le &suivant", QKeySequence(Qt::Key_F3)},
        {"Rechercher le &précédent", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
    };
    const QList<QAction*> actions = edition->menu()->actions();
    QCOMPARE(actions.size(), qsizetype(std::size(items)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions.at(i)->text(), QString::fromUtf8(items[i].text));
        QCOMPARE(actions.at(i)->shortcut(), items[i].keys);
    }

    // What a screen reader says of the field and its close button.
    f.key(Qt::Key_F, Qt::ControlModifier);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(f.field);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Rechercher un artefact"));
    auto* close = f.window->findChild<QToolButton*>("cmdFermerRecherche");
    QVERIFY(close);
    QCOMPARE(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name),
             QStringLiteral("Fermer la recherche"));
    // A click on it closes the field as Esc does.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!f.fieldOpen());
    QCOMPARE(QApplication::focusWidget(), f.list);
}

// Open, the field stands beside "Construction..." over no control a player needs; it follows
// the window when it grows.
void FindTest::fieldCoversNoControl()
{
    Finder f;
    f.key(Qt::Key_F, Qt::ControlModifier);
    QWidget* bar = f.field->parentWidget();
    QVERIFY(bar->isVisible());
    for (const QSize size : {QSize(459, 470), QSize(1280, 1000 - 20)}) {
        f.window->resize(size.width(), size.height() + f.window->menuBar()->height());
        QTRY_COMPARE(f.window->centralWidget()->size(), size);
        QWidget* client = f.window->centralWidget();
        const QRect place(bar->mapTo(client, QPoint(0, 0)), bar->size());
        QVERIFY(QRect(QPoint(0, 0), client->size()).contains(place));
        for (QWidget* other : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == bar || other->isHidden())
                continue;
            QVERIFY2(!other->geometry().intersects(place), qPrintable(other->objectName()));
        }
        // As wide as the room right of "Construction...", up to the right column's edge.
        QCOMPARE(place.right(), f.parts().cmdLoad->geometry().right());
    }
}

QTEST_MAIN(FindTest)
#include "tst_find.moc"
