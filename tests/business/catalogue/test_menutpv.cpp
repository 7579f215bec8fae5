// Set menus: save with courses and dishes numbered by position, reload with
// dish names, chosen variants and their texts, dishes whose article has
// left, cost from the course averages, quantities kept as they are, update,
// delete, a course's own dish load, copies, and a menu whose load failed
// that is not saved back.
#include <gtest/gtest.h>

#include <memory>

#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/MenuTPV.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "platform/rtl/Exception.h"
#include "tests/business/catalogue/CompuestoPrueba.h"

namespace {

// Dishes: D1 soup, D2 ice cream with its variant 1 (strawberry, large) in
// stock, D3 ice cream without variants stored, W1 withdrawn.
const char* const kPlatos = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, AFECTA_STOCK, EXTRASAUTO) VALUES ('D1', 'Sopa', 10, 4, 'N', 0);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, AFECTA_STOCK) VALUES ('D2', 'Helado', 10, 3, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, AFECTA_STOCK) VALUES ('D3', 'Tarta', 10, 1, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, FECHABAJA) VALUES ('W1', 'Retirado', 10, 100, '2020-01-01');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('SABOR', 'Sabor', 'Sabor del helado');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TAMANO', 'Tamano');
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('SABOR', 'F', 'Fresa', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('SABOR', 'V', 'Vainilla', 2);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TAMANO', 'G', 'Grande', 1);
INSERT INTO ART_PROP VALUES ('D2', 'SABOR');
INSERT INTO ART_PROP VALUES ('D2', 'TAMANO');
INSERT INTO ART_PROP VALUES ('D3', 'SABOR');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'D2');
INSERT INTO DESG_PROP_VAL VALUES ('TAMANO', 'G', 1, 'D2');
INSERT INTO DESG_PROP_VAL VALUES ('SABOR', 'F', 1, 'D2');
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 1, 'D2', 8);
)";

// Adds dishes and a sample menu to what the base fixture prepares. Most tests fill the menu with
// LlenarMenu, save it, and compare either the stored rows through Filas or a second menu loaded
// from them.
class MenuTPVTest : public compuestoprueba::CompuestoTest {
protected:
    void SetUp() override {
        // Has to run before the dishes are inserted. C1 and C3, which the sample menu uses, are
        // not among the dishes added here.
        CompuestoTest::SetUp();
        t_.Exec(kPlatos);
    }

    // Creates the dish inside the course and returns a reference to it, so the caller can go on
    // setting it while the course keeps ownership. The quantity travels as the article's factor
    // and is stored in CANTIDAD.
    static TArticulo& Plato(TGrupo& g, const char* codigo, double coste, double cantidad, double incremento = 0) {
        TArticulo& p = g.NuevoArticulo();
        p.SetCodigo(codigo);
        p.SetPrecioCoste(coste);
        p.SetFactor(cantidad);
        p.SetIncPrecio(incremento);
        return p;
    }
    // The save takes the variant number for the dish row from the variant marked as chosen.
    // Passing false for nueva says that it is already stored, so the save does not have to insert
    // it.
    static void ElegirVariante(TArticulo& plato, int numero, bool nueva) {
        auto d = std::make_unique<TDesglose>();
        d->SetDesglose(numero);
        d->SetNuevo(nueva);
        d->Seleccionado = true;
        plato.GetDesgloses().Agregar(std::move(d));
    }
    // Menu M1 at 11 with two courses numbered 3 and 7: starters C1 and D1,
    // desserts D2 (variant 1) twice as much and C3 by 0.1 with an increment.
    void LlenarMenu(TMenuTPV& m) {
        m.SetCodigo("M1");
        m.SetNombre("Menu del dia");
        m.SetPrecio(11);
        m.SetNumPlatos(2);
        TGrupo& primeros = m.NuevoGrupo();
        // 3 and 7 are deliberately not positions: the save has to replace them with 0 and 1.
        primeros.SetOrden(3);
        primeros.SetGrupo("Primeros");
        Plato(primeros, "C1", 2, 1);
        // This order is a value of its own, stored in MORDART; the dish's position goes to
        // GORDART.
        Plato(primeros, "D1", 4, 1).SetOrdArt(5);
        TGrupo& postres = m.NuevoGrupo();
        postres.SetOrden(7);
        postres.SetGrupo("Postres");
        // The limits belong to the course but are stored on each of its dish rows. The starters
        // set none, so their rows show the defaults, 0 and 1.
        postres.MinPlatos = 0;
        postres.MaxPlatos = 2;
        ElegirVariante(Plato(postres, "D2", 3, 2), 1, false);
        // 0.1 has no exact binary form, which makes it a good probe for quantities that get
        // rounded or converted on the way.
        Plato(postres, "C3", 0.25, 0.1, 0.5);
    }
    // Course/position/article/variant of every dish row, in stored order.
    std::string Filas(const std::string& menu = "M1") {
        std::string texto;
        db::Query q(t_.Db(), t_.Tr());
        // A dish without a variant has NULL there; COALESCE prints it as 0, so the row still shows
        // every part.
        q.SQL().SetText("SELECT ORDGRUPO, GORDART, ARTICULO_, COALESCE(DESGLOSE_, 0), DESCRIPCION FROM ARTMENU WHERE "
                        "MENU_ = '" + menu + "' ORDER BY ORDGRUPO, GORDART");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            texto += q.Fields(0).AsString() + "/" + q.Fields(1).AsString() + "/" + q.Fields(2).AsString() + "/" +
                     q.Fields(3).AsString() + "/" + q.Fields(4).AsString() + " ";
        return texto;
    }
    // Each course adds the average cost of its dishes, quantity included: starters (2 + 4) / 2 =
    // 3, desserts (6 + 0.025) / 2 = 3.0125, 6.0125 in all. The price increment of C3 plays no
    // part.
    double CosteEsperado() const { return (2 * 1 + 4 * 1) / 2.0 + (3 * 2 + 0.25 * 0.1) / 2.0; }
};

// Checks the three places a save writes to: the menu row, one row per dish, and the article that
// the menu itself is sold as.
TEST_F(MenuTPVTest, SaveNumbersCoursesAndDishesByPosition) {
    TMenuTPV m;
    LlenarMenu(m);
    EXPECT_EQ(m.Insertar(*s_), 1);
    EXPECT_FALSE(m.GetNuevo());
    EXPECT_FALSE(m.GetCargado());
    // The new numbers are also written back to the courses in memory, so object and rows agree
    // after the save.
    EXPECT_EQ(m.GetGrupo(0)->Orden, 0);
    EXPECT_EQ(m.GetGrupo(1)->Orden, 1);
    // The third entry reads as second course, first dish, article D2, variant 1, course name
    // Postres.
    EXPECT_EQ(Filas(), "0/0/C1/0/Primeros 0/1/D1/0/Primeros 1/0/D2/1/Postres 1/1/C3/0/Postres ");
    EXPECT_EQ(Valor("SELECT NOMBRE || '/' || NPLATOS FROM MENU WHERE MENU_ = 'M1'"), "Menu del dia/2");
    // Minimum 0 and maximum 1 are the course defaults; the 5 is the order given to D1 alone.
    EXPECT_EQ(Valor("SELECT MINPLATOS || '/' || MAXPLATOS || '/' || MORDART FROM ARTMENU WHERE ARTICULO_ = 'D1'"),
              "0/1/5");
    EXPECT_EQ(Valor("SELECT MINPLATOS || '/' || MAXPLATOS FROM ARTMENU WHERE ARTICULO_ = 'C3'"), "0/2");
    EXPECT_DOUBLE_EQ(Numero("SELECT INCPRECIO FROM ARTMENU WHERE ARTICULO_ = 'C3'"), 0.5);
    // Compared exactly, not with a tolerance, because the quantity must come back as the very same
    // number.
    EXPECT_EQ(Numero("SELECT CANTIDAD FROM ARTMENU WHERE ARTICULO_ = 'C3'"), 0.1);
    // The own article: the menu's code, price and cost, the menu defaults.
    EXPECT_EQ(Valor("SELECT NOMBRE || '/' || FAMILIA_ || '/' || SUBFAMILIA_ || '/' || IVA_ || '/' || IVACOMPRA_ || "
                    "'/' || MAGNITUD_ FROM ARTICULO WHERE ARTICULO_ = 'M1'"),
              "Menu del dia/MEN/MENU/10/10/U");
    // The cost is worked out from the dishes during the save, as nobody sets it on the menu.
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'M1'"), CosteEsperado());
    EXPECT_DOUBLE_EQ(Numero("SELECT TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'M1'"), 11);
}

// Loads the saved menu into a new object, after adding a withdrawn dish by hand, then saves it
// back to see what a full round trip changes.
TEST_F(MenuTPVTest, ReloadWithDishNamesVariantTextsAndWithoutWithdrawnDishes) {
    {
        // The block ends the saved menu's life, so everything checked later comes from the
        // database.
        TMenuTPV m;
        LlenarMenu(m);
        m.Insertar(*s_);
    }
    // Puts W1, which has a withdrawal date, third among the desserts. Its cost of 100 would be
    // plain to see in the menu's cost if it were loaded.
    t_.Exec("INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, CANTIDAD, DESCRIPCION, MINPLATOS, MAXPLATOS, GORDART) "
            "VALUES ('M1', 1, 'W1', 1, 'Postres', 0, 2, 2);");
    TMenuTPV m;
    m.SetCodigo("M1");
    ASSERT_TRUE(m.Existe(*q_));
    // C1, D1 and C3 give one row each and D2 gives two, for flavour and size: 5. W1 adds none.
    EXPECT_EQ(m.Cargar(*q_), 5);  // one row per value of D2's variant
    EXPECT_TRUE(m.GetCargado());
    EXPECT_EQ(m.GetNombre(), "Menu del dia");
    EXPECT_EQ(m.GetNumPlatos(), 2);
    EXPECT_EQ(m.GetArticulo().GetNombre(), "Menu del dia");
    ASSERT_EQ(m.GetNumGrupos(), 2);

    TGrupo& primeros = *m.GetGrupo(0);
    EXPECT_EQ(primeros.Grupo, "Primeros");
    // The load links each course to its menu and each dish to its course. These are plain pointers
    // back, so they hold only while the menu lives where it is.
    EXPECT_EQ(primeros.Menu, &m);
    ASSERT_EQ(primeros.GetNumArticulos(), 2);
    // The names come from the articles; the dish rows store only the course's name.
    EXPECT_EQ(primeros.GetArticulo(0)->GetNombre(), "Queso");
    EXPECT_EQ(primeros.GetArticulo(1)->GetNombre(), "Sopa");
    EXPECT_EQ(primeros.GetArticulo(1)->GetOrdArt(), 5);
    EXPECT_FALSE(primeros.GetArticulo(1)->GetExtrasAuto());
    EXPECT_FALSE(primeros.GetArticulo(1)->GetAfectaStock());
    EXPECT_EQ(primeros.GetArticulo(1)->GetGrupoMenu(), &primeros);

    TGrupo& postres = *m.GetGrupo(1);
    EXPECT_EQ(postres.MaxPlatos, 2);
    ASSERT_EQ(postres.GetNumArticulos(), 2);  // W1 has left
    TArticulo& helado = *postres.GetArticulo(0);
    EXPECT_EQ(helado.GetCodigo(), "D2");
    // The variant's value texts are added to the article's name. Flavour comes before size
    // although the size row was inserted first, so the order does not follow insertion.
    EXPECT_EQ(helado.GetNombre(), "Helado Fresa, Grande");
    EXPECT_DOUBLE_EQ(helado.GetFactor(), 2);
    ASSERT_EQ(helado.GetDesgloses().GetNumDesgloses(), 1);
    TDesglose& elegido = *helado.GetDesgloses().GetDesglose(0);
    EXPECT_TRUE(elegido.Seleccionado);
    // A loaded variant is not new; otherwise saving the menu again would try to insert it a second
    // time.
    EXPECT_FALSE(elegido.GetNuevo());
    EXPECT_EQ(elegido.GetDesglose(), 1);
    EXPECT_EQ(elegido.GetValor(0)->Propiedad->GetNombre(), "Sabor");
    ASSERT_EQ(elegido.GetNumStock(), 1);
    EXPECT_DOUBLE_EQ(elegido.GetStock(0)->GetStock(), 8);
    TArticulo& pan = *postres.GetArticulo(1);
    EXPECT_EQ(pan.GetNombre(), "Pan");
    EXPECT_EQ(pan.GetFactor(), 0.1);
    EXPECT_DOUBLE_EQ(pan.GetIncPrecio(), 0.5);

    // Gives the same 6.0125 from the loaded costs and quantities, with W1 counted neither in the
    // sum nor in the number of dishes.
    EXPECT_DOUBLE_EQ(m.CalcularCoste(), CosteEsperado());

    // Saved back, the quantity stays the number it is.
    EXPECT_EQ(m.Actualizar(*s_), 1);
    EXPECT_TRUE(m.GetCargado());
    EXPECT_EQ(Numero("SELECT CANTIDAD FROM ARTMENU WHERE ARTICULO_ = 'C3'"), 0.1);
    // The update rewrites the dish rows from memory. W1 was not loaded, so its row is gone after
    // this save.
    EXPECT_EQ(Filas(), "0/0/C1/0/Primeros 0/1/D1/0/Primeros 1/0/D2/1/Postres 1/1/C3/0/Postres ");
}

// Tells apart three loads without courses: a menu with no dishes, one whose only dish is
// withdrawn, and one that does not exist.
TEST_F(MenuTPVTest, MenusWithoutDishesOrWhoseDishesAllLeft) {
    t_.Exec(articuloprueba::InsertarArticulo("M2", "Menu vacio") +
            "INSERT INTO MENU VALUES ('M2', 'Menu vacio', 3);"
            "INSERT INTO MENU VALUES ('M3', 'Menu retirado', 1);"
            "INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, CANTIDAD, GORDART) VALUES ('M3', 0, 'W1', 1, 0);");
    TMenuTPV vacio;
    vacio.SetCodigo("M2");
    // The menu's own row counts, so the result is 1 and not 0 even without a dish.
    EXPECT_EQ(vacio.Cargar(*q_), 1);
    EXPECT_EQ(vacio.GetNumGrupos(), 0);
    EXPECT_EQ(vacio.GetNumPlatos(), 3);
    EXPECT_EQ(vacio.GetArticulo().GetNombre(), "Menu vacio");
    EXPECT_TRUE(vacio.GetArticulo().GetCargado());
    // With no courses there is no average to take, and the cost is simply 0.
    EXPECT_DOUBLE_EQ(vacio.CalcularCoste(), 0);

    TMenuTPV retirado;
    retirado.SetCodigo("M3");
    // The menu still loads, and a course whose dishes have all left is dropped and not kept empty.
    EXPECT_EQ(retirado.Cargar(*q_), 1);
    EXPECT_TRUE(retirado.GetCargado());
    EXPECT_EQ(retirado.GetNombre(), "Menu retirado");
    EXPECT_EQ(retirado.GetNumGrupos(), 0);

    TMenuTPV ausente;
    ausente.SetCodigo("M9");
    ausente.SetNombre("Sin cambios");
    EXPECT_FALSE(ausente.Existe(*q_));
    // Only a missing menu gives 0, and it leaves the name the object had.
    EXPECT_EQ(ausente.Cargar(*q_), 0);
    EXPECT_EQ(ausente.GetNombre(), "Sin cambios");
    EXPECT_FALSE(ausente.GetCargado());
}

// The variant has to be stored as well, since the dish row refers to it by number. The test checks
// both and then reads the menu back.
TEST_F(MenuTPVTest, ANewChosenVariantIsInsertedBeforeItsDishRow) {
    TMenuTPV m;
    m.SetCodigo("M4");
    TGrupo& g = m.NuevoGrupo();
    g.SetGrupo("Postres");
    TArticulo& tarta = Plato(g, "D3", 1, 1);
    // Not marked as already stored, unlike those from ElegirVariante, so the save inserts it. It
    // keeps the number given here, 4.
    auto d = std::make_unique<TDesglose>();
    d->SetDesglose(4);
    d->Seleccionado = true;
    auto valor = std::make_unique<TValorPropiedad>();
    valor->SetValor("V");
    auto propiedad = std::make_unique<TPropiedad>();
    propiedad->SetCodigo("SABOR");
    // Hands over both the value and its property. On reload, V of SABOR is what gives the text
    // Vainilla.
    d->AgregarValor(std::move(valor), std::move(propiedad));
    tarta.GetDesgloses().Agregar(std::move(d));
    m.Insertar(*s_);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'D3' AND DESGLOSE_ = 4"), "1");
    EXPECT_EQ(Filas("M4"), "0/0/D3/4/Postres ");

    TMenuTPV leido;
    leido.SetCodigo("M4");
    leido.Cargar(*q_);
    ASSERT_EQ(leido.GetNumGrupos(), 1);
    EXPECT_EQ(leido.GetGrupo(0)->GetArticulo(0)->GetNombre(), "Tarta Vainilla");
}

// Article and variant are equal in both rows and only the course differs, so the loader must not
// join rows by article and variant alone.
TEST_F(MenuTPVTest, TheSameDishInTwoPlacesLoadsTwice) {
    t_.Exec("INSERT INTO MENU VALUES ('M5', 'Doble', 2);"
            "INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, DESGLOSE_, CANTIDAD, DESCRIPCION, GORDART) VALUES "
            "('M5', 0, 'D2', 1, 1, 'Uno', 0);"
            "INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, DESGLOSE_, CANTIDAD, DESCRIPCION, GORDART) VALUES "
            "('M5', 1, 'D2', 1, 1, 'Dos', 0);");
    TMenuTPV m;
    m.SetCodigo("M5");
    // Two dish rows times the two values of variant 1.
    EXPECT_EQ(m.Cargar(*q_), 4);
    ASSERT_EQ(m.GetNumGrupos(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m.GetGrupo(i)->GetNumArticulos(), 1);
        TArticulo& plato = *m.GetGrupo(i)->GetArticulo(0);
        EXPECT_EQ(plato.GetNombre(), "Helado Fresa, Grande");
        // Each copy gets its own two values: neither four on the first dish nor none on the
        // second.
        EXPECT_EQ(plato.GetDesgloses().GetDesglose(0)->GetNumValores(), 2);
    }
}

// Eliminar clears the menu row, the dish rows and the courses in memory, but leaves the article
// the menu is sold as. The object still counts as loaded afterwards.
TEST_F(MenuTPVTest, DeleteKeepsTheOwnArticle) {
    TMenuTPV m;
    LlenarMenu(m);
    m.Insertar(*s_);
    EXPECT_EQ(m.Eliminar(*s_), 1);
    EXPECT_EQ(m.GetNumGrupos(), 0);
    EXPECT_TRUE(m.GetCargado());
    EXPECT_EQ(t_.Count("MENU"), 0);
    EXPECT_EQ(t_.Count("ARTMENU"), 0);
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'M1'"), "Menu del dia");
}

TEST_F(MenuTPVTest, ACourseLoadsItsOwnDishesOnlyForItsMenu) {
    {
        TMenuTPV m;
        LlenarMenu(m);
        m.Insertar(*s_);
    }
    // A course outside any menu has nothing to load by: the result is 0, and the dish it held is
    // dropped all the same.
    TGrupo suelto;
    suelto.NuevoArticulo().SetCodigo("XX");
    EXPECT_EQ(suelto.CargarArticulos(*q_), 0);
    EXPECT_EQ(suelto.GetNumArticulos(), 0);

    TMenuTPV m;
    m.SetCodigo("M1");
    ASSERT_EQ(m.Cargar(*q_), 5);
    TGrupo& postres = *m.GetGrupo(1);
    // Changed only in memory, so that the name found after the load must have come from the rows.
    postres.Grupo = "cambiado";
    // Returns 2, one per dish, because this load does not read variants. D2 is plain Helado here,
    // and the variant that the menu's load had chosen is no longer in memory.
    EXPECT_EQ(postres.CargarArticulos(*q_), 2);
    EXPECT_EQ(postres.Grupo, "Postres");
    EXPECT_EQ(postres.MaxPlatos, 2);
    ASSERT_EQ(postres.GetNumArticulos(), 2);
    EXPECT_EQ(postres.GetArticulo(0)->GetNombre(), "Helado");
    EXPECT_DOUBLE_EQ(postres.GetArticulo(0)->GetFactor(), 2);
    EXPECT_EQ(postres.GetArticulo(0)->GetDesgloses().GetNumDesgloses(), 0);
    EXPECT_DOUBLE_EQ(postres.GetArticulo(1)->GetIncPrecio(), 0.5);
}

// The source is destroyed before the checks, so anything the copy still shared with it would be
// left dangling.
TEST_F(MenuTPVTest, CopyIsDeepAndClearRestoresTheDefaults) {
    TMenuTPV copia;
    {
        TMenuTPV origen;
        LlenarMenu(origen);
        // Set by hand to show that Asignar does not carry it over: the copied course has no menu,
        // where a plain pointer copy would lead to the dead source.
        origen.GetGrupo(0)->Menu = &origen;
        origen.GetGrupo(1)->GetArticulo(1)->SetOrdenEnviado(true);
        copia.Asignar(origen);
    }
    EXPECT_EQ(copia.GetCodigo(), "M1");
    EXPECT_DOUBLE_EQ(copia.GetPrecio(), 11);
    EXPECT_EQ(copia.GetNumPlatos(), 2);
    ASSERT_EQ(copia.GetNumGrupos(), 2);
    EXPECT_EQ(copia.GetGrupo(0)->Menu, nullptr);
    TGrupo& postres = *copia.GetGrupo(1);
    EXPECT_EQ(postres.Grupo, "Postres");
    EXPECT_EQ(postres.MaxPlatos, 2);
    ASSERT_EQ(postres.GetNumArticulos(), 2);
    EXPECT_EQ(postres.GetArticulo(0)->GetDesgloses().GetNumeroSeleccionado(), 1);
    EXPECT_DOUBLE_EQ(postres.GetArticulo(1)->GetIncPrecio(), 0.5);
    EXPECT_TRUE(postres.GetArticulo(1)->GetOrdenEnviado());
    // The way back from dish to course is rebuilt for the copy and does not lead to the source's
    // course.
    EXPECT_EQ(postres.GetArticulo(1)->GetGrupoMenu(), &postres);
    EXPECT_DOUBLE_EQ(copia.CalcularCoste(), CosteEsperado());

    copia.Limpiar();
    EXPECT_EQ(copia.GetNumGrupos(), 0);
    EXPECT_EQ(copia.GetNumPlatos(), 0);
    EXPECT_EQ(copia.GetCodigo(), "");
    // Clearing does not leave the own article blank: it gets back the menu family, subfamily and
    // purchase VAT that a new menu has.
    EXPECT_EQ(copia.GetArticulo().Familia->GetCodigo(), "MEN");
    EXPECT_EQ(copia.GetArticulo().SubFamilia->GetCodigo(), "MENU");
    EXPECT_EQ(copia.GetArticulo().GetIvaCompra().GetCodigo(), 10);
    EXPECT_TRUE(copia.GetNuevo());
}

// Reads the same open row in two ways. LeerDeDataSet also gives the own article its code, while
// LeerCabeceraDeDataSet fills the menu's own fields and leaves the article without one.
TEST_F(MenuTPVTest, PlainRowsAndHeaderRows) {
    t_.Exec("INSERT INTO MENU VALUES ('M7', 'Cena', 3);");
    q_->SQL().SetText("SELECT * FROM MENU");
    q_->Open();
    TMenuTPV m;
    m.LeerDeDataSet(*q_);
    EXPECT_EQ(m.GetCodigo(), "M7");
    EXPECT_EQ(m.GetArticulo().GetCodigo(), "M7");
    EXPECT_EQ(m.GetNumPlatos(), 3);
    TMenuTPV cabecera;
    cabecera.LeerCabeceraDeDataSet(*q_);
    EXPECT_EQ(cabecera.GetNombre(), "Cena");
    EXPECT_EQ(cabecera.GetNumPlatos(), 3);
    EXPECT_EQ(cabecera.GetArticulo().GetCodigo(), "");
    EXPECT_TRUE(cabecera.GetCargado());
    q_->Close();
}

// A save rewrites the dish rows from memory, so saving a menu that a failed load left empty would
// wipe the stored dishes. Both kinds of save have to refuse instead.
TEST_F(MenuTPVTest, AMenuWhoseLoadFailedIsNotSavedBack) {
    {
        TMenuTPV m;
        LlenarMenu(m);
        m.Insertar(*s_);
    }
    const std::string antes = Filas();
    // Takes away a table the load needs, so that it fails with a database error while the menu's
    // own rows stay intact.
    t_.Exec("DROP TABLE ART_PROP;");
    TMenuTPV m;
    m.SetCodigo("M1");
    EXPECT_THROW(m.Cargar(*q_), db::Error);
    // A failed load leaves no partly filled courses behind.
    EXPECT_EQ(m.GetNumGrupos(), 0);
    EXPECT_FALSE(m.GetCargado());
    EXPECT_THROW(m.Actualizar(*s_), rtl::Exception);
    // Inserting is refused as well, so the check cannot be avoided by treating the menu as a new
    // one.
    EXPECT_THROW(m.Insertar(*s_), rtl::Exception);
    // Shows that the refused saves threw before changing a single dish row.
    EXPECT_EQ(Filas(), antes);
}

}  // namespace
