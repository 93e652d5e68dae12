/*
 * Formats a byte count in the largest binary unit it reaches.
 */
#include "ByteSizeText.h"

namespace platform {

QString byteSizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = kKiB * 1024;
    constexpr std::uint64_t kGiB = kMiB * 1024;
    const auto withUnit = [bytes](std::uint64_t unit, const char *suffix) {
        return QString::asprintf("%.2f%s", static_cast<double>(bytes) / static_cast<double>(unit), suffix);
    };
    // The unit is chosen before rounding, so 1048575 bytes stays below a MiB and prints as
    // 1024.00KiB, while 1536 prints as 1.50KiB.
    if (bytes < kKiB)
        return QString::asprintf("%luB", static_cast<unsigned long>(bytes));
    if (bytes < kMiB)
        return withUnit(kKiB, "KiB");
    if (bytes < kGiB)
        return withUnit(kMiB, "MiB");
    return withUnit(kGiB, "GiB");
}

} // namespace platform
