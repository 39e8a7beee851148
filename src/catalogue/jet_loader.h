#pragma once
// Runs the Jet helper (tarvolin-jet) on one table of a Jet file and feeds its stream to a sink.
#include "catalogue/jet_stream.h"

#include <QString>

namespace catalogue::jet {

struct HelperSettings {
    QString program; // empty: tarvolin-jet beside the running program
    int idleTimeoutMs = 10000; // longest silence before the helper counts as hung
    int totalTimeoutMs = 120000;
    qint64 maxStreamBytes = qint64(512) << 20;
};

// What loadTable uses; tests point it at stand-in helpers and shorten the limits.
HelperSettings helperSettings();
void setHelperSettings(const HelperSettings& settings);

// The helper's path as it will be started.
QString helperProgram();

// `checkedFd` is the file already opened and checked (regular_file.h): the helper reads that
// very file through it, whatever stands under the name by then. -1 hands it the name.
// True when the helper ran to its end with status 0 and sent one whole, well-formed stream
// that the sink accepted. A helper that cannot start, crashes, exits non-zero, stays silent
// past the limit, or sends garbage, too much or too little gives false; it is killed if it
// still runs. Nothing is written to disk.
bool loadTable(const QString& hostFile, int checkedFd, const QString& table, StreamSink& sink);

} // namespace catalogue::jet
