#pragma once
// Scoped floating-point rounding direction of the calling thread.
//
// The amount computations of the documents work under an upward (or, for a
// negative quantity, downward) rounding direction, so that their results
// match the ERP's own to the last bit. The direction is a per-thread setting
// that every later arithmetic, parse and print on the thread would follow:
// left changed, it silently alters shop prices written to XML or JSON long
// after the computation. The guard sets a direction for its scope and puts
// back the one it found when the scope ends, exceptions included.
#include <cfenv>

namespace rtl {

class RoundingDirectionGuard {
public:
    enum class Direction { Upward, Downward, ToNearest, TowardZero };

    // Remembers the thread's current direction and sets `direction`.
    explicit RoundingDirectionGuard(Direction direction);
    // Restores the remembered direction.
    ~RoundingDirectionGuard();
    RoundingDirectionGuard(const RoundingDirectionGuard&) = delete;
    RoundingDirectionGuard& operator=(const RoundingDirectionGuard&) = delete;

    // Changes the direction inside the scope; the one restored stays the one
    // found at construction.
    void Set(Direction direction);

    // The thread's current direction.
    static Direction Current();

private:
    int previous_;
};

}  // namespace rtl
