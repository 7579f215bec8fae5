/*
 * Adds to the shared due date what a sales-invoice one needs: its VENCIMIENTOCOBRO row, its
 * customer and its paid letter. Cargar fills the customer and, when there is an invoice, a
 * document that the object owns; that document later supplies the series and number for inserting,
 * numbering and refusing a delete.
 */
#include "business/receivables/VencimientoCobro.h"

#include "business/core/CamposBD.h"
#include "business/receivables/MvtoCarteraCobro.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

TVencimientoCobro::TVencimientoCobro() : FCliente(std::make_unique<TCliente>()) {
    FCaption = "Vencimiento cobro";
    FTipo = "VTOCOB";
}

TVencimientoCobro::~TVencimientoCobro() = default;

std::unique_ptr<TMovimientoCartera> TVencimientoCobro::CrearMovimiento() const {
    return std::make_unique<TMvtoCarteraCobro>();
}

// Runs as the last step of Insertar, when FId is final. Without a document, series and invoice are
// passed as 0 to EnteroONulo, so the instalment can exist without an invoice.
int TVencimientoCobro::InsertarTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO VENCIMIENTOCOBRO (CLIENTE_, SERIE_,FACTURA_,NUMERO,VENCIMIENTO_,COBRADO) VALUES "
                "(:CLIENTE_,:SERIE_,:FACTURA_,:NUMERO,:VENCIMIENTO_,:COBRADO)");
    s.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("SERIE_"), FDocumento && FDocumento->Serie > 0 ? FDocumento->Serie : 0);
    CamposBD::EnteroONulo(s.ParamByName("FACTURA_"), FDocumento && FDocumento->Numero > 0 ? FDocumento->Numero : 0);
    s.ParamByName("NUMERO").SetInteger(FNumero);
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    // An unset letter is stored as 'N', so a new row always says whether it is paid.
    s.ParamByName("COBRADO").SetString(std::string(1, FCobrado ? FCobrado : 'N'));
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}

bool TVencimientoCobro::PuedeEliminar() {
    return PuedeEliminarFactura("Eliminar vencimiento de cobro", "cobrado", FCobrado);
}

int TVencimientoCobro::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(ColumnasVista());
    q.SQL().Add("CAST(F.FECHACIERRE AS DATE) AS FECHAFACTURA, F.CAJA_");
    // The outer join still returns a due date that has no invoice.
    q.SQL().Add("FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURA F ON VTO.SERIE_=F.SERIE_ AND VTO.FACTURA_=F.FACTURA_");
    q.SQL().Add("WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_");
    return CargarFila(q, true, [this](db::Query& ds) {
        const std::string pagado = rtl::Trim(ds.FieldByName("COBRO_PAGO").AsString());
        FCobrado = pagado.empty() ? '\0' : pagado[0];
        // A blank or non-numeric third-party code becomes customer 0.
        const int32_t cliente = rtl::StrToIntDef(rtl::Trim(ds.FieldByName("TERCERO_").AsString()), 0);
        // Without an invoice no document is created, so PuedeEliminar does not refuse on that
        // ground.
        if (!ds.FieldByName("FACTURA_").IsNull()) {
            auto f = std::make_unique<TDocumentoCartera>(TClaseDocumento::FacturaVenta);
            f->Fecha = ds.FieldByName("FECHAFACTURA").AsDateTime();
            f->Numero = ds.FieldByName("FACTURA_").AsInteger();
            f->Serie = ds.FieldByName("SERIE_").AsInteger();
            f->Cliente = cliente;
            f->NombreTercero = ds.FieldByName("NOMTERCERO").AsString();
            f->CuentaTercero = ds.FieldByName("CTACONTABLE").AsString();
            f->Caja = ds.FieldByName("CAJA_").AsInteger();
            AdoptarDocumento(std::move(f));
        }
        FCliente->SetCodigo(cliente);
        FCliente->SetNombre(ds.FieldByName("NOMTERCERO").AsString());
        FCliente->SetCtaContable(ds.FieldByName("CTACONTABLE").AsString());
    });
}

// Without a document it searches series 0 and invoice 0. The final 0 goes unused because this text
// has no caja_ parameter.
int32_t TVencimientoCobro::SiguienteNumero(db::Query& q) {
    return PrimerNumeroLibre(
        q, "SELECT numero FROM vencimientocobro WHERE serie_=:serie_ AND factura_=:factura_ ORDER BY numero ASC;",
        FDocumento ? FDocumento->Serie : 0, FDocumento ? FDocumento->Numero : 0, 0);
}

int TVencimientoCobro::ActualizarCobrado(db::Statement& s) {
    return GuardarPagado(s, "UPDATE VENCIMIENTOCOBRO SET COBRADO=:COBRADO WHERE VENCIMIENTO_=:VENCIMIENTO_", "COBRADO", FCobrado);
}

// The letter must change first, since ActualizarCobrado stores whatever FCobrado holds.
void TVencimientoCobro::MarcarPagado(db::Statement& s) {
    FCobrado = 'S';
    ActualizarCobrado(s);
}
