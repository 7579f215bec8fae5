// The PrestaShop import window while its list request waits for the shop's
// answer: the window's messages are processed meanwhile, and nothing that
// sends a request starts from there, in this window or another one on the
// same data module (whose connections the waiting request holds).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/prestashop/FPrestaShopImportacion.h"
#include "desktop/window/ProcesoMensajes.h"
#include "platform/rtl/Reporter.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/support/TiendaRetenida.h"

namespace prueba_espera_importacionps {

using C = TControladorPrestaShopImportacion;

class EsperaImportacionPS : public comunimportacionps::ImportacionPS {
protected:
    void TearDown() override {
        rtl::SetProcessMessagesHook(anterior_);
        activo_ = nullptr;
        otra_.reset();
        comunimportacionps::ImportacionPS::TearDown();
    }

    // What the window's messages bring while the request is held, once.
    struct TDentro {
        bool llamado = false;
        bool esperando = false;  // inside an rtl::AnswerWait
        bool ocupada = false;    // the window refuses to close
        bool otraCambia = true;
        bool otraImporta = true;
        bool propiaCambia = true;
        std::size_t recibidas = 0;
    };
    static void Gancho() {
        auto* t = activo_;
        if (!t || t->dentro_.llamado || !t->retenida_->EsperarRetenida(std::chrono::seconds(0))) return;
        TDentro& d = t->dentro_;
        d.llamado = true;
        d.esperando = rtl::AnswerPending();
        d.ocupada = t->V().Ocupado();
        d.otraCambia = t->otra_->CambiarTipoElemento(C::kClientes);
        d.otraImporta = t->otra_->ImportarElementos();
        d.propiaCambia = t->V().CambiarTipoElemento(C::kCategorias);
        d.recibidas = t->retenida_->Recibidas().size();
        t->retenida_->Soltar(true);
    }

    static inline EsperaImportacionPS* activo_ = nullptr;
    rtl::ProcessMessagesHook anterior_ = nullptr;
    TDentro dentro_;
    TTiendaRetenida* retenida_ = nullptr;
    std::unique_ptr<C> otra_;
};

TEST_F(EsperaImportacionPS, WhileAListRequestWaitsNoWindowStartsARequest) {
    Abrir();
    shop_.Clear("products");
    shop_.Seed("<prestashop><products><product><id>50</id><name><language id=\"1\">Producto 50</language></name>"
               "<price>19.990000</price></product></products></prestashop>");
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    retenida_ = &retenida;
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    Ventana();
    // Another import window on the same data module.
    comunimportacion::TVentanaImportacion uiOtra;
    otra_ = std::make_unique<C>(*dm_, &uiOtra);

    retenida.Retener("GET", "/api/products/");
    activo_ = this;
    anterior_ = rtl::SetProcessMessagesHook(&EsperaImportacionPS::Gancho);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    rtl::SetProcessMessagesHook(anterior_);
    anterior_ = nullptr;

    ASSERT_TRUE(dentro_.llamado);
    EXPECT_TRUE(dentro_.esperando);
    EXPECT_TRUE(dentro_.ocupada);
    EXPECT_FALSE(dentro_.otraCambia);
    EXPECT_FALSE(dentro_.otraImporta);
    EXPECT_FALSE(dentro_.propiaCambia);
    // Nothing but the held request reached the shop meanwhile.
    EXPECT_EQ(dentro_.recibidas, 1u);
    // The held request ended as it would have.
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"50"}));
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");
    EXPECT_FALSE(V().Ocupado());
    EXPECT_FALSE(rtl::AnswerPending());
    // Once it has ended, the other window loads as ever.
    const std::size_t antes = retenida.Recibidas().size();
    EXPECT_TRUE(otra_->CambiarTipoElemento(C::kClientes));
    EXPECT_GT(retenida.Recibidas().size(), antes);
    otra_.reset();
}

// The real window with the program's own message processing: closed while
// its list request is held (by the window's close and by Escape) it stays
// open, painting, and the list arrives in it; once the load has ended it
// closes.
TEST_F(EsperaImportacionPS, TheWindowRefusesToCloseWhileItsRequestWaits) {
    comunescritorio::Aplicacion();
    Abrir();
    shop_.Clear("products");
    shop_.Seed("<prestashop><products><product><id>50</id><name><language id=\"1\">Producto 50</language></name>"
               "<price>19.990000</price></product></products></prestashop>");
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    anterior_ = rtl::SetProcessMessagesHook(&ProcesoMensajes::Procesar);
    TFPrestaShopImportacion ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));

    retenida.Retener("GET", "/api/products/");
    bool intentado = false, abiertaTrasCerrar = false, abiertaTrasEscape = false;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (intentado || !retenida.EsperarRetenida(std::chrono::seconds(0))) return;
        intentado = true;
        ventana.close();
        abiertaTrasCerrar = ventana.isVisible();
        QTest::keyClick(&ventana, Qt::Key_Escape);
        abiertaTrasEscape = ventana.isVisible();
        retenida.Soltar(true);
    });
    reloj.start();
    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Productos"));
    reloj.stop();

    ASSERT_TRUE(intentado);
    EXPECT_TRUE(abiertaTrasCerrar);
    EXPECT_TRUE(abiertaTrasEscape);
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_EQ(ventana.Controlador().Rejilla().Lista().NumFilas(), 1u);
    EXPECT_FALSE(ventana.Controlador().Ocupado());
    ventana.close();
    EXPECT_FALSE(ventana.isVisible());
}

}  // namespace prueba_espera_importacionps
