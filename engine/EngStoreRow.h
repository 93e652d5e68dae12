#pragma once

#include "platform/FileSystem.h"
#include "platform/Geometry.h"

#include <QByteArray>

#include <cstdint>

// What the store keeps for one picture file: where it is (the folder's and
// the name's bytes, so names that are not UTF-8 work), the stamp of the file
// it was made from, the fingerprint of the tunables it was signed with, and
// the record's parts, as compact as they are written (a scan holds a whole
// folder's rows at once).
struct EngStoreRow {
    QByteArray parent;
    QByteArray name;
    platform::FileStamp stamp;
    std::uint64_t fingerprint = 0;
    platform::Size resolution;
    QByteArray signature;
    QByteArray histogram; // EngCompactHistogram's bytes
    QByteArray thumbnail;
    QByteArray type; // the file's type name, in UTF-8
    // The picture's facts (see EngPictureFacts) as their columns hold them,
    // checked when used like the rest.
    struct Facts {
        std::uint64_t pixelHash = 0;
        std::int64_t colours = 0;
        std::int64_t quality = 0;
        std::int64_t cameraMetadata = 0;
        std::int64_t takenSeconds = 0;
    } facts;
    std::uint64_t checksum = 0; // as read; rows are checked when used, on the workers
    // The row's own number in the file, as read or once written: a row
    // replaced gets another (see EngPicturePairs).
    std::int64_t number = 0;
};
