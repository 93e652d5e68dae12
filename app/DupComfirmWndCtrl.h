#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The warning shown when checked pictures are about to be deleted for good
// instead of moved to the Trash. Not modal: nothing waits for it. Its switch
// lets the user silence it, a choice kept in the user settings.
class DupComfirmWndCtrl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showMeAgain READ showMeAgain WRITE setShowMeAgain NOTIFY showMeAgainChanged)
public:
    // Made on first request and kept for the life of the process.
    static DupComfirmWndCtrl &shareComfirmWndCtrl();

    // True until the user turns the warning off. Read from the user settings
    // on every call.
    static bool showMeAgainSetting();
    bool showMeAgain() const { return showMeAgainSetting(); }
    // Written to the user settings at once.
    void setShowMeAgain(bool show);

    // The window, loaded from its layout on first access.
    QWidget *window();
    // Shows the window, or brings it to the front when it is open already.
    void showWindow(QObject *sender = nullptr);

public slots:
    void onOKAction(QObject *sender = nullptr);

signals:
    void showMeAgainChanged(bool show);

private:
    DupComfirmWndCtrl() = default;
    void loadWindow();

    QPointer<QWidget> _window;
};
