#include "DupComfirmWndCtrl.h"

#include "ui_DupComfirmWndCtrl.h"

#include <QSettings>
#include <QStyle>

namespace {

// Holds true when the warning is NOT to be shown again; absent until the
// user first changes the switch.
const QString kDoNotShowAgainKey = QStringLiteral("com.showmeagain");

constexpr int kIconSide = 48;

} // namespace

DupComfirmWndCtrl &DupComfirmWndCtrl::shareComfirmWndCtrl()
{
    // Never released: the browser shows the same window each time.
    static auto *shared = new DupComfirmWndCtrl;
    return *shared;
}

bool DupComfirmWndCtrl::showMeAgainSetting()
{
    return !QSettings().value(kDoNotShowAgainKey, false).toBool();
}

void DupComfirmWndCtrl::setShowMeAgain(bool show)
{
    if (show == showMeAgain())
        return;
    QSettings().setValue(kDoNotShowAgainKey, !show);
    emit showMeAgainChanged(show);
}

QWidget *DupComfirmWndCtrl::window()
{
    if (!_window)
        loadWindow();
    return _window;
}

void DupComfirmWndCtrl::loadWindow()
{
    auto *window = new QDialog;
    // An informational window: closing it alone never ends the program.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    Ui::DupComfirmWndCtrl layout;
    layout.setupUi(window);
    layout.icon->setPixmap(window->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIconSide, kIconSide));
    QCheckBox *showAgain = layout.showMeAgain;
    showAgain->setChecked(showMeAgain());
    connect(showAgain, &QCheckBox::toggled, this, &DupComfirmWndCtrl::setShowMeAgain);
    connect(this, &DupComfirmWndCtrl::showMeAgainChanged, showAgain, &QCheckBox::setChecked);
    QPushButton *ok = layout.okButton;
    connect(ok, &QPushButton::clicked, this, [this, ok] { onOKAction(ok); });
    _window = window;
}

void DupComfirmWndCtrl::showWindow(QObject *)
{
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void DupComfirmWndCtrl::onOKAction(QObject *)
{
    if (_window)
        _window->close();
}
