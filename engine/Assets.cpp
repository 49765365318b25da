#include "engine/Assets.h"

namespace keyhole {

Color Material::GetColor(const std::string& property) const {
    if (property == "_Color")
        return color;
    auto it = colors.find(property);
    return it == colors.end() ? Color{0, 0, 0, 0} : it->second;
}

void Material::SetColor(const std::string& property, const Color& c) {
    if (property == "_Color") {
        color = c;
    } else {
        colors[property] = c;
    }
}

std::shared_ptr<Material> Material::Instantiate() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    return m;
}

}  // namespace keyhole
