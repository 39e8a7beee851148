#pragma once
// Tests that touch widgets need one QApplication; gtest_main does not make one.
#include <QApplication>
#include <gtest/gtest.h>

namespace testing_support {
// Creates the offscreen application on first use.
QApplication& app();
} // namespace testing_support
