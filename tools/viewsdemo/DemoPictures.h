#pragma once

#include <QString>
#include <QStringList>

// Fixture data for the views demo, written into a folder of the caller's.
struct DemoPictures {
    QStringList folders;
    // One group of similar pictures, for the bookmark strip and compare view.
    QStringList group;

    static DemoPictures writeInto(const QString &root);
};
