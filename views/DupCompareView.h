#pragma once

#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <QImage>
#include <QString>

#include <optional>

// Two pictures side by side, each at the largest size that fits its half:
// imageFile1 on the left, imageFile2 on the right. The view knows them only
// as paths and decodes each one itself when its path changes.
class DupCompareView : public platform::View {
public:
    explicit DupCompareView(QWidget *parent = nullptr);

    std::optional<QString> imageFile1() const { return _imageFile1; }
    std::optional<QString> imageFile2() const { return _imageFile2; }
    // Setting the path already shown does nothing (not even a retry of a
    // picture that could not be read); a new path is decoded at once, on
    // the calling thread.
    void setImageFile1(const std::optional<QString> &path);
    void setImageFile2(const std::optional<QString> &path);

    platform::Rect rectForImage(bool first) const;
    // A band across the middle of the half, for the hint.
    platform::Rect rectForTips(bool first) const;
    static platform::TextAttributes attributesForTips();
    static platform::Rect fitSize_toRect(platform::Size size, const platform::Rect &rect);

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;

private:
    // A decoded picture keeps the size of the file's picture: it may have
    // been decoded smaller, but its proportions come from the real size.
    struct Picture {
        QImage pixels;
        platform::Size size;
        bool isNull() const { return pixels.isNull(); }
    };

    void setImageFile(std::optional<QString> &file, Picture &picture, const std::optional<QString> &path);
    Picture load(const QString &path) const;
    void drawHalf(platform::Canvas &canvas, const Picture &picture, bool first);

    Picture _image1;
    Picture _image2;
    std::optional<QString> _imageFile1;
    std::optional<QString> _imageFile2;
};
