// A termination request (SIGTERM, as a session that ends or a service
// manager sends it) while a window waits for a shop that holds the request:
// the wait ends as by "Cancelar", the program is told to end, and every
// later wait ends at its first turn instead of staying inside a request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QComboBox>

#include "desktop/main/SenalesTerminacion.h"
#include "desktop/prestashop/FPrestaShopImportacion.h"
#include "desktop/window/EsperaCancelable.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/EsperaVentana.h"
#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/support/TiendaRetenida.h"

using ::testing::HasSubstr;

namespace prueba_terminacion_espera {

class TerminacionEnEspera : public comunimportacionps::ImportacionPS {
protected:
    void TearDown() override {
        // The rest of the suite goes on as a program that was not asked to end.
        TEsperaCancelable::OlvidarTerminacion();
        comunimportacionps::ImportacionPS::TearDown();
    }
};

TEST_F(TerminacionEnEspera, SigtermEndsTheWaitAsCancelAndTheProgramIsToldToEnd) {
    comunescritorio::Aplicacion();
    Terreno("", "");
    Ajuste("PrestaShop", "Timeout respuesta", "300");
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    TFPrestaShopImportacion ventana(*dm_);
    TSenalesTerminacion senales;
    int terminar = 0;
    QObject::connect(&senales, &TSenalesTerminacion::Terminar, [&] { ++terminar; });
    retenida.Retener("GET", "/api/customers");
    const auto r = esperaventana::EsperarYCancelar(
        ventana, retenida, nullptr,
        [&] { ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Clientes")); },
        [] { ::kill(::getpid(), SIGTERM); });
    esperaventana::ComprobarEsperaCancelada(r);
    EXPECT_EQ(terminar, 1);
    EXPECT_FALSE(ventana.Controlador().Ocupado());
    EXPECT_THAT(ventana.Controlador().Rejilla().Info(), HasSubstr("Carga de datos cancelada por el usuario"));

    // Whatever the ending program still asks the shop ends at once: the
    // shop receives nothing more.
    retenida.Soltar();
    const std::size_t antes = retenida.Recibidas().size();
    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Categorias"));
    EXPECT_EQ(retenida.Recibidas().size(), antes);
    EXPECT_FALSE(ventana.Controlador().Ocupado());
}

}  // namespace prueba_terminacion_espera
