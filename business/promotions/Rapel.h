#pragma once
// A customer rebate (RAPEL, integer key RAPEL_): the customer is paid back
// an amount that grows with what it bought in a period — units, litres, net
// or gross amount of its sales, optionally of one article, one family or
// one subfamily — by the tranche (TRapelTramo, RAPEL_TRAMO) the period's
// total reaches. The delivery notes recalculate a line's rebate over its
// whole period when their stock is applied or reverted, and write the
// line's share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Kit.h"
#include "business/core/ObjetoGestion.h"
#include "business/promotions/RapelTramo.h"
#include "platform/rtl/DateTime.h"

class TArticulo;
class TCliente;
class TFamilia;
class TLineaAlmacen;
class TSubFamilia;

class TRapel : public TObjetoGestion {
public:
    // What the tranches measure (TIPO_RAPEL).
    enum Tipo : int32_t { Unidades = 1, Litros = 2, Neto = 3, Bruto = 4 };

    TRapel();
    ~TRapel() override;
    TRapel(const TRapel&) = delete;
    TRapel& operator=(const TRapel&) = delete;

    // Code 0, texts empty, period 1 January 1899 to 1 January 2999, no
    // customer nor scope, kind and amounts 0 (the payment reference and the
    // closed flag stay), one empty tranche numbered 1. New set.
    void Limpiar() override;
    // The fifteen RAPEL columns of the current row. Always a customer (code
    // 0 for NULL); an article, subfamily (with its family) and family only
    // for codes that are not NULL.
    void LeerDeDataSet(db::Query& dataset) override;
    // The rebate, its customer, article, subfamily and family, then its
    // tranches; the rows found (0 leaves the object as it was).
    int Cargar(db::Query& query) override;
    // The RAPEL row, then its tranches renumbered from 1.
    int Insertar(db::Statement& statement) override;
    // The row's other columns, then its tranches deleted and inserted again
    // renumbered from 1.
    int Actualizar(db::Statement& statement) override;
    // The tranches, then the row.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FNombre; }
    std::string TextoSecundario() override { return ""; }

    // Sums what the customer bought in the period (delivery notes whose
    // stock is applied, tickets and point-of-sale invoices), within the
    // scope, and stores the rebate with the amount its tranche gives. A
    // failure reaches the caller and leaves the object's amount and measure
    // as they were, so no line is rated from a half-done recalculation.
    void Recalcular(db::Query& query);
    // The CUANTIA of the first tranche, in list order, that holds the
    // measure; 0 when none does.
    double BuscarTramo(double medida) const;
    // The rebate of one line at the tranche reached by the period's total;
    // reads no database.
    double CalcularImporteLinea(const TLineaAlmacen& linea) const;

    void LimpiarTramos();
    // Replaces the tranches by the stored ones of a rebate, in TRAMO_ order.
    int CargarTramos(db::Query& query, int32_t codigo);
    // Every tranche under this rebate's code, numbered from 1 in list order.
    int InsertarTramos(db::Statement& statement);
    int EliminarTramos(db::Statement& statement);
    TRapelTramo& AnadirTramo(double udsInicial, double udsFinal, double cuantia);
    int GetNumTramos() const { return static_cast<int>(FTramos.size()); }
    TRapelTramo& GetTramo(int indice) { return *FTramos.at(static_cast<size_t>(indice)); }

    void SetCodigo(int32_t v) { FCodigo = v; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetNombre(const std::string& v) { FNombre = v; }
    const std::string& GetNombre() const { return FNombre; }
    void SetFechaIni(rtl::TDateTime v) { FFechaIni = v; }
    rtl::TDateTime GetFechaIni() const { return FFechaIni; }
    void SetFechaFin(rtl::TDateTime v) { FFechaFin = v; }
    rtl::TDateTime GetFechaFin() const { return FFechaFin; }
    void SetPeriodicidad(const std::string& v) { FPeriodicidad = v; }
    const std::string& GetPeriodicidad() const { return FPeriodicidad; }
    void SetTipoRapel(int32_t v) { FTipoRapel = v; }
    int32_t GetTipoRapel() const { return FTipoRapel; }
    void SetImporteGenerado(double v) { FImporteGenerado = v; }
    double GetImporteGenerado() const { return FImporteGenerado; }
    void SetImportePagado(double v) { FImportePagado = v; }
    double GetImportePagado() const { return FImportePagado; }
    void SetReferenciaPago(const std::string& v) { FReferenciaPago = v; }
    const std::string& GetReferenciaPago() const { return FReferenciaPago; }
    void SetCantidadVendida(double v) { FCantidadVendida = v; }
    double GetCantidadVendida() const { return FCantidadVendida; }
    void SetCerrado(bool v) { FCerrado = v; }
    bool GetCerrado() const { return FCerrado; }

    // The customer and the scope; owned, or none. An article is given the
    // objects an article needs by the rebate itself.
    void SetCliente(int32_t codigo);
    void SetArticulo(const std::string& codigo);
    void SetFamilia(const std::string& codigo);
    void SetSubFamilia(const std::string& codigo);
    void QuitarCliente();
    void QuitarAmbito();
    TCliente* GetCliente() const { return FCliente.get(); }
    TArticulo* GetArticulo() const { return FArticulo.get(); }
    TFamilia* GetFamilia() const { return FFamilia.get(); }
    TSubFamilia* GetSubFamilia() const { return FSubFamilia.get(); }

private:
    void Vincular(db::Statement& s) const;

    int32_t FCodigo = 0;             // RAPEL_
    std::string FNombre;             // NOMBRE
    rtl::TDateTime FFechaIni = 0;    // FECHAINI
    rtl::TDateTime FFechaFin = 0;    // FECHAFIN
    std::string FPeriodicidad;       // PERIODICIDAD
    int32_t FTipoRapel = 0;          // TIPO_RAPEL
    double FImporteGenerado = 0;     // IMPORTE_GENERADO
    double FImportePagado = 0;       // IMPORTE_PAGADO
    std::string FReferenciaPago;     // REFERENCIA_PAGO
    double FCantidadVendida = 0;     // CANTIDAD_VENDIDA
    bool FCerrado = false;           // CERRADO
    std::unique_ptr<TCliente> FCliente;        // CLIENTE_
    TKit::PArticulo FArticulo;                 // ARTICULO_
    std::unique_ptr<TFamilia> FFamilia;        // FAMILIA_
    std::unique_ptr<TSubFamilia> FSubFamilia;  // SUBFAMILIA_
    std::unique_ptr<TFamilia> FFamiliaDeSubFamilia;  // the subfamily's own family
    std::vector<std::unique_ptr<TRapelTramo>> FTramos;  // RAPEL_TRAMO, in TRAMO_ order
};
