#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// File › Excluded Folders…: the patterns of the sub-folders scans pass
// over, to add to and remove from, and the switch that scans hidden folders
// too. A pattern that does not parse is refused here, with the reason.
// Every change is kept at once and counts from the next scan.
class ExcludedFoldersWindow : public QDialog {
    Q_OBJECT
public:
    explicit ExcludedFoldersWindow(QWidget *parent);

    // Reads the settings again.
    void reloadData();

private:
    void addPattern();
    void removeSelected();
    void updateButtons();

    QListWidget *_list;
    QLineEdit *_pattern;
    QPushButton *_add;
    QPushButton *_remove;
    QLabel *_error;
    QCheckBox *_includeHidden;
};
