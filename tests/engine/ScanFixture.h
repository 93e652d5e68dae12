#pragma once

// Folders of pictures made by the test, and a scan run to its end with every
// report recorded.

#include "engine/EngSimilarContext.h"
#include "platform/Path.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace enginetest {

namespace ts = testsupport;

// The path's bytes as the program holds them, names that are not UTF-8 too.
inline QString qpath(const std::string &path)
{
    return platform::pathFromBytes(QByteArray::fromStdString(path));
}

// Writes a picture, making its folders first.
inline QString writePicture(const std::string &path, int w, int h, const ts::PixelFunction &pixel,
                            ts::Format format = ts::Format::Png)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ts::writePicture(path, w, h, format, pixel);
    return qpath(path);
}

// Records what a scan reports, in order.
struct RecordingDelegate : EngSimilarContextDelegate {
    QStringList events;
    std::shared_ptr<EngSimilarResult> result;

    void similarContextStartFindProcess(EngSimilarContext *) override { events.append("start"); }
    void similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &r) override
    {
        events.append("complete");
        result = r;
    }
};

struct ScanRun {
    std::shared_ptr<EngSimilarResult> result;
    QStringList events;
    int progressCalls = 0;
};

// Scans and spins the event loop until the completion report arrives.
inline ScanRun scan(const std::shared_ptr<EngSimilarContext> &context, const QStringList &folders, bool recursive,
                    const std::function<void(const std::shared_ptr<EngSimilarResult> &)> &onProgress = nullptr)
{
    ts::testApplication<QCoreApplication>();
    RecordingDelegate delegate;
    context->setDelegate(&delegate);
    ScanRun run;
    context->findSimilarImagesAtFolders_withProcess_recursive(
        folders,
        [&run, onProgress](const std::shared_ptr<EngSimilarResult> &result) {
            ++run.progressCalls;
            if (onProgress)
                onProgress(result);
        },
        recursive);
    while (!delegate.events.contains("complete"))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    context->setDelegate(nullptr);
    run.result = delegate.result;
    run.events = delegate.events;
    return run;
}

// Each group as the file names of its pictures in order of addition, with "*"
// before a checked one.
inline std::vector<QStringList> describe(const EngSimilarResult &result)
{
    std::vector<QStringList> groups;
    for (const auto &group : result.arrayOfSimilarImages()) {
        QStringList names;
        for (std::uint64_t i = 0; i < group->numberOfImages(); ++i) {
            const auto image = group->imageAtIndex(i);
            names.append((image->flagSelected() ? "*" : "") + image->filename());
        }
        groups.push_back(names);
    }
    return groups;
}

} // namespace enginetest
