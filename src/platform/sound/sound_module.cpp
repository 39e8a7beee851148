#include "platform/sound/sound_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

extern "C" Q_DECL_EXPORT QObject* tarvolin_sound_start(QIODevice* samples, int sample, int channels,
                                                       int sampleRate, QObject* parent)
{
    using platform::sound::Sample;
    QAudioFormat format;
    switch (Sample(sample)) {
    case Sample::UInt8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case Sample::Int16: format.setSampleFormat(QAudioFormat::Int16); break;
    case Sample::Int32: format.setSampleFormat(QAudioFormat::Int32); break;
    case Sample::Float: format.setSampleFormat(QAudioFormat::Float); break;
    default: return nullptr;
    }
    format.setChannelCount(channels);
    format.setSampleRate(sampleRate);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format))
        return nullptr;
    auto* sink = new QAudioSink(device, format, parent);
    sink->start(samples);
    return sink;
}

// Checks the entry against the type the program calls it through.
[[maybe_unused]] static constexpr platform::sound::StartFunction kChecked = &tarvolin_sound_start;
