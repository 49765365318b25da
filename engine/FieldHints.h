#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/TypeInfo.h"

namespace keyhole {

/// Chainable hints on a field that was just described.
class FieldHints {
public:
    FieldHints(TypeInfo& t, size_t i) : type_(t), index_(i) {}
    FieldHints& Group(std::string g) {
        type_.fields[index_].group = std::move(g);
        return *this;
    }
    FieldHints& Tooltip(std::string t) {
        type_.fields[index_].tooltip = std::move(t);
        return *this;
    }
    /// The frame and units of a vector or rotation (FieldInfo::units).
    FieldHints& Units(std::string u) {
        type_.fields[index_].units = std::move(u);
        return *this;
    }
    /// An engine limit (FieldInfo::range): the loader refuses values outside.
    FieldHints& Range(double lo, double hi) {
        type_.fields[index_].range = std::make_pair(lo, hi);
        return *this;
    }
    /// An authoring range (FieldInfo::authoringRange): only the authoring tools keep to it.
    FieldHints& AuthoringRange(double lo, double hi) {
        type_.fields[index_].authoringRange = std::make_pair(lo, hi);
        return *this;
    }
    /// A multi-line text (or list of them) shown in a text area of `minLines` to `maxLines`
    /// visible lines (FieldInfo::textAreaLines).
    FieldHints& TextArea(int minLines, int maxLines) {
        type_.fields[index_].textAreaLines = {minLines, maxLines};
        return *this;
    }
    /// The text names a tag of the project (FieldInfo::holdsTag).
    FieldHints& HoldsTag() {
        type_.fields[index_].holdsTag = true;
        return *this;
    }
    FieldHints& Enum(std::vector<std::string> names) {
        type_.fields[index_].enumNames = std::move(names);
        return *this;
    }
    /// Shown for diagnosis, never loaded from scene data (private state).
    FieldHints& ReadOnly() {
        type_.fields[index_].readOnly = true;
        return *this;
    }
    /// The component cannot work while this reference (or any entry of this list) is empty.
    FieldHints& Required() {
        type_.fields[index_].required = true;
        return *this;
    }

private:
    TypeInfo& type_;
    size_t index_;
};

}  // namespace keyhole
