#pragma once
// Doubles for the platform seams that block or leave the process.
#include "platform/event_pump.h"
#include "platform/media.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/printing.h"
#include "platform/program_start.h"
#include "platform/screen.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace testing_doubles {

struct ShownBox {
    QString prompt;
    int type;
    QString title;
};

// Records every box and answers from a script; with the script empty it answers the
// box's first button (OK or Yes).
class RecordingMessageBoxes : public platform::MessageBoxService {
public:
    std::vector<ShownBox> shown;
    std::deque<int> answers;
    std::function<void(const ShownBox&)> onShow;
    int show(const QString& prompt, int type, const QString& title) override;
};

// Keeps the pointer state like the desktop does, and logs every change.
class RecordingPointers : public platform::PointerService {
public:
    std::map<const QWidget*, platform::Pointer> windows;
    platform::Pointer screenPointer = platform::Pointer::Default;
    QStringList log; // "screen:hourglass", "window:Form1:default", ...
    platform::Pointer window(const QWidget* w) const override;
    void setWindow(QWidget* w, platform::Pointer p) override;
    platform::Pointer screen() const override { return screenPointer; }
    void setScreen(platform::Pointer p) override;
};

class FixedScreen : public platform::ScreenService {
public:
    QSize value{1024, 768};
    std::optional<QRect> available; // the whole screen unless set
    QSize size() const override { return value; }
    QRect availableArea() const override { return available.value_or(QRect(QPoint(0, 0), value)); }
};

// Runs a callback on each call (a test's way to press Cancel mid-print).
class ScriptedEventPump : public platform::EventPump {
public:
    int calls = 0;
    std::function<void(int call)> onCall;
    void doEvents() override;
};

class RecordingMedia : public platform::MediaService {
public:
    QStringList commands;
    bool mciExecute(const QString& command) override
    {
        commands << command;
        return true;
    }
};

// Records every start; a start "fails later" when the test calls failLater().
class RecordingPrograms : public platform::ProgramStarter {
public:
    struct Start {
        QString commandLine;
        int windowState;
        bool hadContext;
        QPointer<QObject> context;
        std::function<void()> failedLater;
    };
    std::vector<Start> started;
    bool succeed = true;
    bool start(const QString& commandLine, int windowState, QObject* context,
               std::function<void()> failedLater) override
    {
        started.push_back({commandLine, windowState, context != nullptr, context, std::move(failedLater)});
        return succeed;
    }
    // What the real starter does when the program it started reports a failure.
    void failLater(std::size_t which)
    {
        const Start& s = started.at(which);
        if (s.failedLater && (!s.hadContext || s.context))
            s.failedLater();
    }
};

class RecordingPrinter : public platform::Printer {
public:
    QStringList lines; // every printed line; "<end>" where a document ended, "<abort>" where one was dropped
    // A device that fails: printLine from its call number failAtLine on (1-based; 0: never),
    // endDoc when failAtEnd; lastError() then says `failure`.
    int failAtLine = 0;
    bool failAtEnd = false;
    QString failure = QStringLiteral("the printer \"Recorder\" could not be opened");
    int lineCalls = 0;
    std::function<void()> onEndDoc; // runs as a document ends, before it is recorded
    bool printLine(const QString& line) override
    {
        ++lineCalls;
        if (failAtLine > 0 && lineCalls >= failAtLine)
            return false;
        lines << line;
        return true;
    }
    bool endDoc() override
    {
        if (onEndDoc)
            onEndDoc();
        if (failAtEnd)
            return false;
        lines << QStringLiteral("<end>");
        return true;
    }
    void abortDoc() override { lines << QStringLiteral("<abort>"); }
    int finishes = 0;
    bool failAtFinish = false;
    bool finish() override
    {
        ++finishes;
        return !failAtFinish;
    }
    QString lastError() const override { return failure; }
    // The documents that came out of the printer, in order: the lines of each ended document;
    // the lines of a dropped one never print.
    std::vector<QStringList> documents() const
    {
        std::vector<QStringList> out;
        QStringList open;
        for (const QString& line : lines) {
            if (line == QStringLiteral("<end>"))
                out.push_back(std::exchange(open, {}));
            else if (line == QStringLiteral("<abort>"))
                open.clear();
            else
                open << line;
        }
        return out;
    }
};

class ScriptedPrintDialogs : public platform::PrintDialogService {
public:
    RecordingPrinter recorder;
    std::vector<platform::PrintDialogRequest> requests;
    bool confirm = true;
    int copies = 1;
    bool open(platform::PrintDialogRequest& request) override
    {
        requests.push_back(request);
        if (confirm)
            request.copies = copies;
        return confirm;
    }
    platform::Printer* printer() override { return &recorder; }
    int prepared = 0;
    void prepare() override { ++prepared; }
};

// Puts every double in place for its lifetime and restores the real services after.
struct Doubles {
    RecordingMessageBoxes boxes;
    RecordingPointers pointers;
    FixedScreen screen;
    ScriptedEventPump pump;
    RecordingMedia media;
    RecordingPrograms programs;
    ScriptedPrintDialogs print;
    Doubles();
    ~Doubles();
    Doubles(const Doubles&) = delete;
    Doubles& operator=(const Doubles&) = delete;
};

} // namespace testing_doubles
