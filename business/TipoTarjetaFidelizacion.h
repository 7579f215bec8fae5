#pragma once
// A loyalty-card type (FIDE_TIPO_TARJETA, integer key FIDE_TT_TIPO_). So far
// its code, which its rules write next to their own columns, the earning
// values that the documents' loyalty points read, and the look-up of the
// rule that applies to a sales line.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TDetalleTjtaFidelizacion;

class TTipoTarjetaFidelizacion {
public:
    TTipoTarjetaFidelizacion() = default;
    virtual ~TTipoTarjetaFidelizacion() = default;

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    int32_t GetCodigo() const { return FCodigo; }

    // Earning: so many points for every so much amount of sale, from a
    // minimum sale on, for every article or only for those a rule names.
    void SetPuntosAcum(int32_t v) { FPuntosAcum = v; }
    int32_t GetPuntosAcum() const { return FPuntosAcum; }
    void SetImporteAcum(double v) { FImporteAcum = v; }
    double GetImporteAcum() const { return FImporteAcum; }
    void SetImpMinVenta(double v) { FImpMinVenta = v; }
    double GetImpMinVenta() const { return FImpMinVenta; }
    void SetTodosArt(bool v) { FTodosArt = v; }
    bool GetTodosArt() const { return FTodosArt; }

    // The type's rule for a line of a sale on a day: by priority, the
    // article's, the brand's and the subfamily's rule whose window holds
    // the day, then the article's, the subfamily's and the brand's rule
    // without a window. None when no rule matches; the caller owns the
    // rule. Database errors reach the caller.
    std::unique_ptr<TDetalleTjtaFidelizacion> BuscarDetalle(db::Query& query, const std::string& articulo,
                                                            const std::string& subfamilia, const std::string& marca,
                                                            rtl::TDateTime fecha) const;

private:
    int32_t FCodigo = 0;          // FIDE_TT_TIPO_
    int32_t FPuntosAcum = 0;      // FIDE_TT_PUNTOS_ACUM
    double FImporteAcum = 0;      // FIDE_TT_IMPORTE_ACUM
    double FImpMinVenta = 0;      // FIDE_TT_IMP_MIN_VENTA
    bool FTodosArt = true;        // FIDE_TT_TODOS_ART
};
