#pragma once
// The customer (CLIENTE, integer key CLIENTE_).
//
// Not complete yet: this is the customer as far as the sub-accounts need it
// — its identity, its own fields with their defaults and reset, the reading
// of a CLIENTE row and the load of that row by code. It owns the province,
// country, municipality, salesperson and route. Still to come: the other
// owned objects (payment method, bank accounts, receivables portfolio,
// discount table, customer group, loyalty card, public-administration
// centres), the child lists (shipping addresses, contacts, sub-accounts,
// follow-up remarks, vehicles), the joins of the full load, the copy, the
// insert, update and delete, and the first free code.
#include <cstdint>
#include <memory>
#include <string>

#include "business/Municipio.h"
#include "business/ObjetoGestion.h"
#include "business/Pais.h"
#include "business/Provincia.h"
#include "platform/rtl/DateTime.h"

class TRuta;
class TVendedor;

class TCliente : public TObjetoGestion {
public:
    TCliente();
    ~TCliente() override;
    TCliente(const TCliente&) = delete;
    TCliente& operator=(const TCliente&) = delete;

    // Every field to its reset value (registration date and time stamp now,
    // operation type "01"); province, country (724), municipality,
    // salesperson and route cleared; new set.
    void Limpiar() override;
    // Each CLIENTE column the row has; the salesperson takes VENDEDOR_CLI as
    // its code and the route reads its own columns. A read that fails stops
    // at that column, keeps what it read and leaves the flags unchanged;
    // a complete read marks the customer loaded.
    void LeerDeDataSet(db::Query& dataset) override;
    // The CLIENTE row of the code; the rows found (0 changes nothing).
    int Cargar(db::Query& query) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;  // the name

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetCID() const { return FCID; }
    const std::string& GetNIF() const { return FNIF; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetApellido1() const { return FApellido1; }
    const std::string& GetApellido2() const { return FApellido2; }
    const std::string& GetNomComercial() const { return FNomComercial; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    const std::string& GetCPostal() const { return FCPostal; }
    const std::string& GetProvinciaTexto() const { return FProvinciaTexto; }
    const std::string& GetPaisTexto() const { return FPaisTexto; }
    const std::string& GetEmail() const { return FEmail; }
    const std::string& GetTarifa() const { return FTarifa; }
    const std::string& GetTipoOper() const { return FTipoOper; }
    char GetActivo() const { return FActivo; }
    char GetCEE() const { return FCEE; }
    bool GetConRecargo() const { return FConRecargo; }
    bool GetExentoIva() const { return FExentoIva; }
    double GetSaldo() const { return FSaldo; }
    double GetDebe() const { return FDebe; }
    double GetHaber() const { return FHaber; }
    uint16_t GetNCopiasDocs() const { return FNCopiasDocs; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    rtl::TDateTime GetTimeUpdate() const { return FTimeUpdate; }
    bool GetSincronizado() const { return FSincronizado; }
    char GetIntstTipo() const { return FIntstTipo; }
    char GetControlRiesgo() const { return FControlRiesgo; }
    char GetControlRiesgoEn() const { return FControlRiesgoEn; }
    int32_t GetTarifaRep() const { return FTarifaRep; }
    bool GetLopdFirmado() const { return FLopdFirmado; }
    double GetLongitud() const { return FLongitud; }
    double GetLatitud() const { return FLatitud; }
    bool GetEnvioFelicitaciones() const { return FEnvioFelicitaciones; }
    bool GetEnvioPromociones() const { return FEnvioPromociones; }
    bool GetEnvioRecordCitas() const { return FEnvioRecordCitas; }

    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TMunicipio& GetMunicipio() { return *FMunicipio; }
    TVendedor& GetVendedor() { return *FVendedor; }
    TRuta& GetRuta() { return *FRuta; }

private:
    void LeerFila(db::Query& ds);

    std::string FCID;  // CLIENTE_CID, from the accounting link
    int32_t FCodigo = 0;
    rtl::TDateTime FFechaAlta = 0;
    std::string FNIF;
    std::string FNombre;
    std::string FApellido2;
    std::string FApellido1;
    std::string FDireccion;
    std::string FPoblacion;
    std::string FProvinciaTexto;  // PROVINCIA as read
    std::string FPaisTexto;       // PAIS as read
    std::string FEmail;
    std::string FWWW;
    std::string FNomComercial;
    std::string FCPostal;
    double FDto = 0;
    double FSaldo = 0;
    std::string FTarifa = "1";
    std::string FTlfFijo;
    std::string FTlfMovil;
    std::string FFax;
    std::string FObservaciones;
    char FActivo = 'S';
    char FCEE = 'N';
    std::string FTipoOper;
    double FImpRiesgo = 0;
    std::string FCtaContable;
    bool FConRecargo = false;
    bool FExentoIva = false;
    double FDebe = 0;
    double FHaber = 0;
    int16_t FDiaPago1 = 0;
    int16_t FDiaPago2 = 0;
    int16_t FDiaPago3 = 0;
    double FRecFinanciero = 0;
    std::string FObsEstado;
    uint16_t FNCopiasDocs = 1;
    rtl::TDateTime FFechaUltFactura = 0;
    double FPorRetencion = 0;
    bool FCliValidado = false;
    double FIncremento = 0;
    std::string FEAN13;
    std::string FCtaConAnticipos;
    double FAnticipos = 0;
    bool FEFacturable = false;
    int32_t FTipoEFactura = 0;
    rtl::TDateTime FFechaNac = 0;
    bool FAvisoCumple = false;
    bool FAgruparScta = false;
    bool FRomperAlb = false;
    std::string FPathCarpetaDocumentacion;
    std::string FTipoClienteBramata;
    std::string FTipoEstablecimientoBramata;
    std::string FCodigoBramata;
    double FDtoMat = 0;
    double FDtoMO = 0;
    double FDtoMaq = 0;
    double FDtoItems = 0;
    std::string FCodigoNortemar;
    std::string FTipoClienteNortemar;
    std::string FCategoriaNortemar;
    std::string FCodigoClas;
    rtl::TDateTime FTimeUpdate = 0;
    bool FSincronizado = false;
    TProvincia FProvincia;
    TPais FPais;
    std::string FIntstCondiciones;
    int32_t FIntstNaturaleza = 0;
    int32_t FIntstTransporte = 0;
    int32_t FIntstPuerto = 0;
    int32_t FIntstReg = 0;
    char FIntstTipo = '\0';
    char FControlRiesgo = 'N';
    char FControlRiesgoEn = 'F';
    int32_t FTarifaRep = 1;
    bool FRomperPorOrden = false;
    std::string FOrdenRuta;
    bool FAgruparPorMatricula = false;
    double FLongitud = 0;
    double FLatitud = 0;
    bool FEnvioDocsEmail = false;
    bool FLopdFirmado = false;
    rtl::TDateTime FLopdFecFirma = 0;
    std::string FSexo;
    bool FEnvioFelicitaciones = true;
    bool FEnvioPromociones = false;
    bool FEnvioRecordCitas = true;
    rtl::TDateTime FUltFelicitacion = 0;
    std::string FTipoDocumento;
    int32_t FIdSinqro = 0;
    bool FEsAgencia = false;
    std::string FRopo;
    std::string FRetoTipOper;

    std::unique_ptr<TMunicipio> FMunicipio;  // MUNICIPIO_, MUNICIPIO
    std::unique_ptr<TVendedor> FVendedor;    // VENDEDOR_CLI
    std::unique_ptr<TRuta> FRuta;            // RUTA_
};
