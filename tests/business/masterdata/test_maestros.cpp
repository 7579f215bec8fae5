// Round trips of the small master-data classes against the ERP tables:
// insert, load, update, copy and delete, with the flags each leaves, and
// which tables store their codes in upper case.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "business/masterdata/Departamento.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/FormaEnvio.h"
#include "business/masterdata/GrupoCliente.h"
#include "business/masterdata/Magnitud.h"
#include "business/masterdata/Marca.h"
#include "business/masterdata/Ruta.h"
#include "business/masterdata/TipoVenta.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Expected state of an object. The braces used below follow this order: new, modified, loaded.
struct Flags {
    bool nuevo, modificado, cargado;
};

// The moment is appended to a failure message, since the same three checks run many times for one
// class.
void ExpectFlags(TObjetoGestion& o, Flags f, const char* momento) {
    EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
    EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
    EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

// Describes one master-data class so that a single test body can serve them all. The functions
// work on TObjetoGestion, which hides the concrete type; the three belong together, because the
// fill and copy functions cast to the type that crear builds.
struct Caso {
    const char* nombre;
    const char* tabla;
    // Name of the key column, used to build the SQL that reads the stored code.
    const char* clave;
    bool mayusculas;  // the stored code is the upper-case form of the object's
    std::function<std::unique_ptr<TObjetoGestion>()> crear;
    // Sets code and display text through the class's own setters.
    std::function<void(TObjetoGestion&, const std::string&, const std::string&)> rellenar;
    // The target comes first and the source second.
    std::function<void(TObjetoGestion&, TObjetoGestion&)> copiar;
};

// Builds a Caso for class T. T has to be named in the call, because it cannot be deduced from a
// lambda passed as a std::function. The texts are kept as plain pointers, so they must outlive the
// Caso, as string literals do.
template <class T>
Caso Hacer(const char* nombre, const char* tabla, const char* clave, bool mayusculas,
           std::function<void(T&, const std::string&, const std::string&)> rellenar) {
    return Caso{nombre,
                tabla,
                clave,
                mayusculas,
                [] { return std::make_unique<T>(); },
                [rellenar](TObjetoGestion& o, const std::string& c, const std::string& d) {
                    // The cast is unchecked and valid only for objects made by the same Caso. The
                    // setter function was captured by value, since the parameter is gone once
                    // Hacer has returned.
                    rellenar(static_cast<T&>(o), c, d);
                },
                [](TObjetoGestion& destino, TObjetoGestion& origen) {
                    // Asignar is called on the concrete type, so both sides need the cast.
                    static_cast<T&>(destino).Asignar(static_cast<T&>(origen));
                }};
}

// One entry per class. The boolean says whether the table stores the code in upper case, which
// holds here for sale types, families and magnitudes.
std::vector<Caso> Casos() {
    return {
        Hacer<TTipoVenta>("TipoVenta", "TIPOVENTA", "TIPOVENTA_", true,
                          [](TTipoVenta& o, const std::string& c, const std::string& d) {
                              o.SetCodigo(c);
                              o.SetDescripcion(d);
                          }),
        Hacer<TRuta>("Ruta", "RUTA", "RUTA_", false,
                     [](TRuta& o, const std::string& c, const std::string& d) {
                         o.SetCodigo(c);
                         o.SetDescripcion(d);
                     }),
        Hacer<TFamilia>("Familia", "FAMILIA", "FAMILIA_", true,
                        [](TFamilia& o, const std::string& c, const std::string& d) {
                            o.SetCodigo(c);
                            // A family calls its display text a name, which is why each class
                            // brings its own fill function.
                            o.SetNombre(d);
                        }),
        Hacer<TMarca>("Marca", "MARCA", "MARCA_", false,
                      [](TMarca& o, const std::string& c, const std::string& d) {
                          o.SetCodigo(c);
                          o.SetDescripcion(d);
                      }),
        Hacer<TMagnitud>("Magnitud", "MAGNITUD", "MAGNITUD_", true,
                         [](TMagnitud& o, const std::string& c, const std::string& d) {
                             o.SetCodigo(c);
                             o.SetDescripcion(d);
                         }),
        Hacer<TGrupoCliente>("GrupoCliente", "GRUPO_CLIENTE", "GRUPO_CLIENTE_", false,
                             [](TGrupoCliente& o, const std::string& c, const std::string& d) {
                                 o.SetCodigo(c);
                                 o.SetDescripcion(d);
                             }),
        Hacer<TDepartamento>("Departamento", "DEPARTAMENTO", "DEPARTAMENTO_", false,
                             [](TDepartamento& o, const std::string& c, const std::string& d) {
                                 o.SetCodigo(c);
                                 o.SetDescripcion(d);
                             }),
        Hacer<TFormaEnvio>("FormaEnvio", "FORMAENVIO", "FORMAENVIO_", false,
                           [](TFormaEnvio& o, const std::string& c, const std::string& d) {
                               o.SetCodigo(c);
                               o.SetDescripcion(d);
                           }),
    };
}

// Takes each class through its whole life in order. The steps build on each other: the row
// inserted first is loaded, changed, copied from and finally deleted, so moving a step changes
// what the later ones find.
TEST(MaestrosTest, RoundTripPerClass) {
    for (const Caso& caso : Casos()) {
        SCOPED_TRACE(caso.nombre);
        // A new database per class, so the counts and the unfiltered selects below see only this
        // class's single row.
        TestDatabase t;
        auto q = t.NewQuery();
        auto s = t.NewStatement();
        const std::string tabla = caso.tabla, clave = caso.clave;
        // The code expected in the table: "ab" becomes "AB" for classes that store upper case and
        // stays "ab" for the rest.
        const std::string guardado = caso.mayusculas ? "AB" : "ab";

        // Insert: the object keeps its code as set; the table gets its rule.
        auto nuevo = caso.crear();
        ExpectFlags(*nuevo, {true, false, false}, "construido");
        caso.rellenar(*nuevo, "ab", "Primera");
        // Raised on purpose so that the flags after the insert show it being cleared.
        nuevo->SetModificado(true);
        ASSERT_EQ(nuevo->Insertar(*s), 1);
        ExpectFlags(*nuevo, {false, false, false}, "insertado");
        EXPECT_EQ(nuevo->GetClave().AsString(), "ab");
        EXPECT_EQ(t.Scalar("SELECT " + clave + " FROM " + tabla), guardado);

        // Load by the stored code.
        auto leido = caso.crear();
        leido->SetClave(rtl::Variant(guardado));
        ASSERT_EQ(leido->Cargar(*q), 1);
        ExpectFlags(*leido, {false, false, true}, "cargado");
        EXPECT_EQ(leido->GetClave().AsString(), guardado);
        EXPECT_EQ(leido->TextoDescripcion(), "Primera");
        EXPECT_EQ(leido->TextoSecundario(), "");

        // Update the display text; the code is the condition.
        caso.rellenar(*leido, guardado, "Segunda");
        leido->SetModificado(true);
        ASSERT_EQ(leido->Actualizar(*s), 1);
        // The modified flag is cleared but the loaded flag stays, unlike after an insert, where
        // the object does not count as loaded.
        ExpectFlags(*leido, {false, false, true}, "actualizado");
        // A second object reads the row, so the new text must come from the table and not from the
        // memory of the first.
        auto releido = caso.crear();
        releido->SetClave(rtl::Variant(guardado));
        ASSERT_EQ(releido->Cargar(*q), 1);
        EXPECT_EQ(releido->TextoDescripcion(), "Segunda");

        // Copy: values travel, the target's flags do not.
        auto copia = caso.crear();
        caso.copiar(*copia, *releido);
        EXPECT_EQ(copia->GetClave().AsString(), guardado);
        EXPECT_EQ(copia->TextoDescripcion(), "Segunda");
        // The source was loaded and not new, yet the copy remains new and not loaded.
        ExpectFlags(*copia, {true, false, false}, "copiado");

        // A code without a row loads nothing and changes nothing.
        releido->SetClave(rtl::Variant("zz"));
        EXPECT_EQ(releido->Cargar(*q), 0);
        EXPECT_EQ(releido->TextoDescripcion(), "Segunda");
        ExpectFlags(*releido, {false, false, true}, "carga sin fila");

        // Delete, then delete again: 0 rows, the flags still cleared.
        ASSERT_EQ(leido->Eliminar(*s), 1);
        ExpectFlags(*leido, {false, false, false}, "eliminado");
        EXPECT_EQ(t.Count(tabla), 0);
        // Both flags are raised again, otherwise the check after the second delete would pass
        // without anything having been cleared.
        leido->SetNuevo(true);
        leido->SetCargado(true);
        EXPECT_EQ(leido->Eliminar(*s), 0);
        ExpectFlags(*leido, {false, false, false}, "eliminado sin fila");

        // Clearing resets the fields and the flags.
        copia->SetCargado(true);
        copia->Limpiar();
        EXPECT_EQ(copia->GetClave().AsString(), "");
        EXPECT_EQ(copia->TextoDescripcion(), "");
        ExpectFlags(*copia, {true, false, false}, "limpiado");
    }
}

// Pins the fixed properties of each class: caption, type, table, key column and maximum code
// length. A customer group has an empty caption and type.
TEST(MaestrosTest, IdentityOfEachKind) {
    struct Identidad {
        // Owning pointers make the struct movable but not copyable, so the cases sit in a plain
        // array; a vector built from a braced list would have to copy them.
        std::unique_ptr<TObjetoGestion> objeto;
        const char *caption, *tipo, *tabla, *clave;
        // Greatest length of a code, which also limits what SiguienteCodigo can propose.
        uint16_t longitud;
    };
    Identidad casos[] = {
        {std::make_unique<TTipoVenta>(), "Tipo venta", "TIPVEN", "TIPOVENTA", "TIPOVENTA_", 8},
        {std::make_unique<TRuta>(), "Ruta", "RUTA", "RUTA", "RUTA_", 5},
        {std::make_unique<TFamilia>(), "Familia", "FAMILI", "FAMILIA", "FAMILIA_", 3},
        {std::make_unique<TMarca>(), "Marca", "MARCA", "MARCA", "MARCA_", 8},
        {std::make_unique<TMagnitud>(), "Magnitud", "MAGNIT", "MAGNITUD", "MAGNITUD_", 2},
        {std::make_unique<TGrupoCliente>(), "", "", "GRUPO_CLIENTE", "GRUPO_CLIENTE_", 8},
        {std::make_unique<TDepartamento>(), "Departamento", "DPTO", "DEPARTAMENTO", "DEPARTAMENTO_", 4},
        {std::make_unique<TFormaEnvio>(), "Forma Envío", "FRMENV", "FORMAENVIO", "FORMAENVIO_", 8},
    };
    for (auto& c : casos) {
        // The table name labels the case because the caption may be empty.
        SCOPED_TRACE(c.tabla);
        EXPECT_EQ(c.objeto->GetCaption(), c.caption);
        EXPECT_EQ(c.objeto->GetTipo(), c.tipo);
        EXPECT_EQ(c.objeto->GetTabla(), c.tabla);
        EXPECT_EQ(c.objeto->GetCamposClave(), c.clave);
        // The codes of all these classes are text, even when they consist of digits.
        EXPECT_FALSE(c.objeto->GetCodigoNumerico());
        EXPECT_EQ(c.objeto->GetLongitudCodigo(), c.longitud);
    }
}

// The next free code follows each kind's maximum code length.
TEST(MaestrosTest, NextCodeRespectsMaximumLength) {
    TestDatabase t;
    t.Exec("INSERT INTO MAGNITUD (MAGNITUD_) VALUES ('1');"
           "INSERT INTO MAGNITUD (MAGNITUD_) VALUES ('2');"
           "INSERT INTO FAMILIA (FAMILIA_) VALUES ('1');");
    auto q = t.NewQuery();
    TMagnitud m;
    // Codes 1 and 2 are taken and no prefix is set, so the next one is 3, returned as text and
    // within the two characters allowed.
    EXPECT_EQ(m.SiguienteCodigo(*q).AsString(), "3");
    TFamilia f;
    f.SetCodigo("FAM");  // the prefix fills the three characters: plain numbers
    EXPECT_EQ(f.SiguienteCodigo(*q).AsString(), "2");
}

}  // namespace
