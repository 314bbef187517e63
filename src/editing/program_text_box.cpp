#include "program_text_box.h"

namespace gildrake
{

ProgramTextBox::ProgramTextBox(int typingLimit, QWidget* parent)
    : QLineEdit(parent), m_typingLimit(typingLimit)
{
    setMaxLength(typingLimit);
    // Every edit by the user narrows the box to what it holds, so typing never goes past the
    // limit, even in a box the program widened.
    // Only a change of the limit: setting one sets the text anew, which empties the box's
    // undo history, and Ctrl+Z would then take back nothing typed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int limit = qMax(m_typingLimit, int(text.size()));
        if (maxLength() != limit)
            setMaxLength(limit);
    });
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
