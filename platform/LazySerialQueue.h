#pragma once

#include "platform/SerialQueue.h"

#include <mutex>
#include <optional>

namespace platform {

// A serial queue made on first use, exactly once even when several threads ask
// for it first at the same time. Until then it holds no queue (32 bytes).
class LazySerialQueue {
public:
    SerialQueue &get() const
    {
        std::call_once(_once, [this] { _queue.emplace(); });
        return *_queue;
    }

private:
    mutable std::once_flag _once;
    mutable std::optional<SerialQueue> _queue;
};

} // namespace platform
