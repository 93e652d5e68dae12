#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QFile;
struct stat;

namespace platform {

// Which file a path leads to: two paths with the same identity name one file or
// folder.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity &identity) const
    {
        // Inodes are unique within a device; mixing the device in keeps
        // several file systems apart.
        constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(identity.inode ^ (identity.device * kMix));
    }
};

// A name as it is at one moment, a symbolic link counting as itself: which
// file it holds, its size and when its contents last changed. Two equal stamps
// taken at two moments mean the name still holds the same, unchanged file.
struct NameStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Moves with every write, and no program can set it back: a file
    // rewritten in place with its modification time restored still shows.
    std::int64_t changedNanoseconds = 0;
    // Where the change time cannot be trusted, a hash of the ends of the file
    // the name leads to (see ContentCheck); else 0.
    std::uint64_t contentHash = 0;
    friend bool operator==(const NameStamp &, const NameStamp &) = default;
};

// What a file's status says of its contents, following symbolic links. A
// write moves the status-change time, which no program can set back, so an
// equal stamp means the contents were not written since.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    // Where the change time cannot be trusted, a hash of the file's ends
    // (see ContentCheck); else 0.
    std::uint64_t contentHash = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The file-system questions of the folder walk and the picture records, on the
// paths' own bytes (see Path.h), so names that are not UTF-8 work. Every
// function is thread-safe.
class FileSystem {
public:
    // The folder's entry names in the order the file system gives them, hidden
    // names included, "." and ".." not; empty when the folder cannot be listed.
    static QStringList directoryEntries(const QString &folder);

    // Whether something exists at the path, following symbolic links; if so,
    // *isDirectory (when given) tells whether it is a folder.
    static bool exists(const QString &path, bool *isDirectory = nullptr);

    // What the path leads to, following symbolic links. Other covers pipes,
    // devices and sockets, which must never be read as pictures.
    enum class Kind { Missing, Directory, Regular, Other };
    static Kind kind(const QString &path);

    // Whether the name itself is there, a symbolic link counting as itself
    // (dangling or not). Errors other than "no such entry" count as there.
    static bool nameExists(const QString &path);

    // The name's stamp, not following a symbolic link (but for the content
    // hash, which is of the file the name leads to); none when the name is
    // not there or cannot be examined.
    static std::optional<NameStamp> nameStamp(const QString &path);
    // The stamp of what a stat call examined, without the content hash.
    static NameStamp stampOf(const struct stat &status);

    // The stamp of the file a stat call examined.
    static FileStamp fileStampOf(const struct stat &status);

    // The identity of what the path leads to, following symbolic links.
    static std::optional<FileIdentity> identity(const QString &path);

    // The absolute path of what the path leads to, every symbolic link and
    // "." or ".." resolved by the file system; none when it cannot be.
    static std::optional<QString> realPath(const QString &path);

    // Opens the regular file the path leads to for reading; a pipe, a device
    // or a folder is refused without ever being waited on.
    static bool openRegularFile(const QString &path, QFile &file);

    // The size in bytes of the file the path leads to (following symbolic
    // links); 0 when it cannot be read.
    static std::uint64_t fileSize(const QString &path);

    // Deletes the name for good: a symbolic link is removed, never its target;
    // folders are refused. True when nothing has that name afterwards, also when
    // nothing had it before.
    static bool removeFile(const QString &path);
    // The same, answering 0 when the name was removed and otherwise the
    // system's error number (ENOENT when nothing had the name).
    static int removeFileError(const QString &path);

    // Path strings, worked out without asking the file system.

    // "/a" + "b" gives "/a/b", "/a/" + "b" gives "/a/b", "" + "b" gives "b".
    static QString appendingPathComponent(const QString &folder, const QString &name);
    // The part after the last separator, trailing separators ignored: "/a/b/"
    // gives "b"; "/" gives "/".
    static QString lastPathComponent(const QString &path);
    // The path without its last component: "/a/b" gives "/a", "/a" gives "/",
    // "a" gives "".
    static QString deletingLastPathComponent(const QString &path);
    // The part of the last component after its last ".", empty when there is
    // none; a leading "." marks a hidden name, not an extension (".jpg" has none).
    static QString pathExtension(const QString &path);
    // The path made absolute (from the current folder) with ".", ".." and
    // repeated separators resolved as text, without a trailing separator except
    // for "/" itself.
    static QString cleanAbsolutePath(const QString &path);
};

} // namespace platform
