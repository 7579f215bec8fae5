#pragma once
// A credit voucher (VALE, integer key VALE_): an amount issued at a till to
// a customer, with its dates of issue, expiry and cancellation. The expiry
// and cancellation dates are set by the ERP itself: a new voucher stores
// them empty and an update leaves them as stored.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/receivables/Caja.h"
#include "platform/rtl/DateTime.h"

class TVale : public TObjetoGestion {
public:
    TVale();
    ~TVale() override;
    TVale(const TVale&) = delete;
    TVale& operator=(const TVale&) = delete;

    // Number, customer, amount and dates 0, the till cleared, remarks empty,
    // not synchronised, the change time now; the branch stays. New set.
    void Limpiar() override;
    // The lowest positive number not in use, up to 9999.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int Cargar(db::Query& query) override;
    // Expiry and cancellation dates stored empty.
    int Insertar(db::Statement& statement) override;
    // Expiry and cancellation dates keep their stored values.
    int Actualizar(db::Statement& statement) override;
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }

    int32_t GetCodigo() const { return FCodigo; }
    int32_t GetCliente() const { return FCliente; }
    double GetImporte() const { return FImporte; }
    rtl::TDateTime GetFechaExped() const { return FFechaExped; }
    rtl::TDateTime GetCaducidad() const { return FCaducidad; }
    rtl::TDateTime GetFechaCancelacion() const { return FFechaCancelacion; }
    const TCaja& GetCaja() const { return FCaja; }
    bool GetSincronizado() const { return FSincronizado; }
    rtl::TDateTime GetTimeUpdate() const { return FTimeUpdate; }
    int32_t GetDelegacion() const { return FDelegacion; }
    const std::string& GetObservaciones() const { return FObservaciones; }

private:
    void Vincular(db::Statement& s) const;

    int32_t FCodigo = 0;                   // VALE_
    int32_t FCliente = 0;                  // CLIENTE_
    double FImporte = 0;                   // IMPORTE
    rtl::TDateTime FFechaExped = 0;        // FECHAEXPED
    rtl::TDateTime FCaducidad = 0;         // CADUCIDAD
    rtl::TDateTime FFechaCancelacion = 0;  // FECHACANCELACION
    TCaja FCaja;                           // CAJA_
    bool FSincronizado = false;            // SINCRONIZADO
    rtl::TDateTime FTimeUpdate = 0;        // TIMEUPDATE
    int32_t FDelegacion = 0;               // DELEGACION
    std::string FObservaciones;            // OBSERVACIONES
};
