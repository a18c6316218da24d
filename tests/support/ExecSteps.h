#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <vector>

namespace pellumar::test {

// One step of a script run inside a dialog's exec(): true once it is done.
using ExecStep = std::function<bool()>;

// Runs `dialog` with exec() and, from inside its modal loop, the steps one after the other
// (each is polled every 10 ms until it is done); the last step should end the dialog. A script
// still unfinished after `guardMs` (only a guard against a hang) fails the test and ends the
// dialog with `end`, or with reject() when none is given.
// @return how many steps were done when exec() returned
inline std::size_t ExecWithSteps(QDialog& dialog, const std::vector<ExecStep>& steps,
                                 int guardMs = 60000, const std::function<void()>& end = {})
{
    std::size_t done = 0;
    const QDeadlineTimer deadline(guardMs);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "step " << done << " never finished";
            timer.stop();
            if (end)
                end();
            else
                dialog.reject();
            return;
        }
        while (done < steps.size() && steps[done]())
            ++done;
    });
    timer.start(10);
    dialog.exec();
    return done;
}

}  // namespace pellumar::test
