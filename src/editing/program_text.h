#pragma once

#include <QString>

class QLineEdit;

namespace gildrake
{

// Puts a text the program owns (a table cell, a name from a path) into a box with a length
// limit. QLineEdit::setText would cut it to maxLength; the limit is there for typing, so the
// box is widened just enough for this text and narrowed back to its designed limit for the
// next text that fits.
void setProgramText(QLineEdit* box, const QString& text);

} // namespace gildrake
