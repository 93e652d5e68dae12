/*
 * Shortens and escapes path text, working on copies of the arguments.
 */
#include "PathText.h"

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString menuItemTitle(const QString &name)
{
    QString title = name;
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}
