#pragma once

class QEvent;
class QLineEdit;
class QMenu;

namespace gildrake
{
struct MainParts;

// "Annuler" and "Rétablir" at the head of the menu, following the working table's history:
// their captions name the step they would undo or redo.
void addHistoryItems(QMenu* menu, MainParts& parts);

// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z while a text box has the focus act on its text, as a
// desktop's text boxes do, never on the table; true when the event was one of them.
bool textBoxTakesHistoryKey(QLineEdit* box, QEvent* event);

} // namespace gildrake
