// The peers of the start-up benchmark: a bare Qt program that shows one window of the same size
// (with "text": one label on it, so the peer pays the font set-up any window with text pays),
// ending at its first frame as the program's probe does.
#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(625, 469);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        new QLabel(QStringLiteral("The Tarvolin CD '96"), &w);
    w.show();
    bench::endAtFirstFrame(w);
    return QApplication::exec();
}
