// The output-device base: load and delete by code on each kind's table, the
// routed articles and the objects attached to them, freed exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/DispositivoSalida.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// A kind as the printers and kitchen displays are built: identity in the
// constructor, its own row reading and look-up.
class TDispositivoPrueba : public TDispositivoSalida {
public:
    // The base class takes the table and key names from these fields, so they must be filled
    // before any load or delete. The description column is kept in this class, whose row reading
    // and look-up use it.
    TDispositivoPrueba(const char* caption, const char* tipo, const char* tabla, const char* clave,
                       const char* columnaDescripcion, const char* tablaEnrutado)
        : columnaDescripcion_(columnaDescripcion) {
        FCaption = caption;
        FTipo = tipo;
        FTabla = tabla;
        FCamposClave = clave;
        FTablaEnrutado = tablaEnrutado;
    }
    // Expects an open query on a row and takes the code from the kind's own key column. Setting
    // the three flags here is what makes an object read from a row count as loaded, unchanged and
    // no longer new.
    void LeerDeDataSet(db::Query& ds) override {
        FCodigo = ds.FieldByName(FCamposClave).AsString();
        FDescripcion = ds.FieldByName(columnaDescripcion_).AsString();
        SetCargado(true);
        SetNuevo(false);
        SetModificado(false);
    }
    // Searches by description or by code and stores the code only on a hit, so a failed search
    // leaves it as it was. Names are joined into the SQL text because identifiers cannot be
    // parameters; the searched value goes in as one.
    bool BuscarCodigo(db::Query& q, bool porDescripcion) override {
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("SELECT " + FCamposClave + " FROM " + FTabla + " WHERE " +
                    (porDescripcion ? columnaDescripcion_ : FCamposClave) + " = :V");
        q.ParamByName("V").SetString(porDescripcion ? FDescripcion : FCodigo);
        q.Open();
        // The answer and the code are taken before the close, since a closed query has no row left
        // to read. With several matches the first row wins.
        bool hay = !q.IsEmpty();
        if (hay) FCodigo = q.Fields(0).AsString();
        q.Close();
        return hay;
    }
    // Hands the article over to the device's list; the caller's pointer is empty afterwards.
    void Enrutar(std::unique_ptr<TArticulo> articulo) { FArticulos.push_back(std::move(articulo)); }

private:
    std::string columnaDescripcion_;
};

// The arguments are positional: caption, type, table, key column, description column and routing
// table. Swapping two of them still compiles, as they are all plain strings.
std::unique_ptr<TDispositivoPrueba> Impresora() {
    return std::make_unique<TDispositivoPrueba>("Impresora", "IMPRE", "IMPRESORA", "CODIMPRE_", "DESCICOM", "ARTIMPRE");
}
std::unique_ptr<TDispositivoPrueba> Monitor() {
    return std::make_unique<TDispositivoPrueba>("Monitor Cocina", "MONCOC", "MONITORCOCINA", "CODMON_", "DESCMON",
                                                "ARTMONITOR");
}

// Repeats the names given to the factories so that the test can write its own SQL. An entry must
// agree with its factory, or the rows would be seeded in one table and looked for in another.
struct Tipo {
    const char* nombre;
    std::function<std::unique_ptr<TDispositivoPrueba>()> crear;
    const char *tabla, *clave, *descripcion, *enrutado, *claveEnrutado;
};

const Tipo kTipos[] = {
    {"impresora", Impresora, "IMPRESORA", "CODIMPRE_", "DESCICOM", "ARTIMPRE", "CODIMPRE_"},
    {"monitor", Monitor, "MONITORCOCINA", "CODMON_", "DESCMON", "ARTMONITOR", "CODMON_"},
};

TEST(DispositivoSalidaTest, EachKindLoadsAndDeletesByCode) {
    for (const Tipo& tipo : kTipos) {
        SCOPED_TRACE(tipo.nombre);
        TestDatabase t;
        const std::string tabla = tipo.tabla, clave = tipo.clave, enrutado = tipo.enrutado;
        // Seeds one device and one routing row that points to it, so the delete below can show
        // which of the two tables it touches.
        t.Exec("INSERT INTO " + tabla + " (" + clave + ", " + tipo.descripcion + ") VALUES ('D1', 'Cocina');" +
               "INSERT INTO " + enrutado + " (ARTICULO_, " + tipo.claveEnrutado + ") VALUES ('A1', 'D1');");
        auto q = t.NewQuery();
        auto s = t.NewStatement();

        auto d = tipo.crear();
        EXPECT_EQ(d->GetLongitudCodigo(), 8);
        EXPECT_FALSE(d->GetCodigoNumerico());
        d->SetClave(rtl::Variant("D1"));
        ASSERT_EQ(d->Cargar(*q), 1);
        EXPECT_EQ(d->GetCodigo(), "D1");
        EXPECT_EQ(d->TextoDescripcion(), "Cocina");
        EXPECT_FALSE(d->GetNuevo());
        EXPECT_TRUE(d->GetCargado());

        // A code without a row: 0, fields kept, routed articles freed all the same.
        d->Enrutar(std::make_unique<TArticulo>());
        d->SetCodigo("NO");
        EXPECT_EQ(d->Cargar(*q), 0);
        EXPECT_EQ(d->GetCodigo(), "NO");
        EXPECT_EQ(d->GetDescripcion(), "Cocina");
        EXPECT_EQ(d->GetNumArticulos(), 0);

        d->SetCodigo("D1");
        // With the description emptied, the look-up can only succeed through the code D1.
        d->SetDescripcion("");
        EXPECT_TRUE(d->BuscarCodigo(*q, false));
        ASSERT_EQ(d->Eliminar(*s), 1);
        EXPECT_FALSE(d->GetNuevo());
        EXPECT_FALSE(d->GetCargado());
        EXPECT_EQ(t.Count(tabla), 0);
        EXPECT_EQ(t.Count(enrutado), 1);  // the routing rows stay
        // Deleting a code that has no row is not an error: it reports 0 rows.
        EXPECT_EQ(d->Eliminar(*s), 0);
    }
}

// Clearing works in memory alone, so this test needs no database.
TEST(DispositivoSalidaTest, ClearKeepsTheRoutingTable) {
    auto d = Monitor();
    d->SetCodigo("M1");
    d->SetDescripcion("Barra");
    d->Enrutar(std::make_unique<TArticulo>());
    // The flags are set to the opposite of what a clear leaves, so the checks cannot pass on their
    // initial values.
    d->SetCargado(true);
    d->SetNuevo(false);
    d->Limpiar();
    EXPECT_EQ(d->GetCodigo(), "");
    EXPECT_EQ(d->GetDescripcion(), "");
    EXPECT_EQ(d->GetNumArticulos(), 0);
    EXPECT_EQ(d->GetTablaEnrutado(), "ARTMONITOR");
    EXPECT_TRUE(d->GetNuevo());
    EXPECT_FALSE(d->GetCargado());
}

// Counted stand-ins for the objects attached to an article.
std::map<std::string, int> destruidos;

// Adds one to the count under its name when destroyed. The override on the destructor makes the
// compiler insist on a virtual one in the base, without which deleting through a base pointer
// would skip the count.
template <class Base>
class Contado : public Base {
public:
    explicit Contado(std::string nombre) : nombre_(std::move(nombre)) {}
    ~Contado() override { ++destruidos[nombre_]; }

private:
    std::string nombre_;
};

TEST(DispositivoSalidaTest, RoutedArticlesAndTheirAttachedObjectsAreFreedOnce) {
    // The counts live in a global map, so they are emptied first in case the test runs more than
    // once in a process.
    destruidos.clear();
    {
        auto d = Impresora();
        // The first article's subfamily shares the article's family.
        auto a1 = std::make_unique<Contado<TArticulo>>("a1");
        a1->Familia = new Contado<TFamilia>("familia1");
        a1->SubFamilia = new Contado<TSubFamilia>("subfamilia1");
        // The same family can now be reached from the article and from its subfamily. Freeing both
        // pointers blindly would destroy it twice.
        a1->SubFamilia->Familia = a1->Familia;
        a1->Magnitud = new Contado<TMagnitud>("magnitud1");
        a1->Iva = new Contado<TIva>("iva1");
        a1->Proveedor = new Contado<TProveedor>("proveedor1");
        // The plain pointer is taken before the move, which leaves a1 empty.
        TArticulo* primero = a1.get();
        d->Enrutar(std::move(a1));
        // The second one's subfamily carries a family of its own.
        auto a2 = std::make_unique<Contado<TArticulo>>("a2");
        a2->Familia = new Contado<TFamilia>("familia2");
        a2->SubFamilia = new Contado<TSubFamilia>("subfamilia2");
        // This family is reachable only through the subfamily, so cleaning up just the article's
        // own pointers would leak it.
        a2->SubFamilia->Familia = new Contado<TFamilia>("familia2b");
        a2->Magnitud = new Contado<TMagnitud>("magnitud2");
        d->Enrutar(std::move(a2));
        d->Enrutar(std::make_unique<Contado<TArticulo>>("a3"));  // nothing attached

        EXPECT_EQ(d->GetNumArticulos(), 3);
        EXPECT_EQ(d->GetArticulo(0), primero);
        EXPECT_THROW(d->GetArticulo(3), std::out_of_range);
    }
    // Compared after the inner block has destroyed the device. An object that was not freed has no
    // entry and one counted twice shows 2, so comparing whole maps catches both.
    std::map<std::string, int> esperado = {
        {"a1", 1},         {"a2", 1},          {"a3", 1},        {"familia1", 1}, {"familia2", 1},
        {"familia2b", 1},  {"subfamilia1", 1}, {"subfamilia2", 1}, {"magnitud1", 1}, {"magnitud2", 1},
        {"iva1", 1},       {"proveedor1", 1},
    };
    EXPECT_EQ(destruidos, esperado);
}

}  // namespace
