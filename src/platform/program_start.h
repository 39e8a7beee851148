#pragma once
#include <QString>

#include <functional>

class QObject;

namespace platform {

// Starts a program by command line without waiting for it; never through a shell.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // windowState < 0: the desktop's default. False when nothing could be started. A start
    // that fails once under way (the desktop finds no application for a document) calls
    // failedLater from the event loop, unless `context` is gone by then.
    virtual bool start(const QString& commandLine, int windowState = -1, QObject* context = nullptr,
                       std::function<void()> failedLater = {}) = 0;
    // Why the last start that returned false failed, where the user should learn more than
    // that it did (the copy it needed does not fit the temporary directory); "" otherwise.
    virtual QString lastRefusal() const { return {}; }
};

ProgramStarter& programs();
void setPrograms(ProgramStarter* starter);

} // namespace platform
