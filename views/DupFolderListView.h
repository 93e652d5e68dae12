#pragma once

#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <cstdint>
#include <optional>

class DupFolderListViewDelegate;

// The drop area of the main window: takes folders dragged in from the file
// manager and hands them to its delegate. While the delegate's folder list
// is empty it shows a hint; afterwards it draws nothing (the folder strip
// shows the folders). It keeps no data of its own.
class DupFolderListView : public platform::View {
public:
    explicit DupFolderListView(QWidget *parent = nullptr);

    // Not owned.
    DupFolderListViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupFolderListViewDelegate *delegate) { _delegate = delegate; }

    std::uint64_t numberOfFolders() const;
    std::optional<QString> folderAtIndex(std::int64_t index) const;

    // A 200 x 200 square centred in the view.
    platform::Rect rectForHintImage() const;
    // The box of the hint text, right under the square.
    platform::Rect rectForTips() const;
    static platform::TextAttributes attributesForTips();

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    platform::DragOperation draggingEntered(const QMimeData &dragged) override;
    bool performDragOperation(const QMimeData &dragged) override;

private:
    DupFolderListViewDelegate &delegateOrDefault() const;

    DupFolderListViewDelegate *_delegate = nullptr;
};
