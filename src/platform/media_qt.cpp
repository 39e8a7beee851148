#include "platform/media_qt.h"

#include "files/file_access.h"
#include "files/program_files.h"
#include "platform/sound/sound_module.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QLibrary>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <optional>

namespace platform {

namespace {

struct SampleFormat {
    sound::Sample sample;
    int channels;
    int rate;
    int bytesPerFrame;
};

// Where the samples of a WAV file lie, and how to play them.
struct WavLayout {
    SampleFormat format;
    qint64 dataStart = 0;
    qint64 dataSize = 0;
};

bool readExactly(QIODevice& file, char* into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(into + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

std::optional<SampleFormat> pcmFormat(const QByteArray& fmt)
{
    if (fmt.size() < 16)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(fmt.constData());
    quint16 tag = qFromLittleEndian<quint16>(p);
    const quint16 channels = qFromLittleEndian<quint16>(p + 2);
    const quint32 rate = qFromLittleEndian<quint32>(p + 4);
    const quint16 blockAlign = qFromLittleEndian<quint16>(p + 12);
    const quint16 bits = qFromLittleEndian<quint16>(p + 14);
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format.
    if (tag == 0xFFFE && fmt.size() >= 26)
        tag = qFromLittleEndian<quint16>(p + 24);
    std::optional<sound::Sample> sample;
    if (tag == 1 && bits == 8)
        sample = sound::Sample::UInt8;
    else if (tag == 1 && bits == 16)
        sample = sound::Sample::Int16;
    else if (tag == 1 && bits == 32)
        sample = sound::Sample::Int32;
    else if (tag == 3 && bits == 32)
        sample = sound::Sample::Float;
    if (!sample || channels < 1 || channels > 8 || rate < 1000 || rate > 384000 ||
        blockAlign != channels * (bits / 8))
        return std::nullopt;
    return SampleFormat{*sample, channels, int(rate), int(blockAlign)};
}

// Walks the RIFF chunks to "fmt " and "data". A data chunk that claims more than the file
// holds (a cut-off copy, a streaming header) plays what is there.
std::optional<WavLayout> readLayout(QIODevice& file)
{
    char head[12];
    if (!readExactly(file, head, 12) || qstrncmp(head, "RIFF", 4) != 0 || qstrncmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const qint64 fileSize = file.size();
    std::optional<SampleFormat> format;
    qint64 pos = 12;
    // A sound file carries a handful of chunks; more than this is not one we play.
    for (int chunk = 0; chunk < 64 && pos + 8 <= fileSize; ++chunk) {
        char id[8];
        if (!file.seek(pos) || !readExactly(file, id, 8))
            return std::nullopt;
        const qint64 size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(id + 4));
        const qint64 body = pos + 8;
        if (qstrncmp(id, "fmt ", 4) == 0) {
            QByteArray fmt(int(qMin<qint64>(size, 64)), Qt::Uninitialized);
            if (!readExactly(file, fmt.data(), fmt.size()))
                return std::nullopt;
            format = pcmFormat(fmt);
            if (!format)
                return std::nullopt;
        } else if (qstrncmp(id, "data", 4) == 0) {
            if (!format)
                return std::nullopt;
            const int frame = format->bytesPerFrame;
            qint64 length = qMin(size, fileSize - body);
            length -= length % frame;
            if (length <= 0)
                return std::nullopt;
            return WavLayout{*format, body, length};
        }
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

// The samples of the data chunk, read from the open file as the sound device asks for them.
class WavSamples final : public QIODevice {
public:
    WavSamples(std::unique_ptr<QIODevice> file, const WavLayout& layout, QObject* parent)
        : QIODevice(parent), m_file(std::move(file)), m_left(layout.dataSize)
    {
        m_ok = m_file->seek(layout.dataStart);
        // The player reads in large pieces of its own.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool ok() const { return m_ok; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_left + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_left <= 0 && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_left <= 0)
            return -1;
        const qint64 n = m_file->read(data, qMin(maxSize, m_left));
        if (n <= 0) {
            // A read error ends the sound where it stands.
            m_left = 0;
            return -1;
        }
        m_left -= n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_file;
    qint64 m_left;
    bool m_ok = false;
};

// The sound module's entry, loaded on first use and kept for the run; null without it.
sound::StartFunction soundStart()
{
    static const sound::StartFunction start = [] {
        QLibrary module(soundModulePath());
        module.setLoadHints(QLibrary::PreventUnloadHint);
        return reinterpret_cast<sound::StartFunction>(module.resolve(sound::kStartSymbol));
    }();
    return start;
}

// One sound: its samples, and the player that plays them once begin() has found a device.
class Playback final : public QObject {
public:
    Playback(std::unique_ptr<QIODevice> file, const WavLayout& layout)
        : QObject(QCoreApplication::instance()),
          m_format(layout.format),
          m_samples(new WavSamples(std::move(file), layout, this))
    {
        // Ends with the application, before its event loop is gone.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
    }
    void begin()
    {
        // Loading Qt Multimedia and finding the device (a talk with the sound server) take
        // milliseconds, so they happen here and not during start-up.
        const sound::StartFunction start = soundStart();
        QObject* player = start && m_samples->ok()
                              ? start(m_samples, int(m_format.sample), m_format.channels, m_format.rate, this)
                              : nullptr;
        // The file stays open only while its sound plays.
        if (player)
            connect(player, &QObject::destroyed, this, &QObject::deleteLater);
        else
            deleteLater();
    }

private:
    SampleFormat m_format;
    WavSamples* m_samples;
};

// How long after start-up has handed over to the event loop the device is looked for: the
// window's first frame (an expose from the display server away) goes first.
constexpr int kBeginDelayMs = 30;

} // namespace

QString soundModulePath()
{
    return files::programFilePath(QStringLiteral(TARVOLIN_SOUND_MODULE_FILE)).path();
}

bool QtMedia::mciExecute(const QString& command)
{
    // Command names are case-blind; the rest is one path, blanks and all.
    static const QString kPlay = QStringLiteral("play ");
    if (!command.startsWith(kPlay, Qt::CaseInsensitive) || !QCoreApplication::instance())
        return false;
    QString path = command.mid(kPlay.size()).trimmed();
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    // On disk only a regular file is opened, without waiting; inside a CD image the file is
    // read in place.
    std::unique_ptr<QIODevice> file = files::openForReading(files::DosPath(path));
    if (!file)
        return false;
    const std::optional<WavLayout> layout = readLayout(*file);
    if (!layout)
        return false;
    // One sound at a time: a new one replaces the last.
    delete m_playing.data();
    auto* playback = new Playback(std::move(file), *layout);
    m_playing = playback;
    QPointer<Playback> guard(playback);
    QTimer::singleShot(0, playback, [guard] {
        QTimer::singleShot(kBeginDelayMs, guard.data(), [guard] {
            if (guard)
                guard->begin();
        });
    });
    return true;
}

} // namespace platform
