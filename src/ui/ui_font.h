#pragma once

#include <QFont>

namespace gildrake
{

enum class UiFont { Regular, Bold, FrameCaption };

// The windows' fonts, sized in pixels so that the designed layout holds at any screen DPI.
QFont uiFont(UiFont kind);

} // namespace gildrake
