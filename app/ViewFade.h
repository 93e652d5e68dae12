#pragma once

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>

class QWidget;

// Shows and hides a view with a short cross-fade, as an overlay should
// appear. A new fade stops the one under way, so a quick hide-then-show
// never ends hidden.
class ViewFade : public QObject {
public:
    explicit ViewFade(QObject *parent = nullptr);

    // Shows the view at once and fades it in.
    void fadeIn(QWidget *view);
    // Fades the view out and hides it.
    void fadeOut(QWidget *view);

private:
    void start(QWidget *view, double from, double to);

    QPropertyAnimation _animation;
    QPointer<QWidget> _view;
};
