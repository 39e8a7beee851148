/*
 * Message boxes, pointers and the event pump for tests: they note each call in members a test
 * reads, and take answers and callbacks from members it fills in. A Doubles object registers its
 * members with the platform by address and clears them at its end.
 */
#include "doubles.h"

#include <QApplication>
#include <QWidget>

namespace testing_doubles {

int RecordingMessageBoxes::show(const QString& prompt, int type, const QString& title)
{
    shown.push_back({prompt, type, title});
    // The hook runs before the answers are read, so it can still queue the answer to this very
    // box.
    if (onShow)
        onShow(shown.back());
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Only the low four bits choose the answer; flags above them are ignored.
    return (type & 0xF) == platform::MB_YESNO ? platform::IDYES : platform::IDOK;
}

namespace {
QString name(platform::Pointer p) { return p == platform::Pointer::Hourglass ? "hourglass" : "default"; }
} // namespace

platform::Pointer RecordingPointers::window(const QWidget* w) const
{
    const auto it = windows.find(w);
    return it == windows.end() ? platform::Pointer::Default : it->second;
}

void RecordingPointers::setWindow(QWidget* w, platform::Pointer p)
{
    windows[w] = p;
    log << QStringLiteral("window:%1:%2").arg(w ? w->objectName() : QString(), name(p));
}

void RecordingPointers::setScreen(platform::Pointer p)
{
    screenPointer = p;
    log << QStringLiteral("screen:%1").arg(name(p));
}

void ScriptedEventPump::doEvents()
{
    // Counted first, so the callback gets 1 on the first call; events it posts are handled below
    // in the same call.
    ++calls;
    if (onCall)
        onCall(calls);
    QApplication::processEvents();
}

Doubles::Doubles()
{
    platform::setMessageBoxes(&boxes);
    platform::setPointers(&pointers);
    platform::setScreen(&screen);
    platform::setEventPump(&pump);
    platform::setMedia(&media);
    platform::setPrograms(&programs);
    platform::setPrintDialogs(&print);
}

// Clears all seven, whoever set them, so one Doubles must end before the next is made.
Doubles::~Doubles()
{
    platform::setMessageBoxes(nullptr);
    platform::setPointers(nullptr);
    platform::setScreen(nullptr);
    platform::setEventPump(nullptr);
    platform::setMedia(nullptr);
    platform::setPrograms(nullptr);
    platform::setPrintDialogs(nullptr);
}

} // namespace testing_doubles
