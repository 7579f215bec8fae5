#pragma once
// The customer (CLIENTE, integer key CLIENTE_): the party every sales
// document, due date, ticket, loyalty card, vehicle, sub-account and prospect
// refers to, and the buyer that the shop imports find or create for every
// shop order.
//
// Besides its own fields it owns, and never shares: its province, country
// and municipality, salesperson, payment method, route, bank account and
// collection account (each with its own bank), receivables portfolio,
// discount price list, customer group, loyalty card and public-administration
// centres; and the
// lists of its follow-up remarks, shipping addresses, contacts, sub-accounts
// and vehicles. The lists are open: callers add items, which the list then
// owns.
//
// Like every business object it works only on the query or statement that
// its caller hands in and commits nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/masterdata/Municipio.h"
#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/rtl/DateTime.h"

class TAutomovil;
class TBanco;
class TCarteraCobros;
class TCentrosAdministrativos;
class TContactoCliente;
class TCuentaBancaria;
class TDireccionEnvio;
class TDocumento;
class TFormaPago;
class TGrupoCliente;
class TObservacionSeguimiento;
class TPosibleCliente;
class TRuta;
class TSubcuenta;
class TTarifaVenta;
class TTarjetaFidelizacion;
class TVendedor;

class TCliente : public TObjetoGestion {
public:
    TCliente();
    ~TCliente() override;
    TCliente(const TCliente&) = delete;
    TCliente& operator=(const TCliente&) = delete;

    // ------------------------------------------------------------ the record

    // Every field to its reset value (registration date and time stamp now,
    // operation type "01"); every owned object cleared (the payment method
    // with code 0); the lists emptied, which clears both change flags. The
    // held documents stay. A failure while clearing the portfolio is shown
    // and the reset goes on. New set, modified and loaded clear.
    void Limpiar() override;
    // Each CLIENTE column the row has, the owned objects reading their own
    // columns from the same row (a load joins their tables). A read that
    // fails stops at that column, keeps what it read and leaves the flags
    // unchanged; a complete read marks the customer loaded.
    void LeerDeDataSet(db::Query& dataset) override;
    // The same read, telling whether it was complete: false when an error
    // stopped it (nothing is reported; the caller decides).
    bool LeerDeDataSetCompleto(db::Query& dataset);
    // The customer row of the code with its payment method, route, bank
    // account, group, card type and the province's region; then the centres,
    // the province and the country by their codes, the shipping addresses,
    // the contacts and the remarks, all on the same query. The rows found;
    // 0 changes nothing. Database errors reach the caller.
    int Cargar(db::Query& query) override;
    // Cargar without the centres, the shipping addresses, the contacts and
    // the remarks (their lists are emptied, and the row's two remark texts,
    // OBSERVACIONES and OBS_ESTADO, are left empty): the customer row as a
    // document takes it, in one read. Such an object holds none of the dependents
    // that Actualizar writes back, so Actualizar refuses it until a full
    // Cargar.
    int CargarFicha(db::Query& query);
    // Inserts the CLIENTE row (a registration date of 0 becomes now) and the
    // remarks; the rows inserted into CLIENTE. Database errors reach the
    // caller.
    int Insertar(db::Statement& statement) override;
    // Updates the CLIENTE row, leaving the registration-only and lodging
    // columns as they are. Only when the row exists, the stored remarks,
    // shipping addresses and contacts (and the sub-accounts and vehicles
    // when their change flags are set) are replaced by the held ones. The
    // account's IBAN and its bank's BIC are written when modified. The rows
    // updated; database errors reach the caller.
    int Actualizar(db::Statement& statement) override;
    // Deletes the remarks and the CLIENTE row; when the row cannot be
    // deleted (a database error, reported, or no such customer) the remarks
    // are kept. Addresses, contacts, sub-accounts and vehicles stay. The
    // rows deleted.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;  // the name
    std::string TextoSecundario() override;   // empty

    // Copies every field but CLIENTE_CID, ULT_FELICITACION, IDSINQRO and
    // ES_AGENCIA, the content of the owned objects (the accounts with their
    // banks' codes), new copies of the shipping addresses (pointing to this
    // customer), sub-accounts and vehicles, and both change flags. Contacts,
    // remarks, held documents, the portfolio and the flags stay.
    TCliente& Asignar(const TCliente& otro);

    // The first code from `inicial` to `final` that no customer has.
    // rtl::Exception when every code of the range is in use (or the range
    // is empty). Database errors reach the caller.
    int32_t PrimerCodigoLibre(db::Query& query, int32_t inicial, int32_t final);
    // Insert of a new customer whose code the caller took with
    // PrimerCodigoLibre (up to `final`): when another writer stores that
    // code first (a second program numbering customers on the same ERP),
    // takes the first free code after it, once, and inserts again. Accounts
    // made from the old code (GenerarCuentasContables) are made again from
    // the new one. The rows affected, as Insertar.
    int InsertarConCodigoLibre(db::Statement& statement, db::Query& query, int32_t final);

    // ------------------------------------------------------- balance columns

    // Writes the held SALDO; the rows affected (0: no such customer).
    int ActualizarSaldo(db::Statement& statement);
    // Writes DEBE and HABER from the arguments (the held fields do not
    // change); the rows affected.
    int ActualizarDebeHaber(db::Statement& statement, double debe, double haber);

    // ------------------------------------------------------- dependent rows

    // Each load replaces its list and returns the rows read; each insert
    // writes the held items in list order, numbering addresses and contacts
    // by position from 1 (it deletes nothing first); each delete removes the
    // customer's stored rows. Database errors reach the caller.
    int CargarObservaciones(db::Query& query);  // newest first
    void InsertarObservaciones(db::Statement& statement);
    void EliminarObservaciones(db::Statement& statement);
    void LimpiarObservaciones();
    int CargarDireccionesEnvio(db::Query& query);
    void InsertarDireccionesEnvio(db::Statement& statement);
    void EliminarDireccionesEnvio(db::Statement& statement);
    int LimpiarDireccionesEnvio();
    int CargarContactos(db::Query& query);
    void InsertarContactos(db::Statement& statement);
    void EliminarContactos(db::Statement& statement);
    int LimpiarContactos();
    void InsertarSubcuentas(db::Statement& statement);
    void EliminarSubcuentas(db::Statement& statement);
    int LimpiarSubcuentas();  // also clears the sub-accounts change flag
    void InsertarAutomoviles(db::Statement& statement);
    void EliminarAutomoviles(db::Statement& statement);
    int LimpiarAutomoviles();  // also clears the vehicles change flag
    void LimpiarDocumentos();
    void LimpiarElementos();
    void LimpiarElementosAdicionales();

    // --------------------------------------------------- accounts, prospects

    // CTACONTABLE := "430" padded with zeros, then the code, `longitud`
    // characters in all (the bare code when it is that long or longer);
    // CTACONANTICIPOS the same with "438". Returns both joined by ",".
    std::string GenerarCuentasContables(int longitud);
    // Takes the prospect's identity, address and contact texts, salesperson,
    // remarks, province, country and document type; the registration date
    // becomes today. Every other field stays.
    TCliente& CopiarDePosibleCliente(TPosibleCliente& posible);

    // --------------------------------------------------------------- setters

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    void SetNIF(const std::string& v) { FNIF = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetDireccion(const std::string& v) { FDireccion = v; }
    void SetPoblacion(const std::string& v) { FPoblacion = v; }
    void SetProvincia(const std::string& v) { FProvinciaTexto = v; }  // the text, not the object
    void SetEmail(const std::string& v) { FEmail = v; }
    void SetNomComercial(const std::string& v) { FNomComercial = v; }
    void SetCPostal(const std::string& v) { FCPostal = v; }
    void SetDto(double v) { FDto = v; }
    void SetSaldo(double v) { FSaldo = v; }
    void SetTlfMovil(const std::string& v) { FTlfMovil = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetCtaContable(const std::string& v) { FCtaContable = v; }
    void SetConRecargo(bool v) { FConRecargo = v; }
    void SetExentoIva(bool v) { FExentoIva = v; }
    void SetCEE(char v) { FCEE = v; }
    void SetDebe(double v) { FDebe = v; }
    void SetHaber(double v) { FHaber = v; }
    void SetCtaConAnticipos(const std::string& v) { FCtaConAnticipos = v; }
    void SetEFacturable(bool v) { FEFacturable = v; }
    void SetIntstCondiciones(const std::string& v) { FIntstCondiciones = v; }
    void SetIntstNaturaleza(int32_t v) { FIntstNaturaleza = v; }
    void SetIntstTransporte(int32_t v) { FIntstTransporte = v; }
    void SetIntstPuerto(int32_t v) { FIntstPuerto = v; }
    void SetIntstRegimen(int32_t v) { FIntstReg = v; }
    void SetEnvioDocsEmail(bool v) { FEnvioDocsEmail = v; }

    // The change flags of the held sub-accounts and vehicles: the update
    // rewrites those rows only when the caller has set the flag.
    void SetSubcuentasModificadas(bool v) { FSubcuentasModificadas = v; }
    bool GetSubcuentasModificadas() const { return FSubcuentasModificadas; }
    void SetAutomovilesModificados(bool v) { FAutomovilesModificados = v; }
    bool GetAutomovilesModificados() const { return FAutomovilesModificados; }

    // --------------------------------------------------------------- getters

    int32_t GetCodigo() const { return FCodigo; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    const std::string& GetNIF() const { return FNIF; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetApellido1() const { return FApellido1; }
    const std::string& GetApellido2() const { return FApellido2; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    const std::string& GetProvinciaTexto() const { return FProvinciaTexto; }
    const std::string& GetPaisTexto() const { return FPaisTexto; }
    const std::string& GetEmail() const { return FEmail; }
    const std::string& GetWWW() const { return FWWW; }
    const std::string& GetNomComercial() const { return FNomComercial; }
    const std::string& GetCPostal() const { return FCPostal; }
    double GetDto() const { return FDto; }
    double GetSaldo() const { return FSaldo; }
    const std::string& GetTarifa() const { return FTarifa; }
    const std::string& GetTlfFijo() const { return FTlfFijo; }
    const std::string& GetTlfMovil() const { return FTlfMovil; }
    const std::string& GetFax() const { return FFax; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    char GetActivo() const { return FActivo; }
    char GetCEE() const { return FCEE; }
    const std::string& GetTipoOper() const { return FTipoOper; }
    double GetImpRiesgo() const { return FImpRiesgo; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    bool GetConRecargo() const { return FConRecargo; }
    bool GetExentoIva() const { return FExentoIva; }
    double GetDebe() const { return FDebe; }
    double GetHaber() const { return FHaber; }
    int16_t GetDiaPago1() const { return FDiaPago1; }
    int16_t GetDiaPago2() const { return FDiaPago2; }
    int16_t GetDiaPago3() const { return FDiaPago3; }
    double GetRecFinanciero() const { return FRecFinanciero; }
    const std::string& GetObsEstado() const { return FObsEstado; }
    uint16_t GetNCopiasDocs() const { return FNCopiasDocs; }
    rtl::TDateTime GetFechaUltFactura() const { return FFechaUltFactura; }
    double GetPorRetencion() const { return FPorRetencion; }
    bool GetCliValidado() const { return FCliValidado; }
    double GetIncremento() const { return FIncremento; }
    const std::string& GetEAN13() const { return FEAN13; }
    const std::string& GetCtaConAnticipos() const { return FCtaConAnticipos; }
    double GetAnticipos() const { return FAnticipos; }
    bool GetEFacturable() const { return FEFacturable; }
    int32_t GetTipoEFactura() const { return FTipoEFactura; }
    rtl::TDateTime GetFechaNac() const { return FFechaNac; }
    bool GetAvisoCumple() const { return FAvisoCumple; }
    bool GetAgruparScta() const { return FAgruparScta; }
    bool GetRomperAlb() const { return FRomperAlb; }
    const std::string& GetPathCarpetaDocumentacion() const { return FPathCarpetaDocumentacion; }
    const std::string& GetTipoClienteBramata() const { return FTipoClienteBramata; }
    const std::string& GetTipoEstablecimientoBramata() const { return FTipoEstablecimientoBramata; }
    const std::string& GetCodigoBramata() const { return FCodigoBramata; }
    double GetDtoMat() const { return FDtoMat; }
    double GetDtoMO() const { return FDtoMO; }
    double GetDtoMaq() const { return FDtoMaq; }
    double GetDtoItems() const { return FDtoItems; }
    const std::string& GetCodigoNortemar() const { return FCodigoNortemar; }
    const std::string& GetTipoClienteNortemar() const { return FTipoClienteNortemar; }
    const std::string& GetCategoriaNortemar() const { return FCategoriaNortemar; }
    const std::string& GetCodigoClas() const { return FCodigoClas; }
    rtl::TDateTime GetTimeUpdate() const { return FTimeUpdate; }
    bool GetSincronizado() const { return FSincronizado; }
    const std::string& GetIntstCondiciones() const { return FIntstCondiciones; }
    int32_t GetIntstNaturaleza() const { return FIntstNaturaleza; }
    int32_t GetIntstTransporte() const { return FIntstTransporte; }
    int32_t GetIntstPuerto() const { return FIntstPuerto; }
    int32_t GetIntstRegimen() const { return FIntstReg; }
    char GetIntstTipo() const { return FIntstTipo; }
    char GetControlRiesgo() const { return FControlRiesgo; }
    char GetControlRiesgoEn() const { return FControlRiesgoEn; }
    int32_t GetTarifaRep() const { return FTarifaRep; }
    bool GetRomperPorOrden() const { return FRomperPorOrden; }
    const std::string& GetOrdenRuta() const { return FOrdenRuta; }
    bool GetAgruparPorMatricula() const { return FAgruparPorMatricula; }
    double GetLongitud() const { return FLongitud; }
    double GetLatitud() const { return FLatitud; }
    bool GetEnvioDocsEmail() const { return FEnvioDocsEmail; }
    bool GetLopdFirmado() const { return FLopdFirmado; }
    rtl::TDateTime GetLopdFecFirma() const { return FLopdFecFirma; }
    const std::string& GetSexo() const { return FSexo; }
    bool GetEnvioFelicitaciones() const { return FEnvioFelicitaciones; }
    bool GetEnvioPromociones() const { return FEnvioPromociones; }
    bool GetEnvioRecordCitas() const { return FEnvioRecordCitas; }
    rtl::TDateTime GetUltFelicitacion() const { return FUltFelicitacion; }
    const std::string& GetTipoDocumento() const { return FTipoDocumento; }
    int32_t GetIdSinqro() const { return FIdSinqro; }
    bool GetEsAgencia() const { return FEsAgencia; }
    const std::string& GetRopo() const { return FRopo; }
    const std::string& GetRetoTipOper() const { return FRetoTipOper; }

    // ---------------------------------------------------------- owned objects

    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TMunicipio& GetMunicipio() { return *FMunicipio; }
    TVendedor& GetVendedor() { return *FVendedor; }
    TFormaPago& GetFormaPago() { return *FFormaPago; }
    TRuta& GetRuta() { return *FRuta; }
    TCuentaBancaria& GetCuentaBancaria() { return *FCuentaBancaria; }
    TBanco& GetBanco() { return *FBanco; }
    TCuentaBancaria& GetCuentaCobro() { return *FCuentaCobro; }
    TBanco& GetBancoCobro() { return *FBancoCobro; }
    TCarteraCobros& GetCartera() { return *FCartera; }
    // The discount price list (TABLA_DTOS; code 0 for none).
    TTarifaVenta& GetTablaDtos() { return *FTablaDtos; }
    TGrupoCliente& GetGrupo() { return *FGrupo; }
    TTarjetaFidelizacion& GetTarjeta() { return *FTarjeta; }
    TCentrosAdministrativos& GetCentros() { return *FCentros; }

    std::vector<std::unique_ptr<TObservacionSeguimiento>>& GetObservacionesSeguimiento() {
        return FObservacionesSeguimiento;
    }
    std::vector<std::unique_ptr<TDireccionEnvio>>& GetDireccionesEnvio() { return FDireccionesEnvio; }
    std::vector<std::unique_ptr<TContactoCliente>>& GetContactos() { return FContactos; }
    std::vector<std::unique_ptr<TSubcuenta>>& GetSubcuentas() { return FSubcuentas; }
    std::vector<std::unique_ptr<TAutomovil>>& GetAutomoviles() { return FAutomoviles; }
    // Documents held for the customer (delivery notes, tickets, point-of-sale
    // invoices); nothing here fills or saves them.
    std::vector<std::unique_ptr<TDocumento>>& GetDocumentos() { return FDocumentos; }
    // Two general-purpose lists of owned objects; nothing here fills them.
    std::vector<std::unique_ptr<TObjetoGestion>>& GetElementos() { return FElementos; }
    std::vector<std::unique_ptr<TObjetoGestion>>& GetElementosAdicionales() { return FElementosAdicionales; }

private:
    void LeerFila(db::Query& ds);
    void VincularFila(db::Statement& s, bool insercion);

    int32_t FCodigo = 0;  // CLIENTE_; CLIENTE_CID is kept in the base's FCID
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
    TProvincia FProvincia;  // PROVINCIA_; its name is written to PROVINCIA
    TPais FPais;            // PAIS_; its name is written to PAIS
    std::string FIntstCondiciones;
    int32_t FIntstNaturaleza = 0;
    int32_t FIntstTransporte = 0;
    int32_t FIntstPuerto = 0;
    int32_t FIntstReg = 0;
    char FIntstTipo = '\0';  // always 'E' once read: a customer's goods leave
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
    int32_t FIdSinqro = 0;     // written by the insert only, never read
    bool FEsAgencia = false;   // written by the insert only, never read
    std::string FRopo;
    std::string FRetoTipOper;

    bool FSubcuentasModificadas = false;
    // Loaded by CargarFicha.
    bool FSoloFicha = false;
    int CargarFila(db::Query& q, bool completo);
    bool FAutomovilesModificados = false;

    std::unique_ptr<TMunicipio> FMunicipio;            // MUNICIPIO_, MUNICIPIO
    std::unique_ptr<TVendedor> FVendedor;              // VENDEDOR_CLI
    std::unique_ptr<TFormaPago> FFormaPago;            // FORMAPAGO_
    std::unique_ptr<TRuta> FRuta;                      // RUTA_
    std::unique_ptr<TBanco> FBanco;                    // ENTIDAD, SUCURSAL
    std::unique_ptr<TCuentaBancaria> FCuentaBancaria;  // CUENTA_
    std::unique_ptr<TBanco> FBancoCobro;               // ENTIDAD_COBRO, SUCURSAL_COBRO
    std::unique_ptr<TCuentaBancaria> FCuentaCobro;     // CUENTA_COBRO
    std::unique_ptr<TCarteraCobros> FCartera;
    std::unique_ptr<TTarifaVenta> FTablaDtos;          // TABLA_DTOS (its code)
    std::unique_ptr<TGrupoCliente> FGrupo;             // GRUPO
    std::unique_ptr<TTarjetaFidelizacion> FTarjeta;    // TFIDE_ columns
    std::unique_ptr<TCentrosAdministrativos> FCentros; // OC_, OG_, UT_CODIGO

    std::vector<std::unique_ptr<TObservacionSeguimiento>> FObservacionesSeguimiento;
    std::vector<std::unique_ptr<TDireccionEnvio>> FDireccionesEnvio;
    std::vector<std::unique_ptr<TContactoCliente>> FContactos;
    std::vector<std::unique_ptr<TSubcuenta>> FSubcuentas;
    std::vector<std::unique_ptr<TAutomovil>> FAutomoviles;
    std::vector<std::unique_ptr<TDocumento>> FDocumentos;
    std::vector<std::unique_ptr<TObjetoGestion>> FElementos;
    std::vector<std::unique_ptr<TObjetoGestion>> FElementosAdicionales;
};
