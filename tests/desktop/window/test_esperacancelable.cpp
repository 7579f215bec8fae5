// The windows' wait for a shop over seeded random sequences of what the
// windows and the program do to it: works that begin and end, "Cancelar"
// clicked at any moment, waits made and gone, and a termination request.
// At every turn of a transfer the wait ends the request exactly when the
// user cancelled the work in hand or the program is ending; a cancel never
// outlives its work, nor reaches a wait that was not in progress.
// SEMILLAS_ESPERA sets how many seeds run (a few by default).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "desktop/window/EsperaCancelable.h"
#include "shopdata/EsperaTerminada.h"

namespace prueba_esperacancelable {

struct TModelo {
    bool enCurso = false;
    bool cancelada = false;
};

TEST(EsperaCancelable, EveryTurnEndsTheRequestExactlyWhenItsWorkWasCancelledOrTheProgramEnds) {
    const int semillas = std::getenv("SEMILLAS_ESPERA") ? std::atoi(std::getenv("SEMILLAS_ESPERA")) : 8;
    for (int semilla = 1; semilla <= semillas; ++semilla) {
        SCOPED_TRACE("semilla " + std::to_string(semilla));
        std::mt19937 azar(static_cast<unsigned>(semilla));
        std::vector<std::unique_ptr<TEsperaCancelable>> esperas;
        std::vector<TModelo> modelos;
        bool terminando = false;
        for (int paso = 0; paso < 400; ++paso) {
            const int accion = static_cast<int>(azar() % 100);
            if (esperas.empty() || accion < 8) {
                esperas.push_back(std::make_unique<TEsperaCancelable>());
                modelos.emplace_back();
                continue;
            }
            const std::size_t i = azar() % esperas.size();
            TEsperaCancelable& e = *esperas[i];
            TModelo& m = modelos[i];
            if (accion < 14) {
                esperas.erase(esperas.begin() + static_cast<long>(i));
                modelos.erase(modelos.begin() + static_cast<long>(i));
            } else if (accion < 34) {
                e.Empezar();
                m = {true, terminando};
            } else if (accion < 50) {
                e.Terminar();
                m = {false, false};
            } else if (accion < 64) {
                e.Cancelar();
                if (m.enCurso) m.cancelada = true;
            } else if (accion < 66) {
                TEsperaCancelable::CancelarTodas();
                terminando = true;
                for (TModelo& o : modelos)
                    if (o.enCurso) o.cancelada = true;
            } else {
                bool terminada = false;
                try {
                    e.Observador()(0, 0);
                } catch (const TEsperaTerminada& x) {
                    terminada = true;
                    EXPECT_STREQ(x.what(), TEsperaCancelable::kCancelado);
                }
                ASSERT_EQ(terminada, m.cancelada || terminando) << "paso " << paso;
            }
            for (std::size_t k = 0; k < esperas.size(); ++k) {
                ASSERT_EQ(esperas[k]->EnCurso(), modelos[k].enCurso) << "paso " << paso;
                ASSERT_EQ(esperas[k]->Cancelada(), modelos[k].cancelada) << "paso " << paso;
            }
        }
        TEsperaCancelable::OlvidarTerminacion();
    }
}

}  // namespace prueba_esperacancelable
