#pragma once
// The cursor rule that every playlist of the room follows (sound lists, video lists,
// message lists). A cursor is a signed index; forward and back steps take the remainder of
// truncating division, so back steps from 0 run through negative values, and the entry used
// is the cursor's absolute value: back steps from 0 over three entries use 1, 2, 0, 1, ...
#include <cstddef>
#include <cstdint>

namespace keyhole {

class Random;

namespace playlist {

/// (index + 1) rem count; the cursor stays as it is for an empty list.
int32_t Forward(int32_t index, size_t count);
/// (index - 1) rem count; the cursor stays as it is for an empty list.
int32_t Back(int32_t index, size_t count);
/// The entry a cursor stands for: |index|.
size_t Entry(int32_t index);
/// A position drawn uniformly from [0, count) with the engine's seeded random source; 0 for
/// an empty list.
int32_t RandomPosition(Random& random, size_t count);
/// `value` clamped into [0, count - 1]; 0 for an empty list.
int32_t Clamped(int32_t value, size_t count);

}  // namespace playlist
}  // namespace keyhole
