#pragma once

#include <QFont>

namespace gildrake
{

enum class UiFont { Regular, Bold, FrameCaption };

// The windows' fonts, sized in pixels so that the designed layout holds at any screen DPI.
QFont uiFont(UiFont kind);

// The message boxes and dialogs take the same family at the system's own size: Windows
// falls back to a serif face for Qt's default where its usual faces are missing.
void useUiFontFamilyEverywhere();

} // namespace gildrake
