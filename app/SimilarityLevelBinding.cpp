#include "SimilarityLevelBinding.h"

#include "AppDelegate.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// A level from 0 to 1. An empty field counts as finished, so that the edit
// ends and the level is kept; a number out of range is clamped when the edit
// ends, anything else unreadable empties the field.
class LevelValidator : public QDoubleValidator {
public:
    LevelValidator(int decimals, QObject *parent) : QDoubleValidator(0, 1, decimals, parent)
    {
        setNotation(QDoubleValidator::StandardNotation);
    }

    State validate(QString &input, int &position) const override
    {
        if (input.trimmed().isEmpty())
            return Acceptable;
        return QDoubleValidator::validate(input, position);
    }

    void fixup(QString &input) const override
    {
        bool readable = false;
        const double level = locale().toDouble(input.trimmed(), &readable);
        input = readable ? locale().toString(std::clamp(level, bottom(), top()), 'f', decimals()) : QString();
    }
};

} // namespace

SimilarityLevelBinding::SimilarityLevelBinding(AppDelegate &controller, QSlider *slider, QLineEdit *field)
    : QObject(&controller), _controller(controller), _slider(slider), _field(field)
{
    _slider->setRange(0, kSliderSteps);
    _field->setValidator(new LevelValidator(kFieldDecimals, _field));

    connect(_slider, &QSlider::valueChanged, this,
            [this](int value) { _controller.setSimilarLevel(double(value) / kSliderSteps); });
    connect(_field, &QLineEdit::editingFinished, this, &SimilarityLevelBinding::fieldEditingFinished);
    connect(&_controller, &AppDelegate::similarLevelChanged, this, &SimilarityLevelBinding::show);
    show(_controller.similarLevel());
}

void SimilarityLevelBinding::fieldEditingFinished()
{
    const QString text = _field->text().trimmed();
    if (text.isEmpty())
        _controller.setNilValueForKey(QStringLiteral("similarLevel"));
    else
        _controller.setSimilarLevel(_field->locale().toDouble(text));
    // The field shows the level kept, also after an empty edit.
    show(_controller.similarLevel());
}

void SimilarityLevelBinding::show(double level)
{
    // Showing the level must not write it back rounded.
    const QSignalBlocker sliderQuiet(_slider);
    _slider->setValue(int(std::lround(level * kSliderSteps)));
    _field->setText(_field->locale().toString(level, 'f', kFieldDecimals));
}
