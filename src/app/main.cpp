/*
 * Parses the command line first, then either hands over to the program, whose status it returns,
 * prints a text, or runs the set-up. A bad command line exits with 2 and a failed set-up with 1,
 * both explained on stderr.
 */
#include "main/program.h"
#include "setup/command_line.h"
#include "setup/setup.h"

#include <cstdio>

namespace {

// Adds no newline: callers bring their own.
void print(std::FILE* to, const QString& text) { std::fputs(text.toLocal8Bit().constData(), to); }

} // namespace

int main(int argc, char** argv)
{
    const setup::CommandLine line = setup::parseCommandLine(argc, argv);
    switch (line.action) {
    case setup::CommandLine::Action::Run: return runProgram(argc, argv);
    case setup::CommandLine::Action::Help: print(stdout, setup::usageText()); return 0;
    case setup::CommandLine::Action::Version: print(stdout, setup::versionText()); return 0;
    case setup::CommandLine::Action::Error:
        print(stderr, QStringLiteral("tarvolin: %1\n\n").arg(line.error) + setup::usageText());
        return 2;
    case setup::CommandLine::Action::Setup: break;
    }
    const setup::Result result =
        setup::setUp({line.source, line.catalogue}, setup::Places::fromEnvironment());
    // Listed before the outcome is tested, so a failed set-up still reports any entries in
    // written.
    for (const QString& written : result.written)
        print(stdout, written + u'\n');
    if (!result.ok) {
        print(stderr, QStringLiteral("tarvolin: %1\n").arg(result.error));
        return 1;
    }
    return 0;
}
