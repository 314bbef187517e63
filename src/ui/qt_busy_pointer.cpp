/*
 * Shows the wait cursor through the application's override stack, with m_busy matching each push
 * to one pop.
 */
#include "qt_busy_pointer.h"

#include <QApplication>
#include <QCursor>

namespace gildrake
{

QtBusyPointer::~QtBusyPointer()
{
    // Destroyed while busy, it takes its cursor off the stack.
    showDefault();
}

void QtBusyPointer::showBusy()
{
    if (m_busy)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_busy = true;
}

void QtBusyPointer::showDefault()
{
    if (!m_busy)
        return;
    QApplication::restoreOverrideCursor();
    m_busy = false;
}

} // namespace gildrake
