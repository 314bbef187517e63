/*
 * Searches the list for a typed text from a small bar, and adds the menu that drives it. Typing,
 * Return and the next and previous actions end in find(), which asks findListLine for a row,
 * colours the field by the outcome, moves the list's cursor and emits moved(). The text last
 * searched is kept in m_last, so a closed bar can still repeat a search. Esc goes through the
 * event filter, which ends in close().
 */
#include "find_bar.h"

#include "grid_view.h"
#include "ui_font.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace gildrake
{

namespace
{

const QString NothingFound = QStringLiteral("Aucun nom d'artefact ne contient ce texte");

} // namespace

FindBar::FindBar(MainParts& parts, GridView* list, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_list(list), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Rechercher :"), this);
    label->setObjectName(QStringLiteral("lblRecherche"));
    label->setFont(uiFont(UiFont::Regular));
    label->setBuddy(m_field);
    m_field->setObjectName(QStringLiteral("txtRecherche"));
    m_field->setFont(uiFont(UiFont::Regular));
    m_field->setAccessibleName(QStringLiteral("Rechercher un artefact"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("cmdFermerRecherche"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("Fermer la recherche (Échap)"));
    closeButton->setAccessibleName(QStringLiteral("Fermer la recherche"));
    closeButton->setAutoRaise(true);
    // Esc closes it from the keyboard; a stop in the focus order would only be in the way.
    closeButton->setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(4);
    row->addWidget(label);
    row->addWidget(m_field, 1);
    row->addWidget(closeButton);

    connect(m_field, &QLineEdit::textEdited, this, [this] { find(FindFrom::ThisLine); });
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    // An explicit hide keeps the bar closed when its parent is shown, and makes isHidden() true
    // until open().
    hide();
}

void FindBar::open()
{
    // Shown before the focus is asked for, since a hidden widget cannot take it at once; the old
    // text is selected so that typing replaces it.
    show();
    raise();
    m_field->selectAll();
    m_field->setFocus(Qt::ShortcutFocusReason);
}

void FindBar::findNext()
{
    find(FindFrom::NextLine);
}

void FindBar::findPrevious()
{
    find(FindFrom::PreviousLine);
}

void FindBar::find(FindFrom from)
{
    // An open bar searches what the field holds; a closed one repeats m_last, or opens when there
    // is nothing to repeat.
    if (!isHidden()) {
        m_last = m_field->text();
    } else if (m_last.isEmpty()) {
        open();
        return;
    }
    const int row = m_last.isEmpty() ? 0 : findListLine(m_parts, m_last, from);
    // An empty field looks for nothing, and finds nothing wrong either.
    showFound(row != 0 || m_last.isEmpty());
    // Row 0 stands for no match: the cursor stays and moved() is not emitted.
    if (row == 0)
        return;
    m_list->moveCursorTo(row);
    emit moved();
}

void FindBar::showFound(bool found)
{
    // The look alone says it: a message box would take the focus from the typing.
    QPalette look = palette();
    // The bar's own palette is the starting point, so a match restores the normal colour.
    if (!found)
        look.setColor(QPalette::Base, QColor(255, 204, 204));
    m_field->setPalette(look);
    const QString description = found ? QString() : NothingFound;
    // Each keystroke passes here; an unchanged description is not set again, which spares a
    // needless accessibility event.
    if (m_field->accessibleDescription() != description)
        m_field->setAccessibleDescription(description);
}

void FindBar::close()
{
    // The focus moves before the hide; hiding the focused field first would let Qt pass it to
    // another widget.
    m_list->setFocus(Qt::OtherFocusReason);
    hide();
}

// Esc closes on its release, as a button is pressed: the release would otherwise reach the
// list, whose key handler refreshes the panel.
bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress) {
                // A fresh press arms the flag and a repeat leaves it as it was, so an Esc held
                // since before the field had the focus does not close the bar on its release.
                m_escapePressed = !key->isAutoRepeat() || m_escapePressed;
            } else if (!key->isAutoRepeat() && m_escapePressed) {
                m_escapePressed = false;
                close();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void addFindMenu(QMenuBar* bar, FindBar* find)
{
    QMenu* menu = bar->addMenu(QStringLiteral("É&dition"));
    menu->setObjectName(QStringLiteral("mnu_03"));
    menu->setFont(uiFont(UiFont::Regular));
    menu->menuAction()->setObjectName(QStringLiteral("mnu_03"));
    struct Item {
        const char* name;
        QString caption;
        QKeySequence keys;
        void (FindBar::*run)();
    };
    const Item items[] = {
        {"mnu_03_1", QStringLiteral("&Rechercher…"), QKeySequence(Qt::CTRL | Qt::Key_F),
         &FindBar::open},
        {"mnu_03_2", QStringLiteral("Rechercher le &suivant"), QKeySequence(Qt::Key_F3),
         &FindBar::findNext},
        {"mnu_03_3", QStringLiteral("Rechercher le &précédent"),
         QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::findPrevious},
    };
    for (const Item& item : items) {
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(QLatin1StringView(item.name));
        action->setShortcut(item.keys);
        // The bar is the receiver, so it must not be null, and the connection ends with it.
        QObject::connect(action, &QAction::triggered, find, item.run);
    }
}

} // namespace gildrake
