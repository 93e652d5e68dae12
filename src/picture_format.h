#pragma once

// The picture formats told by more than a fixed signature at the first byte:
// WebP inside a RIFF container, and HEIF and AVIF, whose ISO media type box
// names the brands the file conforms to.

#include <cstddef>
#include <cstdint>

enum SigModernFormat_ { SIG_FORMAT_OTHER, SIG_FORMAT_WEBP, SIG_FORMAT_HEIF, SIG_FORMAT_AVIF };

// The format the first `length` bytes of a file show. An AVIF file also
// names the general HEIF brands, so its own brand decides first.
SigModernFormat_ sig_modern_format_of(const unsigned char *head, std::size_t length);

// The format the first bytes of the open file show.
SigModernFormat_ sig_modern_format_from(int descriptor);

// Whether the open WebP file codes its picture losslessly, or as frames of an
// animation (which may be), rather than as one lossy picture: the lossless
// decoder takes more memory.
bool sig_webp_is_lossless_from(int descriptor);
