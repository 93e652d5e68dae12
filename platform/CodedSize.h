#pragma once

#include <QByteArrayView>
#include <QSize>

#include <optional>

namespace platform {

// The size of the picture a coded stream decodes to, read from the stream's
// own parameters: what the decoder allocates, whatever the container's boxes
// declare. A hostile HEIF or AVIF file may declare a small picture and code a
// huge one.

// The picture an HEVC decoder configuration ('hvcC') codes, from its sequence
// parameter set: the luma samples the decoder allocates, less the conformance
// window it crops away (unless that window is larger than block padding).
// None when the configuration holds no readable set.
std::optional<QSize> hevcCodedSize(QByteArrayView configuration);

// The largest frame an AV1 stream codes, from the first sequence header among
// its leading open bitstream units. None when none is readable.
std::optional<QSize> av1CodedSize(QByteArrayView units);

} // namespace platform
