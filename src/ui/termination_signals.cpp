#include "termination_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace gildrake
{

#ifdef Q_OS_UNIX
namespace
{

constexpr int Caught[] = {SIGTERM, SIGHUP, SIGINT};
int g_pair[2] = {-1, -1}; // the handler writes to [0], the notifier reads [1]

extern "C" void onTerminationSignal(int signalNumber)
{
    // Only what is safe in a handler: one write, errno kept for the code it interrupted.
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
    errno = savedErrno;
}

void setFlags(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    ::signal(SIGXFSZ, SIG_IGN);
    // A write to an X server that just went away would end the program by SIGPIPE before Qt
    // sees the broken connection and calls exit(), and so before the rescue run by exit().
    ::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pair) != 0)
        return; // the signals keep their default: the program ends as before
    setFlags(g_pair[0]);
    setFlags(g_pair[1]);
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        const ssize_t n = ::read(g_pair[1], bytes, sizeof bytes);
        // A second signal before the first was handled (a logout sends SIGTERM then SIGHUP)
        // asks for the same thing.
        if (n > 0)
            emit arrived(int(bytes[0]));
    });
    for (const int signalNumber : Caught) {
        struct sigaction action = {};
        if (::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (const int signalNumber : Caught) {
        struct sigaction action = {};
        if (::sigaction(signalNumber, nullptr, &action) == 0 &&
            action.sa_handler == onTerminationSignal)
            ::signal(signalNumber, SIG_DFL);
    }
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pair) {
        ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::endBy(int signalNumber)
{
    ::signal(signalNumber, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}
#else
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::endBy(int signalNumber)
{
    std::_Exit(128 + signalNumber);
}
#endif

namespace
{

std::atomic<void (*)()> g_rescueAtExit = nullptr;

extern "C" void runRescueAtExit()
{
    if (void (*rescue)() = g_rescueAtExit.exchange(nullptr))
        rescue();
}

} // namespace

RescueAtExit::RescueAtExit(void (*rescue)())
{
    // exit() runs a function as often as it was registered: once for the process.
    static const bool registered = std::atexit(runRescueAtExit) == 0;
    if (registered)
        g_rescueAtExit = rescue;
}

RescueAtExit::~RescueAtExit()
{
    g_rescueAtExit = nullptr;
}

} // namespace gildrake
