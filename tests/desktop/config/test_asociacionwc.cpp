// The WooCommerce association window's controller on a real embedded
// database and against the stand-in shop: the write of each kind with its
// conflict check (which refuses what it cannot check), the pick's parent
// and unlinking a product.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "desktop/config/ControladorAsociacionWC.h"
#include "desktop/config/SelectorTienda.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace prueba_asociacionwc {

// Runs the association controller on a real database seeded with the master rows plus the ones
// below, with a fake window that records what it is told and a fake picker that hands back a
// preset id. Each test calls Preparar first, because it builds the shop, the database and the
// controller in that order. Escribir then changes the kind, types an id and saves, while
// Confirmadas reads the tables through SQL. The tests therefore compare the grid, the texts sent
// to the window and the rows that really reached the database.
const char* const kFilas = R"(
INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S2', 'F1', 'Polos');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('A', 'Camiseta uno', 1, 'S1', 'F1');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('B', 'Camiseta dos', 1, 'S1', 'F1');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (10, 'A', 'S', 'S');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('SINWC', 'Sin enlace');
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('SINWC', 'X', 'Equis', 1);
INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (9000, 'Cliente web');
INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('E1', 'Mensajero');
INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('E2', 'Correo');
INSERT INTO PS_FORMAENVIO (COD_ENVIO, FORMAENVIO_) VALUES ('flat_rate', 'E1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A');
INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('A', 1, 'TALLA', 'M');
INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('A', 1, 'COLOR', 'B');
)";

// Answers come from preset fields instead of a user: `respuesta` for yes/no questions and
// `guardar` for the save question, both yes by default. The two kinds of question share the list
// `preguntas`; errors and messages have their own lists, so a test can check that one came without
// the other.
class TVentanaFalsa : public TInterfazAsociacion {
public:
    std::vector<std::string> errores, mensajes, preguntas;
    bool respuesta = true;
    TRespuesta guardar = Si;
    void Informacion(const std::string&) override {}
    bool Pregunta(const std::string& t) override {
        preguntas.push_back(t);
        return respuesta;
    }
    void Error(const std::string& t) override { errores.push_back(t); }
    void Mensaje(const std::string& t) override { mensajes.push_back(t); }
    void Progreso(int, int) override {}
    void Habilitar(const std::string&, bool) override {}
    TRespuesta PreguntaGuardar(const std::string& t) override {
        preguntas.push_back(t);
        return guardar;
    }
};

// The starting values of `tipo` and `padre` can only survive if Elegir was not called, which is
// how a test proves that no dialog opened. An empty `eleccion` plays a dialog closed without a
// pick.
class TSelectorFalso : public TSelectorTienda {
public:
    std::optional<std::string> eleccion;
    int tipo = -2;
    std::string padre = "<ninguno>";
    std::optional<std::string> Elegir(int t, const std::string& p) override {
        tipo = t;
        padre = p;
        return eleccion;
    }
};

class AsociacionWC : public tiendaprueba::TiendaPrueba {
protected:
    // Drops the query and database that exist after CrearWC and builds a new base from the masters
    // and kFilas, so each call starts from the same rows. The data module must be open on that
    // base before the controller is made on it. The table test calls this once per case, which
    // keeps one case's writes out of the next.
    void Preparar() {
        CrearWC(tienda_);
        query_.reset();
        bd_.reset();
        CrearBase(std::string(catalogoprueba::kMaestros) + kFilas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        c_ = std::make_unique<TControladorAsociacionWC>(*dm_, ui_);
        c_->Selector(&selector_);
    }
    // The controller holds on to the data module, the window and the picker, so it goes first,
    // while they are all still alive.
    void TearDown() override { c_.reset(); }
    TModeloRejilla& Lista() { return c_->Rejilla().Lista(); }
    // Finds a row by content, so the tests do not depend on the order of the list. With no match
    // it marks the test as failed but still returns 0, and the caller goes on with the first row.
    std::size_t Fila(const char* campo, const std::string& valor) {
        for (std::size_t f = 0; f < Lista().NumFilas(); ++f)
            if (Lista().Valor(f, campo) == valor) return f;
        ADD_FAILURE() << "sin fila " << campo << "=" << valor;
        return 0;
    }
    // The kind has to be set before the search, since the list and its columns belong to the kind.
    // The first two steps only record a failure; the return value is that of the save alone.
    bool Escribir(int tipo, const char* campo, const std::string& valor, const std::string& id) {
        EXPECT_TRUE(c_->CambiarTipoElemento(tipo));
        EXPECT_TRUE(c_->EditarClave(Fila(campo, valor), id));
        return c_->Guardar();
    }
    // Gives each row as text with | between the columns and ~ for NULL, as in "~|1" for a link row
    // whose id was emptied.
    std::vector<std::string> Confirmadas(const std::string& sql) {
        c_->Buscar();  // a re-read commits the window's transaction
        return Filas(sql);
    }

    tiendaprueba::TiendaWC tienda_;
    TVentanaFalsa ui_;
    TSelectorFalso selector_;
    std::unique_ptr<TControladorAsociacionWC> c_;
};

TEST_F(AsociacionWC, EachKindWritesItsLinkRowAfterACheckThatFailsClosed) {
    using K = TTipoAsociacionWC;
    // `error` is a part of the expected text and is only looked at when `guardado` is false. `sql`
    // and `filas` are checked in both outcomes, so a refused write must also leave the table as it
    // was.
    struct Caso {
        int tipo;
        const char* campo;
        const char* valor;
        std::string id;
        bool guardado;
        const char* error;
        const char* sql;
        std::vector<std::string> filas;
    };
    const Caso casos[] = {
        {K::Productos, "ARTICULO_", "B", "10", false,
         "El Id 10 que está intentando asociar al elemento B ya está asociado al elemento A.",
         "SELECT ID_PRODUCT, ARTICULO_ FROM PS_ARTICULO", {"10|A"}},
        // The id the element itself holds; the write marks it unsynchronised.
        {K::Propiedades, "PROPIEDAD_", "COLOR", "5", true, "",
         "SELECT ID_PRODUCT_OPTION, PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'COLOR'", {"5|S"}},
        {K::Productos, "ARTICULO_", "B", "11", true, "",
         "SELECT ID_PRODUCT, PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'B'", {"11|N"}},
        {K::Categorias, "SUBFAMILIA_", "S2", "12", true, "",
         "SELECT ID_CATEGORIA, SUBFAMILIA_ FROM PS_CATEGORIA ORDER BY 2", {"12|S1", "12|S2"}},
        // An emptied id keeps the link row, without an id.
        {K::Ivas, "IVA_", "1", "", true, "", "SELECT COD_IVA, IVA_ FROM PS_IVA", {"~|1"}},
        // Text ids are checked too.
        {K::Transportistas, "FORMAENVIO_", "E2", "flat_rate", false,
         "El Id flat_rate que está intentando asociar al elemento E2 ya está asociado al elemento E1.",
         "SELECT COD_ENVIO, FORMAENVIO_ FROM PS_FORMAENVIO", {"flat_rate|E1"}},
        // A non-numeric id of an integer kind is refused, never written unchecked.
        {K::Clientes, "CLIENTE_", "9000", "12a", false, "no es un número entero",
         "SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT IS NOT NULL AND CLIENTE_ = '9000'", {"0"}},
        // A check that cannot run refuses the row.
        {K::Transportistas, "FORMAENVIO_", "E2", std::string(300, 'x'), false, "El registro no se ha guardado",
         "SELECT COD_ENVIO, FORMAENVIO_ FROM PS_FORMAENVIO", {"flat_rate|E1"}},
    };
    for (const Caso& k : casos) {
        // Cuts the id to 20 characters, as one case uses an id of 300.
        SCOPED_TRACE(std::string(k.valor) + " <- '" + k.id.substr(0, 20) + "'");
        // Empties the recorded texts so that the count of one error below belongs to this case
        // alone. Assigning keeps the same object, the one Preparar hands to the controller.
        ui_ = TVentanaFalsa();
        Preparar();
        EXPECT_EQ(Escribir(k.tipo, k.campo, k.valor, k.id), k.guardado);
        if (k.guardado) {
            EXPECT_TRUE(ui_.errores.empty()) << testing::PrintToString(ui_.errores);
        } else {
            // Stops here if the count is wrong, because the next line reads the first entry.
            ASSERT_EQ(ui_.errores.size(), 1u);
            EXPECT_THAT(ui_.errores[0], HasSubstr(k.error));
            EXPECT_TRUE(c_->Editando());
            // The kind change is blocked while the refused row stays.
            ui_.guardar = TInterfazAsociacion::Si;
            // Yes to the save question does not help: the id is still one that cannot be saved, so
            // the window stays on the kind it had.
            EXPECT_FALSE(c_->CambiarTipoElemento(K::Propiedades));
            EXPECT_EQ(c_->TipoElemento(), k.tipo);
            // Leaves the refused edit before Confirmadas reads the list again.
            c_->CancelarEdicion();
        }
        EXPECT_EQ(Confirmadas(k.sql), k.filas);
    }
}

TEST_F(AsociacionWC, PicksAskForTheParentOfTheRowAndAnEmptyPickChangesNothing) {
    using K = TTipoAsociacionWC;
    Preparar();
    // A value's terms come from its property's attribute.
    ASSERT_TRUE(c_->CambiarTipoElemento(K::Valores));
    selector_.eleccion = "77";
    // M is a value of TALLA, so the parent passed to the picker is the shop id of that property,
    // 4, and not anything from the value's own row.
    c_->BuscarEnTienda(Fila("VALOR", "M"));
    EXPECT_EQ(selector_.tipo, K::Valores);
    EXPECT_EQ(selector_.padre, "4");
    // A pick only puts the id into the row being edited; it is not saved until the user does so.
    EXPECT_TRUE(c_->Editando());
    c_->CancelarEdicion();
    // A property without a shop id opens no dialog.
    selector_ = TSelectorFalso();
    // X belongs to SINWC, which kFilas adds without a link. The picker's `tipo` still being -2
    // shows that the check came before the dialog.
    c_->BuscarEnTienda(Fila("VALOR", "X"));
    EXPECT_EQ(selector_.tipo, -2);
    EXPECT_THAT(ui_.errores, ElementsAre(HasSubstr("La propiedad a la que pertenece el valor no está enlazada")));

    // Combinations: the pairs follow the property order, from the product's variations.
    ASSERT_TRUE(c_->CambiarTipoElemento(K::Combinaciones));
    ASSERT_EQ(Lista().NumFilas(), 1u);
    // kFilas inserts TALLA before COLOR for this combination, yet COLOR fills the first pair, so
    // the insertion order plays no part.
    EXPECT_EQ(Lista().Valor(0, "PROPIEDAD1") + "=" + Lista().Valor(0, "VALOR1"), "COLOR=B");
    EXPECT_EQ(Lista().Valor(0, "PROPIEDAD2") + "=" + Lista().Valor(0, "VALOR2"), "TALLA=M");
    selector_.eleccion = std::nullopt;  // nothing picked
    c_->BuscarEnTienda(0);
    // The picker was asked, with the shop id of product A as the parent; only the answer was
    // empty.
    EXPECT_EQ(selector_.padre, "10");
    EXPECT_FALSE(c_->Editando());
    EXPECT_EQ(Lista().Valor(0, "ID"), "");

    // A linked product's id is changed neither by typing nor by a pick.
    ASSERT_TRUE(c_->CambiarTipoElemento(K::Productos));
    selector_ = TSelectorFalso();
    // An id is on offer here, so an unchanged `tipo` means the picker was not asked at all, not
    // that it had nothing to give.
    selector_.eleccion = "99";
    c_->BuscarEnTienda(Fila("ARTICULO_", "A"));
    EXPECT_EQ(selector_.tipo, -2);
    EXPECT_FALSE(c_->EditarClave(Fila("ARTICULO_", "A"), "99"));
}

TEST_F(AsociacionWC, UnlinkingClearsTheLinkOnlyWhenTheShopSaysTheProductIsGone) {
    using K = TTipoAsociacionWC;
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(K::Productos));
    // No: nothing changes, the product stays ticked.
    ui_.respuesta = false;
    // Product A is linked to shop id 10, so this click asks to unlink it and the answer decides.
    c_->CambiarEnlazado(Fila("ARTICULO_", "A"));
    EXPECT_EQ(Lista().Valor(Fila("ARTICULO_", "A"), "ENLAZADO"), "S");
    EXPECT_THAT(Confirmadas("SELECT ID_PRODUCT, ENLAZADO FROM PS_ARTICULO WHERE ARTICULO_ = 'A'"),
                ElementsAre("10|S"));

    // A wrong shop address: nothing is cleared, and the user is told why.
    ui_.respuesta = true;
    // The setting selects the REST address, and 7 leads to one the shop does not serve. A failure
    // of that sort says nothing about the product, so the link must survive it.
    Ajuste("WooCommerce", "Version WC", "7");
    c_->CambiarEnlazado(Fila("ARTICULO_", "A"));
    ASSERT_EQ(ui_.errores.size(), 1u);
    EXPECT_THAT(ui_.errores[0], HasSubstr("no se ha borrado nada"));
    EXPECT_THAT(Confirmadas("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'A'"), ElementsAre("10"));

    // The shop's own 404 for a product it does not have: the link goes.
    Ajuste("WooCommerce", "Version WC", "2");
    c_->CambiarEnlazado(Fila("ARTICULO_", "A"));
    // The text still names id 10, although the link row has lost it by then.
    EXPECT_THAT(ui_.mensajes, ElementsAre("Artículo con ID 10 eliminado correctamente de la tienda online!"));
    // The row itself stays: its id becomes NULL and ENLAZADO turns to N.
    EXPECT_THAT(Confirmadas("SELECT ID_PRODUCT, ENLAZADO, PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A'"),
                ElementsAre(HasSubstr("~|N")));
    // The window is not reset in this test, so the loop covers the errors of each attempt above.
    for (const std::string& e : ui_.errores) EXPECT_THAT(e, ::testing::Not(HasSubstr(tienda_.shop->GetOptions().consumerSecret)));
}

}  // namespace prueba_asociacionwc
