#pragma once
// A vehicle of a customer (AUTOMOVIL, keyed by its registration plate
// MATRICULA_): model, chassis number, purchase and warranty dates, insurer,
// brand, cylinder capacity and colour. It belongs either to a customer
// directly or to one of the customer's sub-accounts; the row records the
// owner in CLIENTE_ and NUMERO (NULL for the customer's own vehicles).
//
// It owns a customer object (only its code is used) and, when the vehicle
// belongs to a sub-account, a sub-account (only its customer code and its
// number are used).
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "platform/rtl/DateTime.h"

class TCliente;
class TSubcuenta;

class TAutomovil : public TObjetoGestion {
public:
    TAutomovil();
    ~TAutomovil() override;
    TAutomovil(const TAutomovil&) = delete;
    TAutomovil& operator=(const TAutomovil&) = delete;

    // Empty texts, dates 0, the customer cleared, no sub-account; new set.
    void Limpiar() override;
    // Each column only when the row has it. A row with a NUMERO gives the
    // vehicle a sub-account (customer code from CLIENTE_) and leaves the
    // owned customer at code 0; otherwise the owned customer takes CLIENTE_.
    void LeerDeDataSet(db::Query& dataset) override;
    // The row of the plate; the rows found (0 changes nothing).
    int Cargar(db::Query& query) override;
    // The owner is the sub-account when there is one, else the customer (a
    // code of 0 is written NULL). Dates whose day part is 0 are written NULL.
    int Insertar(db::Statement& statement) override;
    // Every column but the plate; the owner as in Insertar; dates always as
    // dates (0 is 30 December 1899).
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FMatricula); }
    void SetClave(const rtl::Variant& clave) override { FMatricula = clave.AsString(); }
    std::string TextoDescripcion() override { return FModelo; }

    // Copies every field; the owned customer takes the other's customer
    // code, and when the other has a sub-account this one gets a new one
    // with the same customer code and number. Not the flags.
    TAutomovil& Asignar(const TAutomovil& otro);

    void SetMatricula(const std::string& v) { FMatricula = v; }
    const std::string& GetMatricula() const { return FMatricula; }
    void SetModelo(const std::string& v) { FModelo = v; }
    const std::string& GetModelo() const { return FModelo; }
    void SetBastidor(const std::string& v) { FBastidor = v; }
    const std::string& GetBastidor() const { return FBastidor; }
    void SetFechaCompra(rtl::TDateTime v) { FFechaCompra = v; }
    rtl::TDateTime GetFechaCompra() const { return FFechaCompra; }
    void SetFechaIniGarantia(rtl::TDateTime v) { FFechaIniGarantia = v; }
    rtl::TDateTime GetFechaIniGarantia() const { return FFechaIniGarantia; }
    void SetFechaFinGarantia(rtl::TDateTime v) { FFechaFinGarantia = v; }
    rtl::TDateTime GetFechaFinGarantia() const { return FFechaFinGarantia; }
    void SetTextoGarantia(const std::string& v) { FTextoGarantia = v; }
    const std::string& GetTextoGarantia() const { return FTextoGarantia; }
    void SetAseguradora(const std::string& v) { FAseguradora = v; }
    const std::string& GetAseguradora() const { return FAseguradora; }
    void SetAgenteSeg(const std::string& v) { FAgenteSeg = v; }
    const std::string& GetAgenteSeg() const { return FAgenteSeg; }
    void SetTlfSeg(const std::string& v) { FTlfSeg = v; }
    const std::string& GetTlfSeg() const { return FTlfSeg; }
    void SetFaxSeg(const std::string& v) { FFaxSeg = v; }
    const std::string& GetFaxSeg() const { return FFaxSeg; }
    void SetEmailSeg(const std::string& v) { FEmailSeg = v; }
    const std::string& GetEmailSeg() const { return FEmailSeg; }
    void SetMarca(const std::string& v) { FMarca = v; }
    const std::string& GetMarca() const { return FMarca; }
    void SetCilindrada(const std::string& v) { FCilindrada = v; }
    const std::string& GetCilindrada() const { return FCilindrada; }
    void SetColor(const std::string& v) { FColor = v; }
    const std::string& GetColor() const { return FColor; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    const std::string& GetObservaciones() const { return FObservaciones; }

    TCliente& GetCliente() { return *FCliente; }
    const TCliente& GetCliente() const { return *FCliente; }
    // The sub-account the vehicle belongs to, or null.
    TSubcuenta* GetSubcuenta() const { return FSubcuenta.get(); }
    // Gives the vehicle a new, empty sub-account (replacing any) and returns it.
    TSubcuenta& CrearSubcuenta();

private:
    void VincularDueno(db::Statement& s) const;
    void VincularTextos(db::Statement& s) const;

    std::string FMatricula;        // MATRICULA_
    std::string FModelo;           // MODELO
    std::string FBastidor;         // BASTIDOR
    rtl::TDateTime FFechaCompra = 0;       // FECHACOMPRA
    rtl::TDateTime FFechaIniGarantia = 0;  // FECHA_INI_GARANTIA
    rtl::TDateTime FFechaFinGarantia = 0;  // FECHA_FIN_GARANTIA
    std::string FTextoGarantia;    // TEXTO_GARANTIA
    std::string FAseguradora;      // ASEGURADORA
    std::string FAgenteSeg;        // AGENTE_SEG
    std::string FTlfSeg;           // TLF_SEG
    std::string FFaxSeg;           // FAX_SEG
    std::string FEmailSeg;         // EMAIL_SEG
    std::string FMarca;            // MARCA
    std::string FCilindrada;       // CILINDRADA
    std::string FColor;            // COLOR
    std::string FObservaciones;    // OBSERVACIONES
    std::unique_ptr<TSubcuenta> FSubcuenta;  // CLIENTE_, NUMERO when it belongs to a sub-account
    std::unique_ptr<TCliente> FCliente;      // CLIENTE_ otherwise
};
