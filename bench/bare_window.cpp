// The peers of the start-up and exit benchmarks: a bare Qt program that shows one window of
// the same size. With "text": one label on it, so the peer pays the font set-up any window with
// text pays; these end at their first frame as the program's probe does. With "exit": it asks
// the program's Exit question in a Qt message box and ends on Yes. With "stay": it stays up
// until it is ended from outside, or for the seconds given; built as idle_window, under the
// program's stall probe (the floor that the machine gives a timer on an idle window).
#include "first_frame.h"
#ifdef TARVOLIN_IDLE_PEER
#include "platform/stall_probe.h"
#endif

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    QWidget w;
    w.resize(625, 469);
    if (std::strcmp(mode, "text") == 0)
        new QLabel(QStringLiteral("The Tarvolin CD '96"), &w);
    w.show();
    if (std::strcmp(mode, "exit") == 0) {
        QTimer::singleShot(0, &w, [&w] {
            if (QMessageBox::question(
                    &w, QStringLiteral("Exit"), QStringLiteral("Are you sure you want to Exit ?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
                w.close();
        });
    } else if (std::strcmp(mode, "stay") == 0) {
        if (argc > 2)
            QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, &QCoreApplication::quit);
#ifdef TARVOLIN_IDLE_PEER
        platform::startStallProbe();
#endif
    } else {
        bench::endAtFirstFrame(w);
    }
    return QApplication::exec();
}
