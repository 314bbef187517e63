#pragma once

namespace gildrake
{

// Puts Qt's own labels (file dialog, context menus) in French when the system has them. Once
// per process, whoever asks first: the title window shows none of them, so it is not waited
// for before the picture.
void installTranslations();

} // namespace gildrake
