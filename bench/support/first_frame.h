#pragma once
// How the start-up benchmark's programs end: once the window is exposed on the display and
// its first frame has been painted, the process ends at once, so what is timed is start-up
// and not the tear-down after it. The program and its bare-window peers end the same way.
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace bench {

inline void endAtFirstFrame(QWidget& window)
{
    auto* check = new QTimer(&window);
    check->setInterval(0);
    QObject::connect(check, &QTimer::timeout, &window, [&window, check] {
        // The expose is painted as it is handled; the pass after it ends the run.
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            check->stop();
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
    });
    check->start();
}

} // namespace bench
