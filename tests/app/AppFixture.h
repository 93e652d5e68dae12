#pragma once

// The real main window with its controller, as the application starts it,
// with the results browser and the alert replaced by recorders.

#include "app/AlertPresenter.h"
#include "app/AppDelegate.h"
#include "app/ApplicationIdentity.h"
#include "app/MainWindowLayout.h"
#include "app/SimilarImagesBrowsing.h"

#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/ViewInput.h"

#include "ui_MainWindow.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace apptest {

namespace ts = testsupport;

struct RecordingBrowser : SimilarImagesBrowsing {
    std::vector<EngSimilarResult::Groups> calls;
    // What the scan passed over, told with each call.
    std::vector<ScanProblems> problems;
    // How many pictures the scan looked at, told with each call.
    std::vector<std::uint64_t> scanned;
    // What each scan was, told with each call.
    std::vector<ScanSummary> summaries;
    void browserSimilarImages(const EngSimilarResult::Groups &groups) override { calls.push_back(groups); }
    void setScanProblems(const ScanProblems &told) override { problems.push_back(told); }
    void setNumberOfScannedImages(std::uint64_t count) override { scanned.push_back(count); }
    void setScanSummary(const ScanSummary &summary) override { summaries.push_back(summary); }
};

struct Alert {
    QString message;
    QString informativeText;
    QString details = {};
    friend bool operator==(const Alert &, const Alert &) = default;
};

struct RecordingAlerts : AlertPresenter {
    std::vector<Alert> shown;
    // Runs while the alert would be on screen.
    std::function<void()> whileShown;
    void runInformationalAlert(QWidget *, const QString &message, const QString &informativeText,
                               const QString &details) override
    {
        shown.push_back({message, informativeText, details});
        if (whileShown)
            whileShown();
    }
};

// A folder holding `copies` copies of one picture and `distinct` pictures
// unlike it and each other.
inline QString pictureFolder(const ts::TempDir &dir, const std::string &name, int copies, int distinct)
{
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / name;
    std::filesystem::create_directories(folder);
    constexpr int kSide = 48;
    constexpr int kBlock = 6;
    for (int i = 0; i < distinct; ++i)
        ts::writePicture((folder / ("distinct" + std::to_string(i) + ".png")).string(), kSide, kSide,
                         ts::Format::Png, ts::blocks(unsigned(100 + i), kBlock));
    if (copies > 0) {
        const std::filesystem::path first = folder / "copy0.png";
        ts::writePicture(first.string(), kSide, kSide, ts::Format::Png, ts::blocks(1, kBlock));
        for (int i = 1; i < copies; ++i)
            std::filesystem::copy_file(first, folder / ("copy" + std::to_string(i) + ".png"));
    }
    return QString::fromStdString(folder.string());
}

// Names the application before anything reads its settings.
struct Identity {
    Identity() { setApplicationIdentity(); }
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window().resize(900, 640);
        ts::showAndWait(window());
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    QMainWindow &window() { return layout.window(); }
    AppDelegate &app() { return layout.appDelegate(); }
    const Ui::MainWindow &ui() const { return layout.ui(); }

    // Dropped from the file manager onto the drop area.
    ts::DropOutcome dropFolders(const QStringList &folders)
    {
        QByteArrayList urls;
        for (const QString &folder : folders)
            urls.append(QUrl::fromLocalFile(folder).toEncoded());
        return ts::dragAndDrop(*ui().folderListView, *ts::uriList(urls));
    }

    Identity identity;
    RecordingBrowser browser;
    RecordingAlerts alerts;
    MainWindowLayout layout{browser, alerts};
    ts::TempDir dir;
};

} // namespace apptest
