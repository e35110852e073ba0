#include "platform/random_number.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace {

std::mt19937 Generator;

}  // namespace

void RandomSeedFromClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  // Both halves of the clock, so that runs a second apart and runs in the same second differ.
  std::seed_seq seed{static_cast<std::uint32_t>(nanoseconds),
                     static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanoseconds) >> 32)};
  Generator.seed(seed);
}

int RandomBit() {
  // The top bit: the generator's best.
  return static_cast<int>(Generator() >> 31);
}
