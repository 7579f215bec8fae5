/*
 * Moves a supplier between its PROVEEDOR row and the object, together with its contact persons in
 * CONTACTOPROV. A load joins the row with its payment term, account and bank, fills the fields in
 * one pass and then fetches province, country and contacts with the same query object. Insert and
 * update take their column names from one shared list and their values from one shared binding
 * routine, so those two must stay in step. Contacts have no update of their own: they are deleted
 * and inserted again from the held list, which therefore has to be loaded before a save. Two
 * narrow updates store the balance or the debit and credit totals without touching the rest of the
 * row.
 */
#include "business/purchases/Proveedor.h"

#include <algorithm>

#include "business/core/CamposBD.h"
#include "business/customers/PosibleProveedor.h"
#include "business/masterdata/Banco.h"
#include "business/masterdata/CuentaBancaria.h"
#include "business/masterdata/FormaPago.h"
#include "business/receivables/CarteraPagos.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

namespace {

// Every column of PROVEEDOR that the insert writes, in table order, but
// the key and INTST_TIPO (the insert's own).
const std::vector<std::string>& Columnas() {
    // Each name serves both as a column and, with a colon before it, as a parameter in the insert
    // and the update. A column added here needs a binding of the same name in VincularFila. The
    // list is built once, on the first call.
    static const std::vector<std::string> c = {
        "NOMBRE", "NIF", "DIRECCION", "POBLACION", "PROVINCIA", "CPOSTAL", "PAIS", "TLFFIJO", "TLFMOVIL", "FAX",
        "EMAIL", "WWW", "CEE", "OBSERVACIONES", "TIPOIVA", "DTO", "RECFINANCIERO", "CTACON", "SALDO", "DEBE",
        "HABER", "TIPOOPER", "FECHAALTA", "ACTIVO", "PRVVALIDADO", "FORMAPAGO_", "DIAPAGO1", "DIAPAGO2", "DIAPAGO3",
        "ENTIDAD", "SUCURSAL", "CUENTA_", "ENTIDAD_PAGO", "SUCURSAL_PAGO", "CUENTA_PAGO", "VENDEDOR_PRO",
        "OBS_ESTADO", "PORRETENCION", "TIPORETENCION", "LIMITECOMPRA", "CONTROL_RIESGO", "CONTROL_RIESGO_EN",
        "PORIMPESPECIAL", "CTACONANTICIPOS", "ANTICIPOS", "PROVINCIA_", "PAIS_", "MUNICIPIO_", "MUNICIPIO",
        "PATH_CARPETA_DOCUMENTACION", "INTST_CONDICIONES_", "INTST_NATURALEZA_", "INTST_TRANSPORTE_",
        "INTST_PUERTO_", "INTST_REG_", "CRITERIOCAJA", "ROPO", "RETO_TIPOPER"};
    return c;
}

// Turns the character 0, which stands for an empty flag, into an empty string; building a string
// from it directly would give a text of length 1 holding a null character. It is the reverse of
// PrimeraLetra.
std::string Letra(char c) { return c == '\0' ? std::string() : std::string(1, c); }

// An empty column gives the character 0, so the caller can tell it from a real letter. Anything
// after the first character is dropped.
char PrimeraLetra(db::Query& ds, const char* columna) {
    const std::string t = ds.FieldByName(columna).AsString();
    return t.empty() ? '\0' : t[0];
}

}  // namespace

// The sub-objects are created once and live as long as the supplier, so the getters can return
// references without a null check. Limpiar is not run here: until someone calls it, the operation
// type is empty rather than "01" and the registration date is 0.
TProveedor::TProveedor()
    : FFormaPago(std::make_unique<TFormaPago>()),
      FBanco(std::make_unique<TBanco>()),
      FCuentaBancaria(std::make_unique<TCuentaBancaria>()),
      FBancoPago(std::make_unique<TBanco>()),
      FCuentaPago(std::make_unique<TCuentaBancaria>()),
      FCartera(std::make_unique<TCarteraPagos>()),
      FComprador(std::make_unique<TVendedor>()),
      FMunicipio(std::make_unique<TMunicipio>()) {
    // These inherited fields describe the table to the base class; the key is a text code of at
    // most 8 characters.
    FCaption = "Proveedor";
    FTipo = "PROV";
    FTabla = "PROVEEDOR";
    FCamposClave = "PROVEEDOR_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
    // Each account gets a plain pointer to its bank while this object keeps ownership. The banks
    // are declared before the accounts in the class, so they are destroyed after them and the
    // pointers hold until the end.
    FCuentaBancaria->SetBanco(FBanco.get());
    FCuentaPago->SetBanco(FBancoPago.get());
    // The portfolio points back at this very object, which a copied or moved supplier would break;
    // the class forbids copying.
    FCartera->SetProveedor(this);
    FPais.Limpiar();
}

// Defined here because the header only declares the sub-object types, and unique_ptr needs the
// complete type to delete them.
TProveedor::~TProveedor() = default;

// Not every reset value is zero or empty: VAT type goes to 1, operation type to "01", active to
// 'S' and the risk control pair to 'N' and 'F'. Sub-objects are cleared in place instead of
// replaced, so references taken earlier through the getters stay valid.
void TProveedor::Limpiar() {
    FCodigo.clear();
    FNombre.clear();
    FNIF.clear();
    FDireccion.clear();
    FPoblacion.clear();
    FCPostal.clear();
    FProvinciaTexto.clear();
    FPaisTexto.clear();
    FTlfFijo.clear();
    FTlfMovil.clear();
    FFax.clear();
    FEmail.clear();
    FWWW.clear();
    FCEE = 'N';
    FObservaciones.clear();
    FTipoIva = 1;
    FDto = FRecFinanciero = 0;
    FCtaCon.clear();
    FSaldo = FDebe = FHaber = 0;
    FTipoOper = "01";
    FFechaAlta = rtl::Now();
    FActivo = 'S';
    FPrvValidado = false;
    // Zeroes the three entries without resizing: LeerFila and VincularFila index 0 to 2 with no
    // check.
    std::fill(FDiaPago.begin(), FDiaPago.end(), 0);
    FObsEstado.clear();
    FPorRetencion = 0;
    FTipoRetencion = 0;
    FLimiteCompra = 0;
    FControlRiesgo = 'N';
    FControlRiesgoEn = 'F';
    FPorImpEspecial = 0;
    FCtaConAnticipos.clear();
    FAnticipos = 0;
    FPathCarpetaDocumentacion.clear();
    FIntstCondiciones.clear();
    FIntstNaturaleza = FIntstTransporte = FIntstPuerto = FIntstReg = 0;
    FCriterioCaja = 'N';
    FRopo.clear();
    FRetoTipoPer.clear();
    FFormaPago->Limpiar();
    // Sets the code to 0 explicitly, whatever the payment term's own reset leaves in it.
    FFormaPago->SetCodigo(0);
    FCuentaBancaria->Limpiar();
    FBanco->Limpiar();
    FCuentaPago->Limpiar();
    FBancoPago->Limpiar();
    FCartera->Limpiar();
    FComprador->Limpiar();
    FProvincia.Limpiar();
    FPais.Limpiar();
    FMunicipio->Limpiar();
    LimpiarContactos();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The fields are read in a fixed order inside one try block, so a failure splits the object: if
// DTO cannot be converted, code, name and address are already new while the discount and
// everything after it keep their earlier values. Cargar checks the result and raises;
// LeerDeDataSet ignores it.
bool TProveedor::LeerFila(db::Query& ds) {
    using namespace CamposBD;
    bool completa = true;
    try {
        auto texto = [&](const char* c) { return ds.FieldByName(c).AsString(); };
        auto real = [&](const char* c) { return ds.FieldByName(c).AsFloat(); };
        auto entero = [&](const char* c) { return ds.FieldByName(c).AsInteger(); };
        FCodigo = texto("PROVEEDOR_");
        FNombre = texto("NOMBRE");
        FNIF = texto("NIF");
        // This id comes from a table that Cargar joins in, so other queries over suppliers may not
        // select it.
        LeerTexto(ds, "PROVEEDOR_CID", FCID);
        FDireccion = texto("DIRECCION");
        FPoblacion = texto("POBLACION");
        FCPostal = texto("CPOSTAL");
        // The inner try keeps a problem in these columns from ending the whole read. It skips only
        // the rest of this block: without PAIS_, the province code is set and both country codes
        // stay as they were.
        try {
            FProvinciaTexto = texto("PROVINCIA");
            FPaisTexto = texto("PAIS");
            FProvincia.SetCodigo(entero("PROVINCIA_"));
            // The province carries a country object of its own, so the same code goes to both.
            const int32_t pais = entero("PAIS_");
            FPais.SetCodigo(pais);
            FProvincia.GetPais().SetCodigo(pais);
        } catch (const std::exception&) {
            // the address texts only serve for display; the row reads on
        }
        // FindField gives null for a column the query did not select, and the held value then
        // stays. FieldByName raises instead and ends the read.
        if (db::Field* f = ds.FindField("MUNICIPIO_")) FMunicipio->SetCodigo(f->AsInteger());
        if (db::Field* f = ds.FindField("MUNICIPIO")) FMunicipio->SetNombre(f->AsString());
        FTlfFijo = texto("TLFFIJO");
        FTlfMovil = texto("TLFMOVIL");
        FFax = texto("FAX");
        FEmail = texto("EMAIL");
        FWWW = texto("WWW");
        FCEE = PrimeraLetra(ds, "CEE");
        FObservaciones = texto("OBSERVACIONES");
        FTipoIva = entero("TIPOIVA");
        FDto = real("DTO");
        FRecFinanciero = real("RECFINANCIERO");
        FCtaCon = texto("CTACON");
        FSaldo = real("SALDO");
        FDebe = real("DEBE");
        FHaber = real("HABER");
        FTipoOper = texto("TIPOOPER");
        FFechaAlta = ds.FieldByName("FECHAALTA").AsDateTime();
        FActivo = PrimeraLetra(ds, "ACTIVO");
        // Only the exact text "S" counts as validated; an empty column reads as false.
        FPrvValidado = texto("PRVVALIDADO") == "S";
        FFormaPago->LeerDeDataSet(ds);
        // The columns count from 1 and the vector from 0: i = 0 reads DIAPAGO1 into entry 0, i = 2
        // reads DIAPAGO3 into entry 2.
        for (int i = 0; i < 3; ++i)
            FDiaPago[static_cast<size_t>(i)] = static_cast<int16_t>(entero(("DIAPAGO" + std::to_string(i + 1)).c_str()));
        if (db::Field* f = ds.FindField("VENDEDOR_PRO")) FComprador->SetVendedor(f->AsString());
        FObsEstado = ds.FieldByName("OBS_ESTADO").AsVariant().AsString();
        FPorRetencion = real("PORRETENCION");
        FTipoRetencion = entero("TIPORETENCION");
        FLimiteCompra = real("LIMITECOMPRA");
        // A null control flag puts both fields on their defaults, whatever CONTROL_RIESGO_EN
        // holds.
        if (ds.FieldByName("CONTROL_RIESGO").IsNull()) {
            FControlRiesgo = 'N';
            FControlRiesgoEn = 'F';
        } else {
            FControlRiesgo = PrimeraLetra(ds, "CONTROL_RIESGO");
            FControlRiesgoEn = PrimeraLetra(ds, "CONTROL_RIESGO_EN");
        }
        FPorImpEspecial = real("PORIMPESPECIAL");
        FCtaConAnticipos = texto("CTACONANTICIPOS");
        FAnticipos = real("ANTICIPOS");
        // The payment bank and account are filled from the supplier's own columns, since the query
        // in Cargar joins only the main account. They get just their codes and number here.
        FBancoPago->SetEntidad(static_cast<uint32_t>(ds.FieldByName("Entidad_pago").AsLargeInt()));
        FBancoPago->SetSucursal(static_cast<uint32_t>(ds.FieldByName("Sucursal_pago").AsLargeInt()));
        FCuentaPago->SetCuenta(ds.FieldByName("cuenta_pago").AsFloat());
        // The main account and bank read themselves from the joined columns of the same row.
        FCuentaBancaria->LeerDeDataSet(ds);
        FBanco->LeerDeDataSet(ds);
        LeerTexto(ds, "PATH_CARPETA_DOCUMENTACION", FPathCarpetaDocumentacion);
        LeerTexto(ds, "INTST_CONDICIONES_", FIntstCondiciones);
        LeerEntero(ds, "INTST_NATURALEZA_", FIntstNaturaleza);
        LeerEntero(ds, "INTST_TRANSPORTE_", FIntstTransporte);
        LeerEntero(ds, "INTST_PUERTO_", FIntstPuerto);
        LeerEntero(ds, "INTST_REG_", FIntstReg);
        // A missing column keeps the held flag, while a present but empty one sets the character
        // 0, which Letra writes back as an empty string.
        if (db::Field* f = ds.FindField("CRITERIOCAJA")) {
            const std::string t = f->AsString();
            FCriterioCaja = t.empty() ? '\0' : t[0];
        }
        LeerTexto(ds, "ROPO", FRopo);
        LeerTexto(ds, "RETO_TIPOPER", FRetoTipoPer);
        // Fixed rather than read, matching the literal 'I' that Insertar writes.
        FIntstTipo = 'I';
    } catch (const std::exception&) {
        completa = false;  // the fields read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return completa;
}

// One query object serves every step in turn, so each result is closed before the next statement
// is prepared. The code to look for must be set beforehand.
int TProveedor::Cargar(db::Query& q) {
    // Outer joins keep the supplier in the result when it has no payment term, account or
    // accounting-system id. The bank is joined through the account row, not through the supplier's
    // columns.
    Preparar(q, {"SELECT P.*, FP.*, CB.*, B.*, A3I.PROVEEDOR_CID", "FROM PROVEEDOR P",
                 "LEFT OUTER JOIN FORMAPAGO FP ON P.FORMAPAGO_=FP.FORMAPAGO_",
                 "LEFT OUTER JOIN CUENTABANCARIA CB ON P.CUENTA_=CB.CUENTA_ AND P.ENTIDAD=CB.ENTIDAD AND "
                 "P.SUCURSAL=CB.SUCURSAL LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND CB.SUCURSAL=B.SUCURSAL",
                 "LEFT OUTER JOIN A3INNUVA_PROVEEDOR A3I ON A3I.PROVEEDOR_=P.PROVEEDOR_",
                 "WHERE P.proveedor_ = :proveedor_"});
    q.ParamByName("proveedor_").SetString(FCodigo);
    q.Open();
    const int filas = q.RecordCount();
    if (filas == 0) {
        q.Close();
        return 0;
    }
    q.First();
    // LeerFila overwrites FCodigo first of all, so the requested code is kept aside for the error
    // message.
    const std::string codigo = FCodigo;
    if (!LeerFila(q)) {
        q.Close();
        throw rtl::Exception("No se ha podido leer el proveedor " + codigo);
    }
    q.Close();
    // Province and country are looked up by the codes LeerFila has just set, so these calls must
    // follow it. VincularFila later stores the names they hold.
    FProvincia.Cargar(q);
    FPais.Cargar(q);
    CargarContactos(q);
    SetNuevo(false);
    SetModificado(false);
    q.Close();
    return filas;
}

// Binds each parameter named in Columnas, for insert and update alike. The caller must have
// prepared the statement and binds the key itself.
void TProveedor::VincularFila(db::Statement& s) {
    using CamposBD::EnteroONulo;
    using CamposBD::TextoONulo;
    auto P = [&s](const char* n) -> db::Param& { return s.ParamByName(n); };
    P("NOMBRE").SetString(FNombre);
    P("NIF").SetString(FNIF);
    P("DIRECCION").SetString(FDireccion);
    P("POBLACION").SetString(FPoblacion);
    // The stored text is the name held by the province object, not FProvinciaTexto; the country
    // works the same way. LeerFila sets only their codes, so both objects need loading or
    // assigning before a save.
    P("PROVINCIA").SetString(FProvincia.GetNombre());
    P("CPOSTAL").SetString(FCPostal);
    P("PAIS").SetString(FPais.GetNombre());
    P("TLFFIJO").SetString(FTlfFijo);
    P("TLFMOVIL").SetString(FTlfMovil);
    P("FAX").SetString(FFax);
    P("EMAIL").SetString(FEmail);
    P("WWW").SetString(FWWW);
    P("CEE").SetString(Letra(FCEE));
    P("OBSERVACIONES").SetString(FObservaciones);
    P("TIPOIVA").SetInteger(FTipoIva);
    P("DTO").SetFloat(FDto);
    P("RECFINANCIERO").SetFloat(FRecFinanciero);
    P("CTACON").SetString(FCtaCon);
    P("SALDO").SetFloat(FSaldo);
    P("DEBE").SetFloat(FDebe);
    P("HABER").SetFloat(FHaber);
    P("TIPOOPER").SetString(FTipoOper);
    P("FECHAALTA").SetDate(FFechaAlta);
    P("ACTIVO").SetString(Letra(FActivo));
    P("PRVVALIDADO").SetString(CamposBD::SN(FPrvValidado));
    EnteroONulo(P("FORMAPAGO_"), FFormaPago->GetCodigo());
    for (int i = 0; i < 3; ++i)
        s.ParamByName("DIAPAGO" + std::to_string(i + 1)).SetInteger(FDiaPago[static_cast<size_t>(i)]);
    // A bank with branch 0 is a bank all the same: only both codes 0 mean
    // none.
    if (FBanco->GetEntidad() == 0 && FBanco->GetSucursal() == 0) {
        P("ENTIDAD").SetNull();
        P("SUCURSAL").SetNull();
    } else {
        P("ENTIDAD").SetInteger(FBanco->GetEntidad());
        P("SUCURSAL").SetInteger(FBanco->GetSucursal());
    }
    // The account number goes through 64 bits, since a value such as 9876543210 does not fit in
    // 32.
    EnteroONulo(P("CUENTA_"), static_cast<int64_t>(FCuentaBancaria->GetCuenta()));
    EnteroONulo(P("ENTIDAD_PAGO"), FBancoPago->GetEntidad());
    EnteroONulo(P("SUCURSAL_PAGO"), FBancoPago->GetSucursal());
    EnteroONulo(P("CUENTA_PAGO"), static_cast<int64_t>(FCuentaPago->GetCuenta()));
    // An empty code and the text "0" both mean that there is no buyer.
    const std::string& comprador = FComprador->GetVendedor();
    if (comprador.empty() || comprador == "0") P("VENDEDOR_PRO").SetNull();
    else P("VENDEDOR_PRO").SetString(comprador);
    // The status note is stored only for a supplier whose flag is not 'S'. For an active one an
    // empty text is written, while the held note stays in memory.
    P("OBS_ESTADO").SetString(FActivo == 'S' ? std::string() : FObsEstado);
    P("PORRETENCION").SetFloat(FPorRetencion);
    P("TIPORETENCION").SetInteger(FTipoRetencion);
    P("LIMITECOMPRA").SetFloat(FLimiteCompra);
    P("CONTROL_RIESGO").SetString(Letra(FControlRiesgo));
    P("CONTROL_RIESGO_EN").SetString(Letra(FControlRiesgoEn));
    P("PORIMPESPECIAL").SetFloat(FPorImpEspecial);
    P("CTACONANTICIPOS").SetString(FCtaConAnticipos);
    P("ANTICIPOS").SetFloat(FAnticipos);
    EnteroONulo(P("PROVINCIA_"), FProvincia.GetCodigo());
    EnteroONulo(P("PAIS_"), FPais.GetCodigo());
    // Code and name go together: with a code of 0 or less, a name that is held is not stored
    // either.
    if (FMunicipio->GetCodigo() < 1) {
        P("MUNICIPIO_").SetNull();
        P("MUNICIPIO").SetNull();
    } else {
        P("MUNICIPIO_").SetInteger(FMunicipio->GetCodigo());
        P("MUNICIPIO").SetString(FMunicipio->GetNombre());
    }
    P("PATH_CARPETA_DOCUMENTACION").SetString(FPathCarpetaDocumentacion);
    TextoONulo(P("INTST_CONDICIONES_"), FIntstCondiciones);
    EnteroONulo(P("INTST_NATURALEZA_"), FIntstNaturaleza);
    EnteroONulo(P("INTST_TRANSPORTE_"), FIntstTransporte);
    EnteroONulo(P("INTST_PUERTO_"), FIntstPuerto);
    EnteroONulo(P("INTST_REG_"), FIntstReg);
    P("CRITERIOCAJA").SetString(Letra(FCriterioCaja));
    P("ROPO").SetString(FRopo);
    P("RETO_TIPOPER").SetString(FRetoTipoPer);
}

int TProveedor::Insertar(db::Statement& s) {
    // Both lists grow in step, so positions match. After the first pass they read "PROVEEDOR_,
    // INTST_TIPO, NOMBRE" and ":PROVEEDOR_, 'I', :NOMBRE".
    std::string columnas = "PROVEEDOR_, INTST_TIPO", valores = ":PROVEEDOR_, 'I'";
    for (const std::string& c : Columnas()) {
        columnas += ", " + c;
        valores += ", :" + c;
    }
    // Replaces any date set before, including the one AsignarPosibleProveedor gives.
    FFechaAlta = rtl::Now();
    // Payment days in ascending order, zeros included.
    std::sort(FDiaPago.begin(), FDiaPago.end());
    Preparar(s, {"INSERT INTO PROVEEDOR (" + columnas + ")", "VALUES (" + valores + ")"});
    s.ParamByName("PROVEEDOR_").SetString(FCodigo);
    VincularFila(s);
    // The result is the supplier rows alone; the contact count returned by the next step is
    // dropped.
    const int filas = Ejecutar(s);
    // A new supplier's contacts are stored with it, numbered from 1.
    InsertarContactos(s);
    // Reached only if nothing raised, so a failed insert leaves the flags as they were. The
    // supplier ends as not loaded, unlike after Actualizar.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Rewrites every column in the shared list from the held fields, balance, debit and credit
// included, so a supplier that was only partly filled would overwrite good data. INTST_TIPO is
// left alone.
int TProveedor::Actualizar(db::Statement& s) {
    std::string asignaciones;
    // Builds "NOMBRE=:NOMBRE, NIF=:NIF" and so on; the empty check keeps a comma from leading the
    // list.
    for (const std::string& c : Columnas()) asignaciones += (asignaciones.empty() ? "" : ", ") + c + "=:" + c;
    Preparar(s, {"UPDATE PROVEEDOR SET " + asignaciones, "WHERE proveedor_ = :proveedor_"});
    s.ParamByName("proveedor_").SetString(FCodigo);
    VincularFila(s);
    const int filas = Ejecutar(s);
    // The delete must come first, or the new numbers from 1 would meet the stored ones. What goes
    // back is the held list, so contacts that were never loaded are lost here.
    EliminarContactos(s);
    InsertarContactos(s);
    if (FCuentaBancaria->GetModificado()) FCuentaBancaria->ActualizarIban(s);
    if (FBanco->GetModificado()) FBanco->ActualizarBic(s);
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

TProveedor& TProveedor::Asignar(const TProveedor& o) {
    // Copying onto itself stops here, before any sub-object is asked to assign from itself.
    if (&o == this) return *this;
    FCodigo = o.FCodigo;
    FNombre = o.FNombre;
    FNIF = o.FNIF;
    FDireccion = o.FDireccion;
    FPoblacion = o.FPoblacion;
    FCPostal = o.FCPostal;
    FProvinciaTexto = o.FProvinciaTexto;
    FPaisTexto = o.FPaisTexto;
    FTlfFijo = o.FTlfFijo;
    FTlfMovil = o.FTlfMovil;
    FFax = o.FFax;
    FEmail = o.FEmail;
    FWWW = o.FWWW;
    FCEE = o.FCEE;
    FObservaciones = o.FObservaciones;
    FTipoIva = o.FTipoIva;
    FDto = o.FDto;
    FRecFinanciero = o.FRecFinanciero;
    FCtaCon = o.FCtaCon;
    FTipoOper = o.FTipoOper;
    FActivo = o.FActivo;
    FFechaAlta = o.FFechaAlta;
    FSaldo = o.FSaldo;
    FDebe = o.FDebe;
    FHaber = o.FHaber;
    FDiaPago = o.FDiaPago;
    FObsEstado = o.FObsEstado;
    FPorRetencion = o.FPorRetencion;
    FTipoRetencion = o.FTipoRetencion;
    FLimiteCompra = o.FLimiteCompra;
    FControlRiesgo = o.FControlRiesgo;
    FControlRiesgoEn = o.FControlRiesgoEn;
    FPorImpEspecial = o.FPorImpEspecial;
    FCtaConAnticipos = o.FCtaConAnticipos;
    FAnticipos = o.FAnticipos;
    FPrvValidado = o.FPrvValidado;
    FPathCarpetaDocumentacion = o.FPathCarpetaDocumentacion;
    FIntstCondiciones = o.FIntstCondiciones;
    FIntstNaturaleza = o.FIntstNaturaleza;
    FIntstTransporte = o.FIntstTransporte;
    FIntstPuerto = o.FIntstPuerto;
    FIntstReg = o.FIntstReg;
    FIntstTipo = o.FIntstTipo;
    FCriterioCaja = o.FCriterioCaja;
    FRopo = o.FRopo;
    FRetoTipoPer = o.FRetoTipoPer;
    // Contents are copied into this supplier's own sub-objects and no pointer changes hands, so
    // the two suppliers share nothing and the links made in the constructor stand.
    FComprador->Asignar(*o.FComprador);
    FFormaPago->Asignar(*o.FFormaPago);
    FProvincia.Asignar(o.FProvincia);
    FPais.Asignar(o.FPais);
    FMunicipio->Asignar(*o.FMunicipio);
    FCuentaBancaria->Asignar(*o.FCuentaBancaria);
    FCuentaPago->Asignar(*o.FCuentaPago);
    return *this;
}

// Fills only what a prospect has. Payment terms, accounts, balance and contacts keep their present
// values, so a reused supplier should be cleared first.
TProveedor& TProveedor::AsignarPosibleProveedor(TPosibleProveedor& p) {
    const TDatosPosible& d = p.Datos();
    // The prospect's code is taken as it is; no supplier code is generated here.
    FCodigo = p.GetCodigo();
    FNombre = d.Nombre;
    FNIF = d.NIF;
    FDireccion = d.Direccion;
    FPoblacion = d.Poblacion;
    FProvinciaTexto = d.Provincia;
    FCPostal = d.CPostal;
    FPaisTexto = d.Pais;
    FTlfFijo = d.TlfFijo;
    FTlfMovil = d.TlfMovil;
    FFax = d.Fax;
    FEmail = d.Email;
    FObservaciones = d.Observaciones;
    FComprador->Asignar(p.GetVendedor());
    // These objects supply the province and country that a save stores; the two texts copied above
    // are for display.
    FProvincia.Asignar(p.GetProvincia());
    FPais.Asignar(p.GetPais());
    FFechaAlta = rtl::Date();
    return *this;
}

// ------------------------------------------------------------------ contacts

TContactoProveedor& TProveedor::AgregarContacto(std::unique_ptr<TContactoProveedor> c) {
    // Takes ownership of the contact, which must not be null because it is dereferenced at once.
    // The reference stays valid while the list grows, as each contact has its own allocation, and
    // ends with LimpiarContactos.
    FContactos.push_back(std::move(c));
    return *FContactos.back();
}

// Returns how many contacts were freed, counted before the list is emptied.
int TProveedor::LimpiarContactos() {
    const int n = static_cast<int>(FContactos.size());
    FContactos.clear();
    return n;
}

// Replaces the held list. Ordering by number lets a later save keep the sequence while closing
// gaps: contacts stored as 1, 2, 4 are held in that order and written back as 1, 2, 3.
int TProveedor::CargarContactos(db::Query& q) {
    LimpiarContactos();
    Preparar(q, {"SELECT * FROM CONTACTOPROV WHERE PROVEEDOR_ = :PROVEEDOR_ ORDER BY NUMEROCONT_ ASC"});
    q.ParamByName("PROVEEDOR_").SetString(FCodigo);
    q.Open();
    const int filas = q.RecordCount();
    // Each contact joins the list before it is read, so an error midway leaves the contacts up to
    // that point in place and passes to the caller.
    for (q.First(); !q.Eof(); q.Next()) AgregarContacto(std::make_unique<TContactoProveedor>()).LeerDeDataSet(q);
    q.Close();
    return filas;
}

// Adds rows without removing earlier ones, so a supplier with stored contacts needs
// EliminarContactos first. An empty list runs no statement and returns 0.
int TProveedor::InsertarContactos(db::Statement& s) {
    int filas = 0, numero = 0;
    for (const auto& c : FContactos) {
        Preparar(s, {"INSERT INTO CONTACTOPROV (proveedor_, numerocont_, CONTACTO_Nombre, CONTACTO_APELLIDO1, "
                     "CONTACTO_APELLIDO2, CONTACTO_NIF, CONTACTO_Direccion, CONTACTO_Poblacion, CONTACTO_Provincia, "
                     "CONTACTO_CPostal, CONTACTO_Pais, CONTACTO_Telefono1, CONTACTO_Telefono2, CONTACTO_Fax, "
                     "CONTACTO_Email, Provincia_, Pais_, MUNICIPIO_, MUNICIPIO)",
                     "VALUES (:proveedor_, :numerocont_, :Nombre, :APELLIDO1, :APELLIDO2, :CONTACTO_NIF, :Direccion, "
                     ":Poblacion, :Provincia, :CPostal, :Pais, :Telefono1, :Telefono2, :Fax, :Email, :Provincia_, "
                     ":Pais_, :MUNICIPIO_, :MUNICIPIO)"});
        s.ParamByName("proveedor_").SetString(FCodigo);
        // The number comes from the position in the list, starting at 1, and not from any number
        // the contact had when loaded.
        s.ParamByName("numerocont_").SetInteger(++numero);
        s.ParamByName("Nombre").SetString(c->Nombre);
        s.ParamByName("APELLIDO1").SetString(c->Apellido1);
        s.ParamByName("APELLIDO2").SetString(c->Apellido2);
        s.ParamByName("CONTACTO_NIF").SetString(c->NIF);
        s.ParamByName("Direccion").SetString(c->Direccion);
        s.ParamByName("Poblacion").SetString(c->Poblacion);
        s.ParamByName("Provincia").SetString(c->Provincia.GetNombre());
        s.ParamByName("CPostal").SetString(c->CPostal);
        s.ParamByName("Pais").SetString(c->Pais.GetNombre());
        s.ParamByName("Telefono1").SetString(c->Telefono1);
        s.ParamByName("Telefono2").SetString(c->Telefono2);
        s.ParamByName("Fax").SetString(c->Fax);
        s.ParamByName("Email").SetString(c->Email);
        CamposBD::EnteroONulo(s.ParamByName("Provincia_"), c->Provincia.GetCodigo());
        CamposBD::EnteroONulo(s.ParamByName("Pais_"), c->Pais.GetCodigo());
        // Same rule as for the supplier: without a valid code the municipality name is not stored.
        if (c->Municipio.GetCodigo() < 1) {
            s.ParamByName("MUNICIPIO_").SetNull();
            s.ParamByName("MUNICIPIO").SetNull();
        } else {
            s.ParamByName("MUNICIPIO_").SetInteger(c->Municipio.GetCodigo());
            s.ParamByName("MUNICIPIO").SetString(c->Municipio.GetNombre());
        }
        filas += Ejecutar(s);
    }
    return filas;
}

// Removes only the stored rows. The held list stays, and Actualizar relies on that to write it
// back.
int TProveedor::EliminarContactos(db::Statement& s) {
    Preparar(s, {"DELETE FROM CONTACTOPROV WHERE proveedor_ = :proveedor_"});
    s.ParamByName("proveedor_").SetString(FCodigo);
    return Ejecutar(s);
}

// ------------------------------------------------------------------ balance

int TProveedor::ActualizarSaldo(db::Statement& s) {
    // Touches a single column, so other unsaved changes in the object stay unsaved and its flags
    // do not move.
    Preparar(s, {"UPDATE PROVEEDOR SET SALDO = :SALDO WHERE PROVEEDOR_ = :PROVEEDOR_"});
    s.ParamByName("SALDO").SetFloat(FSaldo);
    s.ParamByName("PROVEEDOR_").SetString(FCodigo);
    return Ejecutar(s);
}

// Because the held totals are not updated, a later Actualizar would write the old ones back unless
// SetDebe and SetHaber are called too. SALDO is not recalculated.
int TProveedor::ActualizarDebeHaber(db::Statement& s, double debe, double haber) {
    Preparar(s, {"UPDATE PROVEEDOR SET DEBE = :DEBE, HABER = :HABER WHERE PROVEEDOR_ = :PROVEEDOR_"});
    s.ParamByName("DEBE").SetFloat(debe);
    s.ParamByName("HABER").SetFloat(haber);
    s.ParamByName("PROVEEDOR_").SetString(FCodigo);
    return Ejecutar(s);
}
