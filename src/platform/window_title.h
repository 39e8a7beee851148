#pragma once

class QWidget;

namespace platform {

// Leaves a framed window's title bar without text. Qt gives a window with an empty title the
// program's name, so the desktop's own title of the window is emptied instead; call it each
// time the window is shown, after its native window exists (the Show event).
void showNoTitle(QWidget* window);

} // namespace platform
