#pragma once

// The work queues in one include: the worker pool with its global queues, the
// GUI thread's queue, serial queues, task groups, semaphores and BlockingScope.
#include "platform/BlockingScope.h"
#include "platform/LazySerialQueue.h"
#include "platform/MainQueue.h"
#include "platform/Semaphore.h"
#include "platform/SerialQueue.h"
#include "platform/TaskGroup.h"
#include "platform/WorkerPool.h"
