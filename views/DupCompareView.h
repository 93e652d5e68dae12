#pragma once

#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class DupCompareViewDelegate;

// Two pictures side by side, each at the largest size that fits its half:
// imageFile1 on the left, imageFile2 on the right, each with its resolution
// and file size along its bottom edge, so a reduced copy is told from its
// original at a glance. The view knows them only as paths and decodes each
// one itself when its path changes. A double click on a half asks the
// delegate to show that picture closer.
class DupCompareView : public platform::View {
public:
    explicit DupCompareView(QWidget *parent = nullptr);

    // Not owned.
    DupCompareViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupCompareViewDelegate *delegate) { _delegate = delegate; }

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
    // The band along the bottom of a half that tells the picture's size.
    platform::Rect rectForInfo(bool first) const;
    static platform::TextAttributes attributesForInfo();
    // "868 × 600, 44.47KiB"; empty for a half without a picture.
    QString infoText(bool first) const;
    static platform::Rect fitSize_toRect(platform::Size size, const platform::Rect &rect);

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    void mouseDown(const platform::MouseEvent &event) override;

private:
    // A decoded picture keeps the size of the file's picture: it may have
    // been decoded smaller, but its proportions come from the real size.
    struct Picture {
        QImage pixels;
        platform::Size size;
        std::uint64_t fileSize = 0;
        bool isNull() const { return pixels.isNull(); }
    };

    void setImageFile(std::optional<QString> &file, Picture &picture, const std::optional<QString> &path);
    Picture load(const QString &path) const;
    void drawHalf(platform::Canvas &canvas, const Picture &picture, bool first);
    void drawInfo(platform::Canvas &canvas, bool first);
    const Picture &pictureOf(bool first) const { return first ? _image1 : _image2; }

    Picture _image1;
    Picture _image2;
    std::optional<QString> _imageFile1;
    std::optional<QString> _imageFile2;
    DupCompareViewDelegate *_delegate = nullptr;
};
