#pragma once
// The start-up list read early: the catalogue the program is about to open is opened at once
// and its record source read on a thread of its own, while Qt connects to the display and the
// windows are built; the data-access control that then opens that file takes it over.
#include "files/paths.h"

#include <QString>

#include <memory>

namespace catalogue {

class Catalogue;

// Opens the file at a host path now and, on a thread of its own, the catalogue over it and the
// record source. A Jet file too once the application object exists (the helper is found beside
// the program, which is known from then on); before that only a SQLite file. Does nothing while
// an early read is under way.
void startEarlyRead(const files::HostPath& path, const QString& recordSource);

// The catalogue opened early for this host path, its read ended; nullptr when none was
// started for it. Either way the early read is over afterwards.
std::unique_ptr<Catalogue> takeEarlyRead(const files::HostPath& path);

} // namespace catalogue
