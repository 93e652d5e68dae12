#pragma once

#include "platform/View.h"

// The backdrop of the scan progress overlay: translucent black over whatever
// lies beneath. Not opaque, so the window shows through.
class DupProcessView : public platform::View {
public:
    explicit DupProcessView(QWidget *parent = nullptr);

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
};
