#pragma once
#include <functional>
#include <string>

namespace keyhole {

template <class... Args>
class Signal;

/// One described code callback (`OnUnlocked`): a `Callback` member that code subscribes to;
/// tools (the playthrough runner, the wiring graph) watch it by name.
struct CallbackInfo {
    std::string name;
    std::function<Signal<>*(void* object)> address;
};

}  // namespace keyhole
