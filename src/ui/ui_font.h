#pragma once

#include <QFont>

namespace gildrake
{

enum class UiFont { Regular, Bold, FrameCaption };

// The windows' fonts, sized in pixels so that the designed layout holds at any screen DPI.
QFont uiFont(UiFont kind);

// The message boxes and dialogs take the same family at the system's own size: Windows
// falls back to a serif face for Qt's default where its usual faces are missing. Once per
// run, however often it is called: by the main window as it is built, or earlier while the
// title window waits (the font database's start costs more than the title's own paint).
void useUiFontFamilyEverywhere();

} // namespace gildrake
