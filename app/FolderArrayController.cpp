/*
 * Turns requests to add or remove folders into edits of the content, which holds the list, while
 * the selection lives here as indexes into that list. setContent() must come before the first add
 * or remove, since both go straight through the pointer.
 */
#include "FolderArrayController.h"

#include "FolderArrayContent.h"

FolderArrayController::FolderArrayController(QObject *parent) : QObject(parent) {}

void FolderArrayController::addObject(const QString &folder)
{
    _content->insertObject_inFoldersAtIndex(folder, _content->countOfFolders());
}

void FolderArrayController::addObjects(const QStringList &folders)
{
    for (const QString &folder : folders)
        addObject(folder);
}

void FolderArrayController::removeObjectsAtArrangedObjectIndexes(const platform::IndexSet &indexes)
{
    QStringList kept;
    platform::IndexSet keptSelection;
    const QStringList folders = _content->folders();
    for (qsizetype index = 0; index < folders.size(); ++index) {
        if (indexes.contains(std::size_t(index)))
            continue;
        // The new index is the number kept so far, so this runs before the append: removing 1 from
        // four folders with 1 and 3 selected leaves 2 selected.
        if (_selectionIndexes.contains(std::size_t(index)))
            keptSelection.add(std::size_t(kept.size()));
        kept.append(folders[index]);
    }
    // The shorter list goes in first, so that receivers of the selection signal find indexes that
    // fit it.
    _content->setFolders(kept);
    setSelectionIndexes(keptSelection);
}

void FolderArrayController::setSelectionIndexes(const platform::IndexSet &indexes)
{
    if (indexes == _selectionIndexes)
        return;
    _selectionIndexes = indexes;
    emit selectionIndexesChanged();
}
