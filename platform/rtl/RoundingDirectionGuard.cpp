/*
 * Maps the four directions to the <cfenv> constants and back. The constructor reads the mode in
 * force in its initialiser, before Set replaces it, and the destructor puts that value back as it
 * was read.
 */
#include "platform/rtl/RoundingDirectionGuard.h"

namespace rtl {

namespace {

int Mode(RoundingDirectionGuard::Direction d) {
    switch (d) {
        case RoundingDirectionGuard::Direction::Upward: return FE_UPWARD;
        case RoundingDirectionGuard::Direction::Downward: return FE_DOWNWARD;
        case RoundingDirectionGuard::Direction::TowardZero: return FE_TOWARDZERO;
        case RoundingDirectionGuard::Direction::ToNearest: break;
    }
    return FE_TONEAREST;
}

}  // namespace

RoundingDirectionGuard::RoundingDirectionGuard(Direction direction) : previous_(std::fegetround()) {
    Set(direction);
}

RoundingDirectionGuard::~RoundingDirectionGuard() { std::fesetround(previous_); }

void RoundingDirectionGuard::Set(Direction direction) { std::fesetround(Mode(direction)); }

RoundingDirectionGuard::Direction RoundingDirectionGuard::Current() {
    switch (std::fegetround()) {
        case FE_UPWARD: return Direction::Upward;
        case FE_DOWNWARD: return Direction::Downward;
        case FE_TOWARDZERO: return Direction::TowardZero;
        // Also taken when fegetround returns a negative value because the mode cannot be
        // determined.
        default: return Direction::ToNearest;
    }
}

}  // namespace rtl
