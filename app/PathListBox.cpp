/*
 * Builds a warning box that stays readable however many lines it is given, and returns without
 * waiting for it to be closed.
 */
#include "PathListBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

// A list of paths shows this many in its text; all are in its details.
constexpr qsizetype kListedLines = 12;

} // namespace

void showPathList(QWidget *parent, const QString &name, const QString &title, const QString &message,
                  const QStringList &lines)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // mid() takes fewer when there are fewer. Fifteen lines show twelve and then “and 3 more”;
    // exactly twelve show no such remark.
    QStringList listed = lines.mid(0, kListedLines);
    if (lines.size() > kListedLines)
        listed.append(QCoreApplication::translate("PathListBox", "and %1 more (see the details)")
                          .arg(lines.size() - kListedLines));
    box->setInformativeText(listed.join(QLatin1Char('\n')));
    box->setDetailedText(lines.join(QLatin1Char('\n')));
    box->open();
}
