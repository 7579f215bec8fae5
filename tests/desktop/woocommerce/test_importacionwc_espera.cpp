// The WooCommerce import window while its list request waits for the shop's
// answer: nothing that sends a request starts from the messages processed
// meanwhile, in this window or another one on the same data module.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "desktop/woocommerce/FWooCommerceImportacion.h"
#include "desktop/window/ProcesoMensajes.h"
#include "platform/rtl/Reporter.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/woocommerce/ComunImportacionWC.h"
#include "tests/support/TiendaRetenida.h"

namespace prueba_espera_importacionwc {

class EsperaImportacionWC : public comunimportacionwc::ImportacionWC {
protected:
    void TearDown() override {
        rtl::SetProcessMessagesHook(anterior_);
        activo_ = nullptr;
        otra_.reset();
        comunimportacionwc::ImportacionWC::TearDown();
    }
    static void Gancho() {
        auto* t = activo_;
        if (!t || t->llamado_ || !t->retenida_->EsperarRetenida(std::chrono::seconds(0))) return;
        t->llamado_ = true;
        t->esperando_ = rtl::AnswerPending();
        t->ocupada_ = t->V().Ocupado();
        t->otraCambia_ = t->otra_->CambiarTipoElemento(C::kClientes);
        t->propiaImporta_ = t->V().ImportarElementos();
        t->recibidas_ = t->retenida_->Recibidas().size();
        t->retenida_->Soltar(true);
    }

    static inline EsperaImportacionWC* activo_ = nullptr;
    rtl::ProcessMessagesHook anterior_ = nullptr;
    TTiendaRetenida* retenida_ = nullptr;
    std::unique_ptr<C> otra_;
    bool llamado_ = false, esperando_ = false, ocupada_ = false, otraCambia_ = true, propiaImporta_ = true;
    std::size_t recibidas_ = 0;
};

TEST_F(EsperaImportacionWC, WhileAListRequestWaitsNoWindowStartsARequest) {
    Abrir();
    Productos(1, 3);
    TTiendaRetenida retenida(Shop().Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                             tienda_.pki->caCert);
    retenida_ = &retenida;
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + Shop().GetOptions().basePath);
    Ventana();
    comunimportacion::TVentanaImportacion uiOtra;
    otra_ = std::make_unique<C>(*dm_, &uiOtra);

    retenida.Retener("GET", Shop().GetOptions().basePath + "/wp-json/wc/v3/products");
    activo_ = this;
    anterior_ = rtl::SetProcessMessagesHook(&EsperaImportacionWC::Gancho);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    rtl::SetProcessMessagesHook(anterior_);
    anterior_ = nullptr;

    ASSERT_TRUE(llamado_);
    EXPECT_TRUE(esperando_);
    EXPECT_TRUE(ocupada_);
    EXPECT_FALSE(otraCambia_);
    EXPECT_FALSE(propiaImporta_);
    EXPECT_EQ(recibidas_, 1u);
    EXPECT_EQ(V().Rejilla().Lista().NumFilas(), 3u);
    EXPECT_FALSE(V().Ocupado());
    const std::size_t antes = retenida.Recibidas().size();
    EXPECT_TRUE(otra_->CambiarTipoElemento(C::kClientes));
    EXPECT_GT(retenida.Recibidas().size(), antes);
}

// A key the user presses while the list request waits reaches the window
// through the window system's queue, which the wait leaves for later: an
// Escape pressed during a one-request load ("Categorias") is refused as
// during the rest of the load, not carried out once the load has ended,
// and the window stays open with the list it loaded. Afterwards Escape
// closes it as ever.
TEST_F(EsperaImportacionWC, AnEscapePressedDuringTheWaitIsRefusedNotCarriedOutLater) {
    comunescritorio::Aplicacion();
    Abrir();
    ventana_.reset();
    Shop().SetCollection("products/categories", nlohmann::ordered_json::array({
                                                    {{"id", 41}, {"name", "Camisetas"}, {"parent", 0}},
                                                    {{"id", 42}, {"name", "Pantalones"}, {"parent", 0}},
                                                }));
    TTiendaRetenida retenida(Shop().Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                             tienda_.pki->caCert);
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + Shop().GetOptions().basePath);
    anterior_ = rtl::SetProcessMessagesHook(&ProcesoMensajes::Procesar);
    TFWooCommerceImportacion ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    auto escape = [&] {
        for (const auto tipo : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                ventana.windowHandle(), tipo, Qt::Key_Escape, Qt::NoModifier);
    };

    retenida.Retener("GET", Shop().GetOptions().basePath + "/wp-json/wc/v3/products/categories");
    bool pulsado = false, abiertaDurante = false;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (pulsado || !retenida.EsperarRetenida(std::chrono::seconds(0))) return;
        pulsado = true;
        escape();
        rtl::ProcessMessages();
        abiertaDurante = ventana.isVisible();
        retenida.Soltar(true);
    });
    reloj.start();
    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Categorias"));
    reloj.stop();
    ASSERT_TRUE(pulsado);
    // Whatever the queue still held is handled by now.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    EXPECT_TRUE(abiertaDurante);
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_FALSE(ventana.Controlador().Ocupado());
    EXPECT_EQ(ventana.Controlador().TipoElemento(), C::kCategorias);
    EXPECT_EQ(ventana.Controlador().Rejilla().Lista().NumFilas(), 2u);

    escape();
    EXPECT_TRUE(comunescritorio::Esperar([&] { return !ventana.isVisible(); }));
}

}  // namespace prueba_espera_importacionwc
