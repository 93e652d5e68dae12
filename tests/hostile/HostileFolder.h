#pragma once

// A folder of the worst files a photo collection holds: pictures that declare
// huge sizes in a few bytes (in every format), truncated, empty and random
// files with picture extensions, WebP, HEIF and AVIF headers cut short before
// gigabytes of nothing, and two real pictures at the size limit and just past
// it. No Qt: the generator program uses it too.

#include <string>

namespace hostile {

// The one file of the folder that a scan accepts.
inline constexpr const char *kAcceptedName = "limit.png";

// Fills the existing folder; false when a file cannot be written.
bool makeHostileFolder(const std::string &folder);

} // namespace hostile
