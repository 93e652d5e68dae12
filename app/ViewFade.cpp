#include "ViewFade.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace {

constexpr int kFadeMilliseconds = 200;

} // namespace

ViewFade::ViewFade(QObject *parent) : QObject(parent)
{
    _animation.setPropertyName("opacity");
    _animation.setDuration(kFadeMilliseconds);
    // The effect draws the view through an off-screen picture: drop it once
    // the fade is over, whichever way it went.
    connect(&_animation, &QPropertyAnimation::finished, this, [this] {
        if (!_view)
            return;
        if (_animation.endValue().toDouble() == 0)
            _view->hide();
        _view->setGraphicsEffect(nullptr);
    });
}

void ViewFade::fadeIn(QWidget *view)
{
    start(view, 0, 1);
    view->show();
    view->raise();
}

void ViewFade::fadeOut(QWidget *view)
{
    start(view, 1, 0);
}

void ViewFade::start(QWidget *view, double from, double to)
{
    _animation.stop();
    _view = view;
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(from);
    view->setGraphicsEffect(effect); // deletes the effect of an earlier fade
    _animation.setTargetObject(effect);
    _animation.setStartValue(from);
    _animation.setEndValue(to);
    _animation.start();
}
