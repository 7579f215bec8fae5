#pragma once
// A loyalty-card type (FIDE_TIPO_TARJETA, integer key FIDE_TT_TIPO_): how a
// card earns points (so many points for every so much amount of sale, from a
// minimum sale on, for every article or only for those a rule names), the
// redemption settings that are stored and loaded only, and the look-up of
// the rule that applies to a sales line. So far the type reads itself from a
// row (a customer row joined with its card's type fills it), resets and
// copies its fields; its own load and save, and the list of its rules, are
// still to come.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TDetalleTjtaFidelizacion;

class TTipoTarjetaFidelizacion : public TObjetoGestion {
public:
    TTipoTarjetaFidelizacion();
    ~TTipoTarjetaFidelizacion() override;
    TTipoTarjetaFidelizacion(const TTipoTarjetaFidelizacion&) = delete;
    TTipoTarjetaFidelizacion& operator=(const TTipoTarjetaFidelizacion&) = delete;

    // The values after construction, except that exchanging points for
    // articles is then off; new set, modified and loaded clear.
    void Limpiar() override;
    // Each FIDE_TT_ column only when the row has it. A complete read marks
    // the type loaded; a read that fails stops at that column, keeps what it
    // read and leaves the flags.
    void LeerDeDataSet(db::Query& dataset) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FDescripcion; }

    // Copies every field; not the flags.
    TTipoTarjetaFidelizacion& Asignar(const TTipoTarjetaFidelizacion& otro);

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    const std::string& GetObservaciones() const { return FObservaciones; }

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

    // Redemption settings, stored and loaded only.
    int32_t GetPuntosMeta() const { return FPuntosMeta; }
    bool GetCanjeDto() const { return FCanjeDto; }
    int32_t GetPuntosDto() const { return FPuntosDto; }
    double GetImpDto() const { return FImpDto; }
    bool GetCanjeArt() const { return FCanjeArt; }
    bool GetSupSaldoCanje() const { return FSupSaldoCanje; }
    int32_t GetEquivPuntos() const { return FEquivPuntos; }
    double GetEquivImporte() const { return FEquivImporte; }
    bool GetTodosArtCanj() const { return FTodosArtCanj; }
    bool GetApliCosteArt() const { return FApliCosteArt; }
    int32_t GetEquivCostePtos() const { return FEquivCostePtos; }
    double GetEquivCosteImp() const { return FEquivCosteImp; }
    bool GetSincronizado() const { return FSincronizado; }

    // The type's rule for a line of a sale on a day: by priority, the
    // article's, the brand's and the subfamily's rule whose window holds
    // the day, then the article's, the subfamily's and the brand's rule
    // without a window. None when no rule matches; the caller owns the
    // rule. Database errors reach the caller.
    std::unique_ptr<TDetalleTjtaFidelizacion> BuscarDetalle(db::Query& query, const std::string& articulo,
                                                            const std::string& subfamilia, const std::string& marca,
                                                            rtl::TDateTime fecha) const;

private:
    void LeerFila(db::Query& ds);

    int32_t FCodigo = 0;            // FIDE_TT_TIPO_
    std::string FDescripcion;       // FIDE_TT_DESCRIPCION
    std::string FCtaContable;       // FIDE_TT_CTA_CONTABLE
    std::string FObservaciones;     // FIDE_TT_OBSERVACIONES
    int32_t FPuntosAcum = 0;        // FIDE_TT_PUNTOS_ACUM
    double FImporteAcum = 0;        // FIDE_TT_IMPORTE_ACUM
    double FImpMinVenta = 0;        // FIDE_TT_IMP_MIN_VENTA
    bool FTodosArt = true;          // FIDE_TT_TODOS_ART
    int32_t FPuntosMeta = 0;        // FIDE_TT_PUNTOS_META
    bool FCanjeDto = true;          // FIDE_TT_CANJE_DTO
    int32_t FPuntosDto = 0;         // FIDE_TT_PUNTOS_DTO
    double FImpDto = 0;             // FIDE_TT_IMP_DTO
    bool FCanjeArt = true;          // FIDE_TT_CANJE_ART
    bool FSupSaldoCanje = true;     // FIDE_TT_SUP_SALDO_CANJE
    int32_t FEquivPuntos = 0;       // FIDE_TT_EQUIV_PUNTOS
    double FEquivImporte = 0;       // FIDE_TT_EQUIV_IMPORTE
    bool FTodosArtCanj = false;     // FIDE_TT_TODOS_ART_CANJ
    bool FApliCosteArt = true;      // FIDE_TT_APLI_COSTE_ART
    int32_t FEquivCostePtos = 0;    // FIDE_TT_EQUIV_COSTE_PTOS
    double FEquivCosteImp = 0;      // FIDE_TT_EQUIV_COSTE_IMP
    bool FSincronizado = false;     // FIDE_TT_SINCRONIZADO
};
