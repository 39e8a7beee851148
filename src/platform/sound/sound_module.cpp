#include "platform/sound/sound_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <climits>

namespace {

// How far ahead of the sound server we keep it supplied: a start-up that holds our event loop
// for a second or more must not make the sound stutter.
constexpr qint64 kAheadUs = 2000000;
constexpr std::chrono::milliseconds kFeedEvery{100};

// Closes the stream, so that the sound server lets the device suspend and the mixer no longer
// lists the program as playing.
void finish(QAudioSink* sink)
{
    QObject::disconnect(sink, &QAudioSink::stateChanged, nullptr, nullptr);
    sink->stop();
    sink->deleteLater();
}

// Hands the server up to `bytes` more of the samples; false once they have run out.
bool feed(QIODevice* samples, QIODevice* out, qint64 bytes, int frame)
{
    bytes -= bytes % frame;
    QByteArray chunk;
    while (bytes > 0 && !samples->atEnd()) {
        chunk.resize(qMin<qint64>(bytes, 64 * 1024));
        const qint64 n = samples->read(chunk.data(), chunk.size());
        if (n <= 0)
            break;
        if (out->write(chunk.constData(), n) != n)
            return false;
        bytes -= n;
    }
    return !samples->atEnd();
}

} // namespace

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
    const qint64 ahead = format.bytesForDuration(kAheadUs);
    sink->setBufferSize(qsizetype(ahead));
    // Written to, rather than reading from us: the first two seconds go to the server at once.
    QIODevice* out = sink->start();
    if (!out || sink->state() == QAudio::StoppedState) {
        delete sink;
        return nullptr;
    }
    const int frame = format.bytesPerFrame();
    // Should the idle state below never come (a server that stalls, another backend), the
    // stream still ends a while after the sound would have.
    const qint64 lengthMs =
        format.durationForBytes(int(qMin<qint64>(samples->bytesAvailable(), INT_MAX))) / 1000;
    QTimer::singleShot(std::chrono::milliseconds(lengthMs + 3000), sink, [sink] { finish(sink); });
    // The sink goes idle once the server has played all it was given; at the end of the
    // samples that is the end of the sound.
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink, samples](QAudio::State state) {
        if (state == QAudio::StoppedState || (state == QAudio::IdleState && samples->atEnd()))
            finish(sink);
    });
    if (feed(samples, out, ahead, frame)) {
        // From then on, as much as the server has played since.
        auto* feeder = new QTimer(sink);
        feeder->setInterval(kFeedEvery);
        QObject::connect(feeder, &QTimer::timeout, sink, [sink, samples, out, frame, feeder] {
            if (!feed(samples, out, sink->bytesFree(), frame))
                feeder->stop();
        });
        feeder->start();
    }
    return sink;
}

// Checks the entry against the type the program calls it through.
[[maybe_unused]] static constexpr platform::sound::StartFunction kChecked = &tarvolin_sound_start;
