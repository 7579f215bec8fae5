/*
 * Keeps the due dates of point-of-sale invoices and tickets in one table, where either FACTURA_ or
 * TICKET_ carries the document number. The class of FDocumento decides which column is used:
 * Insertar checks it first, and InsertarTipo and SiguienteNumero then build their SQL from it.
 * Cargar works the other way round, deducing the class from whichever column is filled and
 * creating the document to match. The paid flag has its own update, which MarcarPagado uses after
 * setting it.
 */
#include "business/receivables/VencimientoTPV.h"

#include "business/core/CamposBD.h"
#include "business/receivables/MvtoCarteraCobro.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

TVencimientoTPV::TVencimientoTPV() : FCliente(std::make_unique<TCliente>()) {}

TVencimientoTPV::~TVencimientoTPV() = default;

std::unique_ptr<TMovimientoCartera> TVencimientoTPV::CrearMovimiento() const {
    return std::make_unique<TMvtoCarteraCobro>();
}

void TVencimientoTPV::LeerDeDataSet(db::Query& ds) { LeerComun(ds, false); }

int TVencimientoTPV::Insertar(db::Statement& s) {
    // InsertarTipo reads FDocumento without testing it, so it depends on this check having passed
    // before the base insertion starts.
    if (!FDocumento || (FDocumento->GetClase() != TClaseDocumento::FacturaTPV &&
                        FDocumento->GetClase() != TClaseDocumento::Ticket))
        throw rtl::Exception("El vencimiento de TPV no está asociado a ninguna factura ni ticket");
    return TVencimiento::Insertar(s);
}

int TVencimientoTPV::InsertarTipo(db::Statement& s) {
    // After the check in Insertar two classes remain, so whatever is not FacturaTPV is a ticket.
    const bool factura = FDocumento->GetClase() == TClaseDocumento::FacturaTPV;
    // The same name serves as column, as parameter and in the binding below. Ticket 15 fills
    // TICKET_ with 15, and FACTURA_ does not appear in the statement.
    const std::string columna = factura ? "FACTURA_" : "TICKET_";
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO VENCIMIENTOTPV (CLIENTE_, SERIE_, CAJA_, " + columna + ", NUMERO,VENCIMIENTO_,COBRADO) VALUES "
                "(:CLIENTE_,:SERIE_,:CAJA_,:" + columna + ",:NUMERO,:VENCIMIENTO_,:COBRADO)");
    // The customer code comes from the document, not from FCliente: a change made through
    // GetCliente does not reach this row.
    s.ParamByName("CLIENTE_").SetInteger(FDocumento->Cliente);
    CamposBD::EnteroONulo(s.ParamByName("SERIE_"), FDocumento->Serie > 0 ? FDocumento->Serie : 0);
    CamposBD::EnteroONulo(s.ParamByName("CAJA_"), FDocumento->Caja > 0 ? FDocumento->Caja : 0);
    CamposBD::EnteroONulo(s.ParamByName(columna), FDocumento->Numero > 0 ? FDocumento->Numero : 0);
    s.ParamByName("NUMERO").SetInteger(FNumero);
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    s.ParamByName("COBRADO").SetString(std::string(1, FCobrado ? FCobrado : 'N'));
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}

int TVencimientoTPV::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT VTO.VENCIMIENTO_, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, VTO.REMESADO, VTO.TIPOPAGO, "
                "VTO.REMESA_, VTO.CAJA_, VTO.SERIE_, VTO.FACTURA_, VTO.TICKET_, VTO.NUMERO, VTO.TERCERO_, "
                "VTO.NOMTERCERO, VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, VTO.REFERENCIA, VTO.DEVUELTO, "
                "VTO.CID,");
    // A due date joins an invoice, a ticket or neither, so both joins are outer. The invoice's
    // closing date wins and the ticket's is taken when that one is null.
    q.SQL().Add("COALESCE(CAST(F.FECHACIERRE AS DATE), CAST(T.FECHACIERRE AS DATE)) AS FECHAFACTURA");
    q.SQL().Add("FROM VIEW_VENCIMIENTOS VTO");
    q.SQL().Add("LEFT OUTER JOIN FACTURA F ON F.CAJA_=VTO.CAJA_ AND F.SERIE_=VTO.SERIE_ AND F.FACTURA_=VTO.FACTURA_");
    q.SQL().Add("LEFT OUTER JOIN TICKET T ON T.CAJA_=VTO.CAJA_ AND T.SERIE_=VTO.SERIE_ AND T.TICKET_=VTO.TICKET_");
    q.SQL().Add("WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_");
    return CargarFila(q, false, [this](db::Query& ds) {
        const std::string pagado = rtl::Trim(ds.FieldByName("COBRO_PAGO").AsString());
        FCobrado = pagado.empty() ? '\0' : pagado[0];
        // The view gives the party as text. A code that is not a number becomes 0, so "12 " loads
        // as 12 and an empty text as 0.
        const int32_t cliente = rtl::StrToIntDef(rtl::Trim(ds.FieldByName("TERCERO_").AsString()), 0);
        // This one flag picks both the class and the number column below, so they cannot disagree;
        // a row with both numbers filled is read as an invoice.
        const bool factura = !ds.FieldByName("FACTURA_").IsNull();
        if (factura || !ds.FieldByName("TICKET_").IsNull()) {
            auto d = std::make_unique<TDocumentoCartera>(factura ? TClaseDocumento::FacturaTPV : TClaseDocumento::Ticket);
            d->Fecha = ds.FieldByName("FECHAFACTURA").AsDateTime();
            d->Numero = ds.FieldByName(factura ? "FACTURA_" : "TICKET_").AsInteger();
            d->Serie = ds.FieldByName("SERIE_").AsInteger();
            d->Caja = ds.FieldByName("CAJA_").AsInteger();
            d->Cliente = cliente;
            d->NombreTercero = ds.FieldByName("NOMTERCERO").AsString();
            d->CuentaTercero = ds.FieldByName("CTACONTABLE").AsString();
            AdoptarDocumento(std::move(d));
        }
        // The customer is filled from the row whether or not a document was built above.
        FCliente->SetCodigo(cliente);
        FCliente->SetNombre(ds.FieldByName("NOMTERCERO").AsString());
        FCliente->SetCtaContable(ds.FieldByName("CTACONTABLE").AsString());
    });
}

int32_t TVencimientoTPV::SiguienteNumero(db::Query& q) {
    // With no document this is false, and the search runs on factura_ with till, series and number
    // all 0.
    const bool ticket = FDocumento && FDocumento->GetClase() == TClaseDocumento::Ticket;
    const std::string columna = ticket ? "ticket_" : "factura_";
    // The parameter stays :factura_ even when the column is ticket_, so the call below passes the
    // number the same way for both classes.
    const std::string sql = "SELECT numero FROM vencimientotpv WHERE caja_=:caja_ and serie_=:serie_ AND " + columna +
                            "=:factura_ ORDER BY numero ASC;";
    return PrimerNumeroLibre(q, sql, FDocumento ? FDocumento->Serie : 0, FDocumento ? FDocumento->Numero : 0,
                             FDocumento ? FDocumento->Caja : 0);
}

int TVencimientoTPV::ActualizarCobrado(db::Statement& s) {
    return GuardarPagado(s, "UPDATE VENCIMIENTOTPV SET COBRADO=:COBRADO WHERE VENCIMIENTO_=:VENCIMIENTO_", "COBRADO",
                         FCobrado);
}

void TVencimientoTPV::MarcarPagado(db::Statement& s) {
    // The flag must change first: ActualizarCobrado writes the current value of FCobrado.
    FCobrado = 'S';
    ActualizarCobrado(s);
}

TVencimientoTPV& TVencimientoTPV::Asignar(const TVencimientoTPV& o) {
    // Copying an object onto itself would replace its document while that same document is being
    // read.
    if (this == &o) return *this;
    CopiarCampos(o);
    // The document is duplicated so that each due date owns its own; when the source has none, the
    // one held here is dropped instead of being kept from an earlier use.
    if (o.FDocumento) AdoptarDocumento(o.FDocumento->Copia());
    else SetDocumento(nullptr);
    FCliente->Asignar(*o.FCliente);
    return *this;
}
