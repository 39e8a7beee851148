// Starts the real program on the installation in the current directory and, once its main window
// is on the screen, shows each dialog in turn and writes down where every window stood, with the
// main window's picture as drawn, then ends. The screen is whatever the platform gives
// (QT_QPA_PLATFORM, QT_SCALE_FACTOR).
//   screen_probe OUTPUT_DIRECTORY
// OUTPUT_DIRECTORY/windows.json: the primary screen's available area and ratio, and the outer
// frame of each window (the find window too), in device-independent pixels;
// OUTPUT_DIRECTORY/background.png: the main window's client area at the screen's device pixels.
#include "dialogs/form4.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "main/form1.h"
#include "main/form2.h"
#include "main/program.h"
#include "ui/find_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

QJsonArray rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QString gOut;

void record(QWidget& shown)
{
    auto& main = static_cast<QMainWindow&>(shown);
    QJsonObject out;
    // The splash, until the main window's first activation closes it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form3") && w->isVisible())
            out["Form3"] = rect(w->frameGeometry());
    if (!QTest::qWaitForWindowExposed(&main, 5000)) {
        std::fprintf(stderr, "screen_probe: the main window was never exposed\n");
        std::exit(1);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    out["available"] = rect(screen->availableGeometry());
    out["ratio"] = screen->devicePixelRatio();
    out["Form1"] = rect(main.frameGeometry());
    out["menuBar"] = rect(QRect(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size()));
    main.centralWidget()->grab().save(QDir(gOut).filePath("background.png"));

    // Each dialog shown and made active as its opener does, its place read once it is.
    const auto place = [&](QWidget& dialog, const char* name, const std::function<void()>& show) {
        show();
        (void)QTest::qWaitForWindowExposed(&dialog, 5000);
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog, 5000);
        QApplication::processEvents();
        out[name] = rect(dialog.frameGeometry());
        dialog.hide();
        QApplication::processEvents();
    };
    Form2 form2(&main);
    place(form2, "Form2", [&] { form2.show(); });
    Form4 form4(&main);
    place(form4, "Form4", [&] { form4.showInFront(); });
    Form5 form5(&main);
    place(form5, "Form5", [&] { form5.show(); });
    Form6 form6(&main);
    place(form6, "Form6", [&] { form6.show(); });

    auto& form1 = static_cast<Form1&>(main);
    form1.showFind();
    if (QWidget* find = form1.findWindow()) {
        (void)QTest::qWaitForWindowActive(find, 5000);
        out["Find"] = rect(find->frameGeometry());
        find->hide();
    }

    QFile file(QDir(gOut).filePath("windows.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(out).toJson()) <= 0) {
        std::fprintf(stderr, "screen_probe: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    file.close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_probe OUTPUT_DIRECTORY\n");
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);
    // A message box would wait for a user who is not there: the alarm ends the probe then.
    alarm(30);
    int one = 1;
    return runProgram(one, argv, record);
}
