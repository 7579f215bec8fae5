#pragma once
// A payment method of the ERP (table FORMAPAGO, small integer key
// FORMAPAGO_): its description, payment terms (up to six instalments with a
// day figure and a percentage each), four type settings of the ERP, the
// bank account the business pays from and the one it collects into, a
// point-of-sale flag and an accounting account. The values are stored,
// loaded, saved and copied; nothing here turns the terms into due dates or
// interprets the type settings.
//
// Each of the two accounts has a bank of its own, owned by this object;
// only the bank's ENTIDAD and SUCURSAL and the account's number travel
// through FORMAPAGO.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "business/masterdata/Banco.h"
#include "business/masterdata/CuentaBancaria.h"
#include "business/core/ObjetoGestion.h"

class TFormaPago : public TObjetoGestion {
public:
    TFormaPago();
    ~TFormaPago() override;
    TFormaPago(const TFormaPago&) = delete;
    TFormaPago& operator=(const TFormaPago&) = delete;

    // Code 0, "CH", "I", "F", "N", no terms, both accounts and banks reset.
    void Limpiar() override;
    // Each column only when present. An absent or NULL ENTIDAD_PAGO resets
    // the paying bank, an absent or NULL CUENTA_PAGO the paying account (the
    // same for the collecting side); a NULL SUCURSAL_ keeps the branch. A
    // point-of-sale method has no instalments.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // 0 when the code has no row; the object then keeps every value.
    int Cargar(db::Query& query) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = static_cast<int16_t>(clave.AsInt64()); }
    std::string TextoDescripcion() override { return FDescripcion; }

    // Copies code, description, terms, type settings, both accounts (not
    // their banks) and the accounting account; not the point-of-sale flag
    // and not the protocol flags.
    TFormaPago& Asignar(const TFormaPago& otra);

    int16_t GetCodigo() const { return FCodigo; }
    void SetCodigo(int16_t codigo) { FCodigo = codigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    void SetCtaContable(const std::string& v) { FCtaContable = v; }
    int16_t GetNVencimientos() const { return FNVencimientos; }
    void SetNVencimientos(int16_t v) { FNVencimientos = v; }
    const std::string& GetTipoPago() const { return FTipoPago; }
    void SetTipoPago(const std::string& v) { FTipoPago = v; }
    // One-character ERP codes; '\0' when the stored text is empty.
    char GetTipoImportes() const { return FTipoImportes; }
    void SetTipoImportes(char v) { FTipoImportes = v; }
    char GetVtosAlFra() const { return FVtosAlFra; }
    void SetVtosAlFra(char v) { FVtosAlFra = v; }
    char GetEstadoRecibos() const { return FEstadoRecibos; }
    void SetEstadoRecibos(char v) { FEstadoRecibos = v; }
    // Instalments 1 to 6.
    int16_t GetDia(int n) const { return FDias.at(static_cast<size_t>(n - 1)); }
    void SetDia(int n, int16_t v) { FDias.at(static_cast<size_t>(n - 1)) = v; }
    int16_t GetPor(int n) const { return FPors.at(static_cast<size_t>(n - 1)); }
    void SetPor(int n, int16_t v) { FPors.at(static_cast<size_t>(n - 1)) = v; }
    bool GetTPV() const { return FTPV; }
    void SetTPV(bool v) { FTPV = v; }

    TCuentaBancaria& GetCuentaPago() { return *FCuentaPago; }
    TCuentaBancaria& GetCuentaCobro() { return *FCuentaCobro; }
    TBanco& GetBancoPago() { return *FBancoPago; }
    TBanco& GetBancoCobro() { return *FBancoCobro; }

private:
    void Vincular(db::Statement& s);

    int16_t FCodigo = 0;         // FORMAPAGO_
    std::string FDescripcion;    // DESCRIPCION
    int16_t FNVencimientos = 0;  // NVENCIMIENTOS
    std::string FTipoPago;       // TIPOPAGO
    // Before the first Limpiar or load the three codes hold no value.
    char FTipoImportes = '\0';   // TIPOIMPORTES
    char FVtosAlFra = '\0';      // VTOS_AL_FRA
    char FEstadoRecibos = '\0';  // ESTADORECIBOS
    std::array<int16_t, 6> FDias{};  // DIA1 .. DIA6
    std::array<int16_t, 6> FPors{};  // POR1 .. POR6
    bool FTPV = false;           // TPV
    std::string FCtaContable;    // CTACONTABLE
    // Destroyed in reverse order: paying bank, paying account, collecting
    // bank, collecting account.
    std::unique_ptr<TCuentaBancaria> FCuentaCobro;
    std::unique_ptr<TBanco> FBancoCobro;
    std::unique_ptr<TCuentaBancaria> FCuentaPago;
    std::unique_ptr<TBanco> FBancoPago;
};
