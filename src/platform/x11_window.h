#pragma once

#include <chrono>

class QWidget;

namespace platform {

// Leaves a framed window's title bar without text. Qt gives a window with an empty title the
// program's name, so the desktop's own title of the window is emptied instead; call it each
// time the window is shown, after its native window exists (the Show event).
void showNoTitle(QWidget* window);

// Watches a window just shown until it is on the screen. Now and then on a loaded desktop a
// first window's map request leads nowhere: Qt holds it shown, the X server holds it unmapped
// and no window manager has taken it. Such a window is asked for again, a few times with
// growing pauses; one the window manager holds (iconic, say) is left to it.
void mapWhenLost(QWidget& window, std::chrono::milliseconds firstLook = std::chrono::milliseconds(1500));

} // namespace platform
