#pragma once
// Program start over QProcess; services_qt.cpp makes it the default.
#include "platform/program_start.h"

namespace platform {

// How a command line is read, never through a shell:
// - "notepad <path>": the desktop's text editor (xdg-open; notepad on Windows) opens
//   everything after the blank, taken as one DOS path. The file must exist. On Linux the
//   editor gets a UTF-8 copy of the Windows-1252 text, and the desktop's start-up notification
//   so that an editor already running comes to the front; xdg-open's exit status says whether
//   the file opened, and a failure arrives as failedLater.
// - "<program>" in double quotes, then one argument (all that follows, blanks and all).
// - otherwise the whole line is the program: "E:\Disc One\catalog.exe" runs that file or
//   nothing, never "E:\Disc" with the rest as its argument.
// - a .exe or .com runs through wine where the desktop cannot run it directly, if the header
//   names a kind the installed wine runs (32-bit for DOS, 16-bit and 32-bit Windows programs,
//   64-bit for 64-bit ones); wine itself says nothing when it cannot, so this is decided
//   before the start. Without wine on the PATH it fails as a missing program does. Another
//   file must be executable.
// A program starts in its own directory, where programs on a CD look for their companions;
// the editor starts in ours. The window state is left to the desktop. Nothing waits for a
// started program.
// A program inside a CD image runs from a copy of its directory, made on a thread of its own
// while the window goes on; a copy that does not fit the temporary directory's free space, or
// could not be written whole, is a failed start, and lastRefusal() says what it needed.
class QtPrograms final : public ProgramStarter {
public:
    bool start(const QString& commandLine, int windowState, QObject* context,
               std::function<void()> failedLater) override;
    QString lastRefusal() const override { return m_lastRefusal; }

private:
    QString m_lastRefusal;
};

} // namespace platform
