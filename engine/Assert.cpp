/*
 * Keeps one process-wide assertion handler that failed checks are passed to, and supplies the
 * default that prints and aborts.
 */
#include "engine/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace keyhole {

namespace {

void DefaultAssertHandler(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

AssertHandler gHandler = &DefaultAssertHandler;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = gHandler;
    // gHandler is never left null, so AssertFailed can call it without a check of its own.
    gHandler = handler ? handler : &DefaultAssertHandler;
    return previous;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    gHandler(condition, message, file, line);
}

}  // namespace keyhole
