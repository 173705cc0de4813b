// Which vector path the string scans are built with: NEON on 64-bit Arm,
// where every processor has it (Apple silicon among them); every other
// processor takes the portable code. ZORVS_NO_SIMD leaves NEON out, so that
// the tests can try the portable code on an Arm machine too.
#pragma once

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(ZORVS_NO_SIMD)
#define ZORVS_HAVE_NEON_PATH 1
#endif
