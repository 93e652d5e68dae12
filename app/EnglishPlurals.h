#pragma once

#include <QTranslator>

// The program's texts are written in English with their plural part marked
// as Qt marks it, "%n picture(s)": this gives them their English singular
// and plural, "1 picture", "2 pictures", without a compiled translation. A
// marked word takes the singular for exactly one; "(s)" becomes "s" for any
// other count, "(es)" "es", and a "(is|are)" pair picks its side, so that
// verbs agree: "%n picture(s) (was|were) scanned".
class EnglishPlurals : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Once, for the life of the application.
    static void install();

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The text for that count, its marks resolved.
    static QString forCount(const QString &text, int n);
};
