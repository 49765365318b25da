/*
 * Does the index arithmetic for playlists as free functions without state: the caller keeps the
 * cursor and passes in the list size on each call.
 */
#include "game/actions/PlaylistCursor.h"

#include <algorithm>
#include <climits>

#include "engine/Random.h"

namespace keyhole::playlist {

namespace {
int64_t Count(size_t count) {
    // The cap keeps each remainder and random position within int32_t, even for a larger list.
    return static_cast<int64_t>(std::min<size_t>(count, INT32_MAX));
}
}  // namespace

int32_t Forward(int32_t index, size_t count) {
    if (count == 0)
        return index;
    // Adding in 64 bits avoids overflow at INT32_MAX. With three entries, 2 gives 0 and -2 gives
    // -1.
    return static_cast<int32_t>((static_cast<int64_t>(index) + 1) % Count(count));
}

int32_t Back(int32_t index, size_t count) {
    if (count == 0)
        return index;
    return static_cast<int32_t>((static_cast<int64_t>(index) - 1) % Count(count));
}

size_t Entry(int32_t index) {
    // Widened first, because negating INT32_MIN in 32 bits would overflow.
    const int64_t i = index;
    return static_cast<size_t>(i < 0 ? -i : i);
}

int32_t RandomPosition(Random& random, size_t count) {
    if (count == 0)
        return 0;
    return random.Range(0, static_cast<int>(Count(count)));
}

int32_t Clamped(int32_t value, size_t count) {
    if (count == 0)
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, Count(count) - 1));
}

}  // namespace keyhole::playlist
