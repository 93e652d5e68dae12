#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// File › Preferred Folders…: the folders whose pictures are kept first, as
// the settings remember them by path, whether or not a tile shows them now,
// with the means to forget the ones selected or all of them.
class PreferredFoldersWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreferredFoldersWindow(QWidget *parent);

    // Reads the settings again.
    void reloadData();

signals:
    // Folders were forgotten: marks and reasons shown change.
    void preferredFoldersChanged();

private:
    void forgetSelected();
    void forgetAll();
    void updateButtons();

    QListWidget *_list;
    QPushButton *_forget;
    QPushButton *_forgetAll;
};
