#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QWidget;

// The scan progress overlay: a text the scan keeps up to date, a bar of the
// picture files examined out of all there are, and a Cancel button whose
// press the scan polls. It does no work of its own, and lives on the GUI
// thread, where the scan's progress reports run.
class DupScanProcessViewCtrl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString processTips READ processTips WRITE setProcessTips NOTIFY processTipsChanged)
    Q_PROPERTY(bool cancelProcess READ cancelProcess WRITE setCancelProcess)
public:
    // Made on first request and kept for the life of the process.
    static DupScanProcessViewCtrl &shareProcessViewCtrl();

    QString processTips() const { return _processTips; }
    void setProcessTips(const QString &tips);
    bool cancelProcess() const { return _cancelProcess; }
    void setCancelProcess(bool cancel) { _cancelProcess = cancel; }

    // Picture files examined, and how many there are in all; a total of 0
    // is not known yet, and the bar only shows that the scan is working.
    std::uint64_t processDone() const { return _processDone; }
    std::uint64_t processTotal() const { return _processTotal; }
    // Done never passes a known total: when the scan examines more than was
    // counted (files added meanwhile), the total grows to match.
    void setProcessCount(std::uint64_t done, std::uint64_t total);

    // The overlay, loaded from its layout on first access. Whoever shows it
    // parents it; should that parent destroy it, the next access loads it anew.
    QWidget *view();

public slots:
    void cancelScan(QObject *sender = nullptr);

signals:
    void processTipsChanged(const QString &tips);
    void processCountChanged(std::uint64_t done, std::uint64_t total);

private:
    DupScanProcessViewCtrl() = default;
    void loadView();
    void awakeFromNib();

    QString _processTips;
    bool _cancelProcess = false;
    std::uint64_t _processDone = 0;
    std::uint64_t _processTotal = 0;
    QPointer<QWidget> _view;
};
