/*
 * Turns shell-style globs into anchored regular expressions and tests folder paths against them. A
 * translation ends in either an expression or an error text: the constructor keeps the patterns
 * that gave an expression, patternError hands out the error, and excludes runs the compiled
 * expressions. patternForPath goes the other way and escapes a literal path, so that translating
 * the result matches that path as written.
 */
#include "engine/EngFolderExclusions.h"

#include <QCoreApplication>

namespace {

const QChar kAnyCharacters = QLatin1Char('*');
const QChar kOneCharacter = QLatin1Char('?');
const QChar kSetOpen = QLatin1Char('[');
const QChar kSetClose = QLatin1Char(']');
const QChar kEscape = QLatin1Char('\\');
const QString kSetNegations = QStringLiteral("!^");
const QChar kHiddenMark = QLatin1Char('.');

struct Translation {
    QString expression; // anchored, when the pattern parses
    QString error;      // empty when it parses
};

QString tr(const char *text)
{
    return QCoreApplication::translate("EngFolderExclusions", text);
}

// The set's characters from `from` (just past its "["), as a regular
// expression's class; none when the set never closes.
std::optional<QString> translateSet(const QString &pattern, qsizetype &from)
{
    // Builds the class piece by piece: `[!a-c]` comes out as `[^a-c]`, with `from` left just past
    // the closing bracket. When the set never closes, `from` stays where it was.
    QString set = QStringLiteral("[");
    qsizetype at = from;
    if (at < pattern.size() && kSetNegations.contains(pattern[at])) {
        set += QLatin1Char('^');
        ++at;
    }
    // A "]" first is one of the set's characters, as shells take it.
    for (qsizetype first = at; at < pattern.size(); ++at) {
        const QChar c = pattern[at];
        if (c == kSetClose && at != first) {
            from = at + 1;
            return set + kSetClose;
        }
        // A "-" makes a range only between two characters. First or last in the set it is escaped
        // and stands for itself, so `[a-]` accepts "a" or "-".
        if (c == QLatin1Char('-') && at != first && at + 1 < pattern.size() && pattern[at + 1] != kSetClose)
            set += c;
        else
            set += QRegularExpression::escape(QString(c));
    }
    return std::nullopt;
}

Translation translate(const QString &pattern)
{
    if (pattern.isEmpty())
        return {QString(), tr("the pattern is empty")};
    QString expression;
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar c = pattern[at++];
        if (c == kAnyCharacters) {
            expression += QStringLiteral(".*");
        } else if (c == kOneCharacter) {
            expression += QLatin1Char('.');
        } else if (c == kEscape) {
            if (at == pattern.size())
                return {QString(), tr("a \\ at the end escapes nothing")};
            expression += QRegularExpression::escape(QString(pattern[at++]));
        } else if (c == kSetOpen) {
            const std::optional<QString> set = translateSet(pattern, at);
            if (!set)
                return {QString(), tr("a [ is never closed by a ]")};
            expression += *set;
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    const QString anchored = QRegularExpression::anchoredPattern(expression);
    const QRegularExpression compiled(anchored);
    // A set can close properly and still be no valid class: `[z-a]` is caught only here, with the
    // library's own message.
    if (!compiled.isValid())
        return {QString(), compiled.errorString()};
    return {anchored, QString()};
}

} // namespace

EngFolderExclusions::EngFolderExclusions(QStringList patterns, bool includeHidden)
    : _includeHidden(includeHidden)
{
    for (const QString &pattern : patterns) {
        const Translation translation = translate(pattern);
        if (!translation.error.isEmpty())
            continue;
        _patterns.append(pattern);
        _expressions.emplace_back(translation.expression);
    }
}

std::optional<QString> EngFolderExclusions::patternError(const QString &pattern)
{
    const Translation translation = translate(pattern);
    if (translation.error.isEmpty())
        return std::nullopt;
    return translation.error;
}

QString EngFolderExclusions::patternForPath(const QString &path)
{
    // The escape character is in the list too, so a backslash in a folder's name survives
    // translation. `/a/[b]` becomes `/a/\[b\]`.
    const QString special = QString(kAnyCharacters) + kOneCharacter + kSetOpen + kSetClose + kEscape;
    QString pattern;
    pattern.reserve(path.size());
    for (const QChar c : path) {
        if (special.contains(c))
            pattern += kEscape;
        pattern += c;
    }
    return pattern;
}

bool EngFolderExclusions::excludes(const QString &path, const QString &name) const
{
    if (!_includeHidden && name.startsWith(kHiddenMark))
        return true;
    const QString withSeparator = path + QLatin1Char('/');
    for (const QRegularExpression &expression : _expressions)
        if (expression.match(path).hasMatch() || expression.match(withSeparator).hasMatch())
            return true;
    return false;
}
