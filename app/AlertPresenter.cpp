#include "AlertPresenter.h"

#include <QMessageBox>

void MessageBoxAlertPresenter::runInformationalAlert(QWidget *window, const QString &message,
                                                     const QString &informativeText)
{
    QMessageBox alert(QMessageBox::Information, QString(), message, QMessageBox::NoButton, window);
    alert.setInformativeText(informativeText);
    alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert.exec();
}
