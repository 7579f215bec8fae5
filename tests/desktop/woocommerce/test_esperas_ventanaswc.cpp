// The WooCommerce export window driven through its widgets against a shop
// that accepts the creation of a property's attribute and does not answer:
// the window paints while it waits, refuses the user's input, and its
// "Cancelar" ends the request in hand while the shop still holds it; nothing
// is linked, and the next run creates the attribute once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <string>

#include "desktop/woocommerce/FWooCommerceExportacion.h"
#include "desktop/woocommerce/FWooCommerceImportacion.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/EsperaVentana.h"
#include "tests/desktop/woocommerce/ComunImportacionWC.h"
#include "tests/support/TiendaRetenida.h"

namespace prueba_esperas_ventanaswc {

using esperaventana::ComprobarEsperaCancelada;
using esperaventana::EsperarYCancelar;

// TALLA is a property the shop does not hold yet.
const char* const kPropiedades =
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);";

class CancelarExportacionWC : public catalogowc::CatalogoWC {
protected:
    void Abrir() {
        comunescritorio::Aplicacion();
        Preparar(kPropiedades, "Almacen PrestaShop=A01\nStock a Exportar=0\nTimeout respuesta=300\n");
        Shop().SetCollection("products/attributes", nlohmann::ordered_json::array());
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
    }
    static void MarcarTalla(TFWooCommerceExportacion& ventana) {
        ASSERT_TRUE(ventana.Controlador().CambiarTipoElemento(TControladorExportacionWC::Propiedades));
        TModeloRejilla& lista = ventana.Controlador().Rejilla().Lista();
        bool marcada = false;
        for (std::size_t f = 0; f < lista.NumFilas(); ++f)
            if (lista.Valor(f, "PROPIEDAD_") == "TALLA") {
                lista.Asignar(f, "EXPORTAR", "S");
                marcada = true;
            }
        ASSERT_TRUE(marcada);
    }
    std::string Enlaces() {
        return Filas("SELECT COUNT(*) FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA' AND ID_PRODUCT_OPTION IS NOT NULL")
            .at(0);
    }
};

TEST_F(CancelarExportacionWC, CancelEndsThePropertysCreationAndTheNextRunCreatesItOnce) {
    Abrir();
    const std::string base = Shop().GetOptions().basePath;
    {
        TTiendaRetenida retenida(Shop().Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                                 tienda_.pki->caCert);
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + base);
        TFWooCommerceExportacion ventana(*dm_);
        MarcarTalla(ventana);
        auto* cancelar = ventana.findChild<QPushButton*>("bCancelar");
        ASSERT_NE(cancelar, nullptr);
        retenida.Retener("POST", base + "/wp-json/wc/v3/products/attributes");
        const auto r = EsperarYCancelar(ventana, retenida, cancelar, [&] { ventana.bExportar->click(); });
        ComprobarEsperaCancelada(r);
        EXPECT_TRUE(r.cancelarActivo);
        EXPECT_FALSE(ventana.Controlador().Ocupado());
        EXPECT_TRUE(ventana.bExportar->isEnabled());
        EXPECT_FALSE(cancelar->isEnabled());
        EXPECT_NE(ventana.Controlador().Rejilla().Info().find("Operación con la tienda cancelada por el usuario."),
                  std::string::npos)
            << ventana.Controlador().Rejilla().Info();
        EXPECT_TRUE(Shop().Ids("products/attributes").empty());
        EXPECT_EQ(Enlaces(), "0");
    }
    // The shop answers again: one attribute, linked.
    Ajuste("PrestaShop", "URL PrestaShop", Shop().SiteUrl());
    TFWooCommerceExportacion ventana(*dm_);
    MarcarTalla(ventana);
    ventana.bExportar->click();
    EXPECT_EQ(Shop().Ids("products/attributes").size(), 1u);
    EXPECT_EQ(Enlaces(), "1");
}

class CancelarImportacionWC : public comunimportacionwc::ImportacionWC {};

// A list load held by the shop: "Cancelar" ends the request in hand (before,
// the load went on until the shop answered or "Timeout respuesta" struck),
// the memo says so and the window is free again.
TEST_F(CancelarImportacionWC, CancelEndsTheLoadsRequestInHand) {
    comunescritorio::Aplicacion();
    Terreno("Timeout respuesta=300\n", "");
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    Productos(1, 3);
    TTiendaRetenida retenida(Shop().Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                             tienda_.pki->caCert);
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + Shop().GetOptions().basePath);
    TFWooCommerceImportacion ventana(*dm_);
    retenida.Retener("GET", Shop().GetOptions().basePath + "/wp-json/wc/v3/products");
    const auto r = EsperarYCancelar(ventana, retenida, ventana.bCancelar, [&] {
        ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Productos"));
    });
    ComprobarEsperaCancelada(r);
    EXPECT_TRUE(r.cancelarActivo);
    EXPECT_FALSE(ventana.Controlador().Ocupado());
    EXPECT_FALSE(ventana.bCancelar->isEnabled());
    EXPECT_NE(ventana.Controlador().Rejilla().Info().find("Carga de datos cancelada por el usuario"), std::string::npos)
        << ventana.Controlador().Rejilla().Info();
}

}  // namespace prueba_esperas_ventanaswc
