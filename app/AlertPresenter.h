#pragma once

#include <QString>

class QWidget;

// Shows the application's one alert to the user. The desktop's message box
// by default; tests put in one that records what would have been shown.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // An informational alert with one "OK" button, modal, over `window`;
    // returns when the user has dismissed it. Details, when there are some,
    // are shown on the user's request.
    virtual void runInformationalAlert(QWidget *window, const QString &message, const QString &informativeText,
                                       const QString &details) = 0;
};

// The message box of the desktop.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    void runInformationalAlert(QWidget *window, const QString &message, const QString &informativeText,
                               const QString &details) override;
};
