#pragma once

#include "app/SimilarImagesBrowsing.h"

#include "platform/Log.h"

// SEAM: a stand-in until the results browser window exists. It has the shared
// instance and the one call the application controller makes, and only logs
// what it was handed; the real controller replaces this header.
class DupSimilarImagesBrowserWndCtrl : public SimilarImagesBrowsing {
public:
    static DupSimilarImagesBrowserWndCtrl &shareSimilarImagesBrowserWndCtrl()
    {
        static auto *shared = new DupSimilarImagesBrowserWndCtrl; // never released, like the window it stands for
        return *shared;
    }

    void browserSimilarImages(const EngSimilarResult::Groups &groups) override
    {
        platform::log(QStringLiteral("Results browser not available yet: %1 groups").arg(groups.size()));
    }

private:
    DupSimilarImagesBrowserWndCtrl() = default;
};
