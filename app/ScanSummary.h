#pragma once

#include <QString>

#include <cstdint>

// What a scan was, as its results say it in one line: how many pictures it
// looked at, how many of them it took from the signature store, and whether
// it was cancelled, leaving its groups partial.
struct ScanSummary {
    std::uint64_t scanned = 0;
    std::uint64_t remembered = 0;
    bool cancelled = false;

    // "1,541 pictures, 1,541 remembered"; a cancelled scan says so first.
    QString text() const;

    friend bool operator==(const ScanSummary &, const ScanSummary &) = default;
};
