#pragma once
// The engine's call-in points: running code on behalf of an engine object, with failures
// logged against it.
#include <functional>

namespace keyhole {

class EngineObject;
class EmptyReference;

/// Runs `fn` as a call into `target` named `operation`; an EmptyReference or other
/// std::exception thrown inside is logged at error level (naming object, component, field
/// and operation) and swallowed. Returns false when the call failed.
/// Failures are reported to the engine of the component or scene object called into, else
/// to Engine::Current().
bool CallInto(EngineObject* target, const char* operation, const std::function<void()>& fn);
void ReportCallFailure(EngineObject* target, const char* operation, const EmptyReference* empty,
                       const char* what);

}  // namespace keyhole
