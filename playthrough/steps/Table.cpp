// The table of every kind of playthrough step, in the order the documentation shows them.
// A new kind is a unit file under steps/ (its fields, parse, description, run and paths),
// its line in CMakeLists.txt, and its two lines here: the declaration and the table entry.
#include "playthrough/Step.h"

namespace keyhole {

// Each defined in its unit's file.
const StepType& MoveStepType();
const StepType& PointStepType();
const StepType& PathStepType();
const StepType& OrbitStepType();
const StepType& TeleportStepType();
const StepType& TurnStepType();
const StepType& SeatedStepType();
const StepType& RecenterStepType();
const StepType& PressStepType();
const StepType& HoldStepType();
const StepType& LiftStepType();
const StepType& ClickStepType();
const StepType& GrabStepType();
const StepType& ReleaseStepType();
const StepType& PutStepType();
const StepType& SelectStepType();
const StepType& KeyStepType();
const StepType& ButtonStepType();
const StepType& ActionStepType();
const StepType& DeviceStepType();
const StepType& PoseStepType();
const StepType& FeatureStepType();
const StepType& CallStepType();
const StepType& EnableStepType();
const StepType& ActivateStepType();
const StepType& SetStepType();
const StepType& DestroyStepType();
const StepType& WaitStepType();
const StepType& TimeStepType();
const StepType& LogExpectationType();
const StepType& NoLogExpectationType();
const StepType& NoTraceExpectationType();
const StepType& RotationExpectationType();
const StepType& ParentExpectationType();
const StepType& ExistsExpectationType();
const StepType& HoldsExpectationType();
const StepType& GrabbableExpectationType();
const StepType& FieldExpectationType();
const StepType& ActiveExpectationType();
const StepType& LayerExpectationType();
const StepType& NearExpectationType();
const StepType& TraceExpectationType();
const StepType& TraceCountExpectationType();
const StepType& HapticExpectationType();
const StepType& CountExpectationType();
const StepType& VelocityExpectationType();

const StepTable& Steps() {
    static const StepTable table({
        // The hand.
        &MoveStepType(),
        &PointStepType(),
        &PathStepType(),
        &OrbitStepType(),
        &TeleportStepType(),
        &TurnStepType(),
        &SeatedStepType(),
        &RecenterStepType(),
        &PressStepType(),
        &HoldStepType(),
        &LiftStepType(),
        &ClickStepType(),
        &GrabStepType(),
        &ReleaseStepType(),
        &PutStepType(),
        &SelectStepType(),
        // Input and devices.
        &KeyStepType(),
        &ButtonStepType(),
        &ActionStepType(),
        &DeviceStepType(),
        &PoseStepType(),
        &FeatureStepType(),
        // The scene author.
        &CallStepType(),
        &EnableStepType(),
        &ActivateStepType(),
        &SetStepType(),
        &DestroyStepType(),
        // Time.
        &WaitStepType(),
        &TimeStepType(),
        // Expectations.
        &LogExpectationType(),
        &NoLogExpectationType(),
        &NoTraceExpectationType(),
        &RotationExpectationType(),
        &ParentExpectationType(),
        &ExistsExpectationType(),
        &HoldsExpectationType(),
        &GrabbableExpectationType(),
        &FieldExpectationType(),
        &ActiveExpectationType(),
        &LayerExpectationType(),
        &NearExpectationType(),
        &VelocityExpectationType(),
        &TraceExpectationType(),
        &TraceCountExpectationType(),
        &HapticExpectationType(),
        &CountExpectationType(),
    });
    return table;
}

}  // namespace keyhole
