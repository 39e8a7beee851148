#pragma once
#include <QString>
#include <QtGlobal>

// The application-wide values: one instance each for the whole run.
namespace common {

extern QString StartDir; // current directory at start-up, lower case, no trailing blanks
extern QString CdRoot; // first configuration value: prefix of every CD path
extern QString InstallDir; // second configuration value: holds the catalogue
extern QString UtilityDir; // the chosen game's utility directory, trimmed, upper case
extern qint16 PublishersLoaded;

// Back to the start-of-run state (tests run many start-ups in one process).
void resetApplicationValues();

} // namespace common
