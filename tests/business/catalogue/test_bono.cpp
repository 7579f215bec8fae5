// Voucher packs and the customer vouchers issued from them: the next free
// voucher id per branch and block, issue on a ticket and on an invoice,
// loading a voucher, consumption, deleting a voucher, and the voucher
// pack's own insert, load, update, delete and copy.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "business/catalogue/Bono.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/business/catalogue/CompuestoPrueba.h"

namespace {

// Follows a voucher from choosing its id to issue, loading, consumption and deletion, and then the
// storage and copying of the pack it is issued from. The order of calls matters:
// SiguienteIdCliBono leaves the id in the object, SetCampoDocumento chooses the document column,
// and InsertarCliBono writes the voucher with one row per component. Reads mostly go into a fresh
// TBono, so values left in the writing object cannot hide a failed load. The database, query and
// statement come from the base fixture, and many results are also checked directly in SQL.
class BonoTest : public compuestoprueba::CompuestoTest {
protected:
    // Voucher pack B1 "Diez cafes" valid for the given days: C1 x10, C3 x2.
    void LlenarBono(TBono& b, int dias = 30) {
        b.SetCodigo("B1");
        b.SetNombre("Diez cafes");
        b.SetPrecio(15);
        b.SetDiasCaducidad(dias);
        // The component's factor carries the units granted: the 10 of C1 is what an issued voucher
        // stores in UDS.
        for (auto [codigo, unidades] : {std::pair{"C1", 10.0}, {"C3", 2.0}}) {
            TArticulo& c = b.NuevoComponente();
            c.SetCodigo(codigo);
            c.SetFactor(unidades);
        }
    }
    // Fills in the key column alone, which is enough for the id search; an empty list runs no
    // script.
    void InsertarIds(const std::vector<int64_t>& ids) {
        std::string script;
        for (int64_t id : ids) script += "INSERT INTO CLIBONO (IDCLIBONO_) VALUES (" + std::to_string(id) + ");";
        if (!script.empty()) t_.Exec(script);
    }
};

TEST_F(BonoTest, NextCustomerVoucherId) {
    struct Caso {
        const char* nombre;
        std::vector<int64_t> ids;
        int bloque, delegacion;
        int64_t esperado;
    };
    // With a branch, block n starts at n * 1000000 + 1 and the lowest free id inside it is taken:
    // for block 2, ids 2000001 and 2000002 are used, so 2000003 is next, and 5 and 3000001 do not
    // count. With branch 0 or -1 the block is ignored and the search starts at 1 over all ids.
    const Caso casos[] = {
        {"no voucher, no branch", {}, 3, 0, 1},
        {"no voucher, branch -1", {}, 3, -1, 1},
        {"no voucher, branch 5 block 2", {}, 2, 5, 2000001},
        {"gap at 3", {1, 2, 4}, 0, 0, 3},
        {"no gap", {1, 2, 3}, 0, 0, 4},
        {"ids of other blocks count without branch", {1, 2000001}, 2, 0, 2},
        {"within the block, other blocks ignored", {5, 2000001, 2000002, 3000001}, 2, 5, 2000003},
        {"gap at the start of the block", {2000002, 2000003}, 2, 5, 2000001},
        {"block 0 of a branch", {1, 2}, 0, 7, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one database, so ids left by the previous case would shift the expected
        // gap.
        t_.Exec("DELETE FROM CLIBONO;");
        InsertarIds(c.ids);
        TBono b;
        EXPECT_EQ(b.SiguienteIdCliBono(*s_, c.bloque, c.delegacion), c.esperado);
        // The id is both returned and kept in the object, where InsertarCliBono later picks it up.
        EXPECT_EQ(b.GetIdCliBono(), c.esperado);
    }
}

TEST_F(BonoTest, AFullBlockIsAnErrorNotATakenId) {
    // Block 4 holds every id from 4,000,001 to 4,999,999.
    t_.Exec("SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 4000001; BEGIN\n"
            "  WHILE (I <= 4999999) DO BEGIN INSERT INTO CLIBONO (IDCLIBONO_) VALUES (:I); I = I + 1; END\n"
            "END^\n"
            "SET TERM ; ^\n");
    TBono b;
    // A recognisable value, so that the check after the exception shows that a failed search
    // leaves the held id alone.
    b.SetIdCliBono(77);
    try {
        b.SiguienteIdCliBono(*s_, 4, 1);
        FAIL() << "a full block gave an id";
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("bloque 4"), std::string::npos) << e.what();
    }
    EXPECT_EQ(b.GetIdCliBono(), 77);
    // The next block is free.
    EXPECT_EQ(b.SiguienteIdCliBono(*s_, 5, 1), 5000001);
}

TEST_F(BonoTest, BlockNumbersOutOfRange) {
    TBono b;
    EXPECT_THROW(b.SiguienteIdCliBono(*s_, -1, 3), rtl::Exception);
    // Block 2148 would start at 2148000001, above the 32-bit limit of 2147483647. Block 2147 still
    // fits, though it is cut short by that limit.
    EXPECT_THROW(b.SiguienteIdCliBono(*s_, 2148, 3), rtl::Exception);
    // The last block ends at the largest id.
    EXPECT_EQ(b.SiguienteIdCliBono(*s_, 2147, 3), 2147000001);
}

TEST_F(BonoTest, IssueOnATicketAndOnAnInvoiceUsesTheColumnOfTheDocument) {
    struct Caso {
        TDocumentoBono documento;
        const char* columna;
        const char* otra;
        const char* docVenta;
    };
    // Each case names the column that must receive the number and the one that must stay NULL,
    // since a voucher belongs to one kind of document.
    const Caso casos[] = {{TDocumentoBono::Ticket, "TICKET_", "FACTURA_", "TICKET"},
                          {TDocumentoBono::Factura, "FACTURA_", "TICKET_", "FACTURA"}};
    int cliente = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.columna);
        TBono b;
        LlenarBono(b);
        // The voucher of the first pass stays in the table, so the second pass gets the following
        // id of block 1.
        int id = b.SiguienteIdCliBono(*s_, 1, 2);
        b.SetCampoDocumento(c.documento);
        b.SetFechaCaducidad(rtl::IncDay(rtl::Date(), 30));
        b.SetSerie(3);
        b.SetNumDocumento(1234);
        b.SetDelegacion(2);
        b.SetObservaciones("Emitido en el documento 3/1234");
        // Taken before the issue as a lower bound for the stored date. Date values count days, so
        // 1.0 / 86400 in the check below allows one second for rounding in storage.
        rtl::TDateTime antes = rtl::Now();
        // Returns the number of article rows written, here C1 and C3. The client number is raised
        // in this call, and the SQL check below relies on the new value.
        EXPECT_EQ(b.InsertarCliBono(*s_, ++cliente), 2);

        std::string donde = " FROM CLIBONO WHERE IDCLIBONO_ = " + std::to_string(id);
        EXPECT_EQ(Valor(std::string("SELECT ") + c.columna + donde), "1234");
        EXPECT_EQ(Valor(std::string("SELECT ") + c.otra + donde), "NULL");
        EXPECT_EQ(Valor("SELECT CLIENTE_ || '/' || BONO_ || '/' || NOMBRE || '/' || SERIE_ || '/' || DELEGACION" +
                        donde),
                  std::to_string(cliente) + "/B1/Diez cafes/3/2");
        EXPECT_DOUBLE_EQ(Numero("SELECT FECHACADUCIDAD" + donde), rtl::IncDay(rtl::Date(), 30));
        // No issue date held: the moment of the issue.
        EXPECT_GE(Numero("SELECT FECHA" + donde), antes - 1.0 / 86400);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM ARTCLIBONO WHERE IDCLIBONO_ = " + std::to_string(id)), "2");
        EXPECT_DOUBLE_EQ(Numero("SELECT UDS FROM ARTCLIBONO WHERE ARTICULO_ = 'C1' AND IDCLIBONO_ = " +
                                std::to_string(id)),
                         10);

        TBono leido;
        EXPECT_EQ(leido.CargarCliBono(*q_, id), 2);
        EXPECT_EQ(leido.GetDocumento(), c.documento);
        EXPECT_EQ(leido.GetDocVenta(), c.docVenta);
        EXPECT_EQ(leido.GetNumDocumento(), 1234);
        EXPECT_EQ(leido.GetSerie(), 3);
        EXPECT_EQ(leido.GetDelegacion(), 2);
        EXPECT_EQ(leido.GetObservaciones(), "Emitido en el documento 3/1234");
        EXPECT_EQ(leido.GetCodigo(), "B1");
        EXPECT_EQ(leido.GetIdCliBono(), id);
        EXPECT_FALSE(leido.GetConsumido());
        EXPECT_TRUE(leido.GetCargado());
    }
    EXPECT_EQ(t_.Count("CLIBONO"), 2);
}

TEST_F(BonoTest, IssueWithoutDocumentKindOrArticles) {
    TBono b;
    LlenarBono(b, 0);
    b.SiguienteIdCliBono(*s_, 0, 0);
    // No document kind has been chosen, so there is no column for the number; the call must fail
    // before any row is written.
    EXPECT_THROW(b.InsertarCliBono(*s_, 1), rtl::Exception);
    EXPECT_EQ(t_.Count("CLIBONO"), 0);

    b.SetCampoDocumento(TDocumentoBono::Ticket);
    b.LimpiarComponentes();
    // The result 0 counts articles, not vouchers: the CLIBONO row is still written. The id
    // obtained before the failed attempt is still held and is used here.
    EXPECT_EQ(b.InsertarCliBono(*s_, 1), 0);
    EXPECT_EQ(t_.Count("CLIBONO"), 1);
    EXPECT_EQ(t_.Count("ARTCLIBONO"), 0);
    // No expiry date was set and the pack's validity is 0 days, so the voucher has no expiry.
    EXPECT_EQ(Valor("SELECT FECHACADUCIDAD FROM CLIBONO"), "NULL");

    TBono leido;
    // A voucher without articles still returns 1, which keeps it apart from the 0 of a voucher
    // that does not exist.
    EXPECT_EQ(leido.CargarCliBono(*q_, 1), 1);
    EXPECT_EQ(leido.GetNumComponentes(), 0);
}

TEST_F(BonoTest, ConsumptionLowersWhatIsLeft) {
    // The ERP keeps what is consumed of a voucher up to date from its
    // consumption rows: the units consumed per article, and the voucher
    // marked consumed once nothing is left of any of its articles.
    t_.Exec(R"(SET TERM ^ ;
CREATE TRIGGER CONSUMO_ARTCLIBONO_AI FOR CONSUMO_ARTCLIBONO AFTER INSERT AS
BEGIN
    UPDATE ARTCLIBONO SET UDS_CONSUMIDAS = COALESCE(UDS_CONSUMIDAS, 0) + COALESCE(NEW.UDS, 0)
     WHERE IDCLIBONO_ = NEW.IDCLIBONO_ AND ARTICULO_ = NEW.ARTICULO_;
    UPDATE CLIBONO SET CONSUMIDO = 1
     WHERE IDCLIBONO_ = NEW.IDCLIBONO_
       AND NOT EXISTS (SELECT 1 FROM ARTCLIBONO A WHERE A.IDCLIBONO_ = NEW.IDCLIBONO_
                       AND COALESCE(A.UDS_CONSUMIDAS, 0) < COALESCE(A.UDS, 0));
END^
SET TERM ; ^
)");
    TBono b;
    LlenarBono(b);
    int id = b.SiguienteIdCliBono(*s_, 0, 0);
    b.SetCampoDocumento(TDocumentoBono::Ticket);
    b.InsertarCliBono(*s_, 7);

    TBono v;
    ASSERT_EQ(v.CargarCliBono(*q_, id), 2);
    for (int i = 0; i < v.GetNumComponentes(); ++i)
        v.GetComponente(i)->SetUnidadesConsumidas(v.GetComponente(i)->GetCodigo() == "C1" ? 3 : 0);
    // An id of 0 means the voucher held by the object. The trigger adds the 3 units to C1, leaving
    // 10 - 3 = 7, while C3 keeps its 2, so the voucher is not yet consumed.
    v.InsertarConsumo(*s_, "V01", 0);
    EXPECT_EQ(Valor("SELECT VENDEDOR_ FROM CONSUMO_ARTCLIBONO WHERE ARTICULO_ = 'C1'"), "V01");
    EXPECT_DOUBLE_EQ(Numero("SELECT UDS FROM CONSUMO_ARTCLIBONO WHERE ARTICULO_ = 'C1'"), 3);

    TBono despues;
    ASSERT_EQ(despues.CargarCliBono(*q_, id), 2);
    for (int i = 0; i < despues.GetNumComponentes(); ++i) {
        const TArticulo& c = *despues.GetComponente(i);
        double queda = c.GetFactor() - c.GetUnidadesConsumidas();
        EXPECT_DOUBLE_EQ(queda, c.GetCodigo() == "C1" ? 7 : 2) << c.GetCodigo();
    }
    EXPECT_FALSE(despues.GetConsumido());

    // Using up what is left marks the voucher consumed.
    despues.GetComponente(0)->SetUnidadesConsumidas(despues.GetComponente(0)->GetCodigo() == "C1" ? 7 : 2);
    despues.GetComponente(1)->SetUnidadesConsumidas(despues.GetComponente(1)->GetCodigo() == "C1" ? 7 : 2);
    // What is written is the units of this consumption, not the running total. C1 was loaded with
    // 3 already consumed and is overwritten with 7, so the trigger reaches 3 + 7 = 10; C3 goes
    // from 0 to 2. Setting C1 to the total of 10 would count the first 3 twice.
    despues.InsertarConsumo(*s_, "V01", id);
    TBono agotado;
    agotado.CargarCliBono(*q_, id);
    EXPECT_TRUE(agotado.GetConsumido());
}

TEST_F(BonoTest, LoadingAVoucherThatDoesNotExistChangesNothing) {
    TBono b;
    LlenarBono(b);
    b.SetIdCliBono(55);
    b.SetObservaciones("sin tocar");
    // There are no vouchers in the table, so the load returns 0 and must not overwrite the fields
    // already held.
    EXPECT_EQ(b.CargarCliBono(*q_, 0), 0);
    EXPECT_EQ(b.GetCodigo(), "B1");
    EXPECT_EQ(b.GetIdCliBono(), 55);
    EXPECT_EQ(b.GetObservaciones(), "sin tocar");
    EXPECT_EQ(b.GetDiasCaducidad(), 30);
    // The component list is the exception: the two components added by LlenarBono are gone after
    // the failed load.
    EXPECT_EQ(b.GetNumComponentes(), 0);
}

TEST_F(BonoTest, DeletingAVoucherTakesItsRowsSoAReusedIdStartsEmpty) {
    TBono b;
    LlenarBono(b);
    int id = b.SiguienteIdCliBono(*s_, 0, 0);
    b.SetCampoDocumento(TDocumentoBono::Factura);
    b.InsertarCliBono(*s_, 7);
    b.GetComponente(0)->SetUnidadesConsumidas(1);
    // Gives the voucher a consumption row, so the deletion has all three tables to clear.
    b.InsertarConsumo(*s_, "V01", 0);

    // Again 0 stands for the held id. Besides deleting the rows, the call resets the object to a
    // new, empty one.
    EXPECT_EQ(b.EliminarCliBono(*s_, 0), 1);
    EXPECT_TRUE(b.GetNuevo());
    EXPECT_EQ(b.GetCodigo(), "");
    EXPECT_EQ(b.GetIdCliBono(), 0);
    EXPECT_EQ(t_.Count("CLIBONO"), 0);
    EXPECT_EQ(t_.Count("ARTCLIBONO"), 0);
    EXPECT_EQ(t_.Count("CONSUMO_ARTCLIBONO"), 0);

    TBono otro;
    otro.SetCodigo("B2");
    // The search fills gaps, so a deleted id is handed out again. Any article or consumption row
    // left behind would then belong to this new voucher.
    EXPECT_EQ(otro.SiguienteIdCliBono(*s_, 0, 0), id);
    otro.SetCampoDocumento(TDocumentoBono::Ticket);
    otro.InsertarCliBono(*s_, 8);
    TBono leido;
    EXPECT_EQ(leido.CargarCliBono(*q_, id), 1);
    EXPECT_EQ(leido.GetNumComponentes(), 0);
}

TEST_F(BonoTest, VoucherPackInsertLoadUpdateDelete) {
    {
        TBono b;
        LlenarBono(b);
        EXPECT_EQ(b.Insertar(*s_), 1);
    }
    // One Insertar writes to three tables: the pack in BONO, its components in ARTBONO and its own
    // article in ARTICULO.
    EXPECT_EQ(Valor("SELECT NOMBRE || '/' || DIASCADUCIDAD FROM BONO WHERE BONO_ = 'B1'"), "Diez cafes/30");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM ARTBONO WHERE BONO_ = 'B1'"), "2");
    // The own article with the voucher defaults: no family or subfamily.
    EXPECT_EQ(Valor("SELECT COALESCE(FAMILIA_, '-') || '/' || COALESCE(SUBFAMILIA_, '-') || '/' || IVA_ || '/' || "
                    "MAGNITUD_ FROM ARTICULO WHERE ARTICULO_ = 'B1'"),
              "-/-/21/U");
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'B1'"), 0);

    TBono b;
    b.SetCodigo("B1");
    ASSERT_TRUE(b.Existe(*q_));
    EXPECT_EQ(b.Cargar(*q_), 2);
    EXPECT_EQ(b.GetDiasCaducidad(), 30);
    EXPECT_DOUBLE_EQ(b.GetPrecio(), 15);
    ASSERT_EQ(b.GetNumComponentes(), 2);
    // The cost is worked out from the loaded components, 10 units at 2 plus 2 units at 0.25,
    // giving 20.5, although the pack's own article is stored with a cost of 0.
    EXPECT_DOUBLE_EQ(b.CalcularCoste(), 2 * 10 + 0.25 * 2);

    b.SetDiasCaducidad(60);
    b.LimpiarComponentes();
    b.NuevoComponente().SetCodigo("C2");
    // The stored components are replaced by the current list, so C1 and C3 disappear and C2
    // remains.
    EXPECT_EQ(b.Actualizar(*s_), 1);
    EXPECT_EQ(Valor("SELECT DIASCADUCIDAD FROM BONO WHERE BONO_ = 'B1'"), "60");
    EXPECT_EQ(Valor("SELECT LIST(ARTICULO_) FROM ARTBONO WHERE BONO_ = 'B1'"), "C2");

    TBono guardado;
    guardado.SetCodigo("B1");
    // Loading the components also brings the pack's name and validity, without a call to Cargar.
    guardado.CargarComponentes(*q_);
    EXPECT_EQ(guardado.GetNombre(), "Diez cafes");
    EXPECT_EQ(guardado.GetDiasCaducidad(), 60);
    ASSERT_EQ(guardado.GetNumComponentes(), 1);
    EXPECT_FALSE(guardado.GetComponente(0)->GetAfectaStock());

    EXPECT_EQ(b.Eliminar(*s_), 1);
    EXPECT_EQ(t_.Count("BONO"), 0);
    EXPECT_EQ(t_.Count("ARTBONO"), 0);
    // Deleting the pack removes its BONO and ARTBONO rows but keeps the article.
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'B1'"), "Diez cafes");

    t_.Exec("INSERT INTO BONO VALUES ('B3', 'Sin articulos', 0);");
    TBono vacio;
    vacio.SetCodigo("B3");
    // As with vouchers, a pack that exists without articles returns 1 while its component list is
    // empty.
    EXPECT_EQ(vacio.Cargar(*q_), 1);
    EXPECT_EQ(vacio.GetNumComponentes(), 0);
}

TEST_F(BonoTest, CopyTakesTheValidityOnlyAsAVoucherPack) {
    TBono origen;
    LlenarBono(origen, 45);
    origen.SetIdCliBono(9);
    TBono copia;
    copia.Asignar(origen);
    EXPECT_EQ(copia.GetDiasCaducidad(), 45);
    // The voucher id belongs to one issued voucher, so the copy starts without it.
    EXPECT_EQ(copia.GetIdCliBono(), 0);
    EXPECT_EQ(copia.GetNumComponentes(), 2);

    TBono comoPack;
    // Seen as packs on both sides, the copy takes the shared data such as the code but leaves the
    // validity at 0.
    static_cast<TPack&>(comoPack).Asignar(static_cast<const TPack&>(origen));
    EXPECT_EQ(comoPack.GetDiasCaducidad(), 0);
    EXPECT_EQ(comoPack.GetCodigo(), "B1");

    // Clearing goes back to the voucher defaults rather than to blank values: no family, and VAT
    // code 21 as in the article stored by Insertar.
    origen.Limpiar();
    EXPECT_EQ(origen.GetDiasCaducidad(), 0);
    EXPECT_EQ(origen.GetIdCliBono(), 0);
    EXPECT_EQ(origen.GetArticulo().Familia->GetCodigo(), "");
    EXPECT_EQ(origen.GetArticulo().GetIvaCompra().GetCodigo(), 21);
}

}  // namespace
