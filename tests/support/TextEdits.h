#pragma once
// Field edits from text without references or assets, as the simulator's inspector makes them.
#include <memory>
#include <string>
#include <vector>

#include "engine/FieldCodec.h"
#include "engine/ProjectSettings.h"

namespace keyhole::testing {

/// A read context for `ParseField`: problems are collected, references and assets resolve
/// to nothing, scene events are not read.
class TextEdits final : public FieldReadContext {
public:
    explicit TextEdits(const ProjectSettings& s) : settings(s) {}
    void Problem(const JsonNode&, const std::string&, std::string message) override {
        problems.push_back(std::move(message));
    }
    EngineObject* ResolveReference(const JsonNode&, const std::string&, const std::string&,
                                   const FieldInfo&) override {
        return nullptr;
    }
    std::shared_ptr<Asset> FindAsset(const JsonNode&, const std::string&, const std::string&) override {
        return nullptr;
    }
    void ReadEvent(const FieldInfo&, void*, const JsonNode&, const std::string&) override {}
    const ProjectSettings& Settings() const override { return settings; }

    const ProjectSettings& settings;
    std::vector<std::string> problems;
};

}  // namespace keyhole::testing
