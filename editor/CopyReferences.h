#pragma once
// What a copy of an object tree changes in its own text so that it stands on its own: the
// ids it carries become new ones, and the references inside it that name the original tree
// (by path or by one of those ids) name the copy instead. References to objects outside the
// tree stay as they are.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"
#include "scenefile/JsonTextPatch.h"

namespace keyhole {

class TypeRegistry;

namespace scenetext {

struct CopyNames {
    /// The original's path and the copy's ("Room/Chest", "Room/Chest (2)").
    std::string fromPath;
    std::string toPath;
    /// Old id to new id, for every id written in the tree.
    std::map<std::string, std::string, std::less<>> ids;
};

/// Whether listener `index` of the scene event `event` of the component written at
/// `component` calls an operation that takes an object (so that a text argument is a
/// reference); nothing when that is not known.
using TakesObject =
    std::function<std::optional<bool>(const JsonNode& component, const std::string& event, size_t index)>;

/// The ids written in the object tree `object` (its own and its children's, instanced
/// objects' ids included), in file order.
std::vector<std::string> IdsIn(const JsonNode& object);
/// Every id an object or asset has in the document.
std::vector<std::string> AllIds(const JsonNode& document);
/// A new id for `id`: "id-2", "id-3" ... the first that `taken` lacks.
std::string FreshId(const std::string& id, const std::vector<std::string>& taken);

/// The reference text `reference` names the copy instead when it names the original tree
/// (a path at or below `fromPath`, or "#id" with one of the tree's ids); else it is kept.
std::string Repointed(std::string_view reference, const CopyNames& names);

/// The patches (offsets into `text`, the text `object` was parsed from) that change the
/// tree's ids and its references into the tree as CopyNames says. References are the
/// values of reference fields (and lists of them) of the registered types, listeners'
/// targets, and listeners' arguments where `takesObject` says the operation takes an
/// object (where it does not know: where some registered operation of that name does).
std::vector<textpatch::Patch> RepointCopy(std::string_view text, const JsonNode& object,
                                          const TypeRegistry& registry, const CopyNames& names,
                                          const TakesObject& takesObject);

}  // namespace scenetext
}  // namespace keyhole
