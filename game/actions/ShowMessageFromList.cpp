/*
 * Moves a cursor through a list of messages and writes the chosen one to a label, starting with
 * the entry at the cursor when the component starts. The stepping and index operations all end in
 * ShowMessage, except a forward step past the end, which fires `OnComplete` instead.
 */
#include "game/actions/ShowMessageFromList.h"

#include "engine/Reflection.h"
#include "game/actions/PlaylistCursor.h"

namespace keyhole {

void ShowMessageFromList::Describe(TypeBuilder<ShowMessageFromList>& type) {
    type.Purpose("Shows a list of messages one at a time on a text label.");
    type.Field("messageOutput", &ShowMessageFromList::messageOutput)
        .Tooltip("The text mesh the message is output to")
        .Required();
    type.Field("OnComplete", &ShowMessageFromList::OnComplete);
    type.Field("messages", &ShowMessageFromList::messages)
        .Tooltip("The list of messages that are shown")
        .TextArea(3, 10);
    type.Field("index", &ShowMessageFromList::index).ReadOnly();
    type.Operation("NextMessage", &ShowMessageFromList::NextMessage);
    type.Operation("PreviousMessage", &ShowMessageFromList::PreviousMessage);
    type.Operation("ShowMessageAtIndex", &ShowMessageFromList::ShowMessageAtIndex);
}

void ShowMessageFromList::OnStarted() {
    ShowMessage();
}

void ShowMessageFromList::NextMessage() {
    // Signed 64-bit, so that the remainder and comparison below also work for negative cursors; an
    // unsigned count would turn them into huge values.
    const auto n = static_cast<int64_t>(messages.size());
    if (n == 0)
        return;
    // The cursor stays in 32 bits; a cursor at the top keeps completing.
    if (index < INT32_MAX)
        ++index;
    // True exactly when the cursor has reached `n` or more. With three messages, 3 % 3 = 0 is
    // below 3 and completes, while 2 % 3 = 2 shows message 2, and a cursor of -1 stays -1 and
    // shows message 1.
    if (index % n < index) {
        OnComplete.Invoke();
        return;
    }
    ShowMessage();
}

void ShowMessageFromList::PreviousMessage() {
    if (messages.empty())
        return;
    // After one step past the end of three messages the cursor is 3, so stepping back gives 2 and
    // shows the last message again.
    index = playlist::Back(index, messages.size());
    ShowMessage();
}

void ShowMessageFromList::ShowMessageAtIndex(int32_t value) {
    index = value;
    ShowMessage();
}

void ShowMessageFromList::ShowMessage() {
    const size_t at = playlist::Entry(index);
    // Also covers an empty list, where even position 0 is outside, and returns before the label is
    // used.
    if (at >= messages.size())
        return;
    messageOutput->SetText(messages[at]);
}

}  // namespace keyhole
