/*
 * Builds the alert on the stack and blocks in exec() until the user dismisses it, so the caller's
 * next line runs after the alert has closed.
 */
#include "AlertPresenter.h"

#include <QMessageBox>

void MessageBoxAlertPresenter::runInformationalAlert(QWidget *window, const QString &message,
                                                     const QString &informativeText, const QString &details)
{
    QMessageBox alert(QMessageBox::Information, QString(), message, QMessageBox::NoButton, window);
    alert.setInformativeText(informativeText);
    alert.setDetailedText(details);
    alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert.exec();
}
