#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A window-modal warning with a list of paths and reasons: the first ones
// in its text, all of them in its details. `name` names the box, so that
// tests and scripts find it.
void showPathList(QWidget *parent, const QString &name, const QString &title, const QString &message,
                  const QStringList &lines);
