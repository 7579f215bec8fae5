// The variant picker on real ERP databases: the quantity grid, the lists,
// the stock options and the result it builds, with its writes in the
// caller's transaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "desktop/dialogs/ControladorSeleccionarDesglose.h"
#include "desktop/dialogs/FSeleccionarDesglose.h"
#include "platform/db/Query.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/support/ErpDatabase.h"

namespace prueba_seleccionardesglose {

using testsupport::TestDatabase;
using C = TControladorSeleccionarDesglose;

// A shirt in sizes S, M and L (one fixed-values property), each with stock
// in warehouse A01.
const char* kTallas =
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A02', 'Norte');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('CAM', 'Camisa', 1);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESDINAMICOS) VALUES ('TALLA', 'Talla', 0, 0);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'M', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'L', 'L', 3);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'CAM', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (2, 'CAM', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (3, 'CAM', 1);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'CAM');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 2, 'CAM');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'L', 3, 'CAM');"
    "INSERT INTO DESG_ALMACEN VALUES ('A01', 1, 'CAM', 4, 0, 0, '2024-01-10 10:00:00');"
    "INSERT INTO DESG_ALMACEN VALUES ('A01', 2, 'CAM', 0, 0, 0, '2024-01-10 10:00:00');"
    "INSERT INTO DESG_ALMACEN VALUES ('A02', 2, 'CAM', 5, 0, 0, '2024-01-10 10:00:00');";

// Wine whose lots are typed (variable and dynamic values); lots 1 and 5
// stored.
const char* kLotes =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, FACTORCOMPRA) VALUES ('VIN', 'Vino', 6, 12);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1, 1);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('VIN', 'LOTE');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L2301', 'L2301', 0);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L2302', 'L2302', 0);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'VIN', 6);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (5, 'VIN', 6);"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L2301', 1, 'VIN');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L2302', 5, 'VIN');";

// Two fixed-values properties: sizes and colours whose texts are codes
// and whose descriptions are words. Variants (S, red), (S, blue), (M, red).
const char* kColores =
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('POL', 'Polo', 1);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESDINAMICOS) VALUES ('P1TALLA', 'Talla', 0, 0);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESDINAMICOS) VALUES ('P2COLOR', 'Color', 0, 0);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('POL', 'P1TALLA');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('POL', 'P2COLOR');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('P1TALLA', 'S', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('P1TALLA', 'M', 'M', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('P2COLOR', 'R', 'Rojo', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('P2COLOR', 'A', 'Azul', 2);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'POL', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (2, 'POL', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (3, 'POL', 1);"
    "INSERT INTO DESG_PROP_VAL VALUES ('P1TALLA', 'S', 1, 'POL');"
    "INSERT INTO DESG_PROP_VAL VALUES ('P2COLOR', 'R', 1, 'POL');"
    "INSERT INTO DESG_PROP_VAL VALUES ('P1TALLA', 'S', 2, 'POL');"
    "INSERT INTO DESG_PROP_VAL VALUES ('P2COLOR', 'A', 2, 'POL');"
    "INSERT INTO DESG_PROP_VAL VALUES ('P1TALLA', 'M', 3, 'POL');"
    "INSERT INTO DESG_PROP_VAL VALUES ('P2COLOR', 'R', 3, 'POL');"
    "INSERT INTO DESG_ALMACEN VALUES ('A01', 2, 'POL', 7, 0, 0, '2024-01-10 10:00:00');";

// The article as the serving of an order hands it over: its properties
// (with their values) and its stored variants.
std::unique_ptr<TArticulo> Articulo(db::Query& q, const std::string& codigo) {
    // The given query is used for each load in turn and is closed before every new use. The
    // properties come before their values, because the loop runs over the list just loaded. The
    // article belongs to the caller and has to outlive any picker built on it, since Aplicar
    // changes its variants.
    auto a = std::make_unique<TArticulo>();
    a->SetCodigo(codigo);
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT NOMBRE, FACTOR, FACTORCOMPRA FROM ARTICULO WHERE ARTICULO_ = :A");
    q.ParamByName("A").SetString(codigo);
    q.Open();
    a->SetNombre(q.FieldByName("NOMBRE").AsString());
    a->SetFactor(q.FieldByName("FACTOR").AsFloat());
    a->SetFactorCompra(q.FieldByName("FACTORCOMPRA").AsFloat());
    // Closed before the loaders below put their own statements in the same query.
    q.Close();
    a->CargarPropiedades(q);
    for (int i = 0; i < a->GetPropiedades().GetNumPropiedades(); ++i)
        a->GetPropiedades().GetPropiedad(i)->CargarValores(q, "");
    a->GetDesgloses().Cargar(q, true);
    return a;
}

// "number:value[*quantity]" of every variant, selected ones marked.
std::string Conjunto(const TConjuntoDesgloses& c) {
    // For example, "3:M/R*0" is variant 3 with the values M and R, selected with quantity 0, while
    // "1:S" is not selected. Selection is shown by the star and not by the quantity, so a selected
    // variant with quantity 0 can still be told apart.
    std::string r;
    for (int i = 0; i < c.GetNumDesgloses(); ++i) {
        const TDesglose& d = *c.GetDesglose(i);
        if (!r.empty()) r += " ";
        r += std::to_string(d.GetDesglose()) + ":";
        for (int v = 0; v < d.GetNumValores(); ++v) r += (v ? "/" : "") + d.GetValor(v)->GetValor();
        if (d.Seleccionado) r += "*" + rtl::FloatToStr(d.CantidadAsignada);
    }
    return r;
}

// Finds a row by its value, so the tests do not depend on the order of the rows. It gives -1 when
// no row has the value.
int FilaDe(const C& c, const std::string& valor) {
    for (size_t i = 0; i < c.Filas().size(); ++i)
        if (c.Filas()[i].Valor == valor) return static_cast<int>(i);
    return -1;
}

// Runs the whole path without a window: load the article, fill the grid, type quantities, check
// the total, apply. Applying keeps the article's own variants and appends one for each grid row,
// selected only where a quantity was typed.
TEST(SeleccionarDesglose, TheGridGivesOneSelectedVariantPerQuantity) {
    TestDatabase t;
    t.Exec(kTallas);
    auto q = t.NewQuery();
    auto a = Articulo(*q, "CAM");
    TAlmacen almacen;
    almacen.SetCodigo("A01");
    C c(*a, &almacen, 3, 3);
    // Option 2 lists every value whatever its stock, so M shows although A01 has none of it.
    c.Inicializar(2);
    // One property with fixed values is what gives the grid; typed values or a second property
    // give controls instead.
    ASSERT_TRUE(c.ModoRejilla());
    ASSERT_EQ(c.Filas().size(), 3u);
    EXPECT_EQ(c.TituloValor(), "Talla");
    c.SetCantidadFila(FilaDe(c, "M"), 2);
    c.SetCantidadFila(FilaDe(c, "L"), 1);
    // 3 less the 2 and 1 typed leaves nothing. The text uses a comma, while the warning of
    // ComprobarTotal uses a point.
    EXPECT_EQ(c.TextoRestan(), "0,00");
    // An empty text means that the total is accepted.
    EXPECT_EQ(c.ComprobarTotal(), "");
    c.Aplicar(*q);
    // The article's own variants unmarked, then S (unmarked), M and L.
    EXPECT_EQ(Conjunto(a->GetDesgloses()), "1:S 2:M 3:L 1:S 2:M*2 3:L*1");
    // Two variants are selected; this gives the first of them, M.
    EXPECT_EQ(a->GetDesgloses().GetSeleccionado()->GetDesglose(), 2);
    EXPECT_DOUBLE_EQ(a->GetDesgloses().CantidadRepartida(), 3);
    // The chosen variants carry their own stock rows.
    EXPECT_EQ(a->GetDesgloses().GetDesglose(4)->GetNumStock(), 2);
}

// The limit is compared without its sign, but what is left is a plain subtraction. With -3 and a
// total of -4, the warning appears and -3 - (-4) gives 1,00. With -3 and a total of 3 there is no
// warning, and -3 - 3 gives -6,00. The warning shows two decimals, so 3.0001 against 3 reads as
// 3.00 exceeding 3.00; 3.00004 rounds to 3.0000 at four decimals and passes.
TEST(SeleccionarDesglose, TheTotalMayNotExceedTheMaximumInMagnitude) {
    TestDatabase t;
    t.Exec(kTallas);
    auto q = t.NewQuery();
    auto a = Articulo(*q, "CAM");
    struct Caso {
        double maximo;
        double s, m, l;
        const char* aviso;
        const char* restan;
    } casos[] = {
        {-3, -1, -2, 0, "", "0,00"},
        {-3, -1, -2, -1, "La cantidad total seleccionada es de -4.00 y no puede exceder de -3.00", "1,00"},
        {-3, 2, 1, 0, "", "-6,00"},
        // Compared at 4 decimals.
        {3, 1.0001, 2, 0, "La cantidad total seleccionada es de 3.00 y no puede exceder de 3.00", nullptr},
        {3, 1.00004, 2, 0, "", nullptr},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.maximo) + " " + std::to_string(k.s) + "/" + std::to_string(k.m) + "/" +
                     std::to_string(k.l));
        // A new controller for each case, so no quantity is carried over. The article can be
        // shared because nothing is applied to it.
        C c(*a, nullptr, k.maximo, k.maximo);
        c.Inicializar(2);
        c.SetCantidadFila(FilaDe(c, "S"), k.s);
        c.SetCantidadFila(FilaDe(c, "M"), k.m);
        c.SetCantidadFila(FilaDe(c, "L"), k.l);
        EXPECT_EQ(c.ComprobarTotal(), k.aviso);
        // A null pointer marks the cases whose remainder is not checked.
        if (k.restan) {
            EXPECT_EQ(c.TextoRestan(), k.restan);
        }
    }
}

// Option 0 lists the lots with stock in the given warehouse, option 1 those with stock in any,
// option 2 every lot. L2 therefore appears under option 1 with the 3 units of A02 although A01 has
// none. Under option 2 the stock column reads 0 even for L1, which has 5.
TEST(SeleccionarDesglose, StockOptionsAndLimitsOfTheGrid) {
    TestDatabase t;
    // Lots as fixed dynamic values: L1 with 5 units in A01, L2 with none
    // there and 3 in A02, L3 without stock rows.
    t.Exec(
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A02', 'Norte');"
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('QUE', 'Queso', 1);"
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS, VALORESFECHACAD) VALUES ('LOTE', 'Lote', 1, 1);"
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('QUE', 'LOTE');"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L1', 'l1', 1);"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L2', 'L2', 2);"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L3', 'L3', 3);"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L1B', 'L1', 4);"
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FECHACAD) VALUES (1, 'QUE', 1, '2027-03-01');"
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (2, 'QUE', 1);"
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (3, 'QUE', 1);"
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (4, 'QUE', 1);"
        "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1', 1, 'QUE');"
        "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L2', 2, 'QUE');"
        "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L3', 3, 'QUE');"
        "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1B', 4, 'QUE');"
        "INSERT INTO DESG_ALMACEN VALUES ('A01', 1, 'QUE', 5, 0, 0, '2024-01-10 10:00:00');"
        "INSERT INTO DESG_ALMACEN VALUES ('A01', 2, 'QUE', 0, 0, 0, '2024-01-10 10:00:00');"
        "INSERT INTO DESG_ALMACEN VALUES ('A02', 2, 'QUE', 3, 0, 0, '2024-01-10 10:00:00');");
    auto q = t.NewQuery();
    auto a = Articulo(*q, "QUE");
    TAlmacen almacen;
    almacen.SetCodigo("A01");
    struct Caso {
        int opcion;
        const char* filas;  // value=stock of each row
    } casos[] = {
        {0, "L1=5 "},
        {1, "L1=5 L2=3 "},
        // Two lots whose descriptions read the same give one row.
        {2, "L1=0 L2=0 L3=0 "},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.opcion);
        C c(*a, &almacen, 10, 10);
        // The second argument says whether negative stock is allowed; false puts the limit on the
        // rows that is checked further down.
        c.Inicializar(k.opcion, false);
        std::string filas;
        for (const auto& f : c.Filas()) filas += f.Valor + "=" + rtl::FloatToStr(f.Stock) + " ";
        EXPECT_EQ(filas, k.filas);
        // LOTE is marked as having expiry dates, which switches the date column on.
        EXPECT_TRUE(c.ConCaducidad());
        // The first row is L1 under every option, and its variant is the one stored with an expiry
        // date.
        EXPECT_GT(c.Filas()[0].FechaCad, 0);
    }
    // Negative stock not allowed: a row takes no more than its stock; a
    // negative quantity is never held.
    C c(*a, &almacen, 10, 10);
    c.Inicializar(0, false);
    c.SetCantidadFila(0, 8);
    // 8 was typed and 5 are in stock, so the row takes 5.
    EXPECT_DOUBLE_EQ(c.Filas()[0].Cantidad, 5);
    c.SetCantidadFila(0, -8);
    // The limit works upwards only: a negative quantity, as in a return, stays as typed even
    // though its size is above the stock.
    EXPECT_DOUBLE_EQ(c.Filas()[0].Cantidad, -8);
    // Changing the option refills the grid and drops what was typed.
    c.SetCantidadFila(0, 2);
    c.SetOpcion(1);
    // The 2 typed under option 0 is gone, because the rows were built anew.
    EXPECT_DOUBLE_EQ(c.TotalCantidad(), 0);
    // Allowed: no limit. A third is returned with 8 decimals.
    C libre(*a, &almacen, 10, 10);
    libre.Inicializar(0, true);
    libre.SetCantidadFila(0, 8);
    // The same lot and the same 8 as before, now kept whole above its stock of 5.
    EXPECT_DOUBLE_EQ(libre.Filas()[0].Cantidad, 8);
    libre.SetCantidadFila(0, 1.0 / 3);
    libre.Aplicar(*q);
    // The narrow tolerance tells the rounded 0.33333333 from a full third, which is more than 3e-9
    // away.
    EXPECT_NEAR(a->GetDesgloses().GetSeleccionado()->CantidadAsignada, 0.33333333, 1e-12);
}

// The picker writes the new value and the new variant through the caller's query and does not
// commit. The test puts a row of the caller's in the same transaction, so the rollback has to take
// both, and then picks a stored lot to show that it writes nothing new.
TEST(SeleccionarDesglose, ATypedLotIsStoredInTheCallersTransaction) {
    TestDatabase t;
    t.Exec(kLotes);
    t.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A09', 'Antes');");
    auto q = t.NewQuery();
    auto a = Articulo(*q, "VIN");
    // The caller has written something of its own in its transaction.
    {
        db::Statement s(t.Db(), t.Tr());
        s.SQL().Add("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A10', 'Del llamante')");
        s.ExecQuery();
    }
    C c(*a, nullptr, -2, -2);
    c.Inicializar(2);
    // The lot is typed and not chosen from fixed values, so there is one text control and no grid.
    ASSERT_FALSE(c.ModoRejilla());
    ASSERT_EQ(c.Controles().size(), 1u);
    // A typed property's control is named e_prop_ and its index; a list is named cb_prop_ and its
    // index. Windows and tests find the controls by these names.
    EXPECT_EQ(c.Controles()[0].Nombre, "e_prop_0");
    EXPECT_TRUE(c.Controles()[0].Mayusculas);
    // The stock options belong to the grid's rows and have no use for a typed lot.
    EXPECT_FALSE(c.OpcionesHabilitadas());
    ASSERT_TRUE(c.HayCantidad());
    // With controls there is one quantity for the whole choice, and it starts at the quantity
    // asked for, sign included.
    EXPECT_DOUBLE_EQ(c.Cantidad(), -2);
    // An empty lot cannot be accepted.
    EXPECT_FALSE(c.PuedeAceptar());
    // The blanks are trimmed and the letters raised, so what is stored below is L2401.
    c.SetTexto(0, " l2401 ");
    EXPECT_TRUE(c.PuedeAceptar());
    c.Aplicar(*q);

    // One value row and one variant numbered above the highest, selected
    // with the article's factors and the quantity typed.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) || '/' || MIN(DESCRIPCION) || '/' || MIN(ORDEN) FROM VALOR_PROP WHERE "
                       "PROPIEDAD_ = 'LOTE' AND VALOR = 'L2401'"),
              "1/L2401/0");
    // The stored variants are 1 and 5. The new number is the highest plus one, 6, and not the
    // count plus one, which would be 3.
    EXPECT_EQ(t.Scalar("SELECT LIST(D.DESGLOSE_) FROM DESGLOSE D JOIN DESG_PROP_VAL V ON V.ARTICULO_ = D.ARTICULO_ "
                       "AND V.DESGLOSE_ = D.DESGLOSE_ WHERE D.ARTICULO_ = 'VIN' AND V.VALOR_ = 'L2401'"),
              "6");
    const TDesglose* v = a->GetDesgloses().GetSeleccionado();
    // An ASSERT, because the lines below follow the pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetDesglose(), 6);
    // Both factors come from the article, 6 for sales and 12 for purchases.
    EXPECT_DOUBLE_EQ(v->GetFactor(), 6);
    EXPECT_DOUBLE_EQ(v->GetFactorCompra(), 12);
    EXPECT_DOUBLE_EQ(v->CantidadAsignada, -2);
    // The stored variants stay unmarked and the new one is appended with the quantity.
    EXPECT_EQ(Conjunto(a->GetDesgloses()), "1:L2301 5:L2302 6:L2401*-2");

    // Nothing was committed: the caller's rollback takes it all away.
    t.Tr().Rollback();
    // The value and the variant are gone and the two stored variants are left. The caller's own
    // row goes as well, so all of it was in one transaction.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VALOR_PROP WHERE VALOR = 'L2401'"), "0");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'VIN'"), "2");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM ALMACEN WHERE ALMACEN_ = 'A10'"), "0");

    // An existing lot is no new value: the variant that has it is chosen.
    auto b = Articulo(*q, "VIN");
    C otra(*b, nullptr, 1, 1);
    otra.Inicializar(2);
    otra.SetTexto(0, "L2302");
    otra.Aplicar(*q);
    // The stored variant 5 is appended as the selected one, and the loaded copy of it stays
    // unmarked, as with the grid.
    EXPECT_EQ(Conjunto(b->GetDesgloses()), "1:L2301 5:L2302 5:L2302*1");
    // Still only L2301 and L2302: choosing a stored lot added no value.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VALOR_PROP WHERE PROPIEDAD_ = 'LOTE'"), "2");
}

// The picker first writes the value L2401 and then the variant, whose number would be 6; the
// constraint refuses it. The value has to disappear again without a rollback of the whole
// transaction, since that would also lose the caller's row.
TEST(SeleccionarDesglose, AFailureUndoesThePickersWritesAndKeepsTheCallers) {
    TestDatabase t;
    t.Exec(kLotes);
    // The variant's row is refused after the value was written.
    t.Exec("ALTER TABLE DESGLOSE ADD CONSTRAINT CK_PRUEBA CHECK (DESGLOSE_ < 6);");
    auto q = t.NewQuery();
    auto a = Articulo(*q, "VIN");
    {
        db::Statement s(t.Db(), t.Tr());
        s.SQL().Add("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A10', 'Del llamante')");
        s.ExecQuery();
    }
    const std::string antes = Conjunto(a->GetDesgloses());
    C c(*a, nullptr, 1, 1);
    c.Inicializar(2);
    c.SetTexto(0, "L2401");
    // The error reaches the caller, who decides what becomes of the transaction.
    EXPECT_ANY_THROW(c.Aplicar(*q));
    // The value written before the failure has been undone, while the caller's warehouse on the
    // next line is still there.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VALOR_PROP WHERE VALOR = 'L2401'"), "0");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM ALMACEN WHERE ALMACEN_ = 'A10'"), "1");
    // The article's variants are changed only once the writes have gone through, so a failed
    // choice leaves no half-built variant in memory.
    EXPECT_EQ(Conjunto(a->GetDesgloses()), antes);
}

// Two properties with fixed values give two lists. Each list offers only the values that some
// stored variant combines with the choice in the other. The result is then traced back from the
// shown descriptions to the value codes and the stored variant.
TEST(SeleccionarDesglose, ListsFollowEachOtherAndTheResultNamesTheRightVariant) {
    TestDatabase t;
    t.Exec(kColores);
    auto q = t.NewQuery();
    auto a = Articulo(*q, "POL");
    // With a quantity of 0 the picker only asks which variant, so it has no quantity control.
    C c(*a, nullptr, 0, 0);
    c.Inicializar(2);
    ASSERT_FALSE(c.ModoRejilla());
    ASSERT_EQ(c.Controles().size(), 2u);
    EXPECT_EQ(c.Controles()[0].Nombre, "cb_prop_0");
    EXPECT_FALSE(c.HayCantidad());
    // Brackets around each entry make the blank one visible, as in "[][S][M]".
    auto elementos = [&](int i) {
        std::string r;
        for (const auto& e : c.Controles()[static_cast<size_t>(i)].Elementos) r += "[" + e + "]";
        return r;
    };
    // The blank first entry lets a user take a choice back.
    EXPECT_EQ(elementos(0), "[][S][M]");
    EXPECT_EQ(elementos(1), "[][Rojo][Azul]");
    c.SetTexto(1, "Rojo");
    c.FiltrarCombos();
    // Red exists in S and in M, so both sizes stay.
    EXPECT_EQ(elementos(0), "[][S][M]");
    c.SetTexto(1, "Azul");
    c.FiltrarCombos();
    // Only variant 2 is blue and it is an S, so M goes from the list.
    EXPECT_EQ(elementos(0), "[][S]");
    // Emptying the colour lifts the filter on the sizes; S then leaves both colours, since it
    // exists in red and in blue.
    c.SetTexto(1, "");
    c.SetTexto(0, "S");
    c.FiltrarCombos();
    EXPECT_EQ(elementos(1), "[][Rojo][Azul]");
    // A size without a colour is not a complete variant.
    EXPECT_FALSE(c.PuedeAceptar());

    struct Caso {
        const char* talla;
        const char* color;
        const char* resultado;  // the chosen variant
        int stock;              // its stock rows
    } casos[] = {
        // The list shows "Azul"; the variant is made of the value "A" and
        // is the stored variant 2, with its stock.
        {"S", "Azul", "2:S/A*0", 1},
        {"M", "Rojo", "3:M/R*0", 0},
        // A combination no variant has borrows no number and no stock.
        {"M", "Azul", "0:M/A*0", 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.talla) + "/" + k.color);
        // A fresh article for each case, because applying appends to its variants: three stored
        // ones and the chosen one make the four expected below.
        auto b = Articulo(*q, "POL");
        C d(*b, nullptr, 0, 0);
        d.Inicializar(2);
        d.SetTexto(0, k.talla);
        d.SetTexto(1, k.color);
        ASSERT_TRUE(d.PuedeAceptar());
        d.Aplicar(*q);
        const TConjuntoDesgloses& r = b->GetDesgloses();
        // An ASSERT, since index 3 is read afterwards.
        ASSERT_EQ(r.GetNumDesgloses(), 4);
        // The text after the last blank is the last variant, the one appended by the picker.
        EXPECT_EQ(Conjunto(r).substr(Conjunto(r).rfind(' ') + 1), k.resultado);
        // Only variant 2 has a stock row. A combination with no stored variant keeps number 0 and
        // gets no stock from another one.
        EXPECT_EQ(r.GetDesglose(3)->GetNumStock(), k.stock);
        // The value carries the description the list showed, while the text compared above uses
        // its code.
        EXPECT_EQ(r.GetDesglose(3)->GetValor(1)->GetDescripcion(), std::string(k.color));
    }
}

// With nothing to choose, accepting is possible at once. The result is a selected variant with
// number 0, no values and quantity 0, although 1 was asked for.
TEST(SeleccionarDesglose, AnArticleWithoutPropertiesGivesOneEmptyVariant) {
    TestDatabase t;
    t.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('LIB', 'Libro', 1);");
    auto q = t.NewQuery();
    auto a = Articulo(*q, "LIB");
    C c(*a, nullptr, 1, 1);
    c.Inicializar(2);
    EXPECT_TRUE(c.SinPropiedades());
    EXPECT_TRUE(c.PuedeAceptar());
    c.Aplicar(*q);
    EXPECT_EQ(Conjunto(a->GetDesgloses()), "0:*0");
}

// --- the window -------------------------------------------------------------

// Clicks the button of the next message box that shows, and keeps its text.
void ResponderCaja(QString* texto, int intentos = 100) {
    // Looks again every 50 ms, at most 100 times, so it gives up after about five seconds. It has
    // to be called before the click that opens the box, because the box then holds up the code
    // that clicked. The text pointer may be null; otherwise what it points to has to live until
    // the box has been answered.
    if (intentos == 0) return;
    QTimer::singleShot(50, [texto, intentos] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* caja = qobject_cast<QMessageBox*>(w); caja && caja->isVisible()) {
                if (texto) *texto = caja->windowTitle() + "|" + caja->text();
                // A box without an OK button is closed through accept, so that it cannot stay
                // open.
                caja->button(QMessageBox::Ok) ? caja->button(QMessageBox::Ok)->click() : caja->accept();
                return;
            }
        }
        ResponderCaja(texto, intentos - 1);
    });
}

// Takes the grid through its window: moving with Enter, typing quantities, the warning that keeps
// the dialog open, and a second OK that closes it. The variants change only with the Aplicar at
// the end.
TEST(SeleccionarDesgloseVentana, TheGridWarnsStaysOpenAndAcceptsThroughTheWindow) {
    comunescritorio::Aplicacion();
    TestDatabase t;
    t.Exec(kTallas);
    auto q = t.NewQuery();
    auto a = Articulo(*q, "CAM");
    const std::string carpeta = testsupport::NewTempPath("_dlg");
    std::filesystem::create_directories(carpeta);
    TFSeleccionarDesglose v(*a, nullptr, -3, -3, "Sirviendo Pedido 0001/0000001", carpeta);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.activateWindow();
    // Without an active window the key presses below would not reach the grid.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    EXPECT_EQ(v.windowTitle(), "Sirviendo Pedido 0001/0000001");
    QTableWidget* g = v.Rejilla();
    ASSERT_EQ(g->rowCount(), 3);
    // Enter moves from a value to its quantity, then down the quantities.
    g->setFocus();
    g->setCurrentCell(0, 0);
    QTest::keyClick(g, Qt::Key_Return);
    // The quantity is column 2; Enter jumps over the stock column and stays in the row.
    EXPECT_EQ(g->currentColumn(), 2);
    EXPECT_EQ(g->currentRow(), 0);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentRow(), 1);
    g->item(0, 2)->setText("-1");
    g->item(1, 2)->setText("-2,5");
    g->item(2, 2)->setText("-1");
    // The total is -4,50, and -3 less that leaves 1,50.
    EXPECT_EQ(v.Restan()->text(), "1,50");
    // Letters are no quantity: the cell keeps what it had.
    g->item(2, 2)->setText("abc");
    // The former quantity comes back, written with its four decimals.
    EXPECT_EQ(g->item(2, 2)->text(), "-1,0000");
    QString aviso;
    // Set before the click, since the warning is answered while the click is still being handled.
    ResponderCaja(&aviso);
    v.BotonOk()->click();
    EXPECT_TRUE(comunescritorio::Esperar([&] { return !aviso.isEmpty(); }));
    EXPECT_EQ(aviso, "Advertencia|La cantidad total seleccionada es de -4.50 y no puede exceder de -3.00");
    // The refused total leaves the dialog open with the quantities typed, so they can be
    // corrected.
    EXPECT_TRUE(v.isVisible());
    // -1, -2 and 0 make exactly -3, which is accepted.
    g->item(1, 2)->setText("-2");
    g->item(2, 2)->setText("0");
    v.BotonOk()->click();
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    // Closing with OK only keeps the choice; the caller writes it with its own query.
    v.Seleccion().Aplicar(*q);
    // L was set to 0, so it is appended but not selected.
    EXPECT_EQ(Conjunto(a->GetDesgloses()), "1:S 2:M 3:L 1:S*-1 2:M*-2 3:L");
}

// A quantity typed with a point, the keypad's decimal key or a comma is the
// same quantity under either kind of locale, never ten times more.
TEST(SeleccionarDesgloseVentana, TheDecimalKeysTypeTheDecimalSeparator) {
    // Types 1, a separator and 5 into the quantity under a Spanish and an English locale. Losing
    // the separator would give 15, so both the controller and the control are checked for 1.5.
    comunescritorio::Aplicacion();
    TestDatabase t;
    t.Exec(kLotes);
    auto q = t.NewQuery();
    auto a = Articulo(*q, "VIN");
    const std::string carpeta = testsupport::NewTempPath("_dlg");
    std::filesystem::create_directories(carpeta);
    // Holds the default locale so that it can be put back after each case.
    const QLocale antes;
    struct Caso {
        QLocale idioma;
        const char* escrito;
        Qt::KeyboardModifiers teclado;
    };
    const Caso casos[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), "1.5", Qt::NoModifier},
        {QLocale(QLocale::Spanish, QLocale::Spain), "1.5", Qt::KeypadModifier},
        {QLocale(QLocale::Spanish, QLocale::Spain), "1,5", Qt::NoModifier},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,5", Qt::NoModifier},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1.5", Qt::NoModifier},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.idioma.name().toStdString() + " " + caso.escrito);
        // Set before the dialog is built, because a widget takes the default locale when it is
        // created. The inner block destroys the dialog before the locale is put back.
        QLocale::setDefault(caso.idioma);
        {
            TFSeleccionarDesglose v(*a, nullptr, 3, 3, "", carpeta);
            v.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
            v.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
            auto* cantidad = v.findChild<QDoubleSpinBox*>("e_cantsel_");
            ASSERT_NE(cantidad, nullptr);
            cantidad->setFocus();
            // Selecting the text makes the first key replace the quantity of 3 shown at the start.
            cantidad->selectAll();
            // The keys go to the widget that has the focus, as they would from a keyboard.
            QWidget* foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr);
            QTest::keyClick(foco, Qt::Key_1);
            // The second character of the text is the separator and decides which key is pressed;
            // the case also says whether the key comes from the keypad.
            const char separador = caso.escrito[1];
            QTest::keyClick(foco, separador == '.' ? Qt::Key_Period : Qt::Key_Comma, caso.teclado);
            QTest::keyClick(foco, Qt::Key_5);
            // Read while the control still has the focus, so the quantity has to reach the
            // controller as it is typed.
            EXPECT_DOUBLE_EQ(v.Seleccion().Cantidad(), 1.5);
            EXPECT_DOUBLE_EQ(cantidad->value(), 1.5);
            v.BotonCerrar()->click();
        }
        QLocale::setDefault(antes);
    }
}

// Types a lot into the picker that shows next and cancels it.
void EscribirYCancelar(int intentos = 100) {
    // The same polling as for the message box: every 50 ms, at most 100 times. It has to be
    // started before the picker opens, because the picker's modal loop runs the timer.
    if (intentos == 0) return;
    QTimer::singleShot(50, [intentos] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFSeleccionarDesglose*>(w); d && d->isVisible()) {
                auto* edit = qobject_cast<QLineEdit*>(d->ControlPropiedad(0));
                QTest::keyClicks(edit, "l9");
                // The control raises the letters while typing, before the value is ever stored.
                EXPECT_EQ(edit->text(), "L9");
                d->BotonCerrar()->click();
                return;
            }
        EscribirYCancelar(intentos - 1);
    });
}

// Runs the modal entry function and cancels it after a new lot has been typed. The typed text may
// leave no trace, neither in the article's variants nor in the table of values.
TEST(SeleccionarDesgloseVentana, CancelLeavesTheVariantsAsTheyWere) {
    comunescritorio::Aplicacion();
    TestDatabase t;
    t.Exec(kLotes);
    auto q = t.NewQuery();
    auto a = Articulo(*q, "VIN");
    const std::string antes = Conjunto(a->GetDesgloses());
    const std::string carpeta = testsupport::NewTempPath("_dlg");
    std::filesystem::create_directories(carpeta);
    EscribirYCancelar();
    // The call blocks until the timer started above has closed the picker; 2 is its answer to a
    // cancel.
    EXPECT_EQ(FSeleccionarDesglose::SeleccionarDesglose(*q, *a, nullptr, 1, 1, "", carpeta), 2);
    EXPECT_EQ(Conjunto(a->GetDesgloses()), antes);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VALOR_PROP WHERE VALOR = 'L9'"), "0");
}

}  // namespace prueba_seleccionardesglose

namespace prueba_seleccionardesglose {

// Answers the picker that shows next: the first row's quantity, then OK.
void ResponderRejilla(const QString& cantidad, int* veces, int intentos = 100) {
    // Polls like the helpers above and gives up after about five seconds. The counter belongs to
    // the caller and has to live until the picker has been answered; it shows whether the picker
    // opened at all.
    if (intentos == 0) return;
    QTimer::singleShot(50, [cantidad, veces, intentos] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFSeleccionarDesglose*>(w); d && d->isVisible()) {
                ++*veces;
                // Column 2 of the first row is its quantity, and it has to be filled in before OK
                // reads the grid.
                d->Rejilla()->item(0, 2)->setText(cantidad);
                d->BotonOk()->click();
                return;
            }
        ResponderRejilla(cantidad, veces, intentos - 1);
    });
}

// Serving an order on the desktop: a negative line of lots is placed
// through the picker, whose choice becomes the note's line.
TEST(SeleccionarDesgloseVentana, ServingAReturnedLotAsksThePicker) {
    // Joins the sales code and the window: the order is stored with a line of -2, the picker is
    // installed as the note's selector, and serving the order opens it. The answer has to be
    // waiting beforehand, since ServirPedido does not return while the picker is open.
    comunescritorio::Aplicacion();
    ventasprueba::ContextoVentas ctx;
    TestDatabase t;
    t.Exec(
        "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA) VALUES (1, 1, 1, 1);"
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (6001, 'Ana Pérez');"
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camisa', 1, 'S');"
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1);"
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'LOTE');"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L1', 'L1', 1);"
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'CAM', 1);"
        "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1', 1, 'CAM');");
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TPedidoCliente p;
    p.GetSerie().SetCodigo(1);
    p.GetCliente().SetCodigo(6001);
    p.GetAlmacen().SetCodigo("A01");
    TLineaAlmacen& l = p.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("CAM");
    l.GetArticulo().SetNombre("Camisa");
    l.SetCantidad(-2);
    l.SetPrecio(10);
    l.SetConcepto("Camisa");
    l.GetArticulo().CargarPropiedades(*q);
    l.GetArticulo().GetDesgloses().Cargar(*q, true);
    // The order line already names variant 1, and the picker is asked all the same.
    l.GetArticulo().GetDesgloses().Seleccionar(1);
    p.Insertar(*s);

    // From here on the delivery note asks this window for the variants, with the given folder for
    // its data.
    FSeleccionarDesglose::Instalar(testsupport::NewTempPath("_datos"));
    int veces = 0;
    ResponderRejilla("-2", &veces);
    TAlbaranVenta a;
    EXPECT_EQ(a.ServirPedido(&p, *q, *s), 1);
    // The selector belongs to the class and not to this note, so it is taken out again; otherwise
    // later tests that serve orders would open the window.
    TAlbaranVenta::InstalarSelectorDesglose(nullptr);
    // The picker was asked once, and the single row was enough to place the whole line.
    EXPECT_EQ(veces, 1);
    ASSERT_EQ(a.GetNumLineas(), 1);
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), -2);
    // The line's text is the order's "Camisa" followed by the property's name and the lot chosen.
    EXPECT_EQ(a.GetLinea(0).GetConcepto(), "Camisa Lote: L1");
}

}  // namespace prueba_seleccionardesglose
