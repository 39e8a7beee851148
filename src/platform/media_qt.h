#pragma once
// The media interpreter; services_qt.cpp makes it the default. The sound itself goes out
// through Qt Multimedia in the sound module (sound/), loaded when the first sound begins.
#include "platform/media.h"

#include <QPointer>

class QObject;

namespace platform {

// Where the sound module lies ("" where it is missing: then nothing plays).
QString soundModulePath();

class QtMedia final : public MediaService {
public:
    // "play <path>": a PCM WAV file (8, 16 or 32 bits, or 32-bit float) is played from the
    // event loop, once start-up has handed over to it. False for any other command, and for
    // a file that is missing, not a regular file or no WAV we can play. The sound device is
    // looked for only when playing begins; without one nothing plays and nothing is shown.
    bool mciExecute(const QString& command) override;

private:
    QPointer<QObject> m_playing; // the sound being played (or waiting to begin)
};

} // namespace platform
