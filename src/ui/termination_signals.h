#pragma once

#include <QObject>

class QSocketNotifier;

namespace gildrake
{

// SIGTERM (a logout, kill), SIGHUP (the terminal closed) and SIGINT (Ctrl+C), caught the way
// Qt advises for Unix signals: the handler only writes the signal's number to a socket pair,
// and a QSocketNotifier hands it to the event loop, where the program may save its work.
// A signal ignored when the program started (nohup) stays ignored. SIGXFSZ is ignored, so
// that a write over the file size limit fails and is reported instead of ending the program.
// Elsewhere than on Unix nothing is caught: a session's end comes as commitDataRequest.
// One instance at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process the way the signal would have, so the parent sees why it ended.
    [[noreturn]] static void endBy(int signalNumber);

signals:
    void arrived(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

// The connection to the X server broke (a crashed display server, a dropped remote session):
// Qt's xcb plugin ends the process with exit(1) from its event processing, itself or through
// Xlib's I/O error handler, and sends no Qt signal or event first, so a function run by exit()
// is the only hook left. While an instance lives, exit() runs rescue, once. The display is gone
// by then, so rescue may touch no widget and make no X call; and exit() has already destroyed
// the statics made after the first instance, Qt's among them, so it may rely on none of them.
// A normal end destroys the instance before exit() comes, and endBy() ends by the signal or
// _Exit, which run no such function. Elsewhere than on X, an exit() that comes rescues the
// same way. One instance at a time.
class RescueAtExit
{
public:
    explicit RescueAtExit(void (*rescue)());
    ~RescueAtExit();
    RescueAtExit(const RescueAtExit&) = delete;
    RescueAtExit& operator=(const RescueAtExit&) = delete;
};

} // namespace gildrake
