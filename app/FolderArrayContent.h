#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The folder list as the array controller reaches it: read it whole, insert
// one folder, or replace it whole (removals arrive that way, as there is no
// single-item removal).
class FolderArrayContent {
public:
    virtual ~FolderArrayContent() = default;

    virtual QStringList folders() const = 0;
    virtual void setFolders(const QStringList &folders) = 0;
    virtual std::uint64_t countOfFolders() const = 0;
    virtual void insertObject_inFoldersAtIndex(const QString &folder, std::uint64_t index) = 0;
};
