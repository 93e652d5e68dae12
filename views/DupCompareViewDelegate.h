#pragma once

#include <QString>

class DupCompareView;

// Told when the user asks for a closer look at one half of the compare view.
class DupCompareViewDelegate {
public:
    virtual ~DupCompareViewDelegate() = default;

    // A double click on a half that shows a picture.
    virtual void compareView_openImageFile(DupCompareView *, const QString & /*path*/) {}
};
