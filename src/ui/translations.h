#pragma once

class QCoreApplication;

namespace gildrake
{

// Puts Qt's own labels (file dialog, context menus) in French when the system has them.
void installTranslations(QCoreApplication& app);

} // namespace gildrake
