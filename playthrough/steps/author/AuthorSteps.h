#pragma once
// What a scene author does in the editor while the scene runs: calling a described
// operation, enabling a component, activating an object, setting a field, destroying.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "playthrough/Playthrough.h"

namespace keyhole {

class EngineObject;
struct OperationInfo;

/// "call": calls a described public operation of a component, or of the object itself.
struct CallStep final : Step {
    StepTarget target;
    /// Empty: the object's own operation, else that of the one component that has it.
    std::string component;
    std::string operation;
    nlohmann::json argument;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;

private:
    /// What is called (the component, or the object) and its operation; `name` is how
    /// messages name it ("PlayContinuousSound.SetClip", "SetActive").
    bool FindOperation(RunContext& run, EngineObject*& target, const OperationInfo*& op,
                       std::string& name) const;
};

/// "enable": a component is enabled or disabled (`flag`).
struct EnableStep final : Step {
    StepTarget target;
    std::string component;
    bool flag = true;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "activate": a scene object is activated or deactivated (`flag`).
struct ActivateStep final : Step {
    StepTarget target;
    bool flag = true;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "set": a described field is set from scene-file JSON through its codec.
struct SetStep final : Step {
    StepTarget target;
    std::string component;
    std::string field;
    nlohmann::json value;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "destroy": a scene object (or one component of it) is destroyed at the end of the frame.
struct DestroyStep final : Step {
    StepTarget target;
    /// Empty: the object itself.
    std::string component;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

}  // namespace keyhole
