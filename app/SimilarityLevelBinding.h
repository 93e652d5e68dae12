#pragma once

#include <QObject>

class AppDelegate;
class QLineEdit;
class QSlider;

// Binds the similarity control of the main window, a slider and a number
// field side by side, to the controller's similarity level. The slider sets
// the level in hundredths as it moves; the field sets it when its edit ends
// (Return or leaving the field), and an emptied field keeps the level.
class SimilarityLevelBinding : public QObject {
public:
    SimilarityLevelBinding(AppDelegate &controller, QSlider *slider, QLineEdit *field);

    static constexpr int kSliderSteps = 100;
    static constexpr int kFieldDecimals = 2;

private:
    void fieldEditingFinished();
    void show(double level);

    AppDelegate &_controller;
    QSlider *_slider;
    QLineEdit *_field;
};
