#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/EmptyReference.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "engine/Transform.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/Interactor.h"

namespace keyhole {

/// A handle that slides along a straight track from `start` (value 0) to `end` (value 1).
/// While a hand selects it, the hand's movement along the track since the grab moves the
/// value by the same fraction of the track's length, and OnValueChange fires every frame
/// (dynamic interaction phase). Fired once before the first frame tick with `defaultValue`.
/// World positions of `start`, `end` and the hand are read afresh at every use.
class XRSlider : public Interactable {
    KEYHOLE_COMPONENT(XRSlider)
public:
    /// The scene event type of the slider's value: one float.
    using ValueChangeEvent = SceneEvent<float>;

    /// The part that slides; required.
    Ref<Transform> handle;
    /// The track's end at value 0; required.
    Ref<Transform> start;
    /// The track's end at value 1; required.
    Ref<Transform> end;
    /// Value taken before the first frame tick (not clamped; the handle goes to the nearer end).
    float defaultValue = 0.0f;
    /// Fired with the slider's value every frame while held.
    ValueChangeEvent OnValueChange;

    /// The value last fired.
    float Value() const { return value_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void ProcessInteractable(UpdatePhase phase) override;
    void OnStarted() override;

    /// The value that matches the recorded hand's movement along the track since the grab,
    /// in [0, 1]. A track shorter than 0.00001 counts no movement.
    float FindPullValue() const;
    /// SetHandlePosition with `value`, then fires OnValueChange with Value.
    void ApplyValue(float value);
    /// Puts the handle at that fraction (clamped to [0, 1]) of the way from start to end.
    void SetHandlePosition(float blend);

private:
    void StartGrab(const SelectEnterEventArgs& args);
    void EndGrab(const SelectExitEventArgs& args);

    float value_ = 0.0f;
    Ref<Interactor> selectInteractor;
    Vec3 selectPosition{0.0f};
    float startingValue = 0.0f;
    ScopedConnection selectEnteredConnection_;
    ScopedConnection selectExitedConnection_;
};

}  // namespace keyhole
