// UTF-8 checking sixteen bytes at a time with NEON, which every 64-bit Arm
// processor has (Apple silicon among them). Only utf8.cc includes it, where
// the build has NEON.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace zorvs_mcp::utf8_neon {

// Blocks of bytes at a time, by the classification of each pair of adjacent
// bytes with three table lookups (after Keiser and Lemire, "Validating UTF-8
// in less than one instruction per byte", 2021). Each bit below names one
// way a pair can be wrong; a pair is wrong when the three lookups, by the
// high and low half of the first byte and the high half of the second,
// share a bit. Continuations that must follow a three- or four-byte lead two
// or three bytes back are then matched against pairs of continuations.
inline constexpr char kTooShort = 1 << 0;                     // lead or ASCII after a lead
inline constexpr char kTooLong = 1 << 1;                      // continuation after ASCII
inline constexpr char kOverlong3 = 1 << 2;                    // E0 80..9F
inline constexpr char kTooLarge = 1 << 3;                     // F4 90..BF, F5..FF 90..BF
inline constexpr char kSurrogate = 1 << 4;                    // ED A0..BF
inline constexpr char kOverlong2 = 1 << 5;                    // C0..C1 80..BF
inline constexpr char kTooLarge1000 = 1 << 6;                 // F5..FF 80..8F
inline constexpr char kOverlong4 = 1 << 6;                    // F0 80..8F
inline constexpr char kTwoConts = static_cast<char>(1 << 7);  // continuation after continuation
inline constexpr char kCarry = kTooShort | kTooLong | kTwoConts;
inline constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
inline constexpr char kCont80 =
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
inline constexpr char kCont90 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
inline constexpr char kContA0 = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;

// The tables keep one row per group of bytes.
// clang-format off
// By the high half of the first byte of a pair.
inline constexpr char kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0___
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                      // 10__
    kTooShort | kOverlong2,                                                          // 1100
    kTooShort,                                                                       // 1101
    kTooShort | kOverlong3 | kSurrogate,                                             // 1110
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};                             // 1111

// By the low half of the first byte.
inline constexpr char kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,                   // ___0000
    kCarry | kOverlong2,                                             // ___0001
    kCarry, kCarry,                                                  // ___001_
    kCarry | kTooLarge,                                              // ___0100
    kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,  // ___0101 to ___1100
    kLarge | kSurrogate,                                             // ___1101
    kLarge, kLarge};

// By the high half of the second byte.
inline constexpr char kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,  // 0___
    kCont80, kCont90, kContA0, kContA0,                                                      // 10__
    kTooShort, kTooShort, kTooShort, kTooShort};                                             // 11__
// clang-format on

// The pairs in `input`, and across from `previous` into it, that are wrong:
// a block of zero bits when all are right. `previous` is the block before,
// or zero bits at the start of a text.
inline uint8x16_t block_errors(uint8x16_t input, uint8x16_t previous) {
  const auto table = [](const char(&lookup)[16]) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(lookup));
  };
  // The bytes one, two and three places back, from the previous block on.
  const uint8x16_t prev1 = vextq_u8(previous, input, 15);
  const uint8x16_t prev2 = vextq_u8(previous, input, 14);
  const uint8x16_t prev3 = vextq_u8(previous, input, 13);
  const uint8x16_t special =
      vandq_u8(vandq_u8(vqtbl1q_u8(table(kFirstHigh), vshrq_n_u8(prev1, 4)),
                        vqtbl1q_u8(table(kFirstLow), vandq_u8(prev1, vdupq_n_u8(0x0F)))),
               vqtbl1q_u8(table(kSecondHigh), vshrq_n_u8(input, 4)));
  // Two bytes after a lead from E0 up, or three after one from F0 up, a
  // continuation must stand: there kTwoConts is expected, not an error.
  const uint8x16_t must_continue = vandq_u8(vorrq_u8(vqsubq_u8(prev2, vdupq_n_u8(0xE0 - 0x80)),
                                                     vqsubq_u8(prev3, vdupq_n_u8(0xF0 - 0x80))),
                                            vdupq_n_u8(0x80));
  return veorq_u8(special, must_continue);
}

// The check of a text given to it sixteen bytes at a time, in order. A text
// that ends within a block is padded with ASCII, which also shows one that
// ends within a sequence as cut short.
class Check {
 public:
  void add(uint8x16_t block) {
    // Pairs within and into a block of ASCII after one are all right.
    if (vmaxvq_u8(vorrq_u8(block, previous_)) >= 0x80) {
      errors_ = vorrq_u8(errors_, block_errors(block, previous_));
    }
    previous_ = block;
  }

  bool valid() const { return vmaxvq_u8(errors_) == 0; }

 private:
  uint8x16_t previous_ = vdupq_n_u8(0);
  uint8x16_t errors_ = vdupq_n_u8(0);
};

}  // namespace zorvs_mcp::utf8_neon
