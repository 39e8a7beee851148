#pragma once
#include <functional>

class QWidget;

// The program from its first line to the end of its event loop, as main() runs it. `shown`
// runs once the main window has been shown (the start-up benchmark ends the run there).
int runProgram(int argc, char** argv, const std::function<void(QWidget& mainWindow)>& shown = {});
