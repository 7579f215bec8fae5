#pragma once
// A customer's loyalty card: number, points balance, consolidated balance
// with its date, active flag and card type. It has no table of its own: it
// lives in the TFIDE_ columns of its customer's CLIENTE row, and the
// customer reads, clears, copies and writes it with itself; the card can
// also load itself by number and write or clear those columns on its own.
// The card creates and owns its type.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/promotions/TipoTarjetaFidelizacion.h"
#include "platform/rtl/DateTime.h"

class TCliente;

class TTarjetaFidelizacion : public TObjetoGestion {
public:
    TTarjetaFidelizacion();
    ~TTarjetaFidelizacion() override;
    TTarjetaFidelizacion(const TTarjetaFidelizacion&) = delete;
    TTarjetaFidelizacion& operator=(const TTarjetaFidelizacion&) = delete;

    // Empty number, balances and date 0, active, customer code 0, the type
    // cleared; the owning customer stays. New set, modified and loaded clear.
    void Limpiar() override;
    // TFIDE_NUMERO_, TFIDE_SALDO, TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL,
    // TFIDE_ACTIVA (NULL reads as inactive), CLIENTE_ and TFIDE_TIPO_, each
    // only when the row has it; the type reads its own columns from the same
    // row. The type keeps the code that TFIDE_TIPO_ gives it even when the
    // row's joined type columns are empty. A complete read marks the card
    // loaded; a failed one keeps what it read and leaves the flags.
    void LeerDeDataSet(db::Query& dataset) override;
    // The customer row that carries the number, joined with its card type,
    // and the type's rules; the rows found (0 leaves the card as it was).
    // The owning customer is not set: the card keeps the customer code read.
    int Cargar(db::Query& query) override;
    // Nothing: a card is inserted with its customer's row.
    int Insertar(db::Statement& statement) override;
    // Writes the card's columns to the row of its customer (the owning
    // customer, else the customer code read) that carries its number, and
    // marks that row unsynchronised; a row with another number is left.
    int Actualizar(db::Statement& statement) override;
    // Clears the six card columns of its customer's row and marks the row
    // unsynchronised. A card without an owning customer clears only the row
    // of the customer code read that carries its number.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FNumero); }
    void SetClave(const rtl::Variant& clave) override { FNumero = clave.AsString(); }

    // Number, balances, consolidation date, active flag, customer code and
    // type; not the owning customer and not the flags.
    TTarjetaFidelizacion& Asignar(const TTarjetaFidelizacion& otra);

    void SetNumero(const std::string& v) { FNumero = v; }
    const std::string& GetNumero() const { return FNumero; }
    void SetSaldo(int32_t v) { FSaldo = v; }
    int32_t GetSaldo() const { return FSaldo; }
    void SetSaldoConsol(int32_t v) { FSaldoConsol = v; }
    int32_t GetSaldoConsol() const { return FSaldoConsol; }
    void SetFechaConsol(rtl::TDateTime v) { FFechaConsol = v; }
    rtl::TDateTime GetFechaConsol() const { return FFechaConsol; }
    void SetActiva(bool v) { FActiva = v; }
    bool GetActiva() const { return FActiva; }
    void SetCodigoCliente(int32_t v) { FCodigoCliente = v; }
    int32_t GetCodigoCliente() const { return FCodigoCliente; }

    // The customer that owns the card; borrowed.
    void SetCliente(TCliente* cliente) { FCliente = cliente; }
    TCliente* GetCliente() const { return FCliente; }

    TTipoTarjetaFidelizacion& GetTipoTarjeta() { return *FTipoTarjeta; }
    const TTipoTarjetaFidelizacion& GetTipoTarjeta() const { return *FTipoTarjeta; }

private:
    void LeerFila(db::Query& ds);
    int32_t CodigoClienteClave() const;

    std::string FNumero;               // TFIDE_NUMERO_
    int32_t FSaldo = 0;                // TFIDE_SALDO
    int32_t FSaldoConsol = 0;          // TFIDE_SALDO_CONSOL
    rtl::TDateTime FFechaConsol = 0;   // TFIDE_FECHA_CONSOL
    bool FActiva = true;               // TFIDE_ACTIVA
    int32_t FCodigoCliente = 0;        // CLIENTE_ as read
    TCliente* FCliente = nullptr;
    std::unique_ptr<TTipoTarjetaFidelizacion> FTipoTarjeta;  // TFIDE_TIPO_
};
