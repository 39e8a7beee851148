#pragma once
// Starts the real main window on a small installation, with the doubles at the seams.
#include "common/app_values.h"
#include "main/form1.h"
#include "support/doubles.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

struct MainWindow {
    testing_doubles::Doubles doubles;
    Installation disk;
    std::unique_ptr<Form1> form;

    // Loads and shows Form1 the way main() does, then lets it become active.
    Form1& start()
    {
        common::resetApplicationValues();
        form = std::make_unique<Form1>();
        form->Form_Load();
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), 1000);
        QApplication::processEvents();
        return *form;
    }
    // What the message boxes said, in order.
    QStringList prompts() const
    {
        QStringList out;
        for (const auto& b : doubles.boxes.shown)
            out << b.prompt;
        return out;
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < form->ui.List1->count(); ++i)
            out << form->ui.List1->text(i);
        return out;
    }
    ~MainWindow()
    {
        form.reset();
        // Nothing this window opened may outlive it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!qobject_cast<QMenu*>(w) && w->isVisible())
                ADD_FAILURE() << "window left open: " << w->objectName().toStdString();
        QApplication::processEvents();
    }
};

} // namespace testing_support
