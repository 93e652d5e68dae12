#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Walks a folder depth-first, in the order the file system lists each
// folder, and yields the picture files a scan examines. Links are followed,
// but the walk never enters a folder it is already inside, so a link back to
// an enclosing folder ends that descent at once.
class EngFolderWalk {
public:
    using StopRequested = std::function<bool()>;

    EngFolderWalk(const QString &folder, bool recursive, StopRequested stopRequested);

    // The next picture file, or none when the walk is over or was stopped.
    // The stop request is asked before every entry of every folder.
    std::optional<QString> nextCandidate();

    // Whether the file name's extension is one a scan accepts.
    static bool isCandidateName(const QString &name);

private:
    struct Frame {
        QString folder;
        QStringList entries;
        qsizetype next = 0;
        std::optional<platform::FileIdentity> identity;
    };

    void enter(const QString &folder);
    bool isAncestor(const std::optional<platform::FileIdentity> &identity) const;

    std::vector<Frame> _frames;
    bool _recursive;
    StopRequested _stopRequested;
};
