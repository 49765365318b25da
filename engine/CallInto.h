#pragma once
// The engine's call-in points: running code on behalf of an engine object, with failures
// logged against it.
#include <exception>

#include "engine/EmptyReference.h"

namespace keyhole {

class EngineObject;

void ReportCallFailure(EngineObject* target, const char* operation, const EmptyReference* empty,
                       const char* what);

/// Runs `fn` as a call into `target` named `operation`; an EmptyReference or other
/// std::exception thrown inside is logged at error level (naming object, component, field
/// and operation) and swallowed. Returns false when the call failed.
/// Failures are reported to the engine of the component or scene object called into, else
/// to Engine::Current().
template <class Fn>
bool CallInto(EngineObject* target, const char* operation, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const EmptyReference& e) {
        ReportCallFailure(target, operation, &e, nullptr);
    } catch (const std::exception& e) {
        ReportCallFailure(target, operation, nullptr, e.what());
    }
    return false;
}

}  // namespace keyhole
