#pragma once
// The failure of reading an empty reference as required.
#include <exception>

namespace keyhole {

/// Thrown when an empty reference is read as required. The engine's call-in points catch it
/// and log one error line naming object, component, field and operation.
class EmptyReference : public std::exception {
public:
    EmptyReference(const void* refAddress, const char* targetType)
        : refAddress_(refAddress), targetType_(targetType) {}
    const char* what() const noexcept override { return "empty reference read as required"; }
    /// Address of the Ref that was read (used to find the field's name).
    const void* RefAddress() const { return refAddress_; }
    /// Type the reference points to.
    const char* TargetType() const { return targetType_; }

private:
    const void* refAddress_;
    const char* targetType_;
};

}  // namespace keyhole
