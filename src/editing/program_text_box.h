#pragma once

#include <QLineEdit>

namespace gildrake
{

// A box with a length limit for typing that still shows whole every text the program puts
// in (a table cell, a name from a path). QLineEdit::setText would cut such a text to
// maxLength, so setProgramText widens the box just enough for it and narrows it back to the
// typing limit for the next text that fits.
class ProgramTextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit ProgramTextBox(int typingLimit, QWidget* parent = nullptr);

    void setProgramText(const QString& text);

private:
    int m_typingLimit;
};

} // namespace gildrake
