#include "support/contrast.h"
#include "support/window_harness.h"
#include "tables/trait_layout.h"
#include "ui/find_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

using namespace gildrake;
using namespace gildrake::testing;

namespace
{

// One event as a screen reader gets it: what it is about, read when it comes.
struct Heard {
    QAccessible::Event type;
    QObject* object;
    QString name;
    bool checkedChanged = false;
    bool ofACell = false; // else of the control itself
};

std::vector<Heard>& heard()
{
    static std::vector<Heard> events;
    return events;
}

void record(QAccessibleEvent* event)
{
    QAccessibleInterface* about = event->accessibleInterface();
    Heard h{event->type(), event->object(), about ? about->text(QAccessible::Name) : QString()};
    h.ofACell = event->child() >= 0;
    if (event->type() == QAccessible::StateChanged)
        h.checkedChanged =
            static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked;
    heard().push_back(h);
}

bool tellsAMove(QAccessible::Event type)
{
    return type == QAccessible::Focus || type == QAccessible::SelectionAdd ||
           type == QAccessible::SelectionRemove || type == QAccessible::Selection;
}

const QStringList Names{"Anneau", "Bague", "Collier", "Dague", "Épée"};

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void movesInTheListAreHeardOnce_data();
    void movesInTheListAreHeardOnce();
    void findIsHeardOnceForTheLineReached();
    void slotBoxesAreCheckBoxes_data();
    void slotBoxesAreCheckBoxes();
    void readOnlyBoxesAreNotEditable_data();
    void readOnlyBoxesAreNotEditable();
    void defaultColourIsTheDesktopsBase_data();
    void defaultColourIsTheDesktopsBase();

private:
    QList<QAccessibleInterface*> cells(GridView* view);
    int focusedCells();

    std::unique_ptr<WindowHarness> m_harness;
};

// As when a screen reader listens: the views tell their events only then. No platform
// without a display has a bridge that would turn it on.
void AccessibilityTest::initTestCase()
{
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QAccessible::installUpdateHandler(record);
}

void AccessibilityTest::init()
{
    m_harness = std::make_unique<WindowHarness>();
    m_harness->construct(m_harness->write(QStringLiteral("Artraits.txt"), namedLines(Names)));
    QVERIFY(m_harness->showActive());
    heard().clear();
}

void AccessibilityTest::cleanup()
{
    m_harness.reset();
}

QList<QAccessibleInterface*> AccessibilityTest::cells(GridView* view)
{
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(view)->tableInterface();
    QList<QAccessibleInterface*> all;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            all << table->cellAt(r, c);
    return all;
}

// The cells of both grids that say they hold the focus.
int AccessibilityTest::focusedCells()
{
    int focused = 0;
    for (GridView* view : {m_harness->window->sprCreatView(), m_harness->window->sprValeursView()})
        for (QAccessibleInterface* cell : cells(view))
            focused += cell->state().focused ? 1 : 0;
    return focused;
}

void AccessibilityTest::movesInTheListAreHeardOnce_data()
{
    // Where on line 2 the cursor starts; 0: there, but the name box has the keyboard.
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<QString>("keys"); // one character a key: v Down, ^ Up, or a letter
    QTest::addColumn<QString>("reached");
    QTest::newRow("Down") << 2 << "v"
                          << "Collier";
    QTest::newRow("Up, from the marker") << 1 << "^"
                                         << "Anneau";
    QTest::newRow("a letter, from the name") << 2 << "d"
                                             << "Dague";
    QTest::newRow("a letter, from the marker") << 1 << "d"
                                               << "Dague";
    QTest::newRow("an accented name") << 1 << "é"
                                      << "Épée";
    QTest::newRow("a click on another line") << 2 << ""
                                             << "Dague";
    // The list takes the keyboard with the click: it is heard, then the line, once.
    QTest::newRow("a click from the name box") << 0 << ""
                                               << "Dague";
}

// Each move of the list's cursor is heard once, for the line reached, and the slot table,
// refreshed behind it, tells nothing and holds no focus.
void AccessibilityTest::movesInTheListAreHeardOnce()
{
    QFETCH(int, fromColumn);
    QFETCH(QString, keys);
    QFETCH(QString, reached);
    GridView* list = m_harness->window->sprCreatView();
    GridView* slotTable = m_harness->window->sprValeursView();
    WindowHarness::clickCell(list, 2, std::max(fromColumn, 1));
    QTRY_VERIFY(list->hasFocus());
    if (fromColumn == 0) {
        m_harness->parts().txtNewName->setFocus();
        QTRY_VERIFY(m_harness->parts().txtNewName->hasFocus());
    }
    QCoreApplication::processEvents();
    heard().clear();

    if (keys.isEmpty())
        WindowHarness::clickCell(list, 4, 2);
    for (QChar key : keys) {
        if (key == QLatin1Char('v'))
            QTest::keyClick(list, Qt::Key_Down);
        else if (key == QLatin1Char('^'))
            QTest::keyClick(list, Qt::Key_Up);
        else
            QTest::sendKeyEvent(QTest::Click, list, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
    QCoreApplication::processEvents();

    QStringList focusNames;
    for (const Heard& h : heard()) {
        QVERIFY2(
            !(h.object == slotTable && tellsAMove(h.type)),
            qPrintable(QStringLiteral("the slot table told %1 of %2").arg(h.type).arg(h.name)));
        if (h.type == QAccessible::Focus && h.object == list)
            focusNames << (h.ofACell ? h.name : QStringLiteral("(the list)"));
    }
    QStringList expected{reached};
    if (fromColumn == 0)
        expected.prepend(QStringLiteral("(the list)"));
    QCOMPARE(focusNames, expected);
    QCOMPARE(m_harness->parts().sprCreat.text(m_harness->parts().sprCreat.activeRow(), 2), reached);
    QVERIFY(!cells(slotTable).isEmpty());
    QCOMPARE(focusedCells(), 1);
    QVERIFY(QAccessible::queryAccessibleInterface(list)->focusChild()->state().focused);
    QCOMPARE(QAccessible::queryAccessibleInterface(slotTable)->focusChild(), nullptr);
}

// While the find field has the keyboard, the list's cursor moves with no word of it; Esc
// gives the list the keyboard, and the line reached is heard then, once.
void AccessibilityTest::findIsHeardOnceForTheLineReached()
{
    GridView* list = m_harness->window->sprCreatView();
    WindowHarness::clickCell(list, 1, 2);
    QTRY_VERIFY(list->hasFocus());
    QCoreApplication::processEvents();
    heard().clear();
    QTest::keyClick(m_harness->window.get(), Qt::Key_F, Qt::ControlModifier);
    auto* field = m_harness->window->findChild<QLineEdit*>(QStringLiteral("txtRecherche"));
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("ag"));
    QCOMPARE(m_harness->parts().sprCreat.activeRow(), 2); // Bague
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_harness->parts().sprCreat.activeRow(), 4); // Dague
    QCOMPARE(focusedCells(), 0);

    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_VERIFY(list->hasFocus());
    QCoreApplication::processEvents();
    QStringList cellsHeard;
    for (const Heard& h : heard())
        if (h.type == QAccessible::Focus && h.object == list && h.ofACell)
            cellsHeard << h.name;
    QCOMPARE(cellsHeard, QStringList{"Dague"});
    QCOMPARE(focusedCells(), 1);
}

void AccessibilityTest::slotBoxesAreCheckBoxes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Space") << "space";
    QTest::newRow("a click") << "click";
    QTest::newRow("the reader's toggle") << "action";
}

// A slot's box is a check box, ticked or not, and a tick is told; the box ticked from the
// reader switches "C+" on as a click does.
void AccessibilityTest::slotBoxesAreCheckBoxes()
{
    QFETCH(QString, how);
    GridView* slotTable = m_harness->window->sprValeursView();
    m_harness->select(1);
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(slotTable)->tableInterface();
    const QStringList loaded = loadedBoxes(1);
    for (int j = 0; j < loaded.size(); ++j) {
        QAccessibleInterface* box = table->cellAt(j, 0);
        QCOMPARE(box->role(), QAccessible::CheckBox);
        QVERIFY(box->state().checkable);
        QCOMPARE(bool(box->state().checked), loaded.at(j) == QLatin1String("1"));
        QCOMPARE(table->cellAt(j, 1)->role(), QAccessible::Cell);
        QVERIFY(!table->cellAt(j, 1)->state().checkable);
        QVERIFY(table->cellAt(j, 1)->actionInterface()->actionNames().isEmpty());
    }

    const int row = 1; // the second slot
    const bool wasTicked = loaded.at(row) == QLatin1String("1");
    QAccessibleInterface* box = table->cellAt(row, 0);
    const QString boxName = box->text(QAccessible::Name);
    WindowHarness::clickCell(slotTable, row + 1, 2);
    QTRY_VERIFY(slotTable->hasFocus());
    QCoreApplication::processEvents();
    heard().clear();
    if (how == QLatin1String("space")) {
        QTest::keyClick(slotTable, Qt::Key_Left);
        QTest::keyClick(slotTable, Qt::Key_Space);
    } else if (how == QLatin1String("click")) {
        WindowHarness::clickCell(slotTable, row + 1, 1);
    } else {
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    QCOMPARE(m_harness->panelBoxes().at(row), wasTicked ? "0" : "1");
    QCOMPARE(bool(table->cellAt(row, 0)->state().checked), !wasTicked);
    int told = 0;
    for (const Heard& h : heard())
        if (h.type == QAccessible::StateChanged && h.checkedChanged) {
            QCOMPARE(h.name, boxName);
            ++told;
        }
    QCOMPARE(told, 1);
    QVERIFY(m_harness->plusOn());
}

void AccessibilityTest::readOnlyBoxesAreNotEditable_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("the path box") << "txtFichierExt" << true;
    QTest::newRow("the class box") << "txtClasse" << true;
    QTest::newRow("the gold box") << "txtOR" << false;
    QTest::newRow("the name box") << "txtNewName" << false;
    QTest::newRow("a gold too long to edit") << "txtOR" << true;
}

// A reader offers typing only where typing goes in, and reads every box's text.
void AccessibilityTest::readOnlyBoxesAreNotEditable()
{
    QFETCH(QString, box);
    QFETCH(bool, readOnly);
    auto* edit = m_harness->window->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // Asked for before the box changes: the reader keeps the interface it got.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
    if (readOnly && box == QLatin1String("txtOR")) {
        // The panel shows a gold cost longer than a cell shows as read-only.
        QList<Line> lines = namedLines(Names);
        lines[3][1] = QString(1100, QLatin1Char('7'));
        m_harness->construct(m_harness->write(QStringLiteral("Long.txt"), lines));
    }
    m_harness->select(2);
    QCOMPARE(edit->isReadOnly(), readOnly);
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("abc"));
    QCOMPARE(a->role(), QAccessible::EditableText);
    QCOMPARE(bool(a->state().readOnly), readOnly);
    QCOMPARE(bool(a->state().editable), !readOnly);
    QCOMPARE(a->editableTextInterface() != nullptr, !readOnly);
    QAccessibleTextInterface* text = a->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), edit->text());
    QCOMPARE(a->text(QAccessible::Value), edit->text());
    QVERIFY(!a->text(QAccessible::Name).isEmpty());
}

void AccessibilityTest::defaultColourIsTheDesktopsBase_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light desktop") << false;
    QTest::newRow("dark desktop") << true;
}

// The colour construction takes as the cells' own is painted as the desktop's base colour,
// also where "C-" gives it back; the marker stays red, and the texts of the list, the slot
// table and the panel stand out from what they are painted on at 4.5 : 1, under Fusion.
void AccessibilityTest::defaultColourIsTheDesktopsBase()
{
    QFETCH(bool, dark);
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    MainParts& p = m_harness->parts();
    m_harness->window->setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    GridView* list = m_harness->window->sprCreatView();
    GridView* slotTable = m_harness->window->sprValeursView();
    QCOMPARE(p.lCouleurDefaut, quint32(Grid::DefaultBackColor));
    for (int line : {2, 3}) {
        m_harness->select(line);
        WindowHarness::clickCell(slotTable, 1, 1);
        WindowHarness::press(p.cmdPlus);
    }
    WindowHarness::press(p.cmdMoins); // line 3 back to the colour construction took
    WindowHarness::clickCell(list, 1, 2);
    QTest::qWait(20);

    QImage shot = list->viewport()->grab().toImage();
    QColor base = list->palette().color(QPalette::Base);
    auto at = [&](GridView* view, int row, int col) {
        const QRect r = view->visualRect(view->model()->index(row - 1, col - 1));
        return QColor(shot.pixel(r.right() - 3, r.top() + 2)); // clear of the text
    };
    auto text = [&](GridView* view, int row, int col) {
        return strongestIn(shot, view->visualRect(view->model()->index(row - 1, col - 1)), base);
    };
    QCOMPARE(at(list, 2, 1), QColor(255, 0, 0));
    for (int line : {3, 4}) {
        QCOMPARE(at(list, line, 1), base);
        QCOMPARE(at(list, line, 2), base);
        const double name = text(list, line, 2);
        QVERIFY2(name >= 4.5,
                 qPrintable(QStringLiteral("list line %1 at %2 : 1").arg(line).arg(name)));
    }

    shot = slotTable->viewport()->grab().toImage();
    base = slotTable->palette().color(QPalette::Base);
    const int slot = slotTable->currentIndex().row() == 1 ? 3 : 2; // not the current one
    QCOMPARE(at(slotTable, slot, 2), base);
    const double slotName = text(slotTable, slot, 2);
    QVERIFY2(slotName >= 4.5, qPrintable(QStringLiteral("slot name at %1 : 1").arg(slotName)));

    for (QWidget* box : {static_cast<QWidget*>(p.txtOR), static_cast<QWidget*>(p.txtClasse)}) {
        const QImage boxShot = box->grab().toImage();
        const QColor boxBase = box->palette().color(QPalette::Base);
        QCOMPARE(QColor(boxShot.pixel(3, box->height() / 2)), boxBase);
        const double boxText = strongestIn(boxShot, boxShot.rect().adjusted(2, 2, -2, -2), boxBase);
        QVERIFY2(boxText >= 4.5,
                 qPrintable(QStringLiteral("%1 at %2 : 1").arg(box->objectName()).arg(boxText)));
    }
    auto* label = m_harness->window->findChild<QLabel*>(QStringLiteral("Label19"));
    const QImage labelShot = label->grab().toImage();
    const QColor window = label->palette().color(QPalette::Window);
    QCOMPARE(QColor(labelShot.pixel(labelShot.width() - 2, 1)), window);
    const double caption = strongestIn(labelShot, labelShot.rect(), window);
    QVERIFY2(caption >= 4.5, qPrintable(QStringLiteral("caption at %1 : 1").arg(caption)));
    qInfo("%s: list %.2f, slot %.2f, caption %.2f : 1", dark ? "dark" : "light", text(list, 3, 2),
          slotName, caption);
    QApplication::setStyle(before);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
