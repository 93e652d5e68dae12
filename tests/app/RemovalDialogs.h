#pragma once

// The questions and reports of a removal, as the tests answer and read them.

#include "app/RemovalConfirmation.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace apptest {

// The confirmation on `window`, once it is up; null when none comes.
inline RemovalConfirmation *waitForConfirmation(QWidget *window)
{
    RemovalConfirmation *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dialog = window->findChild<RemovalConfirmation *>();
        return dialog && dialog->isVisible();
    });
    return shown ? dialog : nullptr;
}

// Presses the confirmation's remove button.
inline void confirmRemoval(QWidget *window)
{
    RemovalConfirmation *dialog = waitForConfirmation(window);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
}

// The list of pictures that stayed, once it is up; null when none comes.
inline QMessageBox *waitForFailureList(QWidget *window)
{
    QMessageBox *box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        box = window->findChild<QMessageBox *>(QStringLiteral("removalFailures"));
        return box && box->isVisible();
    });
    return shown ? box : nullptr;
}

} // namespace apptest
