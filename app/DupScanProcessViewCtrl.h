#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The scan progress overlay: a text the scan keeps up to date and a Cancel
// button whose press the scan polls. It does no work of its own, and lives on
// the GUI thread, where the scan's progress reports run.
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

    // The overlay, loaded from its layout on first access. Whoever shows it
    // parents it; should that parent destroy it, the next access loads it anew.
    QWidget *view();

public slots:
    void cancelScan(QObject *sender = nullptr);

signals:
    void processTipsChanged(const QString &tips);

private:
    DupScanProcessViewCtrl() = default;
    void loadView();
    void awakeFromNib();

    QString _processTips;
    bool _cancelProcess = false;
    QPointer<QWidget> _view;
};
