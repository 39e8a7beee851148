#pragma once
// The one entry of the sound module (libtarvolin_sound), which alone links Qt Multimedia.
class QIODevice;
class QObject;

namespace platform::sound {

enum class Sample : int { UInt8 = 1, Int16 = 2, Int32 = 3, Float = 4 };

// Starts playing the samples on the default output; the returned player is a child of
// parent, stops when deleted, and deletes itself once the samples have played out (its stream
// with the sound server closes then). Null when there is no output or it cannot play the format.
using StartFunction = QObject* (*)(QIODevice* samples, int sample, int channels, int sampleRate,
                                   QObject* parent);
inline constexpr char kStartSymbol[] = "tarvolin_sound_start";

} // namespace platform::sound
