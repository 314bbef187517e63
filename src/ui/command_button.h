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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

} // namespace gildrake
