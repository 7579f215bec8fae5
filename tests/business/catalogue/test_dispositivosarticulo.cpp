// What articles use of printers, kitchen displays, suppliers and supplier
// references: construction defaults, reading a row, the look-ups and the
// copies, and the supplier reference row.
#include <gtest/gtest.h>

#include "business/masterdata/Familia.h"
#include "business/catalogue/Impresora.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/MonitorCocina.h"
#include "business/purchases/Proveedor.h"
#include "business/purchases/RefProveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using testsupport::TestDatabase;

namespace {

// Gives each test its own database, one query for loads and look-ups, and one statement for
// writes. googletest builds a new fixture per test, so rows inserted by one test are not seen by
// another.
class DispositivosArticuloTest : public ::testing::Test {
protected:
    // Must stay the first member: q_ and s_ are made from it, and members are built in declaration
    // order and destroyed in reverse.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

TEST_F(DispositivosArticuloTest, PrinterDefaultsRowAndLookUps) {
    TImpresora nueva;
    EXPECT_EQ(nueva.GetCopiasTicket(), 1);
    EXPECT_EQ(nueva.GetSecuenciaCajon(), "27,112,48,25,255");
    EXPECT_EQ(nueva.GetSecuenciaCortePapel(), "29,86,48");
    EXPECT_FALSE(nueva.GetAbrirCajonCierreTicket());
    EXPECT_EQ(nueva.GetSalon(), 0);
    EXPECT_EQ(nueva.GetTablaEnrutado(), "ARTIMPRE");

    // COC holds a flag of 2 and a NULL SALON_, to show how odd values are read. BAR has little
    // more than its system name, which the look-up further down searches for.
    t_.Exec("INSERT INTO IMPRESORA (CODIMPRE_, DESCICOM, IMPSISTEMA, FMTTICKET, FMTCITA, COPIASTICKET, "
            "ABRIRCAJONCIERRETICKET, CORTARPAPELFINTICKET, SALON_) VALUES ('COC', 'Cocina', 'EPSON', 't.fr3', "
            "'c.fr3', 2, 2, 0, NULL);"
            "INSERT INTO IMPRESORA (CODIMPRE_, IMPSISTEMA) VALUES ('BAR', 'HP');");
    TImpresora p;
    p.SetCodigo("COC");
    ASSERT_EQ(p.Cargar(*q_), 1);
    EXPECT_EQ(p.GetDescripcion(), "Cocina");
    EXPECT_EQ(p.GetImpSistema(), "EPSON");
    EXPECT_EQ(p.GetFormato(0), "t.fr3");
    // Formats are indexed from 0, with FMTTICKET in the first slot and FMTCITA in the last. A
    // format added after FMTCITA would break this check.
    EXPECT_EQ(p.GetFormato(TImpresora::NumFormatos - 1), "c.fr3");
    EXPECT_EQ(p.GetCopiasTicket(), 2);
    // The row holds 2, so a value other than 1 also counts as true.
    EXPECT_TRUE(p.GetAbrirCajonCierreTicket());
    EXPECT_EQ(p.GetSalon(), 0);

    TImpresora buscada;
    buscada.SetImpSistema("HP");
    // With true the search goes by system name and writes the code it finds, here HP to BAR. With
    // false it goes by the code already set: NOHAY fails although the system name is still HP, and
    // the failure leaves the code alone.
    EXPECT_TRUE(buscada.BuscarCodigo(*q_, true));
    EXPECT_EQ(buscada.GetCodigo(), "BAR");
    buscada.SetCodigo("NOHAY");
    EXPECT_FALSE(buscada.BuscarCodigo(*q_, false));
    EXPECT_EQ(buscada.GetCodigo(), "NOHAY");

    TImpresora copia;
    copia.Asignar(p);
    EXPECT_EQ(copia.GetCodigo(), "COC");
    EXPECT_EQ(copia.GetFormato(0), "t.fr3");
    EXPECT_EQ(copia.GetCopiasTicket(), 2);

    // p still holds the loaded values, 2 copies and t.fr3, so the checks show them going back to
    // the construction defaults instead of staying.
    p.Limpiar();
    EXPECT_EQ(p.GetCodigo(), "");
    EXPECT_EQ(p.GetImpSistema(), "");
    EXPECT_EQ(p.GetFormato(0), "");  // a cleared printer is a new one
    EXPECT_EQ(p.GetCopiasTicket(), 1);
}

TEST_F(DispositivosArticuloTest, KitchenDisplayDefaultsRowAndCopy) {
    // These defaults matter again after a load, because some stored values give way to them.
    TMonitorCocina nuevo;
    EXPECT_EQ(nuevo.GetTipoAviso(), 1);
    EXPECT_EQ(nuevo.GetUltHoraFinal(), 4);
    EXPECT_EQ(nuevo.GetAnchoComanda(), 270);
    EXPECT_EQ(nuevo.GetFuenteCabecera().Nombre, "Arial");
    EXPECT_EQ(nuevo.GetFuenteCabecera().Tamano, 11);
    EXPECT_EQ(nuevo.GetFuenteCabecera().Color, TMonitorCocina::ColorTextoVentana);

    // The row mixes usable and unusable values: an end hour of 0 and a header font without a name
    // but with size 30, next to a complete content font.
    t_.Exec("INSERT INTO MONITORCOCINA (CODMON_, DESCMON, ANCHOCOMANDA, ULTHORAFINAL, HEADERFONTNAME, "
            "HEADERFONTCOLOR, HEADERFONTSIZE, CONTENTFONTNAME, CONTENTFONTCOLOR, CONTENTFONTSIZE) "
            "VALUES ('M1', 'Pase', 300, 0, '', 255, 30, 'Tahoma', 255, 14);");
    TMonitorCocina m;
    m.SetCodigo("M1");
    ASSERT_EQ(m.Cargar(*q_), 1);
    EXPECT_EQ(m.GetAnchoComanda(), 300);
    // A stored 0 does not replace the default, so the result is 4.
    EXPECT_EQ(m.GetUltHoraFinal(), 4);
    EXPECT_EQ(m.GetFuenteCabecera().Nombre, "Arial");
    // The empty name rejects the size along with it: the row says 30, yet 11 stays. The content
    // font has a name, so its 14 is taken.
    EXPECT_EQ(m.GetFuenteCabecera().Tamano, 11);
    EXPECT_EQ(m.GetFuenteContenido().Nombre, "Tahoma");
    EXPECT_EQ(m.GetFuenteContenido().Tamano, 14);
    EXPECT_EQ(m.GetClave().AsString(), "M1");

    TMonitorCocina copia;
    copia.Asignar(m);
    EXPECT_EQ(copia.GetCodigo(), "M1");
    EXPECT_EQ(copia.GetFuenteContenido(), m.GetFuenteContenido());
    // Here false looks up by code and true by description. The code is emptied before the second
    // call, so the M1 checked afterwards can only come from the row described as Pase.
    EXPECT_TRUE(copia.BuscarCodigo(*q_, false));
    copia.SetDescripcion("Pase");
    copia.SetCodigo("");
    EXPECT_TRUE(copia.BuscarCodigo(*q_, true));
    EXPECT_EQ(copia.GetCodigo(), "M1");
}

// The row is filled from two sources: the reference's own codes, and the codes reached through the
// article handed to it. Without an article or a reference text nothing is inserted.
TEST_F(DispositivosArticuloTest, SupplierReferenceRowTakesTheArticlesCodes) {
    ArticuloConAdjuntos a;
    a->SubFamilia->SetCodigo("S1");
    a->SubFamilia->Familia->SetCodigo("F1");
    a->Iva->SetCodigo(3);
    a->Magnitud->SetCodigo("KG");
    a->Proveedor->SetCodigo("P9");
    TRefProveedor r;
    r.SetCodArticulo("A1");
    r.SetCodProveedor("P1");
    r.SetReferencia("REF-1");
    EXPECT_EQ(r.Insertar(*s_), 0);  // no article yet
    r.SetArticulo(a.get());
    EXPECT_FALSE(r.Existe(*q_));
    EXPECT_EQ(r.Insertar(*s_), 1);
    EXPECT_TRUE(r.Existe(*q_));
    // The first three parts, A1, P1 and REF-1, were set on r; KG, 3, S1, F1 and P9 come from the
    // article. In SQL, joining with a NULL gives NULL, so one missing column would spoil the whole
    // text.
    EXPECT_EQ(t_.Scalar("SELECT ARTICULO_ || PROVEEDOR_ || REFARTICULO_ || MAGNITUD_ || IVA_ || SUBFAMILIA_ || "
                        "FAMILIA_ || PROVEEDORHABITUAL_ FROM REFSPROVEEDOR"),
              "A1P1REF-1KG3S1F1P9");
    // The stored row has REF-1, so the look-up must take the reference text into account.
    r.SetReferencia("REF-2");
    EXPECT_FALSE(r.Existe(*q_));

    ArticuloConAdjuntos vacio;
    // A VAT code of 0 stands for none and is stored as NULL, like the empty unit, subfamily and
    // family. The usual supplier differs: it is stored as an empty string.
    vacio->Iva->SetCodigo(0);
    r.SetArticulo(vacio.get());
    EXPECT_EQ(r.Insertar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM REFSPROVEEDOR WHERE REFARTICULO_ = 'REF-2' AND MAGNITUD_ IS NULL AND "
                        "IVA_ IS NULL AND SUBFAMILIA_ IS NULL AND FAMILIA_ IS NULL AND PROVEEDORHABITUAL_ = ''"),
              "1");
    r.SetReferencia("");
    EXPECT_EQ(r.Insertar(*s_), 0);
}

// Needs no database, since copying and clearing work on the objects alone. Clearing also marks the
// supplier as new again.
TEST(ProveedorTest, CodeAndNameAreCopiedAndCleared) {
    TProveedor p;
    p.SetCodigo("P1");
    p.SetNombre("Suministros");
    TProveedor copia;
    copia.Asignar(p);
    EXPECT_EQ(copia.GetCodigo(), "P1");
    EXPECT_EQ(copia.TextoDescripcion(), "Suministros");
    copia.Limpiar();
    EXPECT_EQ(copia.GetCodigo(), "");
    EXPECT_TRUE(copia.GetNuevo());
    EXPECT_EQ(p.GetTabla(), "PROVEEDOR");
    EXPECT_EQ(p.GetLongitudCodigo(), 8);
}

}  // namespace
