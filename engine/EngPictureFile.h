#pragma once

#include "engine/EngStoreRow.h"
#include "platform/FileSystem.h"
#include "platform/Folder.h"
#include "platform/OpenFile.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A picture file a scan examines, already open: the header check, the
// decoders and the icon all read this one opening, so nothing reopens the
// file by its name while it is read. A file whose row the store keeps for it
// as the walk found it is not opened unless that row cannot serve after all
// (see openMet).
struct EngPictureFile {
    QString path;
    platform::OpenFile file;
    // The name as it was met, a link counting as itself; none when it could
    // not be examined.
    std::optional<platform::NameStamp> nameStamp;
    // Whether the walk asked the store about the file, and the row it got
    // back when the store keeps one made from the file as the walk found it.
    bool storeAsked = false;
    std::optional<EngStoreRow> storedRow = std::nullopt;
    // Where the walk met a file it did not open: its folder, held open until
    // the file's record is made, and its entry there.
    std::shared_ptr<const platform::Folder> folder = nullptr;
    QByteArray name = {};

    // The file's stamp: of its opening, else as the walk found it.
    platform::FileStamp stamp() const
    {
        if (file.isOpen() || !storedRow)
            return file.stamp();
        return storedRow->stamp;
    }
    // The file the walk met and did not open, opened now from its folder,
    // not following a link: a name that holds another file by now counts as
    // changed, and its record is made from the file opened. Not open when the
    // entry cannot be opened.
    EngPictureFile openMet() const
    {
        EngPictureFile opened{path, platform::OpenFile::openRegularEntryAt(folder->descriptor(), name), nameStamp};
        if (opened.nameStamp && opened.file.isOpen() && opened.nameStamp->identity != opened.file.identity())
            opened.nameStamp.reset();
        return opened;
    }
};
