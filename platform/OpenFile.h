#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QFile;

namespace platform {

// A regular file opened for reading, owned by its descriptor. Every reader of
// a picture reads this one opening, so a name swapped while a file is read
// changes nothing that was opened, and a pipe or a device never is.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(OpenFile &&other) noexcept;
    OpenFile &operator=(OpenFile &&other) noexcept;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    // The regular file the path leads to, following links; not open when
    // there is none or it is anything else (never waited on).
    static OpenFile openRegular(const QString &path);
    // The same for the entry `name` of the open folder `folder`.
    static OpenFile openRegularAt(int folder, const QByteArray &name);
    // The same for the entry itself: not open when it is a symbolic link.
    static OpenFile openRegularEntryAt(int folder, const QByteArray &name);

    bool isOpen() const { return _descriptor >= 0; }
    // The descriptor stays owned by this object.
    int descriptor() const { return _descriptor; }
    FileIdentity identity() const { return _stamp.identity; }
    // The size when the file was opened.
    std::uint64_t size() const { return _stamp.size; }
    // The file's stamp when it was opened, from this descriptor.
    const FileStamp &stamp() const { return _stamp; }

    // Opens `file` on the descriptor (which stays owned here), at its first
    // byte, for Qt readers.
    bool readFromStart(QFile &file) const;

private:
    explicit OpenFile(int descriptor);

    int _descriptor = -1;
    FileStamp _stamp;
};

} // namespace platform
