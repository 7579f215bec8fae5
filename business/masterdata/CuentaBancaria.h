#pragma once
// One bank account (table CUENTABANCARIA), keyed by the codes of the bank
// branch it is attached to (ENTIDAD, SUCURSAL) and its own number (CUENTA_,
// a whole number that may exceed 32 bits). The control digits and the IBAN
// are stored as the caller sets them: nothing here computes or checks them.
//
// The bank is borrowed: its owner attaches it before any operation that
// builds a statement or locates a row, and frees it.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TBanco;

class TCuentaBancaria : public TObjetoGestion {
public:
    TCuentaBancaria();

    void Localizar() override;
    bool Siguiente() override;
    bool Anterior() override;
    bool Primero() override;
    bool Ultimo() override;

    // Number, control digits, accounting account, own flag and IBAN reset;
    // the bank stays attached.
    void Limpiar() override;
    // Each column only when present; the accounting account from
    // "ctacontable1" when the row has it (the account's own column in a row
    // that joins another CTACONTABLE first), else from CTACONTABLE.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // 0 when the account has no row; the object then keeps its values.
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    // Writes DC, CTACONTABLE, PROPIA and IBAN of the account's row.
    int Actualizar(db::Statement& statement) override;

    // Copies number, control digits, accounting account, own flag and IBAN;
    // not the bank and not the flags.
    TCuentaBancaria& Asignar(const TCuentaBancaria& otra);
    // Writes IBAN and DC of the account's row.
    int ActualizarIban(db::Statement& statement);

    void SetBanco(TBanco* banco) { FBanco = banco; }
    TBanco* GetBanco() const { return FBanco; }

    double GetCuenta() const { return FCuenta; }
    void SetCuenta(double cuenta) { FCuenta = cuenta; }
    int32_t GetDC() const { return FDC; }
    void SetDC(int32_t dc) { FDC = dc; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    void SetCtaContable(const std::string& cuenta) { FCtaContable = cuenta; }
    bool GetPropia() const { return FPropia; }
    void SetPropia(bool propia) { FPropia = propia; }
    const std::string& GetIban() const { return FIban; }
    void SetIban(const std::string& iban) { FIban = iban; }

private:
    TBanco& Banco() const;
    void VincularClave(db::Command& c) const;
    void TomarCuenta();

    double FCuenta = 0;        // CUENTA_
    int32_t FDC = 0;           // DC
    std::string FCtaContable;  // CTACONTABLE
    bool FPropia = false;      // PROPIA
    std::string FIban;         // IBAN
    TBanco* FBanco = nullptr;
};
