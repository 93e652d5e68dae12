#pragma once

#include "engine/EngFolderWalk.h"

#include <QString>
#include <QStringList>

#include <optional>

// Walks several folders one after another, in list order, each as
// EngFolderWalk walks one: a scan of any number of folders is one walk.
class EngFolderListWalk {
public:
    EngFolderListWalk(QStringList folders, bool recursive, EngFolderWalk::StopRequested stopRequested);

    // The next picture file, or none when every folder was walked or a stop
    // was requested.
    std::optional<QString> nextCandidate();

private:
    QStringList _folders;
    qsizetype _nextFolder = 0;
    std::optional<EngFolderWalk> _walk;
    bool _recursive;
    EngFolderWalk::StopRequested _stopRequested;
};
