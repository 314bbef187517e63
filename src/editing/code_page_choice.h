#pragma once

#include "tables/code_page.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QAction;

namespace gildrake
{
struct MainParts;

// What the "Encodage" menu holds: the page the player chose, and what the last construction
// found. Nothing of it is kept between runs.
struct CodePageChoice {
    std::optional<CodePage> byHand; // none: each table is read in the page detected for it
    std::optional<CodePage> found;  // detected for the file built last, once it was read so
    QString builtFrom;              // the file of the last construction that loaded one
};

// The menu's items, built by the window and captioned and checked from here.
struct CodePageMenu {
    QAction* automatic = nullptr;
    std::vector<std::pair<CodePage, QAction*>> pages;
};

QString codePageCaption(CodePage page);

// The handler of every item: "Automatique" passes no page. Reads the last construction's file
// again in the new page, asking first when changes are unsaved; when that does not happen,
// the choice goes back to the one the table was read with.
void mnu_02_Click(MainParts& parts, std::optional<CodePage> page);

// Construction has just loaded the file at path into the working table.
void codePageLoaded(MainParts& parts, const QString& path);

// Puts the checks and the caption of "Automatique" in line with the choice.
void showCodePageChoice(MainParts& parts);

} // namespace gildrake
