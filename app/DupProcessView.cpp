/*
 * A single black fill of the area to be repainted, at about 80 percent opacity, is all that this
 * view draws itself.
 */
#include "DupProcessView.h"

#include "platform/Canvas.h"

namespace {

// The single-precision 0.8 widened to double.
constexpr double kBackdropAlpha = 0.800000011920929;

} // namespace

DupProcessView::DupProcessView(QWidget *parent) : platform::View(parent) {}

void DupProcessView::drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect)
{
    canvas.fillRect(dirtyRect, QColor::fromRgbF(0, 0, 0, kBackdropAlpha));
}
