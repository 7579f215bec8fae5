// The WooCommerce import window while its list request waits for the shop's
// answer: nothing that sends a request starts from the messages processed
// meanwhile, in this window or another one on the same data module.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/rtl/Reporter.h"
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

}  // namespace prueba_espera_importacionwc
