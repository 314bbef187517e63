#pragma once

#include <QString>

namespace gildrake
{

// The reason a file operation failed, in French for the player: from the system's error
// number when it is one we know, else the toolkit's own (English) text.
QString fileErrorText(int systemError, const QString& toolkitText);

} // namespace gildrake
