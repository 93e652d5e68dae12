#pragma once

#include "engine/EngBestCopy.h"

#include <QString>
#include <QStringList>

// The user's choices about which copies to keep and how removal asks,
// persisted in the user settings: what a scan leaves unchecked, the
// preferred folders (by path) whose pictures rank first, the protected
// folders (by path) whose pictures are never checked, and whether a
// removal to the Trash asks first.
class KeepChoices {
public:
    using KeptAfterScan = EngBestCopy::Kept;

    static KeptAfterScan keptAfterScan();
    static void setKeptAfterScan(KeptAfterScan kept);

    static QStringList preferredFolders();
    static bool isPreferredFolder(const QString &folder);
    static void setPreferredFolder(const QString &folder, bool preferred);

    static QStringList protectedFolders();
    static bool isProtectedFolder(const QString &folder);
    static void setProtectedFolder(const QString &folder, bool isProtected);
    // Marks every picture of `groups` protected or not by the current
    // protected folders (a picture protected is unchecked).
    static void markProtectedPictures(const EngBestCopy::Groups &groups);

    // Removal for good always asks; only the Trash, which Undo empties
    // again, can be told not to.
    static bool confirmsTrashRemoval();
    static void setConfirmsTrashRemoval(bool confirms);

    // The ranking with the current preferred folders.
    static EngBestCopy bestCopy();
    // The check marks a scan leaves: the kept copy of each group unchecked,
    // and checked only the pictures `alike` finds alike with it, each with
    // its reason; never a protected picture.
    static void markGroupsAfterScan(const EngBestCopy::Groups &groups, const EngBestCopy::Alike &alike);
};
