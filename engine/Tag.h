#pragma once
#include <string>

#include "engine/FieldCodec.h"

namespace keyhole {

/// A tag of the project's settings as a field value (scene files: the tag's name).
struct Tag {
    std::string name = "Untagged";
    friend bool operator==(const Tag&, const Tag&) = default;
};

template <>
struct FieldCodecFor<Tag> {
    static const FieldCodec& Get();
};

}  // namespace keyhole
