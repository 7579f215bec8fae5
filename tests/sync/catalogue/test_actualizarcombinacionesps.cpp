// The PrestaShop combination export job against the stand-in shop: what a
// pass sends and marks, a refused update (no stock, still pending), a
// combination held by an order not yet imported, and a fault mid-pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "sync/catalogue/ActualizarCombinacionesPS.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/support/FallosTienda.h"

using fallostienda::Cortado;
using fallostienda::Fallo;
using testsupport::Fault;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Article CAM, linked as product 7, with variants 6 (Blanco, L) and 5
// (Blanco, M) linked as combinations 31 and 32, stock in A01; the
// fixtures' orders 41 and 42 are imported already.
const char* const kCamiseta = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) VALUES ('CAM', 'Camiseta', 1, 10, 'S1', 'F1', 1);
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR');
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (6, 'CAM', 12.5);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'B', 6, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'L', 6, 'CAM');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (5, 'CAM', 8);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'B', 5, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 5, 'CAM');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'CAM', 'S', 'S');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (31, 6, 'CAM', 'N');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (32, 5, 'CAM', 'N');
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 6, 'CAM', 3);
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 5, 'CAM', 9);
INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 1);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (41, 1, 1, 1);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (42, 1, 1, 1);
UPDATE PS_COMBINACION SET PS_SINC = 'N';
)";

class ActualizarCombinacionesPS : public catalogoprueba::CatalogoPrueba {
protected:
    // The rows in filas run after the common ones, so a case can delete or change what these
    // inserted. The request log is emptied last, so Puts counts only from here on.
    void Preparar(const std::string& filas = "") {
        CatalogoPrueba::Preparar("Stock a Exportar=0\n", std::string(kCamiseta) + filas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        shop_.ClearRequests();
    }
    // The stop flag stays false, so nothing asks the pass to end early. Each call builds a new
    // job: between passes only the database and the shop carry anything over.
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TActualizarCombinacionesPS(*dm_).Ejecutar(parada);
    }
    std::string Sinc(int id) {
        return Fila("SELECT PS_SINC FROM PS_COMBINACION WHERE ID_COMBINACION = " + std::to_string(id));
    }
    int Puts(const std::string& ruta) {
        int n = 0;
        for (const auto& q : shop_.Requests()) n += (q.method == "PUT" && q.path == ruta) ? 1 : 0;
        return n;
    }
};

TEST_F(ActualizarCombinacionesPS, APassSendsEachCombinationWithItsStockAndMarksItDone) {
    Preparar();
    Ejecutar();
    EXPECT_EQ(Sinc(31), "S");
    EXPECT_EQ(Sinc(32), "S");
    // Variant 6 costs 12.5 and its article 10, and the shop holds the difference: 12.5 - 10 = 2.5.
    EXPECT_EQ(shop_.Field("combinations", 31, "price"), "2.5");
    // Stock row 22 goes with combination 31 (variant 6, 3 units) and row 23 with 32 (variant 5, 9
    // units).
    EXPECT_EQ(shop_.Field("stock_availables", 22, "quantity"), "3");
    EXPECT_EQ(shop_.Field("stock_availables", 23, "quantity"), "9");
    EXPECT_THAT(Mensajes(), Contains("Combinación 31 actualizada y sincronizada correctamente."));
    Ejecutar();
    EXPECT_EQ(Mensajes().back(), "Todos las combinaciones están sincronizadas en la tienda online.");
}

TEST_F(ActualizarCombinacionesPS, ARefusedOrFailedCombinationStaysPendingWithoutStockAndThePassGoesOn) {
    struct Caso {
        const char* nombre;
        Fault fallo;
        const char* linea;
    };
    const Fault cortado = Cortado("GET", "/api/combinations/31");
    // Every fault strikes combination 31 alone, so 32 shows whether the pass went on. The cut body
    // is matched by its prefix only, leaving the error's wording open.
    const Caso casos[] = {
        {"update refused", Fallo("PUT", "/api/combinations/31", 400, "<error>precio</error>"),
         "Ha habido un error actualizando la combinación 31: <error>precio</error>"},
        {"read 404", Fallo("GET", "/api/combinations/31", 404),
         "La combinación 31 no existe en la tienda online."},
        {"read 500", Fallo("GET", "/api/combinations/31", 500), "Combinación 31: Error recibiendo la plantilla XML"},
        {"cut body", cortado, "Combinación 31: "},
    };
    // Seeding again makes both combinations pending for each case.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        shop_.AddFault(c.fallo);
        Ejecutar();
        EXPECT_EQ(Sinc(31), "N");
        EXPECT_EQ(Sinc(32), "S");
        // Row 22 is the stock of 31: it must not go out when the combination itself was not
        // updated.
        EXPECT_EQ(Puts("/api/stock_availables/22"), 0);
        EXPECT_THAT(Mensajes(), Contains(HasSubstr(c.linea)));
    }
}

// Without its PS_PEDIDO row, order 41 counts as not imported. Both combinations belong to product
// 7, yet 32 is still sent: the guard holds back single combinations, not the whole product.
TEST_F(ActualizarCombinacionesPS, ACombinationInAnOrderNotYetImportedIsNotSent) {
    Preparar("DELETE FROM PS_PEDIDO WHERE ID_ORDER = 41;");
    Ejecutar();
    EXPECT_EQ(Sinc(31), "N");
    EXPECT_EQ(Sinc(32), "S");
    EXPECT_THAT(Mensajes(), Contains(HasSubstr("Combinación 31: La combinación 31 (Desglose 6) del artículo CAM no se "
                                               "ha podido actualizar")));
}

}  // namespace
