#include "program_text_box.h"

namespace gildrake
{

ProgramTextBox::ProgramTextBox(int typingLimit, QWidget* parent)
    : QLineEdit(parent), m_typingLimit(typingLimit)
{
    setMaxLength(typingLimit);
    // Every edit by the user narrows the box to what it holds, so typing never goes past the
    // limit, even in a box the program widened.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { setMaxLength(qMax(m_typingLimit, int(text.size()))); });
}

void ProgramTextBox::setProgramText(const QString& text)
{
    if (text.size() > m_typingLimit) {
        // Widen before setting: setMaxLength never cuts a text that already fits.
        setMaxLength(int(text.size()));
        setText(text);
    } else {
        // Set before narrowing, for the same reason.
        setText(text);
        setMaxLength(m_typingLimit);
    }
}

} // namespace gildrake
