#pragma once
// Shared by the teleport destinations that hide the teleport behind a quick fade.
#include <functional>
#include <utility>

#include "engine/Routine.h"
#include "engine/Scene.h"
#include "game/actions/FadeCanvas.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {

/// The first FadeCanvas of the scene that is enabled on an active object, or nullptr.
inline FadeCanvas* FindActiveFadeCanvas(const Scene& scene) {
    return scene.FindFirstComponent<FadeCanvas>();
}

/// Interaction event arguments kept across frames: interactor and interactable are held as
/// references, so a side destroyed meanwhile arrives as nullptr instead of dangling.
template <class Args>
class HeldEventArgs {
public:
    explicit HeldEventArgs(const Args& args)
        : interactor_(args.interactorObject), interactable_(args.interactableObject) {
        if constexpr (requires { args.isCanceled; })
            canceled_ = args.isCanceled;
    }
    /// The arguments as they are now.
    Args Get() const {
        Args args;
        args.interactorObject = interactor_.TryGet();
        args.interactableObject = interactable_.TryGet();
        if constexpr (requires { args.isCanceled; })
            args.isCanceled = canceled_;
        return args;
    }

private:
    Ref<Interactor> interactor_;
    Ref<Interactable> interactable_;
    bool canceled_ = false;
};

/// Counts the sequences of one destination that were stopped (their object deactivated or
/// destroyed) after hiding the view and before revealing it again.
class InterruptedSequences {
public:
    void Add() { ++count_; }
    /// Takes the count, leaving 0.
    int Take() { return std::exchange(count_, 0); }

private:
    int count_ = 0;
};

/// Reveals the view after sequences of the destination were cut off (call from OnDisabled:
/// the engine stops an object's routines before it disables its components), unless the
/// canvas itself is gone or going.
inline void RevealAfterInterruptedSequences(InterruptedSequences& interrupted,
                                            const Ref<FadeCanvas>& fadeCanvas) {
    if (interrupted.Take() == 0)
        return;
    FadeCanvas* canvas = fadeCanvas.TryGet();
    if (canvas && canvas->Owner().ActiveInHierarchy() && !canvas->IsBeingDestroyed())
        canvas->QuickFadeOut();
}

/// Quick fade in of `fadeCanvas` (required), wait until that fade has ended, one call of
/// `action` with the arguments as they are then, quick fade out. When the awaited fade is
/// cut short before the view is covered, the sequence follows the fade in that replaced it
/// (a second teleport's), so the action still happens unseen; when no fade in replaced it,
/// the action runs in the next frame. A sequence stopped between its fade in and its fade
/// out is counted in `interrupted`. Both references must be fields of the routine's owner.
template <class Args>
Routine FadeSequence(Ref<FadeCanvas>& fadeCanvas, InterruptedSequences& interrupted,
                     std::function<void(const Args&)> action, HeldEventArgs<Args> args) {
    // Counts this sequence as interrupted if its frame goes before the fade out has started.
    struct Watch {
        InterruptedSequences& interrupted;
        bool revealed = false;
        ~Watch() {
            if (!revealed)
                interrupted.Add();
        }
    } watch{interrupted};
    fadeCanvas->QuickFadeIn();
    const RoutineHandle fade = fadeCanvas->CurrentRoutine();
    co_await fade;
    for (FadeCanvas* canvas = fadeCanvas.TryGet(); canvas && canvas->Alpha() < 1.0f;
         canvas = fadeCanvas.TryGet()) {
        // Stopped early; the fade that stopped it starts right after, so look next frame.
        co_await NextFrame{};
        canvas = fadeCanvas.TryGet();
        if (!canvas || !canvas->IsFadingIn())
            break;
        const RoutineHandle next = canvas->CurrentRoutine();
        co_await next;
    }
    action(args.Get());
    watch.revealed = true;
    fadeCanvas->QuickFadeOut();
}

}  // namespace keyhole
