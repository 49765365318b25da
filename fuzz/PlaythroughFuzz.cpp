// libFuzzer target: read a playthrough from arbitrary bytes. A refusal must say why; a
// playthrough that reads describes every step.
#include <cstddef>
#include <cstdint>
#include <string>

#include "playthrough/Playthrough.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const keyhole::PlaythroughParse parsed = keyhole::ParsePlaythrough(text, "fuzz.json");
    if (!parsed.Ok()) {
        if (parsed.errors.empty())
            __builtin_trap();  // refused without saying why
        return 0;
    }
    for (const keyhole::StepPtr& s : parsed.playthrough->steps)
        (void)s->Describe();
    return 0;
}
