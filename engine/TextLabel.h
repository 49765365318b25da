/*
 * Holds a label's text, color and font size, with text and color private so that code changes them
 * through the setters.
 */
#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// A text label (the engine's text component).
class TextLabel : public Component {
    KEYHOLE_COMPONENT(TextLabel)
public:
    const std::string& Text() const { return text_; }
    void SetText(std::string t);
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c);
    // Written directly, so changing it records nothing.
    float fontSize = 14.0f;

private:
    std::string text_;
    Color color_ = Color::White();
};

}  // namespace keyhole
