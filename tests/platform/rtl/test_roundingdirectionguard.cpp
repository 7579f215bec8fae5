/*
 * Checks the guard against the floating-point environment itself, read with fegetround. A guard
 * sets its direction on construction, may change it with Set, and puts back on destruction
 * whatever was in force when it was built.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>

#include "platform/rtl/RoundingDirectionGuard.h"

using rtl::RoundingDirectionGuard;
using D = RoundingDirectionGuard::Direction;

TEST(RoundingDirectionGuard, SetsForItsScopeAndRestoresWhatItFound) {
    // Upward is left out because the guard sets that direction, so the change would not show.
    for (int encontrado : {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD}) {
        std::fesetround(encontrado);
        {
            RoundingDirectionGuard g(D::Upward);
            EXPECT_EQ(std::fegetround(), FE_UPWARD);
            g.Set(D::Downward);
            EXPECT_EQ(RoundingDirectionGuard::Current(), D::Downward);
            {
                RoundingDirectionGuard interior(D::Upward);
                EXPECT_EQ(std::fegetround(), FE_UPWARD);
            }
            // The inner guard gives back Downward, the direction chosen by Set, not the one the
            // outer guard started with.
            EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
        }
        EXPECT_EQ(std::fegetround(), encontrado);
    }
    std::fesetround(FE_TONEAREST);
}

TEST(RoundingDirectionGuard, RestoresWhenTheScopeEndsByAnException) {
    std::fesetround(FE_TONEAREST);
    try {
        RoundingDirectionGuard g(D::Upward);
        throw std::runtime_error("fallo");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}
