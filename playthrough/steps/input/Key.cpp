/*
 * Presses, holds or releases a keyboard key or one of the project's named buttons. Both words
 * produce the same step type and share the parsing of the three actions; a flag tells them apart.
 * Running turns a button into a key first, so from there on both follow one path through the input
 * system's raw state. Hold and release return at once, while a press also passes its frames and
 * one more.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/input/InputSteps.h"
#include "xr/InputSystem.h"

namespace keyhole {

namespace {

// "press": frames (1 when none of the three is given), "hold": true or "release": true.
void ParseKeyAction(StepParser& in, KeyStep& s) {
    // Each key present adds 1, so "press" with "hold" makes 2 and is refused, leaving the step at
    // its default of a one-frame press. A sum of 0 is fine and means that same default.
    const int given = static_cast<int>(in.Has("press")) + static_cast<int>(in.Has("hold")) +
                      static_cast<int>(in.Has("release"));
    if (given > 1) {
        in.Error("give at most one of \"press\" (frames), \"hold\": true and \"release\": true");
        return;
    }
    s.frames = 1;
    if (in.Has("press")) {
        // Here "press" carries the number of frames itself, unlike in an "action" step, where it
        // is just true.
        s.frames = in.Int("press", 1, 1);
    } else if (in.Has("hold") || in.Has("release")) {
        // At most one key is given at this point, so if it is not "hold" it must be "release".
        const std::string key = in.Has("hold") ? "hold" : "release";
        in.RequireTrue(key);
        s.keyAction = key == "hold" ? KeyAction::Hold : KeyAction::Release;
    }
}

}  // namespace

std::unique_ptr<Step> KeyStep::ParseKey(StepParser& in) {
    auto s = std::make_unique<KeyStep>();
    s->inputName = in.Required("key");
    // The exact lookup decides whether the name is accepted, and Run uses the same lookup. The
    // second one serves just to suggest a name in the message, and its result is not stored.
    if (!s->inputName.empty() && KeyCodeFromExactName(s->inputName) == KeyCode::None) {
        const KeyCode near = KeyCodeFromName(s->inputName);
        in.ErrorAt("key",
                   "\"" + s->inputName + "\" is not a key name" +
                       (near != KeyCode::None ? DidYouMeanName(KeyCodeName(near))
                                              : std::string(" (names such as \"E\", \"Space\", \"Alpha1\", "
                                                            "\"LeftControl\", \"Mouse0\")")));
    }
    ParseKeyAction(in, *s);
    return s;
}

std::unique_ptr<Step> KeyStep::ParseButton(StepParser& in) {
    auto s = std::make_unique<KeyStep>();
    // The button's name is not checked against the project here; that happens in Run, where the
    // engine and its settings are at hand.
    s->button = true;
    s->inputName = in.Required("name");
    ParseKeyAction(in, *s);
    return s;
}

std::string KeyStep::Text() const {
    // Gives, for example, "hold button 'Fire1'" or "release key 'E'"; the frame count is added for
    // a press alone.
    const std::string what = std::string(button ? "button" : "key") + " '" + inputName + "'";
    if (keyAction == KeyAction::Hold)
        return "hold " + what;
    if (keyAction == KeyAction::Release)
        return "release " + what;
    return "press " + what + " for " + FramesText(frames);
}

// Keyboard keys and named buttons go into the input system's raw state, latched at the
// next input update; a button is worked through the first key the project binds to it.
bool KeyStep::Run(RunContext& run) const {
    InputSystem& input = InputSystem::Of(run.engine);
    // For a button this first result does not matter, since the key is replaced below by the first
    // one bound to it.
    KeyCode key = KeyCodeFromExactName(inputName);
    if (button) {
        const std::vector<KeyCode> keys = input.KeysOfButton(inputName);
        // An empty list is a failure because there would be no key to work, and `keys.front()` on
        // it would be undefined.
        if (keys.empty()) {
            std::string known;
            // The name is the part of an entry before '=', so "Fire1=Mouse0" is listed as "Fire1".
            // An entry without '=' is listed whole, as `find` then gives npos.
            for (const std::string& b : run.engine.settings.inputButtons)
                known += (known.empty() ? "" : ", ") + DoubleQuoted(b.substr(0, b.find('=')));
            run.Fail(this, "the project defines no input button " + DoubleQuoted(inputName) +
                               " with a key (it defines: " + (known.empty() ? "none" : known) + ")");
            return false;
        }
        key = keys.front();
    }
    // Hold and Release just change the raw state, so their effect shows once a later step lets a
    // frame pass.
    switch (keyAction) {
        case KeyAction::Hold:
            input.SetKey(key, true);
            return true;
        case KeyAction::Release:
            input.SetKey(key, false);
            return true;
        case KeyAction::Press:
            // The key must be down before the frames run, and the frame after letting go lets an
            // input update see it up. A press of 3 frames takes 4 in all.
            input.SetKey(key, true);
            if (!run.Frames(frames))
                return false;
            input.SetKey(key, false);
            return run.Frame();
    }
    // The cases above all return, so this is reached just for a value outside the enum.
    return true;
}

const StepType& KeyStepType() {
    // The three actions are listed here as separate keys; that they exclude each other is checked
    // in ParseKeyAction.
    static const StepType type{
        .word = "key",
        .family = StepFamily::Input,
        .keysText = "`key`, then `press` (frames, 1), `hold` or `release`",
        .help =
            "a keyboard key, named as the engine names it (`\"E\"`, `\"Space\"`, `\"Alpha1\"`, "
            "`\"LeftControl\"`, `\"Mouse0\"`; case-sensitive): pressed for `press` frames, then let go (one "
            "more frame); `\"hold\": true` puts it down and `\"release\": true` lets it up, with no frame "
            "passing",
        .keys = {TextKey("key",
                         "The key by its engine name (\"E\", \"Space\", \"LeftControl\"; case-sensitive)"),
                 IntegerKey("press", 1,
                            "Frames the key stays down (1 when none of press, hold and release is given)"),
                 TrueKey("hold", "Put it down and keep it down"), TrueKey("release", "Let it up")},
        .parse = &KeyStep::ParseKey,
    };
    return type;
}

const StepType& ButtonStepType() {
    // Differs from the "key" type in the parse function, which sets the `button` flag; Text and
    // Run are shared.
    static const StepType type{
        .word = "button",
        .family = StepFamily::Input,
        .keysText = "`name`, then `press` (frames, 1), `hold` or `release`",
        .help =
            "a named input button of the project (`\"Fire1\"`), worked through the first key the project "
            "binds to it, like `key`",
        .keys = {TextKey("name", "The project's input button (\"Fire1\")"),
                 IntegerKey("press", 1,
                            "Frames the button stays down (1 when none of press, hold and release is given)"),
                 TrueKey("hold", "Put it down and keep it down"), TrueKey("release", "Let it up")},
        .parse = &KeyStep::ParseButton,
    };
    return type;
}

}  // namespace keyhole
