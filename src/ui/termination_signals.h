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

} // namespace gildrake
