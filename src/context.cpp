#include "src/context.h"
