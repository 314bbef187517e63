#pragma once

#include "idle_warmth.h"

#include <QPixmap>
#include <QWidget>

namespace gildrake
{

class Dialogs;
class BusyPointer;

// frmDebut: a borderless picture in the middle of the screen that waits for a click, or for
// Return, Enter or Space from a player on the keyboard.
class TitleWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TitleWindow(QWidget* parent = nullptr);

    // Shows the main window; its load step closes this window.
    void Form_Click();

    // Seams handed on to the main window (null: the window's own Qt implementations).
    void setSeams(Dialogs* dialogs, BusyPointer* pointer);
    // The table named on the command line, handed on to the main window.
    void setStartFile(const QString& path) { m_startFile = path; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QPixmap m_picture;
    bool m_pressed = false;
    int m_pressedKey = 0;
    bool m_clicked = false;
    Dialogs* m_dialogs = nullptr;
    BusyPointer* m_pointer = nullptr;
    QString m_startFile;
    // Begins once the picture is painted, while the player looks at it.
    IdleWarmth m_warmth;
    bool m_warmthAdded = false;
};

// Puts a top-level window in the middle of the screen it would open on.
void centreOnScreen(QWidget* window);

} // namespace gildrake
