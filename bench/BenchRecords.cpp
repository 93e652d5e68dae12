/*
 * Turns a gd picture held in memory into the engine record that a signature store would give back,
 * and reads this process's memory figures. The picture passes through luma map, difference vector
 * and signature, with the histogram gathered along the way. The signed result then gains its
 * resolution and, for a full record, a file name. A failure at any stage comes back as an empty
 * result, and the caller keeps ownership of the picture throughout.
 */
#include "BenchRecords.h"

#include "src/differences.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace {

// The signature and histogram of the picture, as a store keeps them.
bool sign(gdImagePtr picture, const SigContext_ *context, EngStoredPicture *stored)
{
    SigLumaMap_ map{};
    SigHistogram_ histogram;
    sig_histogram_clear(context, &histogram);
    const bool mapped = sig_fill_luma_from_picture(picture, &map, &histogram, nullptr) == SIG_OK;
    SigDiffVec_ diffvec;
    // Initialised even when mapping failed, because the release below runs on every path; the
    // later stages are skipped by the short-circuiting flags instead.
    sig_diffvec_init(&diffvec);
    const bool differenced = mapped && sig_fill_diffvec_from_map(context, &map, &diffvec) == SIG_OK;
    sig_luma_map_release(&map);
    SigSignature_ signature;
    sig_signature_init(context, &signature);
    const bool signed_ = differenced && sig_fill_signature_from_diffvec(context, &signature, &diffvec) == SIG_OK;
    sig_diffvec_release(context, &diffvec);
    // QByteArray copies the bytes here, so this has to come before the signature's release.
    if (signed_)
        stored->signature = QByteArray(reinterpret_cast<const char *>(signature.vec),
                                       static_cast<qsizetype>(signature.sizeof_vec));
    sig_signature_release(context, &signature);
    // Made once signing has let its work go, as a scan makes a record's.
    stored->histogram = EngCompactHistogram(histogram);
    return signed_;
}

} // namespace

std::optional<EngStoredPicture> storedOfPicture(gdImagePtr picture, const SigContext_ *context)
{
    EngStoredPicture stored;
    if (!sign(picture, context, &stored))
        return std::nullopt;
    stored.resolution = platform::Size{double(gdImageSX(picture)), double(gdImageSY(picture))};
    return stored;
}

std::shared_ptr<EngImageSignature> recordOfPicture(gdImagePtr picture, const QString &name,
                                                   const SigContext_ *context)
{
    const std::optional<EngStoredPicture> stored = storedOfPicture(picture, context);
    if (!stored)
        return nullptr;
    return EngImageSignature::initWithPictureFile_storedPicture(EngPictureFile{name, {}, std::nullopt}, context,
                                                                *stored);
}

Memory memoryUse()
{
    constexpr double kBytesPerKilobyte = 1024;
    std::ifstream status("/proc/self/status");
    Memory memory;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        double kilobytes = 0;
        // A line whose second field is not a number leaves zero here, which is harmless because
        // just the two matched keys are used. "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
        fields >> key >> kilobytes;
        if (key == "VmHWM:")
            memory.peak = kilobytes * kBytesPerKilobyte;
        else if (key == "VmRSS:")
            memory.present = kilobytes * kBytesPerKilobyte;
    }
    return memory;
}

} // namespace bench
