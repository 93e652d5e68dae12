#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QListWidget;
class QPushButton;

// File › Preferred Folders…: the folders whose pictures are kept first and
// those whose pictures are protected from being checked, as the settings
// remember them by path, whether or not a tile shows them now, with the
// means to forget the ones selected or all of them.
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
    // One list of folders, as the settings keep it.
    struct Section {
        QListWidget *list;
        QStringList (*folders)();
        void (*setFolder)(const QString &, bool);
    };

    void addSection(const QString &about, const char *listName, QStringList (*folders)(),
                    void (*setFolder)(const QString &, bool));
    void forgetSelected();
    void forgetAll();
    void updateButtons();

    std::vector<Section> _sections;
    QPushButton *_forget;
    QPushButton *_forgetAll;
};
