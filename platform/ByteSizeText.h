#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// A byte count as the program writes it: "1023B", "1.00KiB", "1024.00KiB",
// "1.00MiB", "1.00GiB". Binary units, two decimals above bytes.
QString byteSizeText(std::uint64_t bytes);

} // namespace platform
