#pragma once
// A loyalty-card type (FIDE_TIPO_TARJETA, integer key FIDE_TT_TIPO_): how a
// card earns points (so many points for every so much amount of sale, from a
// minimum sale on, for every article or only for those a rule names), the
// redemption settings that are stored and loaded only, and the look-up of
// the rule that applies to a sales line. It owns its rules (FIDE_DETALLE_
// TIPO_TARJETA), each pointing back to it; saving the type replaces its
// stored rules by the ones in memory, in list order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // The type's row and its rules; the rows found (0 leaves the object as
    // it was).
    int Cargar(db::Query& query) override;
    // The type's row, then its stored rules replaced by the ones in memory.
    // Any failure is reported to the user and reaches the caller, which
    // rolls back: a type is never left saved with some of its rules
    // missing. The flags are cleared, also after a failure.
    int Insertar(db::Statement& statement) override;
    // The type's row, then its rules replaced as by Insertar.
    int Actualizar(db::Statement& statement) override;
    // The type's row only; its stored rules stay.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FDescripcion; }

    // Copies every field and the rules (new copies owned by this type);
    // not the flags.
    TTipoTarjetaFidelizacion& Asignar(const TTipoTarjetaFidelizacion& otro);

    void LimpiarDetalles();
    // Replaces the rules by the stored ones, with the names of their
    // article, subfamily and brand.
    int CargarDetalles(db::Query& query);
    int EliminarDetalles(db::Statement& statement);
    // Every rule under this type's code, in list order; the rules inserted.
    int InsertarDetalles(db::Statement& statement);
    // Appends a rule and makes this type its owner.
    TDetalleTjtaFidelizacion& AnadirDetalle(std::unique_ptr<TDetalleTjtaFidelizacion> detalle);
    int GetNumDetalles() const { return static_cast<int>(FDetalles.size()); }
    TDetalleTjtaFidelizacion& GetDetalle(int indice) const { return *FDetalles.at(static_cast<size_t>(indice)); }

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    void SetCtaContable(const std::string& v) { FCtaContable = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }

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
    void SetPuntosMeta(int32_t v) { FPuntosMeta = v; }
    void SetCanjeDto(bool v) { FCanjeDto = v; }
    void SetPuntosDto(int32_t v) { FPuntosDto = v; }
    void SetImpDto(double v) { FImpDto = v; }
    void SetCanjeArt(bool v) { FCanjeArt = v; }
    void SetSupSaldoCanje(bool v) { FSupSaldoCanje = v; }
    void SetEquivPuntos(int32_t v) { FEquivPuntos = v; }
    void SetEquivImporte(double v) { FEquivImporte = v; }
    void SetTodosArtCanj(bool v) { FTodosArtCanj = v; }
    void SetApliCosteArt(bool v) { FApliCosteArt = v; }
    void SetEquivCostePtos(int32_t v) { FEquivCostePtos = v; }
    void SetEquivCosteImp(double v) { FEquivCosteImp = v; }
    void SetSincronizado(bool v) { FSincronizado = v; }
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
    void Vincular(db::Statement& s) const;
    int EscribirFila(db::Statement& s, const std::string& sql);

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
    std::vector<std::unique_ptr<TDetalleTjtaFidelizacion>> FDetalles;  // FIDE_DETALLE_TIPO_TARJETA
};
