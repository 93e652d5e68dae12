#include "DupScanProcessViewCtrl.h"

#include "ui_DupScanProcessViewCtrl.h"

DupScanProcessViewCtrl &DupScanProcessViewCtrl::shareProcessViewCtrl()
{
    // Never released: it outlives the windows that show its view.
    static auto *shared = new DupScanProcessViewCtrl;
    return *shared;
}

void DupScanProcessViewCtrl::setProcessTips(const QString &tips)
{
    _processTips = tips;
    emit processTipsChanged(tips);
}

QWidget *DupScanProcessViewCtrl::view()
{
    if (!_view)
        loadView();
    return _view;
}

void DupScanProcessViewCtrl::loadView()
{
    auto *view = new DupProcessView;
    Ui::DupScanProcessViewCtrl layout;
    layout.setupUi(view);
    connect(this, &DupScanProcessViewCtrl::processTipsChanged, layout.processTips, &QLabel::setText);
    QPushButton *cancel = layout.cancelButton;
    // Whoever gives the overlay the keyboard gives it to Cancel.
    view->setFocusProxy(cancel);
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { cancelScan(cancel); });
    _view = view;
    awakeFromNib();
}

void DupScanProcessViewCtrl::awakeFromNib()
{
    setProcessTips(QStringLiteral("Waiting..."));
}

void DupScanProcessViewCtrl::cancelScan(QObject *)
{
    setCancelProcess(true);
}
