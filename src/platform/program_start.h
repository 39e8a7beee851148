#pragma once
#include <QString>

namespace platform {

// Starts a program by command line without waiting; never through a shell.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // windowState < 0: the desktop's default. False when nothing could be started.
    virtual bool shell(const QString& commandLine, int windowState = -1) = 0;
};

ProgramStarter& programs();
void setPrograms(ProgramStarter* starter);

} // namespace platform
