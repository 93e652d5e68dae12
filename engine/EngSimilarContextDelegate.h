#pragma once

#include <memory>

class EngSimilarContext;
class EngSimilarResult;

// Told on the main thread when a scan starts and when it is complete. A
// delegate overrides what it wants to hear; the rest is ignored.
class EngSimilarContextDelegate {
public:
    virtual ~EngSimilarContextDelegate() = default;
    virtual void similarContextStartFindProcess(EngSimilarContext *) {}
    virtual void similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &) {}
};
