#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace platform {

// How a text is drawn into its box: always from the box's top edge and never
// outside it.
struct TextAttributes {
    enum class LineBreak {
        WordWrap,       // as many lines as fit
        TruncateTail,   // one line, an ellipsis replaces the end
        TruncateMiddle, // one line, an ellipsis replaces the middle
    };

    double fontSize = 13;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    LineBreak lineBreak = LineBreak::WordWrap;

    // The system font at fontSize units. Sizes are pixel sizes, not printer's
    // points: the boxes the text goes into are measured in the same units.
    QFont font() const;

    // How wide the text is on one line in this font, before any truncation.
    double widthOfText(const QString &text) const;
};

} // namespace platform
