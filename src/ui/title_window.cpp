#include "title_window.h"

#include "main_window.h"
#include "resources.h"
#include "translations.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace gildrake
{

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2,
                 area.y() + (area.height() - frame.height()) / 2);
}

namespace
{

// Its caption says nothing to a screen reader's user, who must still learn how to go on. Told
// by an interface of its own rather than setAccessibleDescription(), whose change event
// starts the screen readers' bridge, and its talk on the session bus, before the picture is
// painted.
class TitleInterface : public QAccessibleWidget
{
public:
    explicit TitleInterface(QWidget* window) : QAccessibleWidget(window) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return QStringLiteral(
                "Appuyez sur Entrée ou sur Espace, ou cliquez, pour ouvrir le programme.");
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* makeTitleInterface(const QString& className, QObject* object)
{
    if (className != QLatin1StringView(TitleWindow::staticMetaObject.className()))
        return nullptr;
    auto* window = qobject_cast<QWidget*>(object);
    return window ? new TitleInterface(window) : nullptr;
}

} // namespace

TitleWindow::TitleWindow(QWidget* parent)
    // A splash screen has no frame and, for every EWMH window manager and task bar, no
    // task-bar button.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    initResources();
    setObjectName(QStringLiteral("frmDebut"));
    setWindowTitle(QStringLiteral("Form1"));
    static const bool interfaceInstalled = (QAccessible::installFactory(makeTitleInterface), true);
    Q_UNUSED(interfaceInstalled);
    setFixedSize(399, 199);
    m_picture = QPixmap(QStringLiteral(":/gildrake/title.jpg"));
    centreOnScreen(this);
}

void TitleWindow::setSeams(Dialogs* dialogs, BusyPointer* pointer)
{
    m_dialogs = dialogs;
    m_pointer = pointer;
}

void TitleWindow::paintEvent(QPaintEvent*)
{
    // Natural size from the top-left corner: the picture is a little larger than the
    // window and its edge is cut off.
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (!m_clicked && !m_warmthAdded) {
        m_warmthAdded = true;
        m_warmth.add(installTranslations);
        addProcessWarmth(m_warmth);
        m_warmth.start();
    }
}

// Window managers give no focus of their own to a splash screen; without it the keys that
// open the program would reach nothing.
void TitleWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
}

void TitleWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void TitleWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(event->position().toPoint()))
        Form_Click();
}

namespace
{

bool opensTheProgram(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

// As with the mouse, the release decides; so the release does not land in the main window.
void TitleWindow::keyPressEvent(QKeyEvent* event)
{
    if (!opensTheProgram(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        m_pressedKey = event->key();
}

void TitleWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!opensTheProgram(event->key())) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (event->isAutoRepeat() || event->key() != m_pressedKey)
        return;
    m_pressedKey = 0;
    Form_Click();
}

void TitleWindow::Form_Click()
{
    // The main window is loaded once per run, however fast the user clicks again.
    if (m_clicked)
        return;
    m_clicked = true;
    // The main window's own first paint must not wait for any of it.
    m_warmth.stop();
    auto* main = new MainWindow(m_dialogs, m_pointer);
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->setTitleWindow(this);
    main->setStartFile(m_startFile);
    main->show();
    // Form_Load has hidden this window and scheduled its deletion: touch nothing here.
}

} // namespace gildrake
