#pragma once
// The program's command line: its own few options, and Qt's, which are left for Qt to take.
#include <QString>
#include <QStringList>

namespace setup {

struct CommandLine {
    enum class Action { Run, Help, Version, Setup, Error };
    Action action = Action::Run;
    QString source; // --setup SOURCE
    QString catalogue; // --catalogue FILE
    QString error; // for Error: what is wrong, in one line
};

// The arguments after the program's name.
CommandLine parseCommandLine(const QStringList& arguments);
CommandLine parseCommandLine(int argc, char** argv);

QString usageText();
QString versionText();

} // namespace setup
