#include "platform/stall_probe.h"

#include "platform/pointer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr int kTickMs = 10;
constexpr std::size_t kKept = 5; // the longest gaps of each kind that the report lists

struct Gap {
    double ms;
    double atS; // when it ended, in s on the system's monotonic clock
};

// Passes every call on, and notes when an hourglass is shown: over a window or the screen.
class HourglassWatch final : public PointerService {
public:
    explicit HourglassWatch(PointerService& inner, const QElapsedTimer& clock)
        : m_inner(inner), m_clock(clock)
    {
    }

    Pointer window(const QWidget* w) const override { return m_inner.window(w); }
    void setWindow(QWidget* w, Pointer p) override
    {
        m_inner.setWindow(w, p);
        if (p == Pointer::Hourglass)
            m_windows.insert(w);
        else
            m_windows.remove(w);
        changed();
    }
    Pointer screen() const override { return m_inner.screen(); }
    void setScreen(Pointer p) override
    {
        m_inner.setScreen(p);
        m_screen = p == Pointer::Hourglass;
        changed();
    }

    // How long the hourglass was shown between two moments (ns on the probe's clock), and
    // forgets what lies before the first.
    qint64 shownBetween(qint64 from, qint64 to)
    {
        qint64 shown = 0;
        for (const auto& [on, off] : m_spans)
            shown += std::max<qint64>(0, std::min(off, to) - std::max(on, from));
        if (m_since >= 0)
            shown += std::max<qint64>(0, to - std::max(m_since, from));
        m_spans.clear();
        return shown;
    }

private:
    void changed()
    {
        const bool on = m_screen || !m_windows.isEmpty();
        if (on && m_since < 0) {
            m_since = m_clock.nsecsElapsed();
        } else if (!on && m_since >= 0) {
            m_spans.emplace_back(m_since, m_clock.nsecsElapsed());
            m_since = -1;
        }
    }

    PointerService& m_inner;
    const QElapsedTimer& m_clock;
    QSet<const QWidget*> m_windows;
    bool m_screen = false;
    qint64 m_since = -1; // since when it is shown, or -1
    std::vector<std::pair<qint64, qint64>> m_spans;
};

class StallProbe final : public QObject {
public:
    explicit StallProbe(const QString& report) : QObject(QCoreApplication::instance()), m_report(report)
    {
        m_clock.start();
        m_watch = std::make_unique<HourglassWatch>(pointers(), m_clock);
        setPointers(m_watch.get());
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, &StallProbe::tick);
        // From the first pass of the event loop: start-up before it is a step of its own.
        QTimer::singleShot(0, this, [this] {
            m_last = m_clock.nsecsElapsed();
            m_timer.start();
        });
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &StallProbe::write);
    }
    ~StallProbe() override
    {
        if (&pointers() == m_watch.get())
            setPointers(nullptr);
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        // The whole gap between two ticks, the tick's own 10 ms included: a stall of more than
        // the budget shows as more, never as less.
        const qint64 gap = now - m_last;
        const qint64 free = gap - m_watch->shownBetween(m_last, now);
        m_last = now;
        const double at = double(m_clock.msecsSinceReference()) / 1e3 + double(now) / 1e9;
        keep(m_whole, Gap{double(gap) / 1e6, at});
        keep(m_free, Gap{double(std::max<qint64>(free, 0)) / 1e6, at});
    }

    static void keep(std::vector<Gap>& longest, const Gap& g)
    {
        if (longest.size() == kKept && g.ms <= longest.back().ms)
            return;
        longest.insert(std::upper_bound(longest.begin(), longest.end(), g,
                                        [](const Gap& a, const Gap& b) { return a.ms > b.ms; }),
                       g);
        if (longest.size() > kKept)
            longest.pop_back();
    }

    void write()
    {
        m_timer.stop();
        QSaveFile out(m_report);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        // Times on the monotonic clock, as the run that reads the report keeps its own.
        QByteArray text = "ticks " + QByteArray::number(kTickMs) + " ms, run " +
                          QByteArray::number(double(m_clock.elapsed()) / 1e3, 'f', 1) + " s\n";
        const auto list = [&text](const char* what, const std::vector<Gap>& gaps) {
            for (const Gap& g : gaps)
                text += QByteArray(what) + QByteArray::number(g.ms, 'f', 1) + " ms, ending at " +
                        QByteArray::number(g.atS, 'f', 3) + "\n";
        };
        list("gap: ", m_whole);
        list("gap outside the hourglass: ", m_free);
        out.write(text);
        out.commit();
    }

    QString m_report;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    std::unique_ptr<HourglassWatch> m_watch;
    std::vector<Gap> m_whole, m_free;
};

} // namespace

void startStallProbe()
{
    const QString report = qEnvironmentVariable("TARVOLIN_STALL_PROBE");
    if (report.isEmpty() || !QCoreApplication::instance())
        return;
    new StallProbe(report);
}

} // namespace platform
