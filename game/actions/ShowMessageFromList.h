#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "engine/TextLabel.h"

namespace keyhole {

/// Shows a list of messages one at a time on a text label. The cursor is stored unwrapped:
/// stepping forward past the last message fires `OnComplete` (on every further step too) and
/// leaves the text; stepping back wraps with the remainder of truncating division, so back
/// steps from 0 show messages 1, 2, …, n − 1, 0, …; a message is shown at |cursor|.
class ShowMessageFromList : public Component {
    KEYHOLE_COMPONENT(ShowMessageFromList)
public:
    /// The text label the message is written to; required.
    Ref<TextLabel> messageOutput;
    /// Fired when the player steps past the last message.
    SceneEvent<> OnComplete;
    /// The messages shown, in order.
    std::vector<std::string> messages;

    /// Steps forward; past the end fires `OnComplete` instead of showing.
    void NextMessage();
    /// Steps back (wrapping), then shows.
    void PreviousMessage();
    /// Sets the cursor to `value` as given, then shows.
    void ShowMessageAtIndex(int32_t value);

    void OnStarted() override;

private:
    /// Writes the message at |index| to the label; an index outside the list changes nothing.
    void ShowMessage();

    int32_t index = 0;
};

}  // namespace keyhole
