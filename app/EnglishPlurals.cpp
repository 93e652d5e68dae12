/*
 * Once installed, the translator is asked for the texts the program looks up; those with a count
 * and a parenthesis go through forCount, and a null string leaves the rest to Qt's own fallback.
 */
#include "EnglishPlurals.h"

#include <QCoreApplication>
#include <QRegularExpression>

void EnglishPlurals::install()
{
    static auto *plurals = new EnglishPlurals(QCoreApplication::instance());
    static const bool installed = QCoreApplication::installTranslator(plurals);
    Q_UNUSED(installed);
}

QString EnglishPlurals::translate(const char *, const char *sourceText, const char *, int n) const
{
    // Only a text that counts something: any other keeps its source.
    if (n < 0)
        return QString();
    const QString text = QString::fromUtf8(sourceText);
    return text.contains(u'(') ? forCount(text, n) : QString();
}

QString EnglishPlurals::forCount(const QString &text, int n)
{
    // "(s)" and "(es)" after a word, "(one|other)" anywhere.
    static const QRegularExpression ending(QStringLiteral("\\((e?s)\\)"));
    static const QRegularExpression pair(QStringLiteral("\\(([^()|]*)\\|([^()|]*)\\)"));
    const bool one = n == 1;
    QString resolved = text;
    // Zero takes the plural side too. For 1, "%n file(s) (was|were)" becomes "%n file(s) was",
    // then "%n file was"; the %n stays for Qt to fill in.
    resolved.replace(pair, one ? QStringLiteral("\\1") : QStringLiteral("\\2"));
    resolved.replace(ending, one ? QString() : QStringLiteral("\\1"));
    return resolved;
}
