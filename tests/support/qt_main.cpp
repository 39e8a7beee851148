#include "qt_main.h"

#include "ui/application_setup.h"

#include <QTemporaryDir>

namespace testing_support {
QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }
} // namespace testing_support

// Every test executable gets one offscreen application before any test runs.
int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The folders the build knows, unless the caller named others.
    if (qgetenv("TARVOLIN_SHARED_JET").isEmpty())
        qputenv("TARVOLIN_SHARED_JET", TARVOLIN_SHARED_JET_DEFAULT);
    if (qgetenv("TARVOLIN_SOURCE_DIR").isEmpty())
        qputenv("TARVOLIN_SOURCE_DIR", TARVOLIN_SOURCE_DIR_DEFAULT);
    // The program keeps its own settings under the user's configuration folder: tests get a
    // folder of their own, so neither the user's settings nor another test's reach them.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Likewise for what it keeps under the cache folder (the text index).
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    QApplication app(argc, argv);
    setUpApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
