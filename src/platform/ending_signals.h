#pragma once
// The signals that ask a program to end (SIGTERM from the session or kill, SIGINT from Ctrl+C,
// SIGHUP when the terminal goes) end it as Exit does: the handler only writes the signal's
// number to a pipe, and the event loop reads it and runs the ending, so the windows close and
// what the program leaves behind is tidied as on any exit. Once tidied, the process ends by
// that signal, as its default action would have ended it, so the one who sent it sees that.
// A second signal while the first is being handled takes the default action at once.
#include <functional>
#include <memory>

namespace platform {

class EndingSignals {
public:
    // Catches the signals from here on; one caught before `onSignal` waits for it.
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Runs `end` from the event loop (the innermost running, a modal dialog's too) once a
    // signal has been caught. Needs the application object.
    void onSignal(std::function<void()> end);

    // The signal caught so far, or 0.
    static int caught();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
