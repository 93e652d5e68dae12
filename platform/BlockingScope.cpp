/*
 * Reports a pool task's wait to its worker pool and its end on destruction; a thread-local flag
 * keeps nested scopes from reporting it again.
 */
#include "BlockingScope.h"

#include "platform/WorkerPool.h"

namespace platform {

namespace {

thread_local bool t_insideScope = false;

} // namespace

BlockingScope::BlockingScope() : _pool(t_insideScope ? nullptr : WorkerPool::current())
{
    if (!_pool)
        return;
    t_insideScope = true;
    _pool->taskBlocks();
}

BlockingScope::~BlockingScope()
{
    if (!_pool)
        return;
    _pool->taskResumes();
    t_insideScope = false;
}

} // namespace platform
