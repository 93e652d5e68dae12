#pragma once

#include "app/ScanProblems.h"
#include "app/ScanSummary.h"

#include "engine/EngSimilarResult.h"

#include <cstdint>

class AppDelegate;

// The window that takes over a scan's groups when some group holds two
// pictures or more. The application controller knows it only through this,
// so the browser can change, and tests can see what it was handed.
class SimilarImagesBrowsing {
public:
    virtual ~SimilarImagesBrowsing() = default;

    // Every group of the result, single pictures included: the browser keeps
    // the ones it shows. It opens its window.
    virtual void browserSimilarImages(const EngSimilarResult::Groups &groups) = 0;
    // What the scan of the groups handed next passed over; told just before
    // they are handed over, and none when it passed over nothing.
    virtual void setScanProblems(const ScanProblems &) {}
    // How many pictures the scan of the groups handed next looked at, told
    // just before they are handed over.
    virtual void setNumberOfScannedImages(std::uint64_t) {}
    // What the scan of the groups handed next was, told just before they
    // are handed over.
    virtual void setScanSummary(const ScanSummary &) {}

    // The controller whose window comes back when the browser closes. Not
    // owned: the browser may outlive it.
    virtual void setAppDelegate(AppDelegate *) {}
};
