#pragma once
// The supplier (PROVEEDOR, key PROVEEDOR_, text codes of at most 8
// characters) with its contact persons (CONTACTOPROV), payment terms, two
// bank accounts, address, accounting accounts and running balance.
//
// Most owners (document lines, purchase documents, due dates, prospects,
// articles built by the shop code) only copy a code and a name into an
// empty supplier; the purchase documents load it in full, write it and keep
// its balance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/customers/Contacto.h"
#include "business/masterdata/Municipio.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/rtl/DateTime.h"

class TBanco;
class TCarteraPagos;
class TCuentaBancaria;
class TFormaPago;
class TPosibleProveedor;
class TVendedor;

class TProveedor : public TObjetoGestion {
public:
    TProveedor();
    ~TProveedor() override;
    TProveedor(const TProveedor&) = delete;
    TProveedor& operator=(const TProveedor&) = delete;

    // Every field to its reset value, sub-objects cleared, contacts freed;
    // new set, modified and loaded clear.
    void Limpiar() override;
    // Reads the row (optional columns only when present). True when the
    // whole row was read; a missing column or a conversion error stops the
    // read there. Either way the object ends loaded, not new, not modified.
    bool LeerFila(db::Query& dataset);
    void LeerDeDataSet(db::Query& dataset) override { LeerFila(dataset); }
    // The supplier of the code set, with its province, country and contacts;
    // 0 (object untouched) when the code has no row. A row that cannot be
    // read whole, or contacts that cannot be loaded, raise: a half-read
    // supplier is never saved back over the stored one.
    int Cargar(db::Query& query) override;
    // The PROVEEDOR row (registration date now, payment days sorted) and its
    // contacts numbered 1..n.
    int Insertar(db::Statement& statement) override;
    // The PROVEEDOR row (payment days as held), the contacts rewritten and
    // renumbered 1..n, IBAN and BIC of the supplier's account and bank when
    // marked modified.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FNombre; }
    std::string TextoSecundario() override { return ""; }

    // A copy of the other supplier's fields and sub-objects; not its
    // contacts, portfolio, accounting-system id or flags. The bank accounts
    // take the account but keep their own banks.
    TProveedor& Asignar(const TProveedor& otro);
    // Fills the supplier from a prospective supplier; registration today.
    TProveedor& AsignarPosibleProveedor(TPosibleProveedor& posible);

    int CargarContactos(db::Query& query);
    int InsertarContactos(db::Statement& statement);
    int EliminarContactos(db::Statement& statement);
    int LimpiarContactos();
    TContactoProveedor& AgregarContacto(std::unique_ptr<TContactoProveedor> contacto);
    int GetNumContactos() const { return static_cast<int>(FContactos.size()); }
    TContactoProveedor& GetContacto(int i) const { return *FContactos.at(static_cast<size_t>(i)); }

    // "UPDATE PROVEEDOR SET SALDO ..." with the held balance; rows updated.
    int ActualizarSaldo(db::Statement& statement);
    // Stores the given debit and credit totals; the held fields stay.
    int ActualizarDebeHaber(db::Statement& statement, double debe, double haber);

    // --- fields ---
    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetNIF(const std::string& v) { FNIF = v; }
    void SetDireccion(const std::string& v) { FDireccion = v; }
    void SetPoblacion(const std::string& v) { FPoblacion = v; }
    void SetCPostal(const std::string& v) { FCPostal = v; }
    void SetTlfFijo(const std::string& v) { FTlfFijo = v; }
    void SetTlfMovil(const std::string& v) { FTlfMovil = v; }
    void SetFax(const std::string& v) { FFax = v; }
    void SetEmail(const std::string& v) { FEmail = v; }
    void SetWWW(const std::string& v) { FWWW = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetCtaCon(const std::string& v) { FCtaCon = v; }
    void SetCtaConAnticipos(const std::string& v) { FCtaConAnticipos = v; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    void SetSaldo(double v) { FSaldo = v; }
    void SetDebe(double v) { FDebe = v; }
    void SetHaber(double v) { FHaber = v; }
    void SetDto(double v) { FDto = v; }
    void SetRecFinanciero(double v) { FRecFinanciero = v; }
    void SetTipoIva(int32_t v) { FTipoIva = v; }
    void SetTipoRetencion(int32_t v) { FTipoRetencion = v; }
    void SetPorRetencion(double v) { FPorRetencion = v; }
    void SetTipoOper(const std::string& v) { FTipoOper = v; }
    // EU supplier: CEE 'S'.
    void SetCEE(bool v) { FCEE = v ? 'S' : 'N'; }
    void SetActivo(char v) { FActivo = v; }
    void SetObsEstado(const std::string& v) { FObsEstado = v; }
    void SetPrvValidado(bool v) { FPrvValidado = v; }
    void SetDiasPago(int16_t d1, int16_t d2, int16_t d3) { FDiaPago[0] = d1, FDiaPago[1] = d2, FDiaPago[2] = d3; }
    void SetLimiteCompra(double v) { FLimiteCompra = v; }
    void SetControlRiesgo(char v) { FControlRiesgo = v; }
    void SetControlRiesgoEn(char v) { FControlRiesgoEn = v; }
    void SetPorImpEspecial(double v) { FPorImpEspecial = v; }
    void SetAnticipos(double v) { FAnticipos = v; }
    void SetPathCarpetaDocumentacion(const std::string& v) { FPathCarpetaDocumentacion = v; }
    void SetCriterioCaja(char v) { FCriterioCaja = v; }
    void SetRopo(const std::string& v) { FRopo = v; }
    void SetRetoTipoPer(const std::string& v) { FRetoTipoPer = v; }
    void SetIntstCondiciones(const std::string& v) { FIntstCondiciones = v; }
    void SetIntstNaturaleza(int32_t v) { FIntstNaturaleza = v; }
    void SetIntstTransporte(int32_t v) { FIntstTransporte = v; }
    void SetIntstPuerto(int32_t v) { FIntstPuerto = v; }
    void SetIntstReg(int32_t v) { FIntstReg = v; }
    void SetIntstRegimen(int32_t v) { FIntstReg = v; }

    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetNIF() const { return FNIF; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    const std::string& GetCPostal() const { return FCPostal; }
    // The PROVINCIA and PAIS texts as read (display only).
    const std::string& GetProvinciaTexto() const { return FProvinciaTexto; }
    const std::string& GetPaisTexto() const { return FPaisTexto; }
    const std::string& GetTlfFijo() const { return FTlfFijo; }
    const std::string& GetTlfMovil() const { return FTlfMovil; }
    const std::string& GetEmail() const { return FEmail; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    const std::string& GetCtaCon() const { return FCtaCon; }
    const std::string& GetCtaConAnticipos() const { return FCtaConAnticipos; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    double GetSaldo() const { return FSaldo; }
    double GetDebe() const { return FDebe; }
    double GetHaber() const { return FHaber; }
    double GetDto() const { return FDto; }
    double GetRecFinanciero() const { return FRecFinanciero; }
    int32_t GetTipoIva() const { return FTipoIva; }
    int32_t GetTipoRetencion() const { return FTipoRetencion; }
    double GetPorRetencion() const { return FPorRetencion; }
    const std::string& GetTipoOper() const { return FTipoOper; }
    bool GetCEE() const { return FCEE == 'S'; }
    char GetActivo() const { return FActivo; }
    const std::string& GetObsEstado() const { return FObsEstado; }
    bool GetPrvValidado() const { return FPrvValidado; }
    int16_t GetDiaPago(int n) const { return FDiaPago.at(static_cast<size_t>(n - 1)); }
    char GetControlRiesgo() const { return FControlRiesgo; }
    char GetControlRiesgoEn() const { return FControlRiesgoEn; }
    double GetPorImpEspecial() const { return FPorImpEspecial; }
    char GetCriterioCaja() const { return FCriterioCaja; }
    const std::string& GetRopo() const { return FRopo; }
    const std::string& GetIntstCondiciones() const { return FIntstCondiciones; }
    int32_t GetIntstNaturaleza() const { return FIntstNaturaleza; }
    int32_t GetIntstTransporte() const { return FIntstTransporte; }
    int32_t GetIntstPuerto() const { return FIntstPuerto; }
    int32_t GetIntstRegimen() const { return FIntstReg; }
    char GetIntstTipo() const { return FIntstTipo; }

    TFormaPago& GetFormaPago() const { return *FFormaPago; }
    TCuentaBancaria& GetCuentaBancaria() const { return *FCuentaBancaria; }
    TBanco& GetBanco() const { return *FBanco; }
    TCuentaBancaria& GetCuentaPago() const { return *FCuentaPago; }
    TBanco& GetBancoPago() const { return *FBancoPago; }
    TCarteraPagos& GetCartera() const { return *FCartera; }
    TVendedor& GetComprador() const { return *FComprador; }
    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TMunicipio& GetMunicipio() { return *FMunicipio; }

private:
    void VincularFila(db::Statement& s);

    std::string FCodigo;             // PROVEEDOR_
    std::string FNombre;             // NOMBRE
    std::string FNIF;                // NIF
    std::string FDireccion;          // DIRECCION
    std::string FPoblacion;          // POBLACION
    std::string FCPostal;            // CPOSTAL
    std::string FProvinciaTexto;     // PROVINCIA as read
    std::string FPaisTexto;          // PAIS as read
    std::string FTlfFijo, FTlfMovil, FFax, FEmail, FWWW;
    char FCEE = 'N';                 // CEE
    std::string FObservaciones;      // OBSERVACIONES
    int32_t FTipoIva = 1;            // TIPOIVA: 2 exempt, 3 surcharge
    double FDto = 0;                 // DTO
    double FRecFinanciero = 0;       // RECFINANCIERO
    std::string FCtaCon;             // CTACON
    double FSaldo = 0, FDebe = 0, FHaber = 0;
    std::string FTipoOper;           // TIPOOPER
    rtl::TDateTime FFechaAlta = 0;   // FECHAALTA
    char FActivo = 'S';              // ACTIVO
    bool FPrvValidado = false;       // PRVVALIDADO
    std::vector<int16_t> FDiaPago = std::vector<int16_t>(3, 0);  // DIAPAGO1..3
    std::string FObsEstado;          // OBS_ESTADO
    double FPorRetencion = 0;        // PORRETENCION
    int32_t FTipoRetencion = 0;      // TIPORETENCION
    double FLimiteCompra = 0;        // LIMITECOMPRA
    char FControlRiesgo = 'N';       // CONTROL_RIESGO
    char FControlRiesgoEn = 'F';     // CONTROL_RIESGO_EN
    double FPorImpEspecial = 0;      // PORIMPESPECIAL
    std::string FCtaConAnticipos;    // CTACONANTICIPOS
    double FAnticipos = 0;           // ANTICIPOS
    std::string FPathCarpetaDocumentacion;  // PATH_CARPETA_DOCUMENTACION
    std::string FIntstCondiciones;   // INTST_CONDICIONES_
    int32_t FIntstNaturaleza = 0;    // INTST_NATURALEZA_
    int32_t FIntstTransporte = 0;    // INTST_TRANSPORTE_
    int32_t FIntstPuerto = 0;        // INTST_PUERTO_
    int32_t FIntstReg = 0;           // INTST_REG_
    char FIntstTipo = 'I';           // INTST_TIPO
    char FCriterioCaja = 'N';        // CRITERIOCAJA
    std::string FRopo;               // ROPO
    std::string FRetoTipoPer;        // RETO_TIPOPER

    std::unique_ptr<TFormaPago> FFormaPago;            // FORMAPAGO_
    std::unique_ptr<TBanco> FBanco;                    // ENTIDAD, SUCURSAL
    std::unique_ptr<TCuentaBancaria> FCuentaBancaria;  // CUENTA_
    std::unique_ptr<TBanco> FBancoPago;                // ENTIDAD_PAGO, SUCURSAL_PAGO
    std::unique_ptr<TCuentaBancaria> FCuentaPago;      // CUENTA_PAGO
    std::unique_ptr<TCarteraPagos> FCartera;
    std::unique_ptr<TVendedor> FComprador;             // VENDEDOR_PRO
    std::vector<std::unique_ptr<TContactoProveedor>> FContactos;
    TProvincia FProvincia;                             // PROVINCIA_
    TPais FPais;                                       // PAIS_
    std::unique_ptr<TMunicipio> FMunicipio;            // MUNICIPIO_, MUNICIPIO
};
