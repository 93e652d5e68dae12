#include "DupScanProcessViewCtrl.h"

#include "ui_DupScanProcessViewCtrl.h"

#include <algorithm>

namespace {

// The bar moves in these steps whatever the number of files, which may pass
// what its int range holds; its text tells the files themselves.
constexpr int kBarSteps = 1000;

void showCountOnBar(QProgressBar &bar, std::uint64_t done, std::uint64_t total)
{
    // A range of 0 to 0 is the bar of unknown length.
    if (total == 0) {
        bar.setRange(0, 0);
        bar.setTextVisible(false);
        return;
    }
    bar.setRange(0, kBarSteps);
    bar.setValue(int(double(done) / double(total) * kBarSteps));
    bar.setFormat(QStringLiteral("%1 of %2").arg(done).arg(total));
    bar.setTextVisible(true);
}

} // namespace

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

void DupScanProcessViewCtrl::setProcessCount(std::uint64_t done, std::uint64_t total)
{
    _processDone = done;
    _processTotal = total == 0 ? 0 : std::max(total, done);
    emit processCountChanged(_processDone, _processTotal);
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
    QProgressBar *bar = layout.progressBar;
    connect(this, &DupScanProcessViewCtrl::processCountChanged, bar,
            [bar](std::uint64_t done, std::uint64_t total) { showCountOnBar(*bar, done, total); });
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
    setProcessCount(0, 0);
}

void DupScanProcessViewCtrl::cancelScan(QObject *)
{
    setCancelProcess(true);
}
