#pragma once
// Program start over QProcess; services_qt.cpp makes it the default.
#include "platform/program_start.h"

namespace platform {

// How a command line is read, as the desktop we re-create read it but never through a shell:
// - "notepad <path>": the desktop's text editor (xdg-open; notepad on Windows) is given the
//   host path of everything after the blank, taken as one DOS path. The file must exist.
// - otherwise the program is the longest part of the line, from its start to a blank or to
//   its end, that names an existing file (a leading double-quoted part is taken whole);
//   whatever follows is handed over as one argument. No program file, no start.
// - a .exe or .com is started through wine where the desktop cannot run it directly; without
//   wine on the PATH it fails as a missing program does. Another file must be executable.
// A program starts in its own directory, where programs on a CD look for their companions;
// the editor starts in ours. The window state is left to the desktop. Nothing waits for
// the started program.
class QtPrograms final : public ProgramStarter {
public:
    bool shell(const QString& commandLine, int windowState) override;
};

} // namespace platform
