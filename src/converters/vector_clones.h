// Hot loops built twice on x86-64, for AVX2 (with fused multiply-adds) and for the base instruction set; the
// loader picks the one the processor runs. Not under ThreadSanitizer, whose instrumented picker would run
// before its run-time is up, nor where the loader cannot pick.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QPX_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QPX_THREAD_SANITIZER
#endif

#if !defined(__x86_64__) || !defined(__ELF__) || defined(QPX_THREAD_SANITIZER)
#define QPX_AVX2_CLONES
#define QPX_AVX2_FMA_CLONES
#elif defined(__clang__)
#define QPX_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define QPX_AVX2_FMA_CLONES QPX_AVX2_CLONES
#else
#define QPX_AVX2_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
// Products and sums fused where the processor can: the rate converter's filter allows it.
#define QPX_AVX2_FMA_CLONES                                                                                  \
    __attribute__((target_clones("arch=x86-64-v3", "default"), optimize("fp-contract=fast")))
#endif
