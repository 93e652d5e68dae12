#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Fixture data for the views demo, written into a folder of the caller's.
struct DemoPictures {
    QStringList folders;
    // Groups of similar pictures, as a scan would find them; the first is a
    // seaside scene with its copies and edits.
    std::vector<QStringList> groups;

    static DemoPictures writeInto(const QString &root);

    // A portrait photo as a phone stores it, on its side with an EXIF tag
    // saying to turn it a quarter clockwise, and a smaller copy of it, both
    // written into the folder; their paths.
    static QStringList writePhonePictures(const QString &folder);
};
