/*
 * Draws up to two pictures in equal halves with a divider between them and a size band over each.
 * Each half has a path and a Picture, and setImageFile changes the two together, so painting never
 * touches the disk. rectForImage defines the halves; the hint, the band, the drawing and the
 * double-click test derive from it. A path whose picture could not be read is kept, but its half
 * is treated as having no picture.
 */
#include "DupCompareView.h"

#include "views/DupCompareViewDelegate.h"

#include "platform/ByteSizeText.h"
#include "platform/Canvas.h"
#include "platform/FileSystem.h"
#include "platform/ImageLoader.h"
#include "platform/LinePath.h"
#include "platform/NamedColors.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

const QString kNoImageText = QStringLiteral("No Image Selected");
constexpr double kTipsHeight = 30;
constexpr double kTipsFontSize = 26;
// Each half is this much narrower than half the view, leaving a one-unit
// gap for the divider.
constexpr double kHalfGap = 0.5;
constexpr double kInfoHeight = 22;
constexpr double kInfoFontSize = 13;
constexpr double kInfoTextInset = 4;
// Leaves one line of the info font centred in the band.
constexpr double kInfoTextVerticalInset = 3;
// The size band darkens the picture under it enough for white text to read.
constexpr double kInfoBackingAlpha = 0.55;

} // namespace

DupCompareView::DupCompareView(QWidget *parent) : View(parent) {}

void DupCompareView::setImageFile1(const std::optional<QString> &path)
{
    setImageFile(_imageFile1, _image1, path);
}

void DupCompareView::setImageFile2(const std::optional<QString> &path)
{
    setImageFile(_imageFile2, _image2, path);
}

void DupCompareView::setImageFile(std::optional<QString> &file, Picture &picture, const std::optional<QString> &path)
{
    // An absent path gets past this test even when the half is already empty; it clears the
    // picture and repaints.
    if (path && path == file)
        return;
    file = path;
    picture = path ? load(*path) : Picture{};
    setNeedsDisplay();
}

// Decoded no larger than the screen: a half can never show more detail than
// that, and a picture of many megapixels would otherwise cost its full size
// in memory and in every repaint.
DupCompareView::Picture DupCompareView::load(const QString &path) const
{
    // Without a readable size the result is a null Picture, which makes drawHalf show the hint.
    const auto size = platform::ImageLoader::pictureSize(path);
    if (!size)
        return {};
    const QScreen *display = screen() ? screen() : QGuiApplication::primaryScreen();
    // The bound is in device pixels: a 1920 by 1080 screen with ratio 2 gives 3840 by 2160. With
    // no screen at all it is an invalid QSize.
    const QSize bound = display ? display->size() * display->devicePixelRatio() : QSize();
    return {platform::ImageLoader::load(path, bound), *size, platform::FileSystem::fileSize(path)};
}

platform::Rect DupCompareView::rectForImage(bool first) const
{
    const platform::Rect b = bounds();
    const double halfWidth = b.width() * 0.5 - kHalfGap;
    // At 800 wide the left half spans 0 to 399.5 and the right one 400.5 to 800.
    const double x = first ? b.minX() : b.minX() + b.width() * 0.5 + kHalfGap;
    return {{x, b.minY()}, {halfWidth, b.height()}};
}

platform::Rect DupCompareView::rectForTips(bool first) const
{
    const platform::Rect half = rectForImage(first);
    // In a view 600 high the hint spans 285 to 315.
    return {{half.minX(), half.minY() + (half.height() - kTipsHeight) * 0.5}, {half.width(), kTipsHeight}};
}

platform::TextAttributes DupCompareView::attributesForTips()
{
    return {kTipsFontSize, platform::colors::lightGray(), Qt::AlignHCenter,
            platform::TextAttributes::LineBreak::WordWrap};
}

platform::Rect DupCompareView::rectForInfo(bool first) const
{
    const platform::Rect half = rectForImage(first);
    return {half.origin, {half.width(), kInfoHeight}};
}

platform::TextAttributes DupCompareView::attributesForInfo()
{
    return {kInfoFontSize, platform::colors::white(), Qt::AlignHCenter,
            platform::TextAttributes::LineBreak::TruncateMiddle};
}

QString DupCompareView::infoText(bool first) const
{
    // The numbers come from the file's picture, not from the decoded pixels, so a picture decoded
    // smaller still reports its real resolution.
    const Picture &picture = pictureOf(first);
    if (picture.isNull())
        return {};
    return QStringLiteral("%1 × %2, %3")
        .arg(picture.size.width)
        .arg(picture.size.height)
        .arg(platform::byteSizeText(picture.fileSize));
}

platform::Rect DupCompareView::fitSize_toRect(platform::Size size, const platform::Rect &rect)
{
    return platform::aspectFit(size, rect);
}

void DupCompareView::drawRect(platform::Canvas &canvas, const platform::Rect &)
{
    drawHalf(canvas, _image1, true);
    drawHalf(canvas, _image2, false);

    const platform::Rect b = bounds();
    // Rounded down to a whole unit: 399 for a width of 800, 400 for 801.
    const double x = std::floor(b.minX() + b.width() * 0.5 - kHalfGap);
    platform::LinePath divider;
    divider.moveTo({x, b.minY()});
    divider.lineTo({x, b.maxY()});
    canvas.stroke(divider, platform::colors::lightGray());
}

void DupCompareView::drawHalf(platform::Canvas &canvas, const Picture &picture, bool first)
{
    // Null covers both a half without a path and a file that could not be decoded. Otherwise the
    // fit uses the real size, since rounding in a smaller decode could shift the proportions
    // slightly.
    if (picture.isNull())
        canvas.drawText(kNoImageText, rectForTips(first).integral(), attributesForTips());
    else
        canvas.drawImage(picture.pixels, fitSize_toRect(picture.size, rectForImage(first)).integral());
    // Drawn after the picture, which would otherwise cover the band where they overlap.
    drawInfo(canvas, first);
}

void DupCompareView::drawInfo(platform::Canvas &canvas, bool first)
{
    const QString info = infoText(first);
    if (info.isEmpty())
        return;
    const platform::Rect band = rectForInfo(first).integral();
    canvas.fillRect(band, QColor::fromRgbF(0, 0, 0, kInfoBackingAlpha));
    // Insets of 3 above and below leave 16 of the band's 22 units for the 13-unit font.
    canvas.drawText(info, band.insetBy(kInfoTextInset, kInfoTextVerticalInset), attributesForInfo());
}

void DupCompareView::mouseDown(const platform::MouseEvent &event)
{
    if (event.clickCount < 2 || !_delegate)
        return;
    for (const bool first : {true, false}) {
        const std::optional<QString> &file = first ? _imageFile1 : _imageFile2;
        // A point in the gap between the halves matches neither. The file test guards the
        // dereference, and the null test keeps unreadable pictures from being opened.
        if (rectForImage(first).contains(event.location) && file && !pictureOf(first).isNull())
            _delegate->compareView_openImageFile(this, *file);
    }
}
