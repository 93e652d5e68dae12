#pragma once

// A temporary folder for tests that make files through their byte names. It is
// removed with everything in it, names that are not UTF-8 included, which
// QTemporaryDir cannot do. Needs Qt and the platform layer.

#include "platform/Path.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace testsupport {

class TemporaryFolder {
public:
    TemporaryFolder() = default;
    // `pattern` as for QTemporaryDir: a path ending in XXXXXX.
    explicit TemporaryFolder(const QString &pattern) : _folder(pattern) {}
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(platform::pathToBytes(_folder.path()).toStdString(), ignored);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    bool isValid() const { return _folder.isValid(); }
    QString path() const { return _folder.path(); }
    // The path of `name` (file-name bytes) inside the folder.
    QString filePath(const QByteArray &name) const
    {
        return platform::pathFromBytes(platform::pathToBytes(_folder.path()) + '/' + name);
    }

private:
    QTemporaryDir _folder;
};

} // namespace testsupport
