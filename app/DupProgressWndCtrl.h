#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>

class QWidget;

// The removal progress window, run as a sheet on the results browser: a
// percentage the removal keeps up to date and a Cancel button whose press the
// removal worker polls before each group.
class DupProgressWndCtrl : public QObject {
    Q_OBJECT
    Q_PROPERTY(double percent READ percent WRITE setPercent NOTIFY percentChanged)
    Q_PROPERTY(bool cancelled READ cancelled WRITE setCancelled)
public:
    // Made on first request and kept for the life of the process.
    static DupProgressWndCtrl &shareProgressWndCtrl();

    // 0 to 100. GUI thread only.
    double percent() const { return _percent; }
    void setPercent(double percent);
    // Any thread: the button sets it on the GUI thread, the removal reads it
    // on its worker.
    bool cancelled() const { return _cancelled.load(); }
    void setCancelled(bool cancelled) { _cancelled.store(cancelled); }

    // The window, loaded from its layout on first access.
    QWidget *window();

    // Shows the window as a sheet of `hostWindow`, blocking input to it,
    // until endSheet().
    void beginSheetForWindow(QWidget *hostWindow);
    void endSheet();

public slots:
    void cancelAction(QObject *sender = nullptr);

signals:
    void percentChanged(double percent);

private:
    DupProgressWndCtrl() = default;
    void loadWindow();
    void awakeFromNib();

    double _percent = 0;
    std::atomic<bool> _cancelled{false};
    QPointer<QWidget> _window;
};
