/*
 * Builds an exclusive group of checkable actions, the automatic one first and then one per code
 * page, and stores them in parts before showCodePageChoice runs on it.
 */
#include "code_page_menu.h"

#include "editing/code_page_choice.h"
#include "editing/main_parts.h"
#include "ui_font.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace gildrake
{

void addCodePageMenu(QMenuBar* bar, MainParts& parts)
{
    QMenu* menu = bar->addMenu(QStringLiteral("&Encodage"));
    menu->setObjectName(QStringLiteral("mnu_02"));
    menu->setFont(uiFont(UiFont::Regular));
    parts.mnu_02 = menu->menuAction();
    parts.mnu_02->setObjectName(QStringLiteral("mnu_02"));

    auto* group = new QActionGroup(menu);
    int item = 0;
    // The counter names the actions in the order of the calls: the automatic one is mnu_02_0, the
    // first page mnu_02_1. An item put before others renames them.
    const auto addItem = [&](const QString& caption, std::optional<CodePage> page) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QStringLiteral("mnu_02_%1").arg(item++));
        action->setCheckable(true);
        group->addAction(action);
        // The page is copied but parts is held by reference, so it must outlive the menu's
        // actions.
        QObject::connect(action, &QAction::triggered, menu,
                         [&parts, page] { mnu_02_Click(parts, page); });
        return action;
    };
    CodePageMenu& items = parts.mnu_02_items;
    items.automatic = addItem(QStringLiteral("&Automatique"), std::nullopt);
    menu->addSeparator();
    for (CodePage page : ChoosableCodePages)
        items.pages.emplace_back(page, addItem(codePageCaption(page), page));
    showCodePageChoice(parts);
}

} // namespace gildrake
