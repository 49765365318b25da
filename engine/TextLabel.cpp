/*
 * Changes a label's text and color, storing the new value first and then recording it in the
 * engine trace; an equal value returns early, leaving no entry.
 */
#include "engine/TextLabel.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void TextLabel::Describe(TypeBuilder<TextLabel>& type) {
    type.Purpose("Shows a line of interface text.");
    // Bound straight to the members, so writes through these fields bypass the setters and their
    // trace entries.
    type.Field("text", &TextLabel::text_);
    type.Field("color", &TextLabel::color_);
    type.Field("fontSize", &TextLabel::fontSize);
}

void TextLabel::SetText(std::string t) {
    if (t == text_)
        return;
    text_ = std::move(t);
    // Line breaks are written as \n so that every trace entry stays one line.
    std::string shown;
    // Only the recorded copy is escaped; text_ keeps its real line breaks.
    for (char c : text_)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    GetEngine().trace.Record("ui", Owner().Name(), "text \"" + shown + "\"");
}

void TextLabel::SetColor(const Color& c) {
    if (c == color_)
        return;
    color_ = c;
    char buf[96];
    // Output beyond 95 characters is cut; white takes 39.
    std::snprintf(buf, sizeof buf, "text color (%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    GetEngine().trace.Record("ui", Owner().Name(), buf);
}

}  // namespace keyhole
