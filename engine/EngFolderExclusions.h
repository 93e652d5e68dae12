#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The sub-folders a scan passes over: those whose full path matches one of
// the user's patterns (a thumbnail cache such as `*/.thumbnails/*`, a NAS
// index such as `*/@eaDir/*`) and, unless asked to include them, hidden
// folders (a name that starts with "."). A folder given to the scan itself is
// never passed over: the user named it.
//
// Patterns are globs, case-sensitive, matched against the whole path:
// `*` stands for any characters, "/" included (so one pattern covers every
// depth); `?` for one character; `[abc]`, `[a-z]` and `[!abc]` for one
// character of a set or outside it; `\` takes the next character as it is. A
// path matches with or without a "/" after it, so `*/@eaDir` and `*/@eaDir/*`
// both pass over the folder @eaDir.
class EngFolderExclusions {
public:
    // Passes over nothing: the engine scans every folder unless told.
    EngFolderExclusions() = default;
    // Patterns that do not parse are left out (the settings dialog refuses them).
    EngFolderExclusions(QStringList patterns, bool includeHidden);

    // Why the pattern cannot be used; none when it parses.
    static std::optional<QString> patternError(const QString &pattern);
    // The pattern that matches that one path: its pattern characters
    // ("*", "?", "[", "]" and "\") escaped.
    static QString patternForPath(const QString &path);

    const QStringList &patterns() const { return _patterns; }
    bool includesHidden() const { return _includeHidden; }

    // Whether the sub-folder of that path and name (the path's last
    // component) is passed over.
    bool excludes(const QString &path, const QString &name) const;

private:
    QStringList _patterns;
    std::vector<QRegularExpression> _expressions;
    bool _includeHidden = true;
};
