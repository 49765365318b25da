#pragma once
// Frame-by-frame hand motions shared by the hand steps.
#include "playthrough/RunContext.h"

namespace keyhole {

/// Moves a hand (or the head) by `delta` in a straight line, reaching it at the last frame;
/// with `turnTo` it also turns evenly to that world rotation on the way.
inline bool MoveBy(RunContext& run, bool head, PlayerHand hand, const Vec3& delta, int frames,
                   const Quat* turnTo = nullptr) {
    PlayerDriver& player = run.Player();
    const Vec3 start = head ? player.HeadPosition() : player.HandPosition(hand);
    const Quat startRotation = head ? player.HeadRotation() : player.HandRotation(hand);
    for (int f = 1; f <= frames; ++f) {
        const float share = static_cast<float>(f) / static_cast<float>(frames);
        const Vec3 at = start + delta * share;
        if (head)
            player.SetHeadPosition(at);
        else
            player.SetHandPosition(hand, at);
        if (turnTo) {
            const Quat q = f == frames ? *turnTo : glm::slerp(startRotation, *turnTo, share);
            if (head)
                player.SetHeadRotation(q);
            else
                player.SetHandRotation(hand, q);
        }
        if (!run.Frame())
            return false;
    }
    return true;
}

/// Turns the hand's ray at `target` for each of `frames` frames.
inline bool PointAt(RunContext& run, PlayerHand hand, const Vec3& target, int frames) {
    for (int f = 0; f < frames; ++f) {
        run.Player().AimHand(hand, target);
        if (!run.Frame())
            return false;
    }
    return true;
}

}  // namespace keyhole
