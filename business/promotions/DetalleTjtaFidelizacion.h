#pragma once
// One rule of a loyalty-card type: for purchases of one article, subfamily
// or brand, optionally within a date window, the card accumulates so many
// points and so much amount. The card type loads, saves and copies its
// rules; a rule is never loaded, updated or deleted by key on its own.
#include <cstdint>
#include <memory>

#include "business/core/ObjetoGestion.h"
#include "platform/rtl/DateTime.h"

class TArticulo;
class TSubFamilia;
class TMarca;
class TTipoTarjetaFidelizacion;

class TDetalleTjtaFidelizacion : public TObjetoGestion {
public:
    TDetalleTjtaFidelizacion();
    ~TDetalleTjtaFidelizacion() override;
    TDetalleTjtaFidelizacion(const TDetalleTjtaFidelizacion&) = delete;
    TDetalleTjtaFidelizacion& operator=(const TDetalleTjtaFidelizacion&) = delete;

    // A rule is not cleared, loaded, updated or deleted by key.
    void Limpiar() override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    // Reads the rule's columns and the names of its article, subfamily and
    // brand (NOMBRE_ART, NOMBRE_SUBF, NOMBRE_MARCA). An error is reported
    // to the user and raised again: the steps before it stay done, and the
    // caller learns that the rule is incomplete.
    void LeerDeDataSet(db::Query& dataset) override;
    // Writes one FIDE_DETALLE_TIPO_TARJETA row under the card type's code
    // (the card type must be set). An error is reported to the user and
    // raised again, so that the caller can roll back its save.
    int Insertar(db::Statement& statement) override;

    // Makes this rule a copy of another one; the card type is not copied.
    TDetalleTjtaFidelizacion& Asignar(const TDetalleTjtaFidelizacion& otro);

    void SetPuntosAcumulados(int32_t puntos) { FPuntosAcumulados = puntos; }
    void SetImporteAcumulado(double importe) { FImporteAcumulado = importe; }
    void SetFechaInicio(rtl::TDateTime fecha) { FFechaInicio = fecha; }
    void SetFechaFin(rtl::TDateTime fecha) { FFechaFin = fecha; }
    int32_t GetPuntosAcumulados() const { return FPuntosAcumulados; }
    double GetImporteAcumulado() const { return FImporteAcumulado; }
    rtl::TDateTime GetFechaInicio() const { return FFechaInicio; }
    rtl::TDateTime GetFechaFin() const { return FFechaFin; }

    // The owning card type; not owned.
    void SetTipoTarjeta(TTipoTarjetaFidelizacion* tipo) { FTipoTarjeta = tipo; }
    TTipoTarjetaFidelizacion* GetTipoTarjeta() const { return FTipoTarjeta; }

    // The article, subfamily and brand the rule is for; owned, or none.
    void SetArticulo(std::unique_ptr<TArticulo> articulo);
    void SetSubFamilia(std::unique_ptr<TSubFamilia> subfamilia);
    void SetMarca(std::unique_ptr<TMarca> marca);
    TArticulo* GetArticulo() const { return FArticulo.get(); }
    TSubFamilia* GetSubFamilia() const { return FSubFamilia.get(); }
    TMarca* GetMarca() const { return FMarca.get(); }

private:
    void Leer(db::Query& ds);
    int Escribir(db::Statement& s);

    int32_t FPuntosAcumulados = 0;     // FIDE_TT_PTOS_ACUM
    double FImporteAcumulado = 0;      // FIDE_TT_IMP_ACUM
    rtl::TDateTime FFechaInicio = 0;   // FIDE_TT_INICIO; 0 = none
    rtl::TDateTime FFechaFin = 0;      // FIDE_TT_FIN; 0 = none
    TTipoTarjetaFidelizacion* FTipoTarjeta = nullptr;  // FIDE_TT_TIPO_
    std::unique_ptr<TArticulo> FArticulo;              // FIDE_TT_ARTICULO_
    std::unique_ptr<TSubFamilia> FSubFamilia;          // FIDE_TT_SUBFAMILIA_
    std::unique_ptr<TMarca> FMarca;                    // FIDE_TT_MARCA_
};
