// The PrestaShop import window at a real shop's size: the order list read a
// page at a time with the state names read once, a load the user cancels
// between two pages, and marking every row without rebuilding the view
// once per row.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Reporter.h"
#include "tests/desktop/grid/ComunRejilla.h"
#include "tests/desktop/prestashop/ComunImportacionPS.h"

namespace prueba_paginas_importacionps {

using C = TControladorPrestaShopImportacion;

class PaginasImportacionPS : public comunimportacionps::ImportacionPS {
protected:
    void TearDown() override {
        rtl::SetProcessMessagesHook(anterior_);
        activo_ = nullptr;
        comunimportacionps::ImportacionPS::TearDown();
    }

    // `n` orders from id 1001 on, in state 3, and the shop's two states.
    void PedidosTienda(int n) {
        shop_.Seed("<prestashop><order_states>"
                   "<order_state><id>2</id><name><language id=\"1\">En espera</language></name></order_state>"
                   "<order_state><id>3</id><name><language id=\"1\">Pagado</language></name></order_state>"
                   "</order_states></prestashop>");
        std::vector<std::pair<std::string, std::map<std::string, std::string>>> pedidos;
        for (int i = 0; i < n; ++i) pedidos.push_back({std::to_string(1001 + i), {{"current_state", "3"}}});
        Pedidos(pedidos);
    }
    int Peticiones(const std::string& ruta) {
        int n = 0;
        for (const auto& r : shop_.Requests()) n += r.path == ruta ? 1 : 0;
        return n;
    }

    // The user's "Cancelar" click arrives with the window's messages once
    // the list holds `filas` rows.
    void CancelarAl(std::size_t filas) {
        activo_ = this;
        filasCancelar_ = filas;
        anterior_ = rtl::SetProcessMessagesHook([] {
            if (activo_ && activo_->V().Rejilla().Lista().Abierta() &&
                activo_->V().Rejilla().Lista().NumFilas() >= activo_->filasCancelar_)
                activo_->V().CancelarCarga();
        });
    }

    static inline PaginasImportacionPS* activo_ = nullptr;
    std::size_t filasCancelar_ = 0;
    rtl::ProcessMessagesHook anterior_ = nullptr;
};

TEST_F(PaginasImportacionPS, TheOrderListCostsOneRequestPerPageAndOneForTheStates) {
    Abrir();
    PedidosTienda(250);
    shop_.ClearRequests();
    ui_.progreso.clear();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));

    EXPECT_EQ(V().Rejilla().Lista().NumFilas(), 250u);
    EXPECT_EQ(Valor("1001", "current_state"), "3 - Pagado");
    EXPECT_EQ(Valor("1250", "current_state"), "3 - Pagado");
    EXPECT_EQ(Peticiones("/api/order_states/"), 1);
    EXPECT_EQ(Peticiones("/api/orders/"), 3);
    EXPECT_EQ(shop_.Requests().size(), 4u);
    std::vector<std::string> limites;
    for (const auto& r : shop_.Requests())
        if (r.path == "/api/orders/") limites.push_back(r.QueryValue("limit"));
    EXPECT_EQ(limites, (std::vector<std::string>{"0,100", "100,100", "200,100"}));
    // The bar advances with each page and is cleared at the end.
    EXPECT_EQ(ui_.progreso, (std::vector<std::pair<int, int>>{{100, 200}, {200, 300}, {250, 250}, {0, 0}}));
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");
}

TEST_F(PaginasImportacionPS, AFullLastPageIsFollowedByOneEmptyPageAndNoOrdersCostTwoRequests) {
    Abrir();
    for (const int n : {200, 0}) {
        SCOPED_TRACE(n);
        PedidosTienda(n);
        shop_.ClearRequests();
        ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
        EXPECT_EQ(V().Rejilla().Lista().NumFilas(), static_cast<std::size_t>(n));
        EXPECT_EQ(Peticiones("/api/order_states/"), 1);
        EXPECT_EQ(Peticiones("/api/orders/"), n / 100 + 1);
    }
}

TEST_F(PaginasImportacionPS, ACancelledLoadKeepsThePagesReadAndLeavesTheWindowUsable) {
    Abrir();
    PedidosTienda(350);
    CancelarAl(100);
    shop_.ClearRequests();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));

    // The first page was read whole; nothing was asked after the click.
    EXPECT_EQ(V().Rejilla().Lista().NumFilas(), 100u);
    EXPECT_EQ(Peticiones("/api/orders/"), 1);
    EXPECT_EQ(Memo().back(), "Carga de datos cancelada por el usuario");
    EXPECT_FALSE(V().Ocupado());
    EXPECT_FALSE(V().Cargando());
    for (const char* g : {C::kGrupoTipo, C::kGrupoRefrescar, C::kGrupoBuscar, C::kGrupoImportar, C::kGrupoRejilla})
        EXPECT_TRUE(ui_.habilitados[g]) << g;
    EXPECT_FALSE(ui_.habilitados[C::kGrupoCancelar]);
    ASSERT_FALSE(ui_.progreso.empty());
    EXPECT_EQ(ui_.progreso.back(), std::make_pair(0, 0));

    // The rows read can be marked, and a refresh reads the whole list.
    V().ClickTituloMarca();
    EXPECT_EQ(Columna("importar"), std::vector<std::string>(100, "S"));
    activo_ = nullptr;
    ASSERT_TRUE(V().Refrescar());
    EXPECT_EQ(V().Rejilla().Lista().NumFilas(), 350u);
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");
    // A click with no load in progress is not kept for the next load.
    V().CancelarCarga();
    ASSERT_TRUE(V().Refrescar());
    EXPECT_EQ(V().Rejilla().Lista().NumFilas(), 350u);
}

TEST_F(PaginasImportacionPS, MarkingEveryRowRebuildsTheViewOnceAndTellsTheGridOnce) {
    Abrir();
    PedidosTienda(300);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    TControladorRejilla& rejilla = V().Rejilla();
    rejilla.OrdenarPorCampo("date_add");
    // A filter that counts its calls: each rebuild of the view runs it once
    // per row.
    int llamadas = 0;
    rejilla.Lista().Filtrar([&llamadas](const TModeloRejilla& l, std::size_t f) {
        ++llamadas;
        return l.Valor(f, "id") != "1001";
    });
    ASSERT_EQ(rejilla.Lista().NumVisibles(), 299u);
    const auto rejillaFalsa = std::make_unique<comunrejilla::TRejillaFalsa>();
    comunrejilla::TRejillaFalsa& grid = *rejillaFalsa;
    rejilla.Interfaz(rejillaFalsa.get());
    for (const char* marca : {"S", "N"}) {
        SCOPED_TRACE(marca);
        llamadas = 0;
        grid.lista = 0;
        V().ClickTituloMarca();
        EXPECT_LE(llamadas, 2 * 300);  // every row once per rebuild, not once per marked row
        EXPECT_EQ(grid.lista, 1);
        EXPECT_EQ(Columna("importar"), std::vector<std::string>(299, marca));
        EXPECT_EQ(Valor("1001", "importar"), "N");  // hidden by the filter
    }
    rejilla.Interfaz(nullptr);
}

}  // namespace prueba_paginas_importacionps
