#pragma once

namespace platform {

// A scan decodes picture after picture of about the same size, each worth
// tens of megabytes. By default the C library hands such memory back to the
// system after each picture and takes it again for the next, paying a page
// fault for every 4 KiB each time. Called once at start, this keeps freed
// memory, up to a bound, for the next picture instead.
void keepPictureMemoryForReuse();

} // namespace platform
