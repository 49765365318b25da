#pragma once
// What must hold while a playthrough runs: log lines (in order, never, counted), trace
// entries, described fields, active flags, positions, rotations, parents, existence, what
// sockets and hands hold, what can be grabbed, object counts and haptic impulses.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Trace.h"
#include "playthrough/Playthrough.h"

namespace keyhole {

/// The lines a log expectation matches: the whole `line` (or, with `contains`, a part of
/// it), at `level` when given.
struct LogFilter {
    std::string line;
    bool contains = false;
    /// Neither "line" nor "contains": any line (of the step's level) matches.
    bool any = false;
    std::optional<LogLevel> level;
    bool Matches(const LogLine& l) const;
    /// Reads "line" or "contains" (at most one; neither only with a "level": any line of
    /// it); the level is read by the step.
    void Parse(StepParser& in);
    /// "info log containing \"x\"".
    std::string Text() const;
};

/// The entries a trace expectation matches: of `kind`, on `object` (any when empty),
/// whose text contains `line`.
struct TraceFilter {
    std::string traceKind;
    std::string object;
    std::string line;
    bool Matches(const TraceEntry& e) const;
    /// Reads "kind", "object" and "contains".
    void Parse(StepParser& in);
    /// " on 'Door'" and " containing \"x\"" as given.
    std::string Where() const;
};

/// The keys of TraceFilter, for the kinds of step that take them.
StepKey TraceKindKey();
StepKey TraceObjectKey();
StepKey TraceContainsKey();

/// "log": a line appears, after the previously expected one.
struct LogExpectation final : Step {
    LogFilter filter;
    /// Frames to keep running until it holds (-1: the script's default).
    int within = -1;
    /// The line must appear exactly this many times (-1: at least once).
    int count = -1;
    /// Bounds instead of an exact count (-1: none).
    int atLeast = -1;
    int atMost = -1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;

private:
    bool RunCount(RunContext& run) const;
};

/// "noLog": a line never appears from this step to the end of the run (or for `forFrames`).
struct NoLogExpectation final : Step {
    LogFilter filter;
    /// In force for this many frames only (-1: to the end of the run).
    int forFrames = -1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "field": a described field has a value.
struct FieldExpectation final : Step {
    StepTarget target;
    std::string component;
    std::string field;
    nlohmann::json equals;
    double tolerance = 1e-3;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "active": a scene object's active flag (or its state in the hierarchy) has a value.
struct ActiveExpectation final : Step {
    StepTarget target;
    nlohmann::json equals;
    bool inHierarchy = false;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "near": a scene object stands within `tolerance` of a target.
struct NearExpectation final : Step {
    StepTarget target;
    /// The target it must be near: {"point": [x, y, z]} or {"object": path}, and "offset".
    nlohmann::json equals;
    double tolerance = 0.01;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "velocity": a rigid body moves at a velocity, or within bounds of speed.
struct VelocityExpectation final : Step {
    StepTarget target;
    /// Metres per second, world frame.
    std::optional<Vec3> equals;
    std::optional<double> speedAtLeast;
    std::optional<double> speedAtMost;
    double tolerance = 0.01;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "trace": a trace entry appears, after the previously expected one.
struct TraceExpectation final : Step {
    TraceFilter filter;
    int within = -1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "noTrace": a trace entry never appears (for the rest of the run or `forFrames` frames).
struct NoTraceExpectation final : Step {
    TraceFilter filter;
    int forFrames = -1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "rotation": a scene object's world rotation is within `tolerance` degrees of Euler angles.
struct RotationExpectation final : Step {
    StepTarget target;
    nlohmann::json equals;
    double tolerance = 1.0;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "parent": a scene object's parent is a given object (or none: null).
struct ParentExpectation final : Step {
    StepTarget target;
    nlohmann::json equals;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "exists": a scene object exists (or, with `equals` false, does not or no longer).
struct ExistsExpectation final : Step {
    StepTarget target;
    nlohmann::json equals;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "holds": what a socket, any interactor on an object, or a hand selects.
struct HoldsExpectation final : Step {
    StepTarget target;
    /// The hand named by `hand` instead of `target.object`.
    bool byHand = false;
    PlayerHand hand = PlayerHand::Right;
    nlohmann::json equals;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "grabbable": whether a hand (either, unless `byHand`) could grab an object now.
struct GrabbableExpectation final : Step {
    StepTarget target;
    bool byHand = false;
    PlayerHand hand = PlayerHand::Right;
    nlohmann::json equals;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "traceCount": so many trace entries of a kind (on an object, containing a text) so far.
struct TraceCountExpectation final : Step {
    TraceFilter filter;
    nlohmann::json equals;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "count": so many live scene objects have a name and/or a tag.
struct CountExpectation final : Step {
    /// The counted objects' name (any when empty).
    StepTarget target;
    /// The tag counted objects carry (any when empty).
    std::string tag;
    nlohmann::json equals;
    int within = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "haptic": a hand's controller received an impulse of an amplitude and duration.
struct HapticExpectation final : Step {
    PlayerHand hand = PlayerHand::Right;
    /// Any when not given.
    std::optional<double> amplitude;
    std::optional<double> duration;
    double tolerance = 0.01;
    int within = -1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

}  // namespace keyhole
