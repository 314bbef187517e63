#include "code_page_choice.h"

#include "construction.h"
#include "main_parts.h"

#include <QAction>

namespace gildrake
{

QString codePageCaption(CodePage page)
{
    const QString name = codePageName(page);
    switch (page) {
    case CodePage::Windows1252:
        return QStringLiteral("Europe &occidentale (%1)").arg(name);
    case CodePage::Windows1250:
        return QStringLiteral("Europe &centrale (%1)").arg(name);
    case CodePage::Windows1251:
        return QStringLiteral("C&yrillique (%1)").arg(name);
    case CodePage::Windows1253:
        return QStringLiteral("&Grec (%1)").arg(name);
    case CodePage::Windows1254:
        return QStringLiteral("&Turc (%1)").arg(name);
    case CodePage::Windows1257:
        return QStringLiteral("&Balte (%1)").arg(name);
    case CodePage::Utf8:
        break;
    case CodePage::Utf16Le:
    case CodePage::Utf16Be:
        return name; // never in the menu: a BOM decides them
    }
    return QStringLiteral("&UTF-8");
}

void mnu_02_Click(MainParts& parts, std::optional<CodePage> page)
{
    CodePageChoice& choice = parts.codePages;
    const std::optional<CodePage> before = choice.byHand;
    choice.byHand = page;
    // Before any construction the choice only waits for the first one. A reload that does
    // not happen leaves the table in its page, and the menu must say so.
    if (!choice.builtFrom.isEmpty() &&
        constructFrom(parts, choice.builtFrom) != Construction::Built)
        choice.byHand = before;
    showCodePageChoice(parts);
}

void codePageLoaded(MainParts& parts, const QString& path)
{
    CodePageChoice& choice = parts.codePages;
    // A UTF-16 BOM decides whatever the choice: that much is found.
    if (!choice.byHand || isUtf16(parts.sprCache.codePage()))
        choice.found = parts.sprCache.codePage();
    else if (path != choice.builtFrom)
        choice.found.reset(); // read in the chosen page: what detection would say is unknown
    choice.builtFrom = path;
    showCodePageChoice(parts);
}

void showCodePageChoice(MainParts& parts)
{
    const CodePageChoice& choice = parts.codePages;
    CodePageMenu& menu = parts.mnu_02_items;
    if (!menu.automatic)
        return;
    QString automatic = QStringLiteral("&Automatique");
    if (choice.found)
        automatic += QStringLiteral(" (%1)").arg(codePageName(*choice.found));
    menu.automatic->setText(automatic);
    menu.automatic->setChecked(!choice.byHand);
    for (const auto& [page, action] : menu.pages)
        action->setChecked(choice.byHand == page);
}

} // namespace gildrake
