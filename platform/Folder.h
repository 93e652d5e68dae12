#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// A folder opened for a walk, owned by its descriptor. Its entries are named
// relative to it, so a walk reaches any depth whatever the length of the
// path, and a folder renamed during the walk is still the one entered.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // The folder the path leads to, following links; not open when the path
    // leads to no folder or it cannot be opened.
    static Folder open(const QString &path);
    // The folder the entry `name` of the open folder `parent` leads to,
    // following a link.
    static Folder openAt(int parent, const QByteArray &name);

    bool isOpen() const { return _descriptor >= 0; }
    int descriptor() const { return _descriptor; }
    FileIdentity identity() const { return _identity; }
    void close();

    // The entry names in the order the file system lists them, "." and ".."
    // left out; none when the folder cannot be listed.
    std::optional<QList<QByteArray>> entries() const;

    // What an entry is: a link as itself, or (followed) what it leads to.
    enum class Kind { Directory, Regular, Link, Other };
    struct EntryStatus {
        Kind kind = Kind::Other;
        NameStamp stamp;
    };
    // None when the entry is missing or cannot be examined.
    std::optional<EntryStatus> status(const QByteArray &name, bool followLink) const;

private:
    explicit Folder(int descriptor);

    int _descriptor = -1;
    FileIdentity _identity;
};

} // namespace platform
