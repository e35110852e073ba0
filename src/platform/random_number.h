#pragma once

/// The run time's pseudo-random generator.

/// Seeds the generator from the time of day.
void RandomSeedFromClock();
/// 0 or 1, with equal chance.
int RandomBit();
