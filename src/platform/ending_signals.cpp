#include "platform/ending_signals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<int> g_caught{0};

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe from the handler to the event loop: made once, kept for the process.
int g_pipe[2] = {-1, -1};

void setAction(int sig, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
}

extern "C" void onEndingSignal(int sig)
{
    const int saved = errno;
    int none = 0;
    if (g_caught.compare_exchange_strong(none, sig)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
        // The same signal again ends the run at once, where the first waits on a long step.
        setAction(sig, SIG_DFL);
    }
    errno = saved;
}

// After the last destructor that tidies (the private temporary directory's among them): the
// process ends as the signal's default action would have ended it.
void endByCaughtSignal()
{
    const int sig = g_caught.load();
    if (sig == 0)
        return;
    setAction(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

bool makePipe()
{
    if (::pipe(g_pipe) != 0)
        return false;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}
#endif

} // namespace

struct EndingSignals::Impl {
    QPointer<QSocketNotifier> notifier; // the application's: it goes with the event loops
    std::function<void()> end;
};

EndingSignals::EndingSignals() : d(std::make_unique<Impl>())
{
#ifdef Q_OS_UNIX
    // Registered before anything that tidies at exit is made, so it runs after all of them.
    static const bool ready = makePipe() && std::atexit(endByCaughtSignal) == 0;
    if (!ready)
        return;
    for (int sig : kSignals) {
        if (g_caught.load() != sig)
            setAction(sig, onEndingSignal);
    }
#endif
}

EndingSignals::~EndingSignals()
{
#ifdef Q_OS_UNIX
    for (int sig : kSignals)
        setAction(sig, SIG_DFL);
#endif
    delete d->notifier.data();
}

void EndingSignals::onSignal(std::function<void()> end)
{
    d->end = std::move(end);
#ifdef Q_OS_UNIX
    if (g_pipe[0] < 0 || d->notifier)
        return;
    d->notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(d->notifier, &QSocketNotifier::activated, d->notifier, [this] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {}
        // Once only: the ending runs its own event loops (windows closing) before it returns.
        d->notifier->setEnabled(false);
        if (d->end)
            d->end();
    });
#endif
}

int EndingSignals::caught() { return g_caught.load(); }

} // namespace platform
