// The places of the calls that may wait: places given back together serve
// as many waiting calls at once, and a call that may not wait takes a place
// that no waiting call can take.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "service/PlazasPorDireccion.h"
#include "tests/support/Espera.h"

namespace {

using std::chrono::milliseconds;

// How long the waiters may wait, and how long the test waits for them to
// be served: both far longer than any wake-up takes, the first twice the
// second, so that a waiter left asleep beside a free place (served only when
// its own time ends) is still asleep when the test stops waiting.
constexpr milliseconds kEsperaLarga{60000};
constexpr milliseconds kServidos{30000};

// `n` calls from `direcciones` (in turn) that wait for a place, each holding
// the one it gets until `soltar` is ready; each tells whether it got one.
std::vector<std::future<bool>> Esperan(TPlazasPorDireccion& plazas, int n, const std::vector<std::string>& direcciones,
                                       std::shared_future<void> soltar) {
    std::vector<std::future<bool>> r;
    for (int i = 0; i < n; ++i)
        r.push_back(std::async(std::launch::async, [&plazas, desde = direcciones[i % direcciones.size()], soltar] {
            const TPlazasPorDireccion::TPlaza p = plazas.Tomar(desde, kEsperaLarga);
            if (p) soltar.wait();
            return static_cast<bool>(p);
        }));
    return r;
}


}  // namespace

// Every place held, as many calls waiting as places: when all are given back
// one after the other at once, every waiting call gets one, whichever of the
// waiters the system wakes first (many rounds, so that each order of
// wake-ups occurs); once they are served, a place left free is taken at once
// by a call that may not wait.
TEST(PlazasPorDireccion, PlacesGivenBackTogetherServeAsManyWaitersAtOnce) {
    struct Caso {
        TPlazasPorDireccion::TLimites limites;
        int esperan;
        std::vector<std::string> desde;
    };
    const Caso casos[] = {
        {{2, 2, 2, 1}, 2, {"10.0.1.1", "10.0.1.2"}},
        {{3, 3, 3, 1}, 3, {"10.0.1.1", "10.0.1.2", "10.0.1.3"}},
        {{2, 2, 2, 2}, 2, {"10.0.1.1"}},
        // One place stays free once the waiters have theirs.
        {{3, 3, 2, 1}, 2, {"10.0.1.1", "10.0.1.2"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.limites.plazas << " places, " << c.esperan << " waiting from "
                                          << c.desde.size() << " addresses");
        TPlazasPorDireccion plazas(c.limites);
        for (int ronda = 0; ronda < 100; ++ronda) {
            SCOPED_TRACE(ronda);
            std::vector<TPlazasPorDireccion::TPlaza> tenidas;
            for (int i = 0; i < c.limites.plazas; ++i) tenidas.push_back(plazas.Tomar("10.0.0.1", milliseconds(0)));
            ASSERT_EQ(plazas.Ocupadas(), c.limites.plazas);
            std::promise<void> soltar;
            std::vector<std::future<bool>> esperan = Esperan(plazas, c.esperan, c.desde, soltar.get_future().share());
            struct Fin {
                std::promise<void>& soltar;
                std::vector<std::future<bool>>& esperan;
                ~Fin() {
                    soltar.set_value();
                    for (auto& f : esperan) f.wait();
                }
            } fin{soltar, esperan};
            ASSERT_TRUE(testsupport::Esperar([&] { return plazas.Esperando() == c.esperan; }, milliseconds(60000)));
            tenidas.clear();
            ASSERT_TRUE(testsupport::Esperar([&] { return plazas.Ocupadas() == c.esperan; }, kServidos))
                << "a waiter slept beside a free place";
            EXPECT_EQ(plazas.Esperando(), 0);
            const int libres = c.limites.plazas - c.esperan;
            for (int i = 0; i < libres; ++i) {
                const TPlazasPorDireccion::TPlaza nueva = plazas.Tomar("10.0.2.1", milliseconds(0));
                EXPECT_TRUE(nueva) << "a call that may not wait was refused beside a free place";
            }
        }
    }
}
