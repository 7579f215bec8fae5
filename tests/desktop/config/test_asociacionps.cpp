// The PrestaShop association window's controller on a real embedded
// database and against the stand-in shop: the write of each kind with its
// conflict check, the combinations list, unlinking a product, the search
// and the sort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "desktop/config/ControladorAsociacionPS.h"
#include "desktop/config/SelectorTiendaPS.h"
#include "desktop/window/EsperaCancelable.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/EsperaVentana.h"
#include "tests/support/TiendaRetenida.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace prueba_asociacionps {

const char* const kFilas = R"(
DELETE FROM PS_MARCA;
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('A', 'Marca A');
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('B', 'Marca B');
INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S2', 'F1', 'Polos');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('W1', 'Camiseta uno', 1, 'S1', 'F1');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('W2', 'Camiseta dos', 1, 'S1', 'F1');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('W3', 'Polo tres', 1, 'S1', 'F1');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'W1', 'S', 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (8, 'W2', 'N', 'S');
INSERT INTO OFERTA_DTO (OFERTA_, DTO, PRECIO) VALUES (1, 10, 0);
INSERT INTO OFERTADETALLE (OFERTA_, ARTICULO) VALUES (1, 'W1');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (30, 1, 'W1', 'S');
INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('E1', 'Mensajero');
INSERT INTO PS_FORMAENVIO (COD_ENVIO, FORMAENVIO_) VALUES (2, 'E1');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('ALOTE', 'Lote', 1);
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (1, 'Transferencia');
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (2, 'Tarjeta');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('ps_wirepayment', 1, 'N');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'W1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'W1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (3, 'W1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'W3');
INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('W1', 1, 'COLOR', 'A');
INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('W1', 2, 'TALLA', 'S');
INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('W1', 3, 'ALOTE', 'L1');
INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('W3', 1, 'COLOR', 'A');
)";

class TVentanaFalsa : public TInterfazAsociacionPS {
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

class TSelectorFalso : public TSelectorTiendaPS {
public:
    std::optional<std::string> eleccion;
    int tipo = -2;
    std::string producto = "<ninguno>";
    std::optional<std::string> Elegir(int t, const std::string& p) override {
        tipo = t;
        producto = p;
        return eleccion;
    }
};

class AsociacionPS : public catalogoprueba::CatalogoPrueba {
protected:
    void Preparar(const std::string& ajustes = "") {
        CatalogoPrueba::Preparar(ajustes, kFilas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        c_ = std::make_unique<TControladorAsociacionPS>(*dm_, ui_);
        c_->Selector(&selector_);
    }
    void TearDown() override { c_.reset(); }
    TModeloRejilla& Lista() { return c_->Rejilla().Lista(); }
    std::size_t Fila(const char* campo, const std::string& valor) {
        for (std::size_t f = 0; f < Lista().NumFilas(); ++f)
            if (Lista().Valor(f, campo) == valor) return f;
        ADD_FAILURE() << "sin fila " << campo << "=" << valor;
        return 0;
    }
    // Writes the key of the row whose field holds the value and posts it.
    bool Escribir(int tipo, const char* campo, const std::string& valor, const std::string& id) {
        EXPECT_TRUE(c_->CambiarTipoElemento(tipo));
        EXPECT_TRUE(c_->EditarClave(Fila(campo, valor), id));
        return c_->Guardar();
    }
    std::vector<std::string> Confirmadas(const std::string& sql) {
        c_->Buscar();  // a re-read commits the window's transaction
        return Filas(sql);
    }

    TVentanaFalsa ui_;
    TSelectorFalso selector_;
    std::unique_ptr<TControladorAsociacionPS> c_;
};

TEST_F(AsociacionPS, EachKindWritesItsLinkRowAfterTheConflictCheck) {
    using K = TTipoAsociacionPS;
    struct Caso {
        int tipo;
        const char* campo;
        const char* valor;
        std::string id;
        bool guardado;
        const char* error;  // part of the refusal
        const char* sql;
        std::vector<std::string> filas;
    };
    const Caso casos[] = {
        {K::Marcas, "MARCA_", "A", "7", true, "", "SELECT ID_MANUFACTURER, MARCA_ FROM PS_MARCA", {"7|A"}},
        {K::Marcas, "MARCA_", "B", "7", false,
         "El Id 7 que está intentando asociar al elemento B ya está asociado al elemento A.\nDebe asociar el "
         "elemento a otro Id.",
         "SELECT ID_MANUFACTURER, MARCA_ FROM PS_MARCA ORDER BY 2", {"7|A"}},
        // Several subfamilies may share one shop category.
        {K::Categorias, "SUBFAMILIA_", "S2", "12", true, "",
         "SELECT ID_CATEGORIA, SUBFAMILIA_ FROM PS_CATEGORIA ORDER BY 2", {"12|S1", "12|S2"}},
        // Clearing a product id keeps the row; the write marks it "N", which
        // the schema's trigger turns into "" for a row without an id.
        {K::Productos, "ARTICULO_", "W2", "", true, "",
         "SELECT ID_PRODUCT, ENLAZADO, PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'W2'", {"~|N|"}},
        {K::PreciosEspecificos, "ARTICULO", "W1", "31", false, "No se permite añadir un nuevo ID a la oferta.",
         "SELECT ID_SPECIFIC_PRICE, PS_SINC FROM PS_PRECIOESPECIFICO", {"30|S"}},
        {K::PreciosEspecificos, "ARTICULO", "W1", "", true, "",
         "SELECT ID_SPECIFIC_PRICE, PS_SINC FROM PS_PRECIOESPECIFICO", {"~|"}},
        // A carrier keeps (re-enters) its own id.
        {K::Transportistas, "FORMAENVIO_", "E1", "2", true, "",
         "SELECT COD_ENVIO, FORMAENVIO_ FROM PS_FORMAENVIO", {"2|E1"}},
        // A module already used by another payment method; the message
        // names the module in the place of the id.
        {K::FormasPago, "FORMAPAGO_", "2", "ps_wirepayment", false,
         "El Id ps_wirepayment que está intentando asociar al elemento 2 ya está asociado al elemento 1.",
         "SELECT MODULE, FORMAPAGO_ FROM PS_FORMAPAGO", {"ps_wirepayment|1"}},
        // A check that cannot run (a module longer than the link column)
        // refuses the row instead of writing it unchecked.
        {K::FormasPago, "FORMAPAGO_", "2", std::string(200, 'm'), false,
         "El registro no se ha guardado", "SELECT MODULE, FORMAPAGO_ FROM PS_FORMAPAGO", {"ps_wirepayment|1"}},
        {K::Propiedades, "PROPIEDAD_", "TALLA", "5", false, "ya está asociado al elemento COLOR",
         "SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'", {"4"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.valor) + " <- '" + k.id + "'");
        ui_ = TVentanaFalsa();
        Preparar();
        if (k.tipo == K::Marcas && std::string(k.valor) == "B") {
            ASSERT_TRUE(Escribir(K::Marcas, "MARCA_", "A", "7"));
        }
        EXPECT_EQ(Escribir(k.tipo, k.campo, k.valor, k.id), k.guardado);
        if (k.guardado) {
            EXPECT_TRUE(ui_.errores.empty()) << testing::PrintToString(ui_.errores);
            EXPECT_FALSE(c_->Editando());
        } else {
            ASSERT_EQ(ui_.errores.size(), 1u);
            EXPECT_THAT(ui_.errores[0], HasSubstr(k.error));
            EXPECT_TRUE(c_->Editando());  // the row stays in editing
            c_->CancelarEdicion();
        }
        EXPECT_EQ(Confirmadas(k.sql), k.filas);
    }
}

TEST_F(AsociacionPS, CombinationsLeaveOutVariantsWhoseFirstPropertyIsDynamic) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Combinaciones));
    // W3 has no shop product; W1's variant 3 has the dynamic property first.
    ASSERT_EQ(Lista().NumFilas(), 2u);
    EXPECT_EQ(Lista().Valor(0, "ARTICULO_"), "W1");
    EXPECT_EQ(Lista().Valor(0, "DESGLOSE_"), "1");
    EXPECT_EQ(Lista().Valor(0, "PROPIEDAD1"), "COLOR");
    EXPECT_EQ(Lista().Valor(0, "VALOR1"), "A");
    EXPECT_EQ(Lista().Valor(0, "PROPIEDAD2"), "");
    EXPECT_EQ(Lista().Valor(1, "DESGLOSE_"), "2");
    EXPECT_EQ(Lista().Valor(0, "ID_PRODUCT"), "7");

    // The pick lists the combinations of the row's product only.
    selector_.eleccion = "55";
    c_->BuscarEnTienda(0);
    EXPECT_EQ(selector_.tipo, 3);
    EXPECT_EQ(selector_.producto, "7");
    ASSERT_TRUE(c_->Guardar()) << testing::PrintToString(ui_.errores);
    EXPECT_THAT(Confirmadas("SELECT ID_COMBINACION, PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 1"),
                ElementsAre("55|N"));
}

TEST_F(AsociacionPS, AnEmptyPickLeavesTheCellAndALinkedProductKeepsItsId) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
    const std::size_t w2 = Fila("ARTICULO_", "W2");
    selector_.eleccion.reset();  // cancelled, nothing loaded or nothing left by the filter
    c_->BuscarEnTienda(w2);
    EXPECT_FALSE(c_->Editando());
    EXPECT_EQ(Lista().Valor(w2, "ID"), "8");
    // A ticked "Enlazado" locks the id against typing and picking.
    const std::size_t w1 = Fila("ARTICULO_", "W1");
    selector_.eleccion = "99";
    selector_.tipo = -2;
    c_->BuscarEnTienda(w1);
    EXPECT_EQ(selector_.tipo, -2);
    EXPECT_FALSE(c_->EditarClave(w1, "99"));
    EXPECT_EQ(Lista().Valor(w1, "ID"), "7");
}

TEST_F(AsociacionPS, UntickingEnlazadoDeletesTheProductOnlyWhenTheShopConfirms) {
    struct Caso {
        const char* nombre;
        bool direccionErronea;
        std::vector<std::string> filas;
        bool mensaje;
    };
    const Caso casos[] = {
        {"200", false, {"~|sin fecha|N"}, true},
        {"404 wrong address", true, {"7|con fecha|N"}, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        ui_ = TVentanaFalsa();
        Preparar();
        shop_.Seed("<prestashop><products><product><id>7</id><reference>W1</reference></product></products>"
                   "</prestashop>");
        if (k.direccionErronea) Ajuste("PrestaShop", "URL PrestaShop", shop_.ShopUrl() + "/otra");
        ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
        c_->CambiarEnlazado(Fila("ARTICULO_", "W1"));
        ASSERT_EQ(ui_.preguntas.size(), 1u);
        EXPECT_THAT(ui_.preguntas[0], HasSubstr("¿Deseas desvincular el artículo de PrestaShop?"));
        EXPECT_EQ(Confirmadas("SELECT ID_PRODUCT, IIF(FECHA IS NULL, 'sin fecha', 'con fecha'), ENLAZADO "
                              "FROM PS_ARTICULO WHERE ARTICULO_ = 'W1'"), k.filas);
        if (k.mensaje) {
            EXPECT_THAT(ui_.mensajes, ElementsAre("Artículo con ID 7 eliminado correctamente de la tienda online!"));
        } else {
            EXPECT_TRUE(ui_.mensajes.empty());
        }
        EXPECT_EQ(shop_.Record("products", 7).has_value(), k.direccionErronea);
    }
}

TEST_F(AsociacionPS, EnterWhileEditingPostsAndTheCountFollowsTheSearch) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
    EXPECT_EQ(c_->Rejilla().Estado(), "3 Productos");
    ASSERT_TRUE(c_->EditarClave(Fila("ARTICULO_", "W3"), "9"));
    TControlesFiltro f = c_->Rejilla().Controles();
    f.Buscar = "camiseta";
    f.CampoFiltro = "Nombre";
    c_->Rejilla().Controles(f);
    ASSERT_TRUE(c_->Buscar());  // the edited row is posted, not dropped
    EXPECT_THAT(Filas("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'"), ElementsAre("9"));
    EXPECT_EQ(c_->Rejilla().Estado(), "2 Productos");

    // Products sort by the clicked column, through the database.
    f.Buscar = "";
    c_->Rejilla().Controles(f);
    c_->Buscar();
    const std::size_t nombre = 2;
    ASSERT_TRUE(c_->ClickTitulo(nombre));
    ASSERT_TRUE(c_->ClickTitulo(nombre));
    EXPECT_FALSE(c_->OrdenAscendente());
    std::vector<std::string> nombres;
    for (std::size_t p = 0; p < Lista().NumVisibles(); ++p) nombres.push_back(Lista().Valor(Lista().FilaVisible(p), "NOMBRE"));
    EXPECT_THAT(nombres, ElementsAre("Polo tres", "Camiseta uno", "Camiseta dos"));
}

// A sort re-reads the grid with the last search's filter: text typed in
// the search box but never searched does not filter it.
TEST_F(AsociacionPS, ASortKeepsTheLastSearchNotTheTextTypedSince) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
    TControlesFiltro f = c_->Rejilla().Controles();
    f.Buscar = "camiseta";
    f.CampoFiltro = "Nombre";
    c_->Rejilla().Controles(f);
    ASSERT_TRUE(c_->Buscar());
    ASSERT_EQ(c_->Rejilla().Estado(), "2 Productos");
    f.Buscar = "polo";  // typed, no Enter
    c_->Rejilla().Controles(f);
    ASSERT_TRUE(c_->ClickTitulo(2));
    EXPECT_EQ(c_->Rejilla().Estado(), "2 Productos");
    std::vector<std::string> nombres;
    for (std::size_t p = 0; p < Lista().NumVisibles(); ++p) nombres.push_back(Lista().Valor(Lista().FilaVisible(p), "NOMBRE"));
    EXPECT_THAT(nombres, ElementsAre("Camiseta dos", "Camiseta uno"));
    // The typed text stays in the box, and the next search applies it.
    EXPECT_EQ(c_->Rejilla().Controles().Buscar, "polo");
    ASSERT_TRUE(c_->Buscar());
    EXPECT_EQ(c_->Rejilla().Estado(), "1 Productos");
}

}  // namespace prueba_asociacionps

namespace prueba_asociacionps {

// A picked id is posted when the user moves to another row, and a way out
// with a row still in editing asks the save question.
TEST_F(AsociacionPS, APickedIdIsPostedOnLeavingTheRowAndClosingAsks) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
    const std::size_t w3 = Fila("ARTICULO_", "W3");
    selector_.eleccion = "9";
    c_->BuscarEnTienda(w3);
    ASSERT_TRUE(c_->Editando());
    EXPECT_TRUE(c_->CambiarFila(w3));  // the same row: still editing
    EXPECT_TRUE(c_->Editando());
    EXPECT_TRUE(c_->CambiarFila(Fila("ARTICULO_", "W2")));
    EXPECT_FALSE(c_->Editando());
    EXPECT_THAT(Confirmadas("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'"), ElementsAre("9"));

    // Closing with an edit pending: Cancel keeps the window and the edit,
    // Yes posts it.
    selector_.eleccion = "11";
    c_->BuscarEnTienda(Fila("ARTICULO_", "W3"));
    ASSERT_TRUE(c_->Editando());
    ui_.preguntas.clear();
    ui_.guardar = TInterfazAsociacionPS::Cancelar;
    EXPECT_FALSE(c_->PuedeCerrar());
    EXPECT_TRUE(c_->Editando());
    ui_.guardar = TInterfazAsociacionPS::Si;
    EXPECT_TRUE(c_->PuedeCerrar());
    EXPECT_EQ(ui_.preguntas.size(), 2u);
    EXPECT_THAT(Confirmadas("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'"), ElementsAre("11"));
}

TEST_F(AsociacionPS, AKindChangeAsksToSaveAnEditedRowFirst) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
    ASSERT_TRUE(c_->EditarClave(Fila("ARTICULO_", "W3"), "9"));
    ui_.guardar = TInterfazAsociacionPS::Cancelar;  // kind and row stay
    EXPECT_FALSE(c_->CambiarTipoElemento(TTipoAsociacionPS::Marcas));
    EXPECT_EQ(c_->TipoElemento(), TTipoAsociacionPS::Productos);
    EXPECT_TRUE(c_->Editando());
    ui_.guardar = TInterfazAsociacionPS::No;  // the edit is dropped
    EXPECT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::FormasPago));
    EXPECT_TRUE(Filas("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'").empty());

    // "Anticipo" toggles and is written at once.
    c_->CambiarAnticipo(Fila("FORMAPAGO_", "1"));
    EXPECT_FALSE(c_->Editando());
    EXPECT_THAT(Confirmadas("SELECT ANTICIPO FROM PS_FORMAPAGO WHERE FORMAPAGO_ = 1"), ElementsAre("S"));
    // A method without a module has nothing to toggle.
    c_->CambiarAnticipo(Fila("FORMAPAGO_", "2"));
    EXPECT_FALSE(c_->Editando());
    EXPECT_THAT(Filas("SELECT COUNT(*) FROM PS_FORMAPAGO"), ElementsAre("1"));
}

// The deletion in the shop held by the shop: the window keeps painting, the
// user's input is refused, and a termination request ends the deletion;
// the article keeps its shop id, as after any failed deletion, and the shop
// its product.
TEST_F(AsociacionPS, ADeletionTheShopHoldsPaintsAndEndsAtATerminationRequest) {
    comunescritorio::Aplicacion();
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Preparar("Timeout respuesta=300\n");
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    shop_.Seed("<prestashop><products><product><id>7</id><reference>W1</reference></product></products>"
               "</prestashop>");
    ASSERT_TRUE(c_->CambiarTipoElemento(TTipoAsociacionPS::Productos));
    retenida.Retener("DELETE", "/api/products/7");
    QWidget ventana;  // stands for the association window, which the controller paints through
    ventana.resize(200, 100);
    const auto r = esperaventana::EsperarYCancelar(
        ventana, retenida, nullptr, [&] { c_->CambiarEnlazado(Fila("ARTICULO_", "W1")); },
        [] { TEsperaCancelable::CancelarTodas(); });
    TEsperaCancelable::OlvidarTerminacion();
    esperaventana::ComprobarEsperaCancelada(r);
    ASSERT_EQ(ui_.errores.size(), 1u);
    EXPECT_THAT(ui_.errores[0], HasSubstr("conserva su ID"));
    EXPECT_EQ(Confirmadas("SELECT ID_PRODUCT, ENLAZADO FROM PS_ARTICULO WHERE ARTICULO_ = 'W1'"),
              (std::vector<std::string>{"7|N"}));
    EXPECT_TRUE(shop_.Record("products", 7).has_value());
}

}  // namespace prueba_asociacionps
