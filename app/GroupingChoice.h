#pragma once

#include "engine/EngSimilarContext.h"

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;

// How scans make their groups, chosen in the results window and kept in the
// user settings: whole photos (the default: a chain of alike pictures is one
// group, whatever the order they were found in) or as found (each picture
// joins the newest group that accepts it). The application controller hands
// it to the engine before every scan.
class GroupingChoice : public QObject {
    Q_OBJECT
public:
    using Grouping = EngSimilarContext::Grouping;

    static Grouping grouping();
    static void setGrouping(Grouping grouping);

    // The two exclusive menu items, checked as the settings say.
    explicit GroupingChoice(QObject *parent);
    QList<QAction *> actions() const;

signals:
    // The user picked the grouping not in use; it is stored by then.
    void groupingChosen(Grouping grouping);

private:
    QActionGroup *_choices;
    QAction *_wholePhotos;
    QAction *_asFound;
};
