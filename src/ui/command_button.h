#pragma once

#include <QPushButton>

namespace gildrake
{

// A push button that Return and Enter press as Space does, as players of the original's
// platform expect: down on the press, a click on the release.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // The button as the style paints it in an active window, pressed or not, with the focus
    // or not, under the pointer or not; painted off the screen, the button is left as it was.
    QPixmap paintLook(bool down, bool focus, bool hover) const;
    // Paints each look a click gives the button: the style keeps every look it has painted
    // once, so that the first click paints as fast as the next ones.
    void rehearseClickLooks() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

} // namespace gildrake
