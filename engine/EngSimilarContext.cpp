#include "engine/EngSimilarContext.h"

#include "platform/Log.h"
#include "platform/Path.h"
#include "src/vector_ops.h"

EngSimilarContext::EngSimilarContext()
{
    sig_context_init(&_context);
}

EngSimilarContext::~EngSimilarContext()
{
    sig_context_release(&_context);
}

void EngSimilarContext::setContextOptions()
{
    // The record takes 32-bit sizes; the properties' low 32 bits are what it gets.
    const auto low32 = [](std::int64_t value) { return static_cast<std::uint32_t>(value); };
    sig_set_autocrop(&_context, _autoCrop);
    sig_set_max_cropping_ratio(&_context, _maxCroppingRatio);
    sig_set_contrast_barrier_for_cropping(&_context, _contrastBarrierForCropping);
    sig_set_max_width(&_context, low32(_maxWidth));
    sig_set_max_height(&_context, low32(_maxHeight));
    sig_set_lambdas(&_context, low32(_lambdas));
    sig_set_p_ratio(&_context, _P_Ratio);
    sig_set_noise_cutoff(&_context, _noiseCutOff);
}

double EngSimilarContext::threshold()
{
    if (_similarLevel < 0)
        _similarLevel = 0;
    if (_similarLevel > 1)
        _similarLevel = 1;
    return _similarLevel * (-5.0) / 7.0 + 0.8;
}

const QStringList &EngSimilarContext::supportImageFormats()
{
    static const QStringList formats{"jpg", "jpeg", "png", "gif", "tif", "tiff", "bmp"};
    return formats;
}

bool EngSimilarContext::imageVec_his_similarToVec_his(const PuzzleCvec_ *vec1, const PuzzleHistogram_ *his1,
                                                      const PuzzleCvec_ *vec2, const PuzzleHistogram_ *his2)
{
    if (sig_histograms_equal(&_context, his1, his2, _similarLevel)) {
        platform::log(QStringLiteral("Histogram equal."));
        return true;
    }
    return sig_signature_distance(&_context, vec1, vec2, _fixForTexts) <= threshold();
}

bool EngSimilarContext::fillFromFile(const QString &path, PuzzleCvec_ *signature, PuzzleHistogram_ *histogram)
{
    if (sig_fill_signature_from_file(&_context, signature, histogram, platform::pathToBytes(path).constData()) == 0)
        return true;
    platform::log(QStringLiteral("Unable to read [%1], please check image").arg(path));
    return false;
}

bool EngSimilarContext::image_similarTo(const QString &path1, const QString &path2)
{
    constexpr qsizetype kShortestPath = 4;
    if (path1.size() < kShortestPath || path2.size() < kShortestPath) {
        platform::log(QStringLiteral("Parameter error"));
        return false;
    }
    setContextOptions();
    PuzzleCvec_ vec1, vec2;
    PuzzleHistogram_ his1, his2;
    sig_signature_init(&_context, &vec1);
    sig_signature_init(&_context, &vec2);
    sig_histogram_clear(&_context, &his1);
    sig_histogram_clear(&_context, &his2);
    const bool alike = fillFromFile(path1, &vec1, &his1) && fillFromFile(path2, &vec2, &his2)
        && imageVec_his_similarToVec_his(&vec1, &his1, &vec2, &his2);
    sig_signature_release(&_context, &vec1);
    sig_signature_release(&_context, &vec2);
    return alike;
}
