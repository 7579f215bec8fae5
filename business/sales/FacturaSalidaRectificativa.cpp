/*
 * Stores and reads a sales invoice that refers to an earlier one. Both save operations go through
 * Guardar, which looks the referred invoice up in the database, lets the base class write the
 * invoice row, and then adds the reference to that row with a second statement. Reading works the
 * other way: the base part first, then a fresh referred invoice holding just the series and number
 * from the row.
 */
#include "business/sales/FacturaSalidaRectificativa.h"

#include "business/core/CamposBD.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

TFacturaSalidaRectificativa::TFacturaSalidaRectificativa() { FRectificativa = true; }

TFacturaSalidaRectificativa::~TFacturaSalidaRectificativa() = default;

int TFacturaSalidaRectificativa::Insertar(db::Statement& s) { return Guardar(s, true); }

int TFacturaSalidaRectificativa::Actualizar(db::Statement& s) { return Guardar(s, false); }

int TFacturaSalidaRectificativa::Guardar(db::Statement& s, bool nueva) {
    bool existe = false;
    // A null reference leaves existe false and is refused like an unstored one, so past the throw
    // FFacturaRectificada can be dereferenced.
    if (FFacturaRectificada) {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        existe = FFacturaRectificada->Existe(q);
    }
    if (!existe) {
        // The caller must learn that nothing was stored: the box tells the
        // user, the exception stops the caller's save.
        const std::string titulo = nueva ? "Guardar Factura Rectificativa" : "Actualizar Factura Rectificativa";
        const std::string texto = "¡La factura a rectificar no existe!";
        rtl::CurrentReporter().Error(titulo, texto);
        throw rtl::Exception(texto);
    }
    // On an insert this creates the row that the UPDATE below finds by series and number.
    nueva ? TFacturaSalidaAlmacen::Insertar(s) : TFacturaSalidaAlmacen::Actualizar(s);
    Preparar(s, {"UPDATE FACTURA SET ", "NUMFRA_RECTIFICADA_=:NUMFRA_RECTIFICADA, SERIEFRA_RECTIFICADA_=:SERIEFRA_RECTIFICADA",
                 "WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
    s.ParamByName("SERIEFRA_RECTIFICADA").SetInteger(FFacturaRectificada->GetSerie().GetCodigo());
    s.ParamByName("NUMFRA_RECTIFICADA").SetInteger(FFacturaRectificada->GetNumero());
    s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    s.ParamByName("FACTURA_").SetInteger(FNumero);
    int filas = Ejecutar(s);
    // The subquery finds the other invoice through the two reference columns, so it must run after
    // the UPDATE that fills them. The returned count is then this statement's.
    if (FVencimientos.empty()) {
        Preparar(s, {"UPDATE FACTURA FR SET FR.COBRADO=",
                     "(SELECT FO.COBRADO FROM FACTURA FO WHERE FO.SERIE_=FR.SERIEFRA_RECTIFICADA_ AND "
                     "FO.FACTURA_=FR.NUMFRA_RECTIFICADA_)",
                     "WHERE FR.SERIE_=:SERIE_ AND FR.FACTURA_=:FACTURA_"});
        s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
        s.ParamByName("FACTURA_").SetInteger(FNumero);
        filas = Ejecutar(s);
    }
    return filas;
}

void TFacturaSalidaRectificativa::LeerDeDataSet(db::Query& ds) {
    TFacturaSalidaAlmacen::LeerDeDataSet(ds);
    FFacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
    int32_t serie = 0, numero = 0;
    CamposBD::LeerEntero(ds, "SERIEFRA_RECTIFICADA_", serie);
    CamposBD::LeerEntero(ds, "NUMFRA_RECTIFICADA_", numero);
    FFacturaRectificada->GetSerie().SetCodigo(serie);
    FFacturaRectificada->SetNumero(numero);
}
