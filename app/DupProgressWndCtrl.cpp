#include "DupProgressWndCtrl.h"

#include "ui_DupProgressWndCtrl.h"

#include <cmath>

namespace {

// A sheet has no close box: it ends when the removal ends.
constexpr Qt::WindowFlags kSheetFlags =
    Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

} // namespace

DupProgressWndCtrl &DupProgressWndCtrl::shareProgressWndCtrl()
{
    // Never released: the browser begins and ends its sheet for every removal.
    static auto *shared = new DupProgressWndCtrl;
    return *shared;
}

void DupProgressWndCtrl::setPercent(double percent)
{
    _percent = percent;
    emit percentChanged(percent);
}

QWidget *DupProgressWndCtrl::window()
{
    if (!_window)
        loadWindow();
    return _window;
}

void DupProgressWndCtrl::loadWindow()
{
    auto *window = new QWidget(nullptr, kSheetFlags);
    Ui::DupProgressWndCtrl layout;
    layout.setupUi(window);
    QProgressBar *bar = layout.progress;
    connect(this, &DupProgressWndCtrl::percentChanged, bar,
            [bar](double percent) { bar->setValue(int(std::lround(percent))); });
    QPushButton *cancel = layout.cancelButton;
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { cancelAction(cancel); });
    _window = window;
    awakeFromNib();
}

void DupProgressWndCtrl::awakeFromNib()
{
    setPercent(0);
    setCancelled(false);
}

void DupProgressWndCtrl::beginSheetForWindow(QWidget *hostWindow)
{
    QWidget *sheet = window();
    // The host must be the parent for the sheet to block it and stay above it.
    sheet->setParent(hostWindow, kSheetFlags);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void DupProgressWndCtrl::endSheet()
{
    if (_window)
        _window->hide();
}

void DupProgressWndCtrl::cancelAction(QObject *)
{
    setCancelled(true);
}
