#include "qt_main.h"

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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
