#include "qt_main.h"

#include "application_setup.h"

namespace testing_support {
QApplication& app()
{
    return *static_cast<QApplication*>(QCoreApplication::instance());
}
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
    QApplication app(argc, argv);
    setUpApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
