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

// One computation built several ways, each for a set of processor
// instructions, all giving the same results bit for bit. `Ways` names them:
//
//   using Kernel = ...;   // an enumeration of the ways
//   using Function = ...; // what runs one: a pointer to a function or a member function
//   static constexpr Kernel kFastestFirst[] = {...}; // ending with the plain way, which every processor runs
//   static Function function(Kernel kernel); // null where it is not built or the processor lacks its instructions
//
// The fastest way the processor runs is found once and used unless a test
// chooses another, to compare them. (A pointer chosen at run time rather than
// the loader's own choice, which runs before sanitizers are ready.)
template <typename Ways>
class SigKernelChoice {
public:
    using Kernel = typename Ways::Kernel;
    using Function = typename Ways::Function;

    static Function fastest()
    {
        static const Function found = [] {
            for (const Kernel kernel : Ways::kFastestFirst)
                if (const Function runs = runnable(kernel))
                    return runs;
            return Function{};
        }();
        return found;
    }

    // The way's function where this processor runs it, else null.
    static Function runnable(Kernel kernel)
    {
#if SIG_VECTOR_KERNELS
        // Before asking which instructions the processor has.
        __builtin_cpu_init();
#endif
        return Ways::function(kernel);
    }

    Function chosen() const { return _chosen; }
    // False, keeping the way chosen before, when the processor cannot run it.
    bool choose(Kernel kernel)
    {
        const Function runs = runnable(kernel);
        if (runs)
            _chosen = runs;
        return static_cast<bool>(runs);
    }

private:
    Function _chosen = fastest();
};
