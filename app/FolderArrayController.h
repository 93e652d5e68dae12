#pragma once

#include "platform/IndexSet.h"

#include <QObject>
#include <QStringList>

class FolderArrayContent;

// The path by which the user interface adds and removes folders, and the
// keeper of the folder selection. Its arranged order is the content's order:
// no sorting, no filter, so its indexes are the list's indexes.
class FolderArrayController : public QObject {
    Q_OBJECT
public:
    explicit FolderArrayController(QObject *parent = nullptr);

    // Not owned.
    void setContent(FolderArrayContent *content) { _content = content; }

    // Appended at the end; the selection stays on the folders it held.
    void addObject(const QString &folder);
    void addObjects(const QStringList &folders);
    // Hands the content the list without those entries; the selection keeps
    // the folders that remain selected.
    void removeObjectsAtArrangedObjectIndexes(const platform::IndexSet &indexes);

    platform::IndexSet selectionIndexes() const { return _selectionIndexes; }
    void setSelectionIndexes(const platform::IndexSet &indexes);

signals:
    void selectionIndexesChanged();

private:
    FolderArrayContent *_content = nullptr;
    platform::IndexSet _selectionIndexes;
};
