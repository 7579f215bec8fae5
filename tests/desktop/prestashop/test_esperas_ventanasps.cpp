// The PrestaShop windows that talk to the shop, driven through their widgets
// against a shop that accepts a request and does not answer: each window
// paints while it waits, refuses the user's input (another window's button
// does not take the click, then or later), and its "Cancelar" ends the
// request in hand while the shop still holds it. The work stops after the
// element in hand, nothing of it half-written, and a later run writes each
// element once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "desktop/config/ControladorConfig.h"
#include "desktop/config/FPrestaShopConfig.h"
#include "desktop/grid/FRejilla.h"
#include "desktop/prestashop/FPrestaShopExportacion.h"
#include "desktop/prestashop/FPrestaShopImportacion.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/EsperaVentana.h"
#include "tests/desktop/config/ConfigPrueba.h"
#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/TiendaRetenida.h"

using ::testing::HasSubstr;

namespace prueba_esperas_ventanasps {

using esperaventana::ComprobarEsperaCancelada;
using esperaventana::EsperarYCancelar;

constexpr const char* kCancelado = "Operación con la tienda cancelada por el usuario.";

// W3 is the one web article not linked yet.
const char* const kArticulos = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('W1', 'Camiseta uno', 1, 10, 'S1', 'F1', 'M1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('W3', 'Camiseta tres', 1, 12, 'S1', 'F1', 'M1', 1);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'W1', 'S', 'S');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('W1', 'A01', 2);
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('W3', 'A01', 3);
)";

class CancelarExportacionPS : public catalogoprueba::CatalogoPrueba {
protected:
    void Abrir() {
        comunescritorio::Aplicacion();
        Preparar("Almacen PrestaShop=A01\nStock a Exportar=0\n", kArticulos);
        // Longer than any machine takes to click: only "Cancelar" ends a wait.
        Ajuste("PrestaShop", "Timeout respuesta", "300");
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        // A shop without the product an earlier case created.
        shop_.Clear("products");
    }
    // The products list with W3 marked.
    static void MarcarW3(TFPrestaShopExportacion& ventana) {
        ASSERT_TRUE(ventana.Controlador().CambiarTipoElemento(TControladorExportacionPS::Productos));
        TModeloRejilla& lista = ventana.Controlador().Rejilla().Lista();
        bool marcada = false;
        for (std::size_t f = 0; f < lista.NumFilas(); ++f)
            if (lista.Valor(f, "ARTICULO_") == "W3") {
                lista.Asignar(f, "EXPORTAR", "S");
                marcada = true;
            }
        ASSERT_TRUE(marcada);
    }
    int Creaciones() {
        int n = 0;
        for (const auto& q : shop_.Requests()) n += q.method == "POST" && q.path.rfind("/api/products", 0) == 0;
        return n;
    }
    std::string EnlacesW3() {
        return Fila("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'W3' AND ID_PRODUCT IS NOT NULL");
    }
};

// The run waits at its first request (the template) and at the creation of
// the element in hand: either way "Cancelar" ends it there, the window is
// free again, W3 has no link and the shop no product; the next run creates
// W3 once and links it.
TEST_F(CancelarExportacionPS, CancelEndsTheRunsRequestAndTheNextRunCreatesTheElementOnce) {
    struct Caso {
        const char* metodo;
        const char* ruta;
    };
    for (const Caso& caso : {Caso{"GET", "/api/products"}, Caso{"POST", "/api/products"}}) {
        SCOPED_TRACE(std::string(caso.metodo) + " " + caso.ruta);
        Abrir();
        TTiendaRetenida retenida(shop_.Server().BaseUrl());
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
        {
            TFPrestaShopExportacion ventana(*dm_);
            MarcarW3(ventana);
            auto* cancelar = ventana.findChild<QPushButton*>("bCancelar");
            ASSERT_NE(cancelar, nullptr);
            retenida.Retener(caso.metodo, caso.ruta);
            shop_.ClearRequests();
            const auto r = EsperarYCancelar(ventana, retenida, cancelar, [&] { ventana.bExportar->click(); });
            ComprobarEsperaCancelada(r);
            EXPECT_TRUE(r.cancelarActivo);
            EXPECT_FALSE(ventana.Controlador().Ocupado());
            EXPECT_TRUE(ventana.bExportar->isEnabled());
            EXPECT_FALSE(cancelar->isEnabled());
            EXPECT_THAT(ventana.Controlador().Rejilla().Info(), HasSubstr(kCancelado));
            EXPECT_EQ(Creaciones(), 0);
            EXPECT_EQ(EnlacesW3(), "0");
        }
        retenida.Soltar();
        // The shop answers again: one creation, one link.
        Ajuste("PrestaShop", "URL PrestaShop", shop_.Server().BaseUrl());
        TFPrestaShopExportacion ventana(*dm_);
        MarcarW3(ventana);
        shop_.ClearRequests();
        ventana.bExportar->click();
        EXPECT_EQ(Creaciones(), 1);
        EXPECT_EQ(EnlacesW3(), "1");
    }
}

class CancelarImportacionPS : public comunimportacionps::ImportacionPS {
protected:
    void Preparar() {
        comunescritorio::Aplicacion();
        Terreno("", "");
        Ajuste("PrestaShop", "Timeout respuesta", "300");
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
    }
    std::string Clientes() { return Filas("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = 3").at(0); }
    // The customers list with customer 3 marked.
    static void MarcarCliente3(TFPrestaShopImportacion& ventana) {
        ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Clientes"));
        TModeloRejilla& lista = ventana.Controlador().Rejilla().Lista();
        bool marcada = false;
        for (std::size_t f = 0; f < lista.NumFilas(); ++f)
            if (lista.Valor(f, "id") == "3") {
                ventana.Controlador().ClickCelda(f, "importar");
                marcada = true;
            }
        ASSERT_TRUE(marcada);
    }
};

// A list load held by the shop: "Cancelar" ends it at once (before, the
// load went on until the shop answered or "Timeout respuesta" struck), the
// memo says so and the window is free again.
TEST_F(CancelarImportacionPS, CancelEndsTheLoadsRequestInHand) {
    Preparar();
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    TFPrestaShopImportacion ventana(*dm_);
    retenida.Retener("GET", "/api/customers");
    const auto r = EsperarYCancelar(ventana, retenida, ventana.bCancelar, [&] {
        ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Clientes"));
    });
    ComprobarEsperaCancelada(r);
    EXPECT_TRUE(r.cancelarActivo);
    EXPECT_FALSE(ventana.Controlador().Ocupado());
    EXPECT_FALSE(ventana.bCancelar->isEnabled());
    EXPECT_THAT(ventana.Controlador().Rejilla().Info(), HasSubstr("Carga de datos cancelada por el usuario"));
}

// A run held at the read of the element in hand: "Cancelar" ends it, the
// customer is not in the ERP, and the next run imports it once.
TEST_F(CancelarImportacionPS, CancelDuringARunLeavesNothingAndTheNextRunImportsOnce) {
    Preparar();
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    {
        TFPrestaShopImportacion ventana(*dm_);
        MarcarCliente3(ventana);
        retenida.Retener("GET", "/api/customers/3");
        const auto r = EsperarYCancelar(ventana, retenida, ventana.bCancelar, [&] { ventana.bImportar->click(); });
        ComprobarEsperaCancelada(r);
        EXPECT_TRUE(r.cancelarActivo);
        EXPECT_EQ(Clientes(), "0");
        EXPECT_FALSE(ventana.Controlador().Ocupado());
        EXPECT_FALSE(ventana.bCancelar->isEnabled());
    }
    retenida.Soltar();
    Ajuste("PrestaShop", "URL PrestaShop", shop_.Server().BaseUrl());
    TFPrestaShopImportacion ventana(*dm_);
    MarcarCliente3(ventana);
    ventana.bImportar->click();
    EXPECT_EQ(Clientes(), "1");
}

// Closes the boxes a window shows (a window that fails these tests shows
// one when the shop answers at last): the test goes on instead of waiting
// for a click.
class TCierraCajas {
public:
    TCierraCajas() {
        FReloj.setInterval(20);
        QObject::connect(&FReloj, &QTimer::timeout, [this] {
            if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++cajas;
                textos.push_back(caja->text().toStdString());
                caja->done(QMessageBox::Ok);
            }
        });
        FReloj.start();
    }
    int cajas = 0;
    std::vector<std::string> textos;

private:
    QTimer FReloj;
};

// Each test of the settings window held by the shop ("Test conexión",
// "Test login" of WordPress, "Comenzar" of the functional test): the window
// paints, and its "Cancelar" ends the test (not the window), with no box;
// then it closes the window as ever.
TEST(CancelarConfigPS, EachTestWaitsAndCancelEndsTheTestNotTheWindow) {
    struct Caso {
        const char* boton;
        const char* cms;
        const char* ruta;  // the request held
    };
    const Caso casos[] = {
        {"btnTestConexion", "0", "/api/"},
        {"bTestWeb", "0", "/api/products"},
        {"btnTestLoginWp", "1", "/wp-json/wp/v2/"},
    };
    comunescritorio::Aplicacion();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.boton);
        configprueba::TEmpresa e;
        testsupport::PrestaShopStandIn shop;
        TTiendaRetenida retenida(shop.Server().BaseUrl());
        TFPrestaShopConfig ventana(*e.dm);
        TControladorConfig& c = ventana.Controlador();
        auto* test = ventana.findChild<QPushButton*>(caso.boton);
        auto* cancelar = ventana.findChild<QPushButton*>("btnCancelar");
        ASSERT_NE(test, nullptr);
        ASSERT_NE(cancelar, nullptr);
        TCierraCajas cierra;
        bool cerrada = false;
        QObject::connect(&ventana, &QDialog::finished, [&] { cerrada = true; });
        retenida.Retener("GET", caso.ruta);
        const auto r = EsperarYCancelar(ventana, retenida, cancelar, [&] {
            // The values on screen, once the window has shown what it read.
            c.SetValor("cbCMS", caso.cms);
            c.SetValor("edURLPrestaShop", retenida.BaseUrl());
            c.SetValor("edWebserviceAPIKey", shop.Key());
            c.SetValor("edKeySecret", "secreto");
            c.SetValor("edUserWP", "admin");
            c.SetValor("edPassWP", "clave wp");
            c.SetValor("edTimeout", "30");
            test->click();
        });
        ComprobarEsperaCancelada(r);
        EXPECT_FALSE(cerrada);
        EXPECT_EQ(cierra.cajas, 0) << testing::PrintToString(cierra.textos);
        // No wait any more: "Cancelar" closes the window.
        cancelar->click();
        EXPECT_TRUE(cerrada);
    }
}

}  // namespace prueba_esperas_ventanasps
