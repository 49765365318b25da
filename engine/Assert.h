#pragma once
// Assertions for programmer errors inside the engine (a caller broke a contract). They are on
// in Debug and RelWithDebInfo builds and compiled out in Release. Faults that come from scene
// data or from the running scene (empty references, bad files) are never assertions: they are
// logged or reported as load errors.

namespace keyhole {

/// Called when an assertion fails, with the condition's text, the message and where it failed.
/// The default handler prints "file:line: assertion failed: message (condition)" to stderr and
/// aborts. A handler that returns lets the caller go on (the call site then skips the
/// operation); one that throws unwinds out of the failing call.
using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);

/// Installs `handler` (nullptr restores the default) and returns the one it replaces.
AssertHandler SetAssertHandler(AssertHandler handler);

/// Reports a failed assertion to the installed handler.
void AssertFailed(const char* condition, const char* message, const char* file, int line);

/// Whether KEYHOLE_ASSERT checks its condition in this build.
inline constexpr bool kAssertsEnabled =
#if KEYHOLE_ENABLE_ASSERTS
    true;
#else
    false;
#endif

}  // namespace keyhole

/// Checks `cond` (in builds with assertions); on failure calls the assert handler with
/// `message`, a string literal saying which contract the caller broke.
#if KEYHOLE_ENABLE_ASSERTS
#define KEYHOLE_ASSERT(cond, message)                                    \
    do {                                                                 \
        if (!(cond))                                                     \
            ::keyhole::AssertFailed(#cond, message, __FILE__, __LINE__); \
    } while (false)
#else
#define KEYHOLE_ASSERT(cond, message) \
    do {                              \
        (void)sizeof(!(cond));        \
    } while (false)
#endif
