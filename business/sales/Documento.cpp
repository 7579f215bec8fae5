/*
 * Implements what the document kinds share: saving, the signature picture, the TicketBAI
 * identifier and the loyalty points. Guardar leaves the writing to the kind's Insertar or
 * Actualizar, while FacturaTicketBai and VentaFidelizable let a kind opt in to the identifier
 * update and the points, which otherwise end at once with 0. PuntosFidelizacion reads FTotal, so
 * the totals must be computed or loaded before it runs.
 */
#include "business/sales/Documento.h"

#include <cmath>
#include <sstream>

#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "business/core/Ucustomgraphutilscpp.h"
#include "business/core/Ustringsutils.h"

namespace {

// The whole steps of `paso` in `importe`, toward zero; a step of 0 has none.
int64_t Pasos(double importe, double paso) {
    if (paso == 0) return 0;
    return static_cast<int64_t>(std::trunc(importe / paso));
}

double Importe(const TLineaFidelizable& l) {
    return l.importeTotal + l.importeIva + l.importeIvaTasas + l.importeRecargo + l.importeRecargoTasas;
}

}  // namespace

TDocumento::TDocumento() : FSerie(std::make_unique<TSerie>()) {}

TDocumento::~TDocumento() = default;

void TDocumento::CalcularTotales(db::Query&) {}
int TDocumento::AplicarStock(db::Statement&) { return 0; }
int TDocumento::RevertirStock(db::Statement&) { return 0; }
int TDocumento::Validar(db::Statement&) { return 0; }
void TDocumento::GenerarAlbaran(db::Query&, db::Statement&) {}

void TDocumento::Guardar(db::Statement& s) {
    // Sharing the statement's transaction lets the totals see rows written in it but not yet
    // committed.
    db::Query auxiliar(s.GetDatabase(), s.GetTransaction());
    CalcularTotales(auxiliar);
    if (FNuevo) Insertar(s);
    else Actualizar(s);
}

void TDocumento::LimpiarFirma() {
    if (FFirma) {
        FFirma.reset();
        FFechaFirma = 0;
    }
}

void TDocumento::LeerFirma(db::Query& ds, const std::string& columnaImagen, const std::string& columnaFecha) {
    if (db::Field* imagen = ds.FindField(columnaImagen)) {
        if (imagen->IsNull()) {
            FFirma.reset();
        } else {
            std::istringstream flujo(imagen->AsString());
            std::unique_ptr<rtl::Picture> leida = Ucustomgraphutilscpp::CargarImagen(flujo);
            // The picture object already held is reused, so a pointer taken from GetFirma stays
            // valid and shows the new image.
            if (!FFirma) FFirma = std::make_unique<rtl::Picture>();
            *FFirma = *leida;
        }
    }
    if (db::Field* fecha = ds.FindField(columnaFecha))
        if (!fecha->IsNull()) FFechaFirma = fecha->AsDateTime();
}

void TDocumento::EscribirFirma(db::Statement& s, const std::string& parametroImagen, const std::string& parametroFecha) {
    if (FFirma) {
        std::ostringstream flujo;
        FFirma->SavePng(flujo);
        s.ParamByName(parametroImagen).SetBlob(flujo.str());
    } else {
        s.ParamByName(parametroImagen).SetNull();
    }
    // The whole part of a date counts days and the fraction is the time: 0.75 is only a time of
    // day and is stored as NULL.
    if (std::trunc(FFechaFirma) < 1) s.ParamByName(parametroFecha).SetNull();
    else s.ParamByName(parametroFecha).SetDateTime(FFechaFirma);
}

int TDocumento::GuardarIdTicketBai(db::Statement& s) {
    const TFacturaTicketBai clase = FacturaTicketBai();
    if (clase == TFacturaTicketBai::Ninguna) return 0;
    const bool venta = clase == TFacturaTicketBai::Venta;
    // The series column differs between the two tables; its name also serves as the parameter
    // name.
    const std::string serie = venta ? "SERIE_" : "SERIEFAC_";
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(std::string("UPDATE ") + (venta ? "FACTURA" : "FACTURACOMPRA") +
                " SET TICKETBAI_ID = :TICKETBAI_ID WHERE FACTURA_ = :FACTURA_ AND " + serie + " = :" + serie);
    s.ParamByName("FACTURA_").SetInteger(FNumero);
    s.ParamByName(serie).SetInteger(FSerie->GetCodigo());
    s.ParamByName("TICKETBAI_ID").SetString(std::to_string(FIdTicketBai));
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // The row count is taken before Close ends the statement's execution.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TDocumento::PuntosFidelizacion(db::Query& q, TTarjetaFidelizacion& tarjeta) {
    const std::optional<TVentaFidelizable> venta = VentaFidelizable();
    if (!venta) return 0;
    const TTipoTarjetaFidelizacion& tipo = tarjeta.GetTipoTarjeta();
    // The minimum sale is compared with the document's total, not with the sum of the lines that
    // earn.
    if (Ustringsutils::Redondear(FTotal, 2) < tipo.GetImpMinVenta()) return 0;

    int64_t puntos = 0;
    if (tipo.GetTodosArt()) {
        double suma = 0;
        for (const TLineaFidelizable& l : venta->lineas)
            if (l.articulo != "^FIDE") suma += Importe(l);
        // Lines are added up before the steps are counted: with a step of 10, two lines of 6.00
        // make 12.00 and earn one step, whereas the per-line branch below would give none.
        puntos = Pasos(Ustringsutils::Redondear(suma, 2), tipo.GetImporteAcum()) * tipo.GetPuntosAcum();
    } else {
        for (const TLineaFidelizable& l : venta->lineas) {
            if (l.articulo == "^FIDE") continue;
            std::unique_ptr<TDetalleTjtaFidelizacion> regla =
                tipo.BuscarDetalle(q, l.articulo, l.subfamilia, l.marca, venta->fecha);
            // Without a rule for its article, subfamily or brand on the sale's date, a line earns
            // nothing.
            if (!regla) continue;
            const double importe = Ustringsutils::Redondear(Importe(l), 2);
            // A rule lacking either its points or its amount still lets the line earn, at the card
            // type's general rate.
            if (regla->GetPuntosAcumulados() != 0 && regla->GetImporteAcumulado() != 0)
                puntos += Pasos(importe, regla->GetImporteAcumulado()) * regla->GetPuntosAcumulados();
            else
                puntos += Pasos(importe, tipo.GetImporteAcum()) * tipo.GetPuntosAcum();
        }
    }
    // The points are added to those already held, so a second call on the same object counts the
    // sale again.
    FMovPuntosFidelizacion += static_cast<int32_t>(puntos);
    return 0;
}
