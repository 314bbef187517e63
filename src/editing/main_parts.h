#pragma once

#include "code_page_choice.h"
#include "program_text_box.h"
#include "seams.h"
#include "tables/grid.h"
#include "unsaved_changes.h"

#include <QString>
#include <QtGlobal>

class QAction;
class QGroupBox;
class QPushButton;
class QWidget;

namespace gildrake
{

// What the main window owns, under the names the user's documents give. Every handler
// takes this by reference; the window builds it and wires its controls' events. A copy
// would edit tables that no window shows, so there is none.
struct MainParts {
    MainParts() = default;
    Q_DISABLE_COPY_MOVE(MainParts)

    // The four tables.
    Grid sprCache;   // working table (hidden)
    Grid sprSauve;   // backup table (hidden)
    Grid sprCreat;   // artifact list
    Grid sprValeurs; // slot table inside the panel

    // Editing state.
    QString sFichier;
    quint32 lCouleurDefaut = 0;
    int iColRepere = 0;
    UnsavedChanges unsaved;
    CodePageChoice codePages;

    // Controls, owned by the window.
    QLineEdit* txtFichierExt = nullptr;
    QPushButton* cmdoFic = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdConstruct = nullptr;
    QWidget* sprCreatView = nullptr; // the list as shown: the focus goes there after "C-"
    QPushButton* cmdPlus = nullptr;
    QPushButton* cmdMoins = nullptr;
    ProgramTextBox* txtNewName = nullptr;
    QGroupBox* fraRESS = nullptr;
    ProgramTextBox* txtOR = nullptr;
    ProgramTextBox* txtClasse = nullptr;
    QPushButton* cmdCreer = nullptr;
    QAction* mnu_01 = nullptr; // the menu's own action: disabling it greys the title
    QAction* mnu_01_1 = nullptr;
    QAction* mnu_01_2 = nullptr;
    QAction* mnu_02 = nullptr; // "&Encodage"
    CodePageMenu mnu_02_items;

    // The desktop's parts (seams.h): the window's own, or a test's.
    Dialogs* dialogs = nullptr;
    BusyPointer* pointer = nullptr;
    WorkFolder workFolder; // the window takes files/work_folder.h's choice
    QString
        documentsFolder; // the player's Documents: where "..." first opens for an installed copy
    QString lastTableFolder; // the folder of the last file chosen with "..." or dropped
};

} // namespace gildrake
