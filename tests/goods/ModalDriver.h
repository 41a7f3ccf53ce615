#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `drive` on the modal dialog of type T that `trigger` opens, and closes
// the dialog if `drive` left it open.
template <class T>
void onModal(const std::function<void(T &)> &drive, const std::function<void()> &trigger)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driven = true;
        drive(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    trigger();
    EXPECT_TRUE(driven);
}
