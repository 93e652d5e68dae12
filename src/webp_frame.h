#pragma once

// libgd's WebP reader decodes still pictures only. This reader reads those
// through libgd and an animated WebP from its first frame, as libgd reads an
// animated GIF.

#include <gd.h>
#include <gd_io.h>

// A true-colour picture, or null when the input is no WebP it can read.
gdImagePtr sig_webp_first_frame_ctx(gdIOCtxPtr input);
