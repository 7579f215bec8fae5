/*
 * Stores and loads what the business owes its suppliers, one VENCIMIENTOPAGO row per due date.
 * Cargar composes the query and leaves a callback for CargarFila, which fills the paid flag, the
 * supplier and, when the row names an invoice, the source document. InsertarTipo and
 * SiguienteNumero later read that document, so it has to be in place before either is called for
 * an invoiced due date.
 */
#include "business/receivables/VencimientoPago.h"

#include "business/core/CamposBD.h"
#include "business/receivables/MvtoCarteraPago.h"
#include "platform/rtl/Strings.h"

TVencimientoPago::TVencimientoPago() : FProveedor(std::make_unique<TProveedor>()) {
    FCaption = "Vencimiento pago";
    FTipo = "VTOPAG";
}

TVencimientoPago::~TVencimientoPago() = default;

std::unique_ptr<TMovimientoCartera> TVencimientoPago::CrearMovimiento() const {
    return std::make_unique<TMvtoCarteraPago>();
}

int TVencimientoPago::InsertarTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO VENCIMIENTOPAGO (PROVEEDOR_, SERIE_,FACTURA_,NUMERO,VENCIMIENTO_,PAGADO) VALUES "
                "(:PROVEEDOR_,:SERIE_,:FACTURA_,:NUMERO,:VENCIMIENTO_,:PAGADO)");
    s.ParamByName("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    // Without a document, or with a series or number of zero or less, 0 is handed over: Serie -1
    // goes as 0, Serie 3 as 3.
    CamposBD::EnteroONulo(s.ParamByName("SERIE_"), FDocumento && FDocumento->Serie > 0 ? FDocumento->Serie : 0);
    CamposBD::EnteroONulo(s.ParamByName("FACTURA_"), FDocumento && FDocumento->Numero > 0 ? FDocumento->Numero : 0);
    s.ParamByName("NUMERO").SetInteger(FNumero);
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    // Cargar leaves FPagado as '\0' when the view's column is blank, and a string built from that
    // would hold a NUL character, so 'N' is written instead.
    s.ParamByName("PAGADO").SetString(std::string(1, FPagado ? FPagado : 'N'));
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}

bool TVencimientoPago::PuedeEliminar() {
    return PuedeEliminarFactura("Eliminar vencimiento de pago", "pagado", FPagado);
}

int TVencimientoPago::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    // The text of ColumnasVista opens the SELECT list and the next line continues it, so the order
    // of these Add calls matters.
    q.SQL().Add(ColumnasVista());
    q.SQL().Add("CAST(F.FECHA AS DATE) AS FECHAFACTURA, F.REFERENCIA AS FACREF");
    q.SQL().Add("FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURACOMPRA F ON VTO.SERIE_=F.SERIEFAC_ AND "
                "VTO.FACTURA_=F.FACTURA_");
    q.SQL().Add("WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_");
    return CargarFila(q, true, [this](db::Query& ds) {
        const std::string pagado = rtl::Trim(ds.FieldByName("COBRO_PAGO").AsString());
        // Keeps just the first character after trimming: "S " gives 'S', while a blank or
        // null-like text gives '\0', not 'N'.
        FPagado = pagado.empty() ? '\0' : pagado[0];
        const std::string proveedor = rtl::Trim(ds.FieldByName("TERCERO_").AsString());
        // The test is on the due date's own invoice number, not on the joined row; without a
        // number no document is built here, yet the supplier below is still filled.
        if (!ds.FieldByName("FACTURA_").IsNull()) {
            auto f = std::make_unique<TDocumentoCartera>(TClaseDocumento::FacturaCompra);
            f->Fecha = ds.FieldByName("FECHAFACTURA").AsDateTime();
            f->Numero = ds.FieldByName("FACTURA_").AsInteger();
            f->Serie = ds.FieldByName("SERIE_").AsInteger();
            f->Referencia = ds.FieldByName("FACREF").AsString();
            f->Proveedor = proveedor;
            f->NombreTercero = ds.FieldByName("NOMTERCERO").AsString();
            f->CuentaTercero = ds.FieldByName("CTACONTABLE").AsString();
            AdoptarDocumento(std::move(f));
        }
        FProveedor->SetCodigo(proveedor);
        FProveedor->SetNombre(ds.FieldByName("NOMTERCERO").AsString());
    });
}

int32_t TVencimientoPago::SiguienteNumero(db::Query& q) {
    // Without a document both keys go as 0. The last 0 fills the place where the point-of-sale
    // version passes its till, which this query does not use.
    return PrimerNumeroLibre(
        q, "SELECT numero FROM vencimientopago WHERE serie_=:serie_ AND factura_=:factura_ ORDER BY numero ASC;",
        FDocumento ? FDocumento->Serie : 0, FDocumento ? FDocumento->Numero : 0, 0);
}

int TVencimientoPago::ActualizarPagado(db::Statement& s) {
    return GuardarPagado(s, "UPDATE VENCIMIENTOPAGO SET PAGADO=:PAGADO WHERE VENCIMIENTO_=:VENCIMIENTO_", "PAGADO", FPagado);
}

void TVencimientoPago::MarcarPagado(db::Statement& s) {
    // Set before the update, because ActualizarPagado stores whatever FPagado holds at that
    // moment.
    FPagado = 'S';
    ActualizarPagado(s);
}
