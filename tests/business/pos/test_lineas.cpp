// The lines of a stored ticket and of a point-of-sale invoice rebuilt from
// their rows: plain lines, variants, set menus with their courses and the
// dishes' extras, extras of a line, packs, promotions and annulled lines.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/Grupo.h"
#include "business/catalogue/MenuTPV.h"
#include "business/catalogue/Pack.h"
#include "business/masterdata/Iva.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/promotions/Oferta.h"
#include "business/receivables/Turno.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Seeds only reference rows, without tickets or lines. PACK1 is both an ARTICULO and a PACK row,
// and the pack check depends on that pair. MENU1 is just an article here: its courses and dishes
// come from the ticket's own rows. CAMISA has three properties but no stored variant, so a test
// that needs one to match against inserts it itself.
void Catalogo(TestDatabase& t) {
    t.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('PLANO', 'Agua', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('CAMISA', 'Camisa', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('MENU1', 'Menu del dia', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('SOPA', 'Sopa', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('FILETE', 'Filete', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('QUESO', 'Queso', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('HAMB', 'Hamburguesa', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('PACK1', 'Pack desayuno', 1);"
           "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PACK1', 'Pack desayuno');"
           "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
           "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
           "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TEJIDO', 'Tejido');"
           "INSERT INTO ART_PROP VALUES ('CAMISA', 'TALLA');"
           "INSERT INTO ART_PROP VALUES ('CAMISA', 'COLOR');"
           "INSERT INTO ART_PROP VALUES ('CAMISA', 'TEJIDO');"
           "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (5, 1);"
           "INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, DTO) VALUES (5, 1, 10);");
}

// One value row of a line of ticket 1 (series 1, till 1).
std::string Valor(int numLin, const std::string& propiedad, const std::string& valor) {
    // The key (1, 1, 1), variant 4 and article CAMISA are fixed, so these rows only suit a CAMISA
    // line of that ticket. The arguments are pasted into the SQL unescaped and must not contain a
    // quote.
    return "INSERT INTO VAL_PROP_LINEAVENTA (CAJA_, SERIE_, TICKET_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, "
           "VALOR_, VALOR_LIN) VALUES (1, 1, 1, " +
           std::to_string(numLin) + ", '" + propiedad + "', 4, 'CAMISA', '" + valor + "', '" + valor + "');";
}

// Both strings are raw SQL: columnas and valores must list the same columns in the same order, and
// text values bring their own quotes. IVA_ is always 1, so every row points at the tax row that
// Catalogo inserts; call that first.
std::string Linea(int numLin, const std::string& columnas, const std::string& valores) {
    return "INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, NUM_LIN, IVA_, " + columnas + ") VALUES (1, 1, 1, " +
           std::to_string(numLin) + ", 1, " + valores + ");";
}

// Thirteen rows, NUM_LIN 0 to 12, that make eight lines: rows 3 to 5 belong to the menu of row 2,
// and rows 7 and 8 to the burger of row 6. NUM_LIN_REF and NUM_LIN_ANULADA hold row numbers, so
// inserting a row in the middle means renumbering the references after it and the positions the
// tests expect.
void TicketConLineas(TestDatabase& t) {
    Catalogo(t);
    t.Exec("INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (1, 1, 1);" +
           Linea(0, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, CUANTIADTO, BASE, RECARGO, CODIGOMENU, ESEXTRA",
                 "'PLANO', 'Agua', 2, 10, 3, 50, -2.6, '0', 0") +
           Linea(1, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, ESEXTRA", "'CAMISA', 'Camisa', 1, 20, 1, 0") +
           Valor(1, "TALLA", "M") + Valor(1, "COLOR", "ROJO") + Valor(1, "TEJIDO", "ALGODON") +
           Linea(2, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, CODIGOMENU, ESEXTRA",
                 "'MENU1', 'Menu del dia', 1, 12, 'MENU1', 0") +
           Linea(3, "ARTICULO_, CONCEPTO, CODIGOMENU, GRUPO, ESEXTRA, PARTEDEMENU",
                 "'SOPA', 'Sopa', 'MENU1', 'Primeros', 0, 'S'") +
           Linea(4, "ARTICULO_, CONCEPTO, CODIGOMENU, GRUPO, ESEXTRA, PARTEDEMENU",
                 "'FILETE', 'Filete', 'MENU1', 'Segundos', 0, 'S'") +
           Linea(5, "ARTICULO_, CONCEPTO, CODIGOMENU, GRUPO, ESEXTRA, NUM_LIN_REF, INCEXTRA",
                 "'QUESO', 'Queso', 'MENU1', 'Segundos', 1, 4, 1") +
           Linea(6, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, ESEXTRA", "'HAMB', 'Hamburguesa', 1, 8, 0") +
           Linea(7, "ARTICULO_, CONCEPTO, ESEXTRA, NUM_LIN_REF, INCEXTRA, GRUPOEXTRA_",
                 "'QUESO', 'Queso', 1, 6, 1, 'G1'") +
           Linea(8, "CONCEPTO, ESEXTRA, NUM_LIN_REF, INCEXTRA", "'Sin cebolla', 1, 6, 0.5") +
           Linea(9, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, ESEXTRA", "'PACK1', 'Pack desayuno', 1, 5, 0") +
           Linea(10, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, OFERTA_, ESEXTRA", "'PLANO', 'Agua', 1, 1, 5, 0") +
           Linea(11, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, LIN_ANULADA, NUM_LIN_ANULADA, ESEXTRA",
                 "'PLANO', 'Agua', -2, 10, 1, 0, 0") +
           Linea(12, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, NUM_LIN_ANULADA, ESEXTRA",
                 "'PLANO', 'Agua', 1, 1, 40, 0"));
}

// Takes the common base type, so tickets and invoices share it. It sets number and series but not
// the till; the tests that save lines set the till's code themselves.
void Clave(TDocumentoTPV& d, int numero, int serie) {
    d.SetNumero(numero);
    d.GetTurno().GetCaja().GetSerie().SetCodigo(serie);
}

}  // namespace

TEST(LineasTPVTest, TheTicketsRowsBecomeItsLines) {
    TestDatabase t;
    TicketConLineas(t);
    auto q = t.NewQuery();
    TTicket ticket;
    Clave(ticket, 1, 1);
    // Thirteen line rows, with CAMISA's counted once for each of its three values: 12 + 3 = 15.
    // The return value therefore counts rows read, not lines built.
    ASSERT_EQ(ticket.CargarLineas(*q), 15);  // a row per value of the variant line
    // An ASSERT, because the code below dereferences GetLinea(0) to GetLinea(7) without checking
    // them.
    ASSERT_EQ(ticket.GetNumPosiciones(), 8);

    // A plain line: its amounts as stored, total and surcharge rate derived.
    const TLineaVenta& plano = *ticket.GetLinea(0);
    EXPECT_EQ(plano.GetArticulo().GetCodigo(), "PLANO");
    // Quantity 2 at price 10 less the discount of 3 gives 17. The stored BASE of 50 plays no part
    // in it.
    EXPECT_DOUBLE_EQ(plano.GetImporteTotal(), 17);
    // The rate comes out positive although the stored amount is negative: 2.6 on a base of 50 is
    // 5.2 per cent.
    EXPECT_DOUBLE_EQ(plano.GetRecargo(), 5.2);
    // The line row only holds IVA_ 1; the 21 comes from the IVA table.
    EXPECT_DOUBLE_EQ(plano.GetArticulo().Iva->GetIva(), 21);
    EXPECT_EQ(plano.GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
    // This row stores CODIGOMENU '0', which must count as no menu, just like a missing code.
    EXPECT_EQ(plano.Menu, nullptr);
    EXPECT_EQ(plano.Compuesto, nullptr);

    // Three property values make one variant, added as the chosen one.
    const TLineaVenta& camisa = *ticket.GetLinea(1);
    const TDesglose* variante = camisa.GetArticulo().GetDesgloses().GetSeleccionado();
    ASSERT_NE(variante, nullptr);
    // The 4 comes from the value rows alone, since the catalogue has no DESGLOSE row for CAMISA.
    EXPECT_EQ(variante->GetDesglose(), 4);
    ASSERT_EQ(variante->GetNumValores(), 3);
    // The rows were inserted as size, colour, fabric, yet the values come out by property code:
    // COLOR, TALLA, TEJIDO. An index here therefore does not follow insertion order.
    EXPECT_EQ(variante->GetValor(0)->GetValor(), "ROJO");
    EXPECT_EQ(variante->GetValor(1)->GetValor(), "M");
    EXPECT_EQ(variante->GetValor(2)->GetValor(), "ALGODON");

    // The set menu with its two courses; the second dish has its extra.
    const TLineaVenta& menu = *ticket.GetLinea(2);
    ASSERT_NE(menu.Menu, nullptr);
    EXPECT_TRUE(menu.ConMenu);
    // The line's own PRECIO; the fixture stores no other price for the menu.
    EXPECT_DOUBLE_EQ(menu.Menu->GetPrecio(), 12);
    // One group for each distinct GRUPO among the dishes. The cheese row also says Segundos, but
    // it adds no third group.
    ASSERT_EQ(menu.Menu->GetNumGrupos(), 2);
    EXPECT_EQ(menu.Menu->GetGrupo(0)->Grupo, "Primeros");
    // Orden counts from 0, so the second course has 1.
    EXPECT_EQ(menu.Menu->GetGrupo(1)->Orden, 1);
    ASSERT_EQ(menu.Menu->GetGrupo(0)->GetNumArticulos(), 1);
    EXPECT_EQ(menu.Menu->GetGrupo(0)->GetArticulo(0)->GetCodigo(), "SOPA");
    const TArticulo& filete = *menu.Menu->GetGrupo(1)->GetArticulo(0);
    EXPECT_EQ(filete.GetCodigo(), "FILETE");
    // The cheese hangs from the steak because its NUM_LIN_REF is 4, the steak's row number, and
    // not from the menu line itself.
    ASSERT_EQ(filete.GetNumExtras(), 1);
    EXPECT_EQ(filete.GetExtra(0)->GetDescripcion(), "Queso");

    // Two extras, then the next line.
    const TLineaVenta& hamb = *ticket.GetLinea(3);
    ASSERT_EQ(hamb.GetArticulo().GetNumExtras(), 2);
    // What separates the two kinds is ARTICULO_: row 7 names QUESO and is an article extra, while
    // row 8 has only a CONCEPTO and becomes a comment.
    EXPECT_TRUE(hamb.GetArticulo().GetExtra(0)->EsArticulo());
    EXPECT_EQ(hamb.GetArticulo().GetExtra(0)->GrupoExtra, "G1");
    EXPECT_TRUE(hamb.GetArticulo().GetExtra(1)->EsComentario());
    EXPECT_EQ(hamb.GetArticulo().GetExtra(1)->GetDescripcion(), "Sin cebolla");
    // The comment's increment counts as well: 1 for the cheese plus 0.5 for the note.
    EXPECT_DOUBLE_EQ(hamb.GetArticulo().GetIncrementoExtras(), 1.5);

    const TLineaVenta& pack = *ticket.GetLinea(4);
    EXPECT_EQ(pack.GetArticulo().GetCodigo(), "PACK1");
    // Compuesto can hold different composites, a voucher for instance in the last test, so the
    // cast checks that a pack was built and not merely that something was.
    EXPECT_NE(dynamic_cast<const TPack*>(pack.Compuesto.get()), nullptr);

    const TLineaVenta& oferta = *ticket.GetLinea(5);
    // Row 10 only stores OFERTA_ 5; the type checked below is the TIPO_ of that offer in the
    // catalogue.
    ASSERT_NE(oferta.Oferta, nullptr);
    EXPECT_EQ(oferta.Oferta->GetCodigo(), 5);
    EXPECT_EQ(oferta.Oferta->GetTipoOferta(), TOferta::TipoDto);

    EXPECT_TRUE(ticket.GetLinea(6)->GetLinAnulada());
    EXPECT_EQ(ticket.GetLinea(6)->LineaAnulada, ticket.GetLinea(0));
    EXPECT_EQ(ticket.GetLinea(7)->LineaAnulada, nullptr);  // no line at position 40
    // GetNumLin gives the position in the list, 0 to 7, and not the stored NUM_LIN, which runs to
    // 12.
    for (int i = 0; i < ticket.GetNumPosiciones(); ++i) EXPECT_EQ(ticket.GetLinea(i)->GetNumLin(), i);
}

// Ticket 1 has rows but ticket 2 has none, so this also shows that the load filters by number. No
// rows is an ordinary result: it returns 0, adds nothing and leaves the query closed.
TEST(LineasTPVTest, ADocumentWithoutStoredLinesKeepsItsList) {
    TestDatabase t;
    TicketConLineas(t);
    auto q = t.NewQuery();
    TTicket ticket;
    Clave(ticket, 2, 1);
    EXPECT_EQ(ticket.CargarLineas(*q), 0);
    EXPECT_EQ(ticket.GetNumPosiciones(), 0);
    EXPECT_FALSE(q->Active());
}

// Here the variant has to be found among the stored ones by its values. TALLA M, COLOR ROJO and
// TEJIDO ALGODON fit only variant 2, as variant 1 differs in size. The value rows come in another
// order than the variant's, one has blanks around M and one spells Rojo in mixed case; none of
// this may prevent the match.
TEST(LineasTPVTest, TheInvoiceLineMatchesTheArticlesStoredVariant) {
    TestDatabase t;
    Catalogo(t);
    // Two stored variants, S and M, red cotton, with their values and stock.
    t.Exec("INSERT INTO ALMACEN (ALMACEN_) VALUES ('A1');"
           "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('TALLA', 'S');"
           "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('TALLA', 'M');"
           "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('COLOR', 'ROJO');"
           "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('TEJIDO', 'ALGODON');"
           "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A1', 1, 'CAMISA', 3);"
           "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A1', 2, 'CAMISA', 4);"
           "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'CAMISA');"
           "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'CAMISA');"
           "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'CAMISA');"
           "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'ROJO', 1, 'CAMISA');"
           "INSERT INTO DESG_PROP_VAL VALUES ('TEJIDO', 'ALGODON', 1, 'CAMISA');"
           "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 2, 'CAMISA');"
           "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'ROJO', 2, 'CAMISA');"
           "INSERT INTO DESG_PROP_VAL VALUES ('TEJIDO', 'ALGODON', 2, 'CAMISA');"
           "INSERT INTO LINEAFACTURA (FACTURA_, SERIE_, NUM_LIN, IVA_, ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, "
           "ESEXTRA, SERIE_TICKET, NUM_TICKET) VALUES (1, 1, 0, 1, 'CAMISA', 'Camisa', 1, 20, 0, 1, 7);"
           "INSERT INTO VAL_PROP_LINEAFACTURA VALUES (1, 1, 1, 0, 'TEJIDO', 0, 'CAMISA', 'ALGODON', 'ALGODON');"
           "INSERT INTO VAL_PROP_LINEAFACTURA VALUES (1, 1, 1, 0, 'TALLA', 0, 'CAMISA', ' M ', 'M');"
           "INSERT INTO VAL_PROP_LINEAFACTURA VALUES (1, 1, 1, 0, 'COLOR', 0, 'CAMISA', 'ROJO', 'Rojo');");
    auto q = t.NewQuery();
    TFacturaTPV factura;
    Clave(factura, 1, 1);
    // One invoice line read once for each of its three value rows, hence 3 rows and a single
    // position.
    ASSERT_EQ(factura.CargarLineas(*q), 3);
    ASSERT_EQ(factura.GetNumPosiciones(), 1);
    const TLineaVenta& l = *factura.GetLinea(0);
    const TConjuntoDesgloses& variantes = l.GetArticulo().GetDesgloses();
    ASSERT_NE(variantes.GetSeleccionado(), nullptr);
    EXPECT_EQ(variantes.GetSeleccionado()->GetDesglose(), 2);
    // Adds up the flags as 0 or 1. GetSeleccionado returns one variant and could not reveal a
    // second one left marked, so the total must be exactly 1.
    int seleccionadas = 0;
    for (int i = 0; i < variantes.GetNumDesgloses(); ++i) seleccionadas += variantes.GetDesglose(i)->Seleccionado;
    EXPECT_EQ(seleccionadas, 1);
    // The invoice row names ticket 7 of series 1 as its source, and that marks the line as coming
    // from a ticket.
    EXPECT_TRUE(l.DesdeTicket);
    EXPECT_EQ(l.NumTicket, 7);
}

// The rows of one ticket as "NUM_LIN,ARTICULO_,CONCEPTO,PARTEDEMENU,GRUPO,
// ESEXTRA,NUM_LIN_REF,NUM_LIN_ART;" in NUM_LIN order.
static std::string FilasLineas(TestDatabase& t, int ticket) {
    auto q = t.NewQuery();
    // Filters by ticket number alone, so a test must not store the same number under two series or
    // tills.
    q->SQL().Add("SELECT NUM_LIN, ARTICULO_, CONCEPTO, PARTEDEMENU, GRUPO, ESEXTRA, NUM_LIN_REF, NUM_LIN_ART FROM "
                 "LINEAVENTA WHERE TICKET_ = " + std::to_string(ticket) + " ORDER BY NUM_LIN");
    q->Open();
    std::string r;
    for (; !q->Eof(); q->Next()) {
        // NULL prints as "-" and an empty string as nothing, which keeps the two apart: a GRUPO of
        // "-" was never set, while ",," is a stored empty text.
        for (int i = 0; i < q->FieldCount(); ++i)
            r += (i ? "," : "") + (q->Fields(i).IsNull() ? std::string("-") : q->Fields(i).AsString());
        r += ";";
    }
    return r;
}

// Loads ticket 1, stores it as ticket 2, checks the raw rows and then loads them again. The raw
// check is needed because a numbering mistake shared by saving and loading would go unnoticed in
// the round trip.
TEST(LineasTPVTest, StoredLinesWithMenusExtrasAndCommentsReadBackInOrder) {
    TestDatabase t;
    TicketConLineas(t);
    auto q = t.NewQuery();
    TTicket ticket;
    Clave(ticket, 1, 1);
    ticket.GetTurno().GetCaja().SetCodigo(1);
    ASSERT_EQ(ticket.CargarLineas(*q), 15);
    // Changes only the key in memory. The lines are then saved as a second ticket, and the rows of
    // ticket 1 stay as they were.
    ticket.SetNumero(2);
    auto s = t.NewStatement();
    // Counts lines, not the thirteen rows written. The last column of the dump, NUM_LIN_ART, shows
    // the difference: rows 2 to 5 all carry 2, the position of the menu line they belong to.
    EXPECT_EQ(ticket.GuardarLineas(*s), 8);
    t.Tr().Commit();

    // The menu's dishes after their line, the dish's extra pointing at the
    // dish's row, the line's extras and comment pointing at the line's row
    // (only extra rows carry ESEXTRA).
    EXPECT_EQ(FilasLineas(t, 2),
              "0,PLANO,Agua,N,-,-,-,0;"
              "1,CAMISA,Camisa,N,-,-,-,1;"
              "2,MENU1,Menu del dia,N,-,-,-,2;"
              "3,SOPA,Sopa,S,Primeros,-,-,2;"
              "4,FILETE,Filete,S,Segundos,-,-,2;"
              "5,QUESO,Queso,N,Segundos,1,4,2;"
              "6,HAMB,Hamburguesa,N,-,-,-,3;"
              "7,QUESO,Queso,N,,1,6,3;"
              "8,-,Sin cebolla,N,,1,6,3;"
              "9,PACK1,Pack desayuno,N,-,-,-,4;"
              "10,PLANO,Agua,N,-,-,-,5;"
              "11,PLANO,Agua,N,-,-,-,6;"
              "12,PLANO,Agua,N,-,-,-,7;");
    // The variant is stored as one row for each value, under the NUM_LIN of its line.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VAL_PROP_LINEAVENTA WHERE TICKET_ = 2 AND NUM_LIN = 1"), "3");
    // Row 11 still refers to row 0, the water line it annuls.
    EXPECT_EQ(t.Scalar("SELECT NUM_LIN_ANULADA FROM LINEAVENTA WHERE TICKET_ = 2 AND NUM_LIN = 11"), "0");

    // Read back, the stored ticket is the ticket that was stored.
    TTicket leido;
    Clave(leido, 2, 1);
    // The same 15 as for ticket 1: thirteen rows, with the variant's row repeated for its three
    // values.
    ASSERT_EQ(leido.CargarLineas(*q), 15);
    ASSERT_EQ(leido.GetNumPosiciones(), 8);
    ASSERT_NE(leido.GetLinea(2)->Menu, nullptr);
    ASSERT_EQ(leido.GetLinea(2)->Menu->GetNumGrupos(), 2);
    // Follows the deepest chain, from menu to second course to dish to extra. It only holds if row
    // 5 was saved with the steak's new row number as its reference.
    EXPECT_EQ(leido.GetLinea(2)->Menu->GetGrupo(1)->GetArticulo(0)->GetExtra(0)->GetDescripcion(), "Queso");
    const TArticulo& hamb = leido.GetLinea(3)->GetArticulo();
    ASSERT_EQ(hamb.GetNumExtras(), 2);
    // The extras group has its own column, GRUPOEXTRA_, apart from the GRUPO that the dump shows
    // empty for this row.
    EXPECT_EQ(hamb.GetExtra(0)->GrupoExtra, "G1");
    EXPECT_EQ(hamb.GetExtra(1)->GetDescripcion(), "Sin cebolla");
    EXPECT_EQ(leido.GetLinea(1)->GetArticulo().GetDesgloses().GetSeleccionado()->GetNumValores(), 3);
}

// Saving the lines is what issues the vouchers, and only for a new ticket; otherwise storing a
// ticket again would hand the customer the same vouchers twice.
TEST(LineasTPVTest, AVoucherSoldOnANewTicketIssuesOneVoucherPerUnitWithItsExpiry) {
    TestDatabase t;
    Catalogo(t);
    // BONO10 exists as an article, so it can be sold, and as a voucher valid for 30 days that
    // covers 10 units of PLANO.
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (30, 'Cliente');"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('BONO10', 'Bono 10 cafes', 1);"
           "INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('BONO10', 'Bono 10 cafes', 30);"
           "INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('BONO10', 'PLANO', 10);");
    // One round of the loop: que labels its failures, nuevo is the flag under test and bonos the
    // number of vouchers expected.
    struct TCaso {
        const char* que;
        bool nuevo;
        TTablaLineasTPV tabla;
        int bonos;
    };
    const TCaso casos[] = {
        {"a new ticket", true, TTablaLineasTPV::LineaVenta, 3},
        {"a ticket stored before", false, TTablaLineasTPV::LineaVenta, 0},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.que);
        // Both rounds store ticket 9 of series 2 and the check counts the whole CLIBONO table, so
        // without this the second round would still find the three vouchers of the first.
        t.Exec("DELETE FROM ARTCLIBONO; DELETE FROM CLIBONO; DELETE FROM LINEAVENTA");
        TTicket ticket;
        Clave(ticket, 9, 2);
        ticket.GetTurno().GetCaja().SetCodigo(1);
        ticket.GetCliente().SetCodigo(30);
        // The only input that differs between the two rounds.
        ticket.SetNuevo(c.nuevo);
        auto linea = std::make_unique<TLineaVenta>();
        linea->GetArticulo().SetCodigo("BONO10");
        // Three units must give three separate vouchers, not one voucher for 30 coffees.
        linea->SetCantidad(3);
        auto bono = std::make_unique<TBono>();
        bono->SetCodigo("BONO10");
        auto q = t.NewQuery();
        // Cargar looks the voucher up by the code set just before, and has to run while bono still
        // owns the object: the move below leaves it empty.
        ASSERT_EQ(bono->Cargar(*q), 1);
        linea->Compuesto = std::move(bono);
        ticket.AgregarLinea(std::move(linea));
        auto s = t.NewStatement();
        ticket.GuardarLineas(*s);
        t.Tr().Commit();
        EXPECT_EQ(t.Count("CLIBONO"), c.bonos);
        // Without vouchers there is no expiry or content to check.
        if (c.bonos == 0) continue;
        // Today plus the 30 days of DIASCADUCIDAD, written in the same form as the stored date
        // because the query compares it as text.
        const std::string caduca = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + 30);
        // DISTINCT makes sure that each voucher has its own identifier. The remark reads series
        // first and then number, so ticket 9 of series 2 is 2/9.
        EXPECT_EQ(t.Scalar("SELECT COUNT(DISTINCT IDCLIBONO_) FROM CLIBONO WHERE CLIENTE_ = 30 AND TICKET_ = 9 AND "
                           "SERIE_ = 2 AND OBSERVACIONES = 'Ticket 2/9' AND FECHACADUCIDAD = '" + caduca + "'"),
                  "3");
        // Each voucher carries its own balance of 10, the FACTOR of ARTBONO, not multiplied by the
        // three units sold.
        EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM ARTCLIBONO WHERE ARTICULO_ = 'PLANO' AND UDS = 10"), "3");
    }
}
