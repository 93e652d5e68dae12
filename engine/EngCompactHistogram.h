#pragma once

#include "src/luma.h"
#include "src/signature.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

// A colour histogram as a scan keeps it for each of its pictures, and as the
// signature store writes it: the pixel and panel counts, then each count of
// the panels in use as its step from the count before it, every number in
// seven bits a byte (EngNumberBytes). Neighbouring values of a photo have
// counts of about the same size, so most steps take one or two bytes, instead
// of the four bytes of every one of the 4 x 256 counts the full record holds.
// Made full again whenever a test reads it; the counts come back exactly.
// Copies share their bytes.
class EngCompactHistogram {
public:
    // No counts: expands to a cleared histogram.
    EngCompactHistogram() = default;
    explicit EngCompactHistogram(const SigHistogram_ &histogram);
    // The histogram these bytes (as bytes() gave them) hold; none for bytes
    // that no histogram of a picture gives: cut short, longer, more panels
    // than there are, a count below zero or past what a panel can hold, or,
    // counting a picture's pixels (EveryPixelOnce), a panel that does not
    // count every pixel once. No bytes are no counts.
    enum class Counting { Any, EveryPixelOnce };
    static std::optional<EngCompactHistogram> fromBytes(QByteArray bytes, Counting counting = Counting::Any);

    SigHistogram_ expanded() const;
    const QByteArray &bytes() const { return _bytes; }

    std::size_t memoryUse() const { return sizeof(*this) + static_cast<std::size_t>(_bytes.capacity()); }

private:
    QByteArray _bytes; // empty for no counts
};
