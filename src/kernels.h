#pragma once

// Whether the vector kernels of the signature arithmetic are built: on x86-64
// processors, unless the build switches them off (the CMake option
// DUP_VECTOR_KERNELS). Where they are built, each is still chosen only when
// the processor running the program has its instructions; elsewhere the plain
// kernels are the only ones, and they give the same results.
#if defined(__x86_64__) && !defined(DUP_NO_VECTOR_KERNELS)
#define SIG_VECTOR_KERNELS 1
#else
#define SIG_VECTOR_KERNELS 0
#endif
