#pragma once
// Driving a modal dialog from a test: the test's steps run once the dialog that `open` starts
// is up, and whatever they leave open is then closed, so a failing test cannot hang in exec().
#include "time_limit.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace testing_support {

template<class Dialog>
void whileOpen(const std::function<Dialog*()>& find, const std::function<void(Dialog&)>& act,
               const std::function<void()>& open)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        Dialog* d = find();
        ran = d != nullptr;
        if (!d)
            return;
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isModal());
        act(*d);
        if (d->isVisible())
            d->done(QDialog::Rejected);
    });
    withinSeconds(30, "a modal dialog", open);
    EXPECT_TRUE(ran) << "the dialog did not open";
}

} // namespace testing_support
