#pragma once

// The values the engine's similarity context applies to the signature
// record, for tests of the signature units that run without the engine.

#include "src/context.h"

namespace testsupport {

inline void useEngineTunables(SigContext_ *context)
{
    sig_context_init(context);
    sig_set_max_width(context, 10000);
    sig_set_max_height(context, 10000);
    sig_set_lambdas(context, 11);
    sig_set_p_ratio(context, 1.0);
    sig_set_noise_cutoff(context, 0.0);
    sig_set_contrast_barrier_for_cropping(context, 5.0);
    sig_set_max_cropping_ratio(context, 0.05000000074505806);
}

} // namespace testsupport
