#pragma once

namespace gildrake
{

// What screen readers are told of the grids and the text boxes; installed once, before the
// first of them is asked for. Qt's own interfaces for a table view and a line edit are
// private classes that cannot be derived from, and they say what is wrong here: every
// current cell holds the focus (the panel's slot table, refreshed while the keyboard is in
// the list, would claim it too), a check-box cell is a plain cell (the bridge does not pass
// its checkable state), and a read-only box is also editable. A factory replaces both.
void installAccessibleInterfaces();

} // namespace gildrake
