/*
 * Maps one customer record between memory and the CLIENTE table, together with the remarks,
 * addresses, contacts, sub-accounts and vehicles stored under the same customer code. Reading runs
 * one joined SELECT, fills the fields by column name in LeerFila and then reuses the same query
 * object for the dependent lists. Writing builds its SQL from kColumnas and binds it in
 * VincularFila, so a column added to that list also needs a parameter there. The caller supplies
 * the query and statement objects, whose SQL text is replaced by each step, so nothing may rely on
 * them keeping an earlier statement. FSoloFicha records that only the bare record was read and
 * blocks a later update, while two modified flags decide whether sub-accounts and vehicles are
 * rewritten.
 */
#include "business/customers/Cliente.h"

#include <algorithm>
#include <cmath>

#include "business/customers/Automovil.h"
#include "business/masterdata/Banco.h"
#include "business/core/CamposBD.h"
#include "business/receivables/CarteraCobros.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Contacto.h"
#include "business/masterdata/CuentaBancaria.h"
#include "business/customers/DireccionEnvio.h"
#include "business/sales/Documento.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/GrupoCliente.h"
#include "business/masterdata/ObservacionSeguimiento.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/Ruta.h"
#include "business/customers/Subcuenta.h"
#include "business/catalogue/TarifaVenta.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace {

// The CLIENTE columns the insert writes, in statement order. INTST_TIPO takes
// the literal 'E' instead of a parameter.
const char* const kColumnas[] = {
    "CLIENTE_", "CONRECARGO", "EXENTOIVA", "FECHAALTA", "NOMBRE", "APELLIDO1", "APELLIDO2", "NIF", "DIRECCION",
    "POBLACION", "PROVINCIA", "CPOSTAL", "PAIS", "DTO", "EMAIL", "WWW", "NOMCOMERCIAL", "TARIFA", "DIAPAGO1",
    "DIAPAGO2", "DIAPAGO3", "FORMAPAGO_", "RUTA_", "ORDENRUTA", "TLFFIJO", "TLFMOVIL", "FAX", "FECHAULTFACTURA",
    "GRUPO", "ACTIVO", "CEE", "TIPOOPER", "IMPRIESGO", "OBSERVACIONES", "CTACONTABLE", "ENTIDAD", "SUCURSAL",
    "CUENTA_", "SALDO", "DEBE", "HABER", "RECFINANCIERO", "VENDEDOR_CLI", "OBS_ESTADO", "TABLA_DTOS",
    "NCOPIASDOCS", "PORRETENCION", "CLIVALIDADO", "INCREMENTO", "EAN13", "CTACONANTICIPOS", "ANTICIPOS",
    "EFACTURABLE", "TIPOEFACTURA", "FECHA_NAC", "AVISO_CUMPLE", "AGRUPAR_SCTA", "ROMPER_ALB",
    "PATH_CARPETA_DOCUMENTACION", "CODIGO_BRAMATA", "TIPOCLIENTE_BRAMATA", "TIPOESTABLECIMIENTO_BRAMATA",
    "CODIGO_NORTEMAR", "TIPOCLIENTE_NORTEMAR", "CATEGORIA_NORTEMAR", "CODIGO_CLAS", "DTO_MAT", "DTO_MO", "DTO_MAQ",
    "DTO_ITEMS", "SINCRONIZADO", "TIMEUPDATE", "PROVINCIA_", "PAIS_", "MUNICIPIO_", "MUNICIPIO",
    "INTST_CONDICIONES_", "INTST_NATURALEZA_", "INTST_TRANSPORTE_", "INTST_PUERTO_", "INTST_REG_", "INTST_TIPO",
    "CONTROL_RIESGO", "CONTROL_RIESGO_EN", "TARIFA_REP", "ROMPER_POR_ORDEN", "AGRUPAR_POR_MATRICULA", "LONGITUD",
    "LATITUD", "oc_codigo", "og_codigo", "ut_codigo", "ENTIDAD_COBRO", "SUCURSAL_COBRO", "CUENTA_COBRO",
    "ENVIO_DOCS_EMAIL", "TFIDE_NUMERO_", "TFIDE_TIPO_", "TFIDE_SALDO", "TFIDE_ACTIVA", "TFIDE_SALDO_CONSOL",
    "TFIDE_FECHA_CONSOL", "LOPD_FECFIRMA", "LOPD_FIRMADO", "SEXO", "ENVIO_FELICITACIONES", "ENVIO_PROMOCIONES",
    "ENVIO_RECORDCITAS", "ULT_FELICITACION", "IDSINQRO", "TIPODOCUMENTO", "NOMBREPILA", "FECHA_EXPED_DOC",
    "LUGAR_NACIMIENTO", "PAIS_NACIMIENTO", "NOMBRE_PADRE", "NOMBRE_MADRE", "Adulto", "IMG_DOC_A", "IMG_DOC_B",
    "IMG_DOC_CARA", "IMG_DOC_FIRMA", "DTO_ESTANCIA", "DTO_GASTOS", "DTO_SUPLEMENTOS", "TIPO_TJTA_CREDITO",
    "NUM_TJTA_CREDITO", "CAD_TJTA_CREDITO", "TARIFAHOTEL_", "PASSWEB", "ES_AGENCIA", "ROPO", "RETO_TIPOPER",
    "huesped_", "NSOPORTE",
};

// The lodging-guest columns, which the customer does not hold: the insert
// writes them NULL, the update leaves them alone.
const char* const kColumnasHuesped[] = {
    "NOMBREPILA", "FECHA_EXPED_DOC", "LUGAR_NACIMIENTO", "PAIS_NACIMIENTO", "NOMBRE_PADRE", "NOMBRE_MADRE", "Adulto",
    "IMG_DOC_A", "IMG_DOC_B", "IMG_DOC_CARA", "IMG_DOC_FIRMA", "DTO_ESTANCIA", "DTO_GASTOS", "DTO_SUPLEMENTOS",
    "TIPO_TJTA_CREDITO", "NUM_TJTA_CREDITO", "CAD_TJTA_CREDITO", "TARIFAHOTEL_", "PASSWEB", "huesped_",
};

// Shared test behind SoloInsercion. VincularFila walks the same array to bind the NULLs, so adding
// a guest column there changes both statements, provided kColumnas lists it as well.
bool EsHuesped(const std::string& columna) {
    for (const char* c : kColumnasHuesped)
        if (rtl::SameText(columna, c)) return true;
    return false;
}

// Columns the update leaves as stored.
bool SoloInsercion(const std::string& columna) {
    // LeerFila fills no field from these columns except CLIENTE_, so an update that wrote them
    // would replace stored values with whatever memory happens to hold. CLIENTE_ is left out
    // because it is the key in the WHERE clause: changing FCodigo makes the update address another
    // row, it does not renumber the customer.
    return rtl::SameText(columna, "CLIENTE_") || rtl::SameText(columna, "IDSINQRO") ||
           rtl::SameText(columna, "ES_AGENCIA") || rtl::SameText(columna, "NSOPORTE") || EsHuesped(columna);
}

// Builds the column list and the value list in one pass so that they stay in the same order. The
// text starts "INSERT INTO CLIENTE (CLIENTE_, CONRECARGO, ..." and pairs it with "VALUES
// (:CLIENTE_, :CONRECARGO, ...".
std::string SentenciaInsercion() {
    std::string columnas, valores;
    for (const char* c : kColumnas) {
        // Testing columnas is enough for both strings, because they always grow together; the
        // first column gets no comma in either.
        if (!columnas.empty()) {
            columnas += ", ";
            valores += ", ";
        }
        columnas += c;
        // The literal means that no parameter named INTST_TIPO exists, which is why VincularFila
        // does not bind one.
        valores += rtl::SameText(c, "INTST_TIPO") ? std::string("'E'") : std::string(":") + c;
    }
    return "INSERT INTO CLIENTE (" + columnas + ") VALUES (" + valores + ")";
}

// Gives "UPDATE CLIENTE SET CONRECARGO = :CONRECARGO, ... WHERE CLIENTE_ = :CLIENTE_". The
// parameter names match those of the insert, so VincularFila can serve both statements.
std::string SentenciaActualizacion() {
    std::string asignaciones;
    for (const char* c : kColumnas) {
        // Skipped before the separator is added: CLIENTE_ is the first entry of kColumnas, and a
        // comma written for it would break the SET list.
        if (SoloInsercion(c)) continue;
        if (!asignaciones.empty()) asignaciones += ", ";
        asignaciones += std::string(c) + " = " + (rtl::SameText(c, "INTST_TIPO") ? std::string("'E'") : std::string(":") + c);
    }
    return "UPDATE CLIENTE SET " + asignaciones + " WHERE CLIENTE_ = :CLIENTE_";
}

// The first character of the column's text, NUL for an empty text.
bool LeerCaracter(db::Query& ds, const char* columna, char& destino) {
    db::Field* f = ds.FindField(columna);
    // A column missing from the result gives false and leaves destino alone, so the field keeps
    // the value it had.
    if (!f) return false;
    std::string t = f->AsString();
    destino = t.empty() ? '\0' : t[0];
    return true;
}

// Reads through a 32-bit variable because CamposBD::LeerEntero fills an int32_t, then narrows it.
// When that read reports false, destino is not touched.
bool LeerEntero16(db::Query& ds, const char* columna, int16_t& destino) {
    int32_t v = 0;
    if (!CamposBD::LeerEntero(ds, columna, v)) return false;
    destino = static_cast<int16_t>(v);
    return true;
}

// A one-character column; a NUL character (read from an empty text) is
// written back as an empty text.
std::string Caracter(char c) { return c == '\0' ? std::string() : std::string(1, c); }

// A bank account number as the whole number the tables store.
int64_t NumeroCuenta(double cuenta) { return static_cast<int64_t>(cuenta); }

// Skips the call when the statement is already prepared, so callers can use it before every
// execution.
void Preparar(db::Command& c) {
    if (!c.Prepared()) c.Prepare();
}

// Puts one new text into a statement object that may still hold an earlier one. The SQL is a list
// of lines to which Add appends, so without the Clear the new text would follow the old one.
void NuevaSentencia(db::Statement& s, const std::string& sql) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(sql);
}

// Runs a one-row statement keyed by the customer code and closes it.
void EjecutarPorCliente(db::Statement& s, const std::string& sql, int32_t codigo) {
    // The sql passed in must name its parameter cliente_, the only one bound here.
    NuevaSentencia(s, sql);
    s.ParamByName("cliente_").SetInteger(codigo);
    Preparar(s);
    s.ExecQuery();
    s.Close();
}

// Opens a dependent table for one customer and leaves q open on the result; the caller walks the
// rows and closes it. The table name and the ORDER BY clause are pasted into the text, so they
// have to be constants from the code, and only the customer code travels as a parameter.
void AbrirPorCliente(db::Query& q, const char* tabla, const char* orden, int32_t codigo) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT *");
    q.SQL().Add(std::string("FROM ") + tabla);
    q.SQL().Add("WHERE CLIENTE_ = :CLIENTE_");
    q.SQL().Add(orden);
    q.ParamByName("CLIENTE_").SetInteger(codigo);
    Preparar(q);
    q.Open();
}

// Binds the municipality of an address, contact or sub-account under the rule VincularFila applies
// to the customer: a code of 0 or less stores NULL in both columns, so a name is not stored
// without its code.
void CodigoMunicipio(db::Statement& s, const TMunicipio& m) {
    if (m.GetCodigo() <= 0) {
        s.ParamByName("MUNICIPIO_").SetNull();
        s.ParamByName("MUNICIPIO").SetNull();
    } else {
        s.ParamByName("MUNICIPIO_").SetInteger(m.GetCodigo());
        s.ParamByName("MUNICIPIO").SetString(m.GetNombre());
    }
}

}  // namespace

// ------------------------------------------------------------------ record

TCliente::TCliente()
    : FMunicipio(std::make_unique<TMunicipio>()),
      FVendedor(std::make_unique<TVendedor>()),
      FFormaPago(std::make_unique<TFormaPago>()),
      FRuta(std::make_unique<TRuta>()),
      FBanco(std::make_unique<TBanco>()),
      FCuentaBancaria(std::make_unique<TCuentaBancaria>()),
      FBancoCobro(std::make_unique<TBanco>()),
      FCuentaCobro(std::make_unique<TCuentaBancaria>()),
      FCartera(std::make_unique<TCarteraCobros>()),
      FTablaDtos(std::make_unique<TTarifaVenta>()),
      FGrupo(std::make_unique<TGrupoCliente>()),
      FTarjeta(std::make_unique<TTarjetaFidelizacion>()),
      FCentros(std::make_unique<TCentrosAdministrativos>()) {
    // Identity of this kind of record: its caption, type code, table and key column, with the key
    // marked as numeric.
    FCaption = "Cliente";
    FTipo = "CLIEN";
    FTabla = "CLIENTE";
    FCamposClave = "CLIENTE_";
    FCodigoNumerico = true;
    // Each account gets a plain pointer to the bank object of the same customer, one pair for the
    // customer's own account and one for the collection account. Replacing FBanco or FBancoCobro
    // with another object would require setting these links again.
    FCuentaBancaria->SetBanco(FBanco.get());
    FCuentaCobro->SetBanco(FBancoCobro.get());
    // The portfolio keeps a link to this customer, so a TCliente has to stay at the address where
    // it was built.
    FCartera->SetCliente(this);
    FPais.Limpiar();
}

// The lists are emptied in the body, while the customer's other members still exist. Remarks and
// copied addresses hold a pointer back to this customer, so they go before the object they point
// to is taken apart.
TCliente::~TCliente() {
    LimpiarElementos();
    LimpiarElementosAdicionales();
    LimpiarObservaciones();
    LimpiarDireccionesEnvio();
    LimpiarContactos();
    LimpiarSubcuentas();
    LimpiarAutomoviles();
    LimpiarDocumentos();
}

// Returns the object to the defaults of a new, unsaved customer, so that one instance can serve
// for several records. Not all defaults are empty: the tariff is "1", the customer is active, one
// document copy is set, and greetings and appointment reminders are on while promotions are off.
void TCliente::Limpiar() {
    // A cleared customer no longer counts as a partial read, so Actualizar accepts it again.
    FSoloFicha = false;
    FCodigo = 0;
    FFechaAlta = rtl::Now();
    FNIF.clear();
    FNombre.clear();
    FApellido2.clear();
    FApellido1.clear();
    FDireccion.clear();
    FPoblacion.clear();
    FProvinciaTexto.clear();
    FPaisTexto.clear();
    FEmail.clear();
    FWWW.clear();
    FNomComercial.clear();
    FCPostal.clear();
    FDto = 0;
    FSaldo = 0;
    FTarifa = "1";
    FTlfFijo.clear();
    FTlfMovil.clear();
    FFax.clear();
    FObservaciones.clear();
    FActivo = 'S';
    FCEE = 'N';
    FTipoOper = "01";
    FImpRiesgo = 0;
    FCtaContable.clear();
    FConRecargo = false;
    FExentoIva = false;
    FDebe = 0;
    FHaber = 0;
    FDiaPago1 = FDiaPago2 = FDiaPago3 = 0;
    FRecFinanciero = 0;
    FObsEstado.clear();
    FNCopiasDocs = 1;
    FFechaUltFactura = 0;
    FPorRetencion = 0;
    FCliValidado = false;
    FIncremento = 0;
    FEAN13.clear();
    FCtaConAnticipos.clear();
    FAnticipos = 0;
    FEFacturable = false;
    FTipoEFactura = 0;
    FFechaNac = 0;
    FAvisoCumple = false;
    FAgruparScta = false;
    FRomperAlb = false;
    FPathCarpetaDocumentacion.clear();
    FTipoClienteBramata.clear();
    FTipoEstablecimientoBramata.clear();
    FCodigoBramata.clear();
    FDtoMat = FDtoMO = FDtoMaq = FDtoItems = 0;
    FCodigoNortemar.clear();
    FTipoClienteNortemar.clear();
    FCategoriaNortemar.clear();
    FCodigoClas.clear();
    FTimeUpdate = rtl::Now();
    FSincronizado = false;
    FIntstCondiciones.clear();
    FIntstNaturaleza = FIntstTransporte = FIntstPuerto = FIntstReg = 0;
    // The same pair, 'N' and 'F', that LeerFila sets when CONTROL_RIESGO is NULL in the row.
    FControlRiesgo = 'N';
    FControlRiesgoEn = 'F';
    FTarifaRep = 1;
    FRomperPorOrden = false;
    FOrdenRuta.clear();
    FAgruparPorMatricula = false;
    FLongitud = FLatitud = 0;
    FEnvioDocsEmail = false;
    FLopdFirmado = false;
    FLopdFecFirma = 0;
    FSexo.clear();
    FEnvioFelicitaciones = true;
    FEnvioPromociones = false;
    FEnvioRecordCitas = true;
    FUltFelicitacion = 0;
    FTipoDocumento.clear();
    FEsAgencia = false;
    FRopo.clear();
    FRetoTipOper.clear();

    FProvincia.Limpiar();
    FPais.Limpiar();
    FMunicipio->Limpiar();
    FGrupo->Limpiar();
    FFormaPago->Limpiar();
    // VincularFila stores code 0 as NULL in the insert and in the update alike, so a cleared
    // customer has no payment method whatever code Limpiar left there.
    FFormaPago->SetCodigo(0);
    FVendedor->Limpiar();
    FRuta->Limpiar();
    FCuentaBancaria->Limpiar();
    FBanco->Limpiar();
    // An error while clearing the portfolio is reported and not passed on, so the remaining parts,
    // the lists and the state flags below are still reset.
    try {
        FCartera->Limpiar();
    } catch (const std::exception& e) {
        ReportarError(e.what(), e.what());
    }
    FTablaDtos->Limpiar();
    FCentros->Limpiar();
    FCuentaCobro->Limpiar();
    FBancoCobro->Limpiar();
    FTarjeta->Limpiar();

    LimpiarElementos();
    LimpiarElementosAdicionales();
    LimpiarObservaciones();
    LimpiarDireccionesEnvio();
    LimpiarContactos();
    LimpiarSubcuentas();
    LimpiarAutomoviles();
    // Marks the object as new, with nothing loaded and nothing pending.
    SetCargado(false);
    SetNuevo(true);
    SetModificado(false);
}

// Copies the current row into the fields, looking each column up by name. A column that the result
// lacks leaves its field as it was, which lets the same method serve the full SELECT and the
// reduced one of CargarFicha: there FObservaciones and FObsEstado keep their earlier contents. It
// neither moves the cursor nor touches the state flags, which LeerDeDataSetCompleto sets.
void TCliente::LeerFila(db::Query& ds) {
    using namespace CamposBD;
    LeerEntero(ds, "CLIENTE_", FCodigo);
    LeerTexto(ds, "CLIENTE_CID", FCID);
    LeerTexto(ds, "NIF", FNIF);
    LeerTexto(ds, "NOMBRE", FNombre);
    LeerTexto(ds, "APELLIDO1", FApellido1);
    LeerTexto(ds, "APELLIDO2", FApellido2);
    LeerTexto(ds, "DIRECCION", FDireccion);
    LeerTexto(ds, "POBLACION", FPoblacion);
    LeerTexto(ds, "CPOSTAL", FCPostal);
    if (db::Field* f = ds.FindField("MUNICIPIO_")) FMunicipio->SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("MUNICIPIO")) FMunicipio->SetNombre(f->AsString());
    LeerTexto(ds, "PROVINCIA", FProvinciaTexto);
    LeerTexto(ds, "PAIS", FPaisTexto);
    if (db::Field* f = ds.FindField("PROVINCIA_")) FProvincia.SetCodigo(f->AsInteger());
    // AUTONOMIA_ and AUTONOMIA are not columns of the customer: CargarFila brings them in through
    // the joins to PROVINCIA and AUTONOMIA.
    if (db::Field* f = ds.FindField("AUTONOMIA_")) FProvincia.SetCodigoAutonomia(f->AsInteger());
    if (db::Field* f = ds.FindField("AUTONOMIA")) FProvincia.SetAutonomia(f->AsString());
    if (db::Field* f = ds.FindField("PAIS_")) {
        // The country code goes to two objects, the country inside the province and the customer's
        // own FPais. VincularFila writes PAIS_ from FPais.
        int32_t pais = f->AsInteger();
        FProvincia.GetPais().SetCodigo(pais);
        FPais.SetCodigo(pais);
    }
    LeerTexto(ds, "EMAIL", FEmail);
    LeerSN(ds, "CONRECARGO", FConRecargo);
    LeerSN(ds, "EXENTOIVA", FExentoIva);
    LeerFecha(ds, "FECHAALTA", FFechaAlta);
    LeerReal(ds, "DTO", FDto);
    LeerReal(ds, "SALDO", FSaldo);
    LeerReal(ds, "DEBE", FDebe);
    LeerReal(ds, "HABER", FHaber);
    LeerTexto(ds, "WWW", FWWW);
    LeerTexto(ds, "NOMCOMERCIAL", FNomComercial);
    LeerTexto(ds, "TARIFA", FTarifa);
    LeerTexto(ds, "TLFFIJO", FTlfFijo);
    LeerTexto(ds, "TLFMOVIL", FTlfMovil);
    LeerTexto(ds, "FAX", FFax);
    LeerFecha(ds, "FECHAULTFACTURA", FFechaUltFactura);
    // The group's code comes from the joined group row, not from GRUPO.
    FGrupo->LeerDeDataSet(ds);
    LeerCaracter(ds, "ACTIVO", FActivo);
    LeerTexto(ds, "OBS_ESTADO", FObsEstado);
    LeerCaracter(ds, "CEE", FCEE);
    // Blanks are trimmed, so that a stored "01 " becomes "01", the form Limpiar uses as default.
    // Nothing is trimmed when the column is absent.
    if (LeerTexto(ds, "TIPOOPER", FTipoOper)) FTipoOper = rtl::Trim(FTipoOper);
    LeerReal(ds, "IMPRIESGO", FImpRiesgo);
    if (db::Field* f = ds.FindField("CONTROL_RIESGO")) {
        // NULL in CONTROL_RIESGO decides for both fields: CONTROL_RIESGO_EN is not even looked at
        // then. When CONTROL_RIESGO is absent from the result, both fields stay as they were.
        if (f->IsNull()) {
            FControlRiesgo = 'N';
            FControlRiesgoEn = 'F';
        } else {
            LeerCaracter(ds, "CONTROL_RIESGO", FControlRiesgo);
            LeerCaracter(ds, "CONTROL_RIESGO_EN", FControlRiesgoEn);
        }
    }
    LeerTexto(ds, "OBSERVACIONES", FObservaciones);
    LeerTexto(ds, "CTACONTABLE", FCtaContable);
    LeerReal(ds, "RECFINANCIERO", FRecFinanciero);
    // A 32-bit variable takes the value first because the field is a 16-bit unsigned number; the
    // field changes only when the column is found.
    int32_t copias = 0;
    if (LeerEntero(ds, "NCOPIASDOCS", copias)) FNCopiasDocs = static_cast<uint16_t>(copias);
    LeerEntero16(ds, "DIAPAGO1", FDiaPago1);
    LeerEntero16(ds, "DIAPAGO2", FDiaPago2);
    LeerEntero16(ds, "DIAPAGO3", FDiaPago3);
    LeerSN(ds, "CLIVALIDADO", FCliValidado);
    LeerTexto(ds, "ORDENRUTA", FOrdenRuta);
    // The row brings only the salesperson's code; CargarFila joins no salesperson table, so other
    // data of FVendedor does not come from here.
    if (db::Field* f = ds.FindField("VENDEDOR_CLI")) FVendedor->SetVendedor(f->AsString());
    if (db::Field* f = ds.FindField("TABLA_DTOS")) FTablaDtos->SetCodigo(f->AsInteger());
    LeerReal(ds, "PORRETENCION", FPorRetencion);
    LeerReal(ds, "INCREMENTO", FIncremento);
    LeerTexto(ds, "EAN13", FEAN13);
    // These four objects pick their own columns out of the same row, where CargarFila has placed
    // them with its joins.
    FCuentaBancaria->LeerDeDataSet(ds);
    FBanco->LeerDeDataSet(ds);
    FFormaPago->LeerDeDataSet(ds);
    FRuta->LeerDeDataSet(ds);
    LeerTexto(ds, "CTACONANTICIPOS", FCtaConAnticipos);
    LeerReal(ds, "ANTICIPOS", FAnticipos);
    LeerSN(ds, "EFACTURABLE", FEFacturable);
    LeerEntero(ds, "TIPOEFACTURA", FTipoEFactura);
    LeerSN(ds, "AGRUPAR_SCTA", FAgruparScta);
    LeerSN(ds, "ROMPER_ALB", FRomperAlb);
    LeerTexto(ds, "TIPOCLIENTE_BRAMATA", FTipoClienteBramata);
    LeerTexto(ds, "TIPOESTABLECIMIENTO_BRAMATA", FTipoEstablecimientoBramata);
    LeerTexto(ds, "CODIGO_BRAMATA", FCodigoBramata);
    LeerTexto(ds, "CODIGO_NORTEMAR", FCodigoNortemar);
    LeerTexto(ds, "TIPOCLIENTE_NORTEMAR", FTipoClienteNortemar);
    LeerTexto(ds, "CATEGORIA_NORTEMAR", FCategoriaNortemar);
    LeerTexto(ds, "CODIGO_CLAS", FCodigoClas);
    LeerSN(ds, "SINCRONIZADO", FSincronizado);
    LeerFecha(ds, "TIMEUPDATE", FTimeUpdate);
    LeerFecha(ds, "FECHA_NAC", FFechaNac);
    LeerSN(ds, "AVISO_CUMPLE", FAvisoCumple);
    LeerTexto(ds, "PATH_CARPETA_DOCUMENTACION", FPathCarpetaDocumentacion);
    LeerFecha(ds, "ULT_FELICITACION", FUltFelicitacion);
    LeerReal(ds, "DTO_MAT", FDtoMat);
    LeerReal(ds, "DTO_MO", FDtoMO);
    LeerReal(ds, "DTO_MAQ", FDtoMaq);
    LeerReal(ds, "DTO_ITEMS", FDtoItems);
    LeerEntero(ds, "TARIFA_REP", FTarifaRep);
    LeerSN(ds, "ROMPER_POR_ORDEN", FRomperPorOrden);
    LeerSN(ds, "AGRUPAR_POR_MATRICULA", FAgruparPorMatricula);
    LeerTexto(ds, "INTST_CONDICIONES_", FIntstCondiciones);
    LeerEntero(ds, "INTST_NATURALEZA_", FIntstNaturaleza);
    LeerEntero(ds, "INTST_TRANSPORTE_", FIntstTransporte);
    LeerEntero(ds, "INTST_PUERTO_", FIntstPuerto);
    LeerEntero(ds, "INTST_REG_", FIntstReg);
    // Set without reading the column, in line with the literal 'E' that both the insert and the
    // update write.
    FIntstTipo = 'E';
    LeerReal(ds, "LONGITUD", FLongitud);
    LeerReal(ds, "LATITUD", FLatitud);
    // The centre codes are private to FCentros, so each one passes through a local text and is
    // handed over only if its column exists.
    std::string codigo;
    if (LeerTexto(ds, "oc_codigo", codigo)) FCentros->SetCodigoOC(codigo);
    if (LeerTexto(ds, "og_codigo", codigo)) FCentros->SetCodigoOG(codigo);
    if (LeerTexto(ds, "ut_codigo", codigo)) FCentros->SetCodigoUT(codigo);
    FCentros->LeerDeDataSet(ds);
    if (db::Field* f = ds.FindField("ENTIDAD_COBRO")) FBancoCobro->SetEntidad(static_cast<uint32_t>(f->AsLargeInt()));
    if (db::Field* f = ds.FindField("SUCURSAL_COBRO")) FBancoCobro->SetSucursal(static_cast<uint32_t>(f->AsLargeInt()));
    // Read as a floating-point number because an account number can exceed 32 bits; a double holds
    // whole numbers exactly up to 2^53, about 9,007 million million. NumeroCuenta turns it back
    // into an integer for writing.
    if (db::Field* f = ds.FindField("CUENTA_COBRO")) FCuentaCobro->SetCuenta(f->AsFloat());
    LeerSN(ds, "ENVIO_DOCS_EMAIL", FEnvioDocsEmail);
    // The flag is stored as a number: 1 when signed and NULL when not, as VincularFila writes it.
    // Any value above zero counts as signed here.
    if (db::Field* f = ds.FindField("LOPD_FIRMADO")) FLopdFirmado = f->AsInteger() > 0;
    LeerFecha(ds, "LOPD_FECFIRMA", FLopdFecFirma);
    FTarjeta->LeerDeDataSet(ds);
    // Linked after the read, so the card points to this customer whatever the row contained.
    FTarjeta->SetCliente(this);
    LeerTexto(ds, "SEXO", FSexo);
    LeerSN(ds, "ENVIO_FELICITACIONES", FEnvioFelicitaciones);
    LeerSN(ds, "ENVIO_PROMOCIONES", FEnvioPromociones);
    LeerSN(ds, "ENVIO_RECORDCITAS", FEnvioRecordCitas);
    LeerTexto(ds, "ROPO", FRopo);
    LeerTexto(ds, "RETO_TIPOPER", FRetoTipOper);
    LeerTexto(ds, "TIPODOCUMENTO", FTipoDocumento);
}

// Drops the result of the full read. Call LeerDeDataSetCompleto directly where the caller must
// know whether the row was read to the end.
void TCliente::LeerDeDataSet(db::Query& ds) { LeerDeDataSetCompleto(ds); }

// Reads the row and turns an exception into false. The flags change only after a complete read, so
// after a failure they still describe the state before the call, although some fields are already
// new.
bool TCliente::LeerDeDataSetCompleto(db::Query& ds) {
    try {
        LeerFila(ds);
    } catch (const std::exception&) {
        return false;  // the columns read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return true;
}

// Loads the customer whose code is in FCodigo, with addresses, contacts and remarks. Set FCodigo
// first; the result is the number of rows found, and 0 means that the fields were left unchanged.
int TCliente::Cargar(db::Query& q) { return CargarFila(q, true); }

// Loads the record without its dependent lists and without the two remark texts. It is meant for
// reading only: Actualizar refuses a customer loaded this way.
int TCliente::CargarFicha(db::Query& q) { return CargarFila(q, false); }

int TCliente::CargarFila(db::Query& q, bool completo) {
    // The record alone leaves out the two remark texts as well: reading a
    // text blob costs the engine a conversion per value.
    const std::string columnas =
        completo ? "C.*" : CamposBD::ColumnasSin(q, "CLIENTE", "C", {"OBSERVACIONES", "OBS_ESTADO"});
    // ColumnasSin was given q as well, so the reduced column list has to be ready before the real
    // statement is put into q.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT " + columnas + ", FP.*, RT.*, CB.*, B.*, GC.*, FTT.*, PR.AUTONOMIA_, A.AUTONOMIA, A3I.CLIENTE_CID");
    // The joins are all outer ones, so a customer without a payment method, route, account, group,
    // card or province still returns its row, with NULL in the joined columns.
    q.SQL().Add("FROM CLIENTE C ");
    q.SQL().Add("LEFT OUTER JOIN FORMAPAGO FP ON C.FORMAPAGO_=FP.FORMAPAGO_ ");
    q.SQL().Add("LEFT OUTER JOIN RUTA RT ON C.RUTA_=RT.RUTA_ ");
    // The account is matched by bank, branch and number together, since a number alone need not be
    // unique across banks.
    q.SQL().Add("LEFT OUTER JOIN CUENTABANCARIA CB ON C.CUENTA_=CB.CUENTA_ AND C.ENTIDAD=CB.ENTIDAD AND C.SUCURSAL=CB.SUCURSAL ");
    // The bank hangs on the account row and not on the customer: when no CUENTABANCARIA row
    // matches, the BANCO columns are NULL too, even if the customer has ENTIDAD and SUCURSAL
    // filled in.
    q.SQL().Add("LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND CB.SUCURSAL=B.SUCURSAL ");
    q.SQL().Add("LEFT OUTER JOIN GRUPO_CLIENTE GC ON GC.GRUPO_CLIENTE_=C.GRUPO");
    q.SQL().Add("LEFT OUTER JOIN FIDE_TIPO_TARJETA FTT ON FTT.FIDE_TT_TIPO_=C.TFIDE_TIPO_");
    q.SQL().Add("LEFT OUTER JOIN PROVINCIA PR ON PR.PROVINCIA_=C.PROVINCIA_");
    q.SQL().Add("LEFT OUTER JOIN AUTONOMIA A ON A.AUTONOMIA_=PR.AUTONOMIA_");
    q.SQL().Add("LEFT OUTER JOIN A3INNUVA_CLIENTE A3I ON A3I.CLIENTE_=C.CLIENTE_");
    q.SQL().Add("WHERE C.cliente_ = :cliente_");
    q.ParamByName("cliente_").SetInteger(FCodigo);
    Preparar(q);
    q.Open();
    // Counted now because the loaders below reuse q for other tables; by the end its record count
    // would belong to one of them.
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        // Everything needed from the joined row must be read in this call. The steps after it
        // receive the same q, and CargarDireccionesEnvio, for one, closes it and opens another
        // SELECT.
        LeerDeDataSet(q);
        if (completo) FCentros->Cargar(q);
        FProvincia.Cargar(q);
        FPais.Cargar(q);
        if (completo) {
            CargarDireccionesEnvio(q);
            CargarContactos(q);
        } else {
            // Emptied so that the lists of a customer loaded earlier into this object do not
            // appear under the new code.
            LimpiarDireccionesEnvio();
            LimpiarContactos();
        }
        // Sub-accounts and vehicles are not read here, so both start as unmodified; Actualizar
        // then leaves the stored rows alone until a flag is set.
        FSubcuentasModificadas = false;
        FAutomovilesModificados = false;
        if (completo) CargarObservaciones(q);
        else LimpiarObservaciones();
        // Remembers that the lists are empty because they were not read, not because the customer
        // has none. A full load removes the mark again.
        FSoloFicha = !completo;
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Looks for a free code from inicial to final. The helper reports a full range with a number above
// final, which becomes an exception here. The 64-bit variable matters when final is the largest
// 32-bit value, 2147483647, because final + 1 would not fit in an int32_t.
int32_t TCliente::PrimerCodigoLibre(db::Query& q, int32_t inicial, int32_t final) {
    const int64_t codigo = PrimerCodigoNumericoLibre(q, "CLIENTE", "CLIENTE_", inicial, final);
    if (codigo > final)
        throw rtl::Exception("No hay ningún código de cliente libre entre " + std::to_string(inicial) + " y " +
                             std::to_string(final));
    return static_cast<int32_t>(codigo);
}

// ------------------------------------------------------ insert, update, delete

void TCliente::VincularFila(db::Statement& s, bool insercion) {
    using CamposBD::SN;
    // Short name for looking up a parameter of s; it returns a reference, so the setter acts on
    // the statement itself.
    auto P = [&s](const char* nombre) -> db::Param& { return s.ParamByName(nombre); };

    // In the insert this is the new row's code; in the update the same parameter is the key in the
    // WHERE clause.
    P("CLIENTE_").SetInteger(FCodigo);
    P("CONRECARGO").SetString(SN(FConRecargo));
    P("EXENTOIVA").SetString(SN(FExentoIva));
    P("FECHAALTA").SetDate(FFechaAlta);
    P("NOMBRE").SetString(FNombre);
    P("APELLIDO1").SetString(FApellido1);
    P("APELLIDO2").SetString(FApellido2);
    P("NIF").SetString(FNIF);
    P("DIRECCION").SetString(FDireccion);
    P("POBLACION").SetString(FPoblacion);
    // The text comes from the name held by FProvincia, and PAIS from FPais, not from
    // FProvinciaTexto and FPaisTexto, which LeerFila fills from these columns. Changing only those
    // two texts has no effect on what is stored.
    P("PROVINCIA").SetString(FProvincia.GetNombre());
    P("CPOSTAL").SetString(FCPostal);
    P("PAIS").SetString(FPais.GetNombre());
    P("DTO").SetFloat(FDto);
    P("EMAIL").SetString(FEmail);
    P("WWW").SetString(FWWW);
    P("NOMCOMERCIAL").SetString(FNomComercial);
    P("TARIFA").SetString(FTarifa);
    P("DIAPAGO1").SetInteger(FDiaPago1);
    P("DIAPAGO2").SetInteger(FDiaPago2);
    P("DIAPAGO3").SetInteger(FDiaPago3);
    // A new customer takes -1 ("no method") as none; an update writes it.
    int16_t formaPago = FFormaPago->GetCodigo();
    // Zero, the value Limpiar leaves, means no method in both statements.
    if (formaPago == 0 || (insercion && formaPago == -1)) P("FORMAPAGO_").SetNull();
    else P("FORMAPAGO_").SetInteger(formaPago);
    CamposBD::TextoONulo(P("RUTA_"), FRuta->GetCodigo());
    P("ORDENRUTA").SetString(FOrdenRuta);
    P("TLFFIJO").SetString(FTlfFijo);
    P("TLFMOVIL").SetString(FTlfMovil);
    P("FAX").SetString(FFax);
    P("FECHAULTFACTURA").SetDate(FFechaUltFactura);
    CamposBD::TextoONulo(P("GRUPO"), FGrupo->GetCodigo());
    P("ACTIVO").SetString(Caracter(FActivo));
    P("CEE").SetString(Caracter(FCEE));
    P("TIPOOPER").SetString(FTipoOper);
    P("IMPRIESGO").SetFloat(FImpRiesgo);
    P("OBSERVACIONES").SetString(FObservaciones);
    P("CTACONTABLE").SetString(FCtaContable);
    // Bank and branch are NULL only as a pair, when both are zero. With bank 12 and branch 0, both
    // are written, 12 and 0. The collection account further down treats each column on its own.
    if (FBanco->GetEntidad() == 0 && FBanco->GetSucursal() == 0) {
        P("ENTIDAD").SetNull();
        P("SUCURSAL").SetNull();
    } else {
        P("ENTIDAD").SetInteger(FBanco->GetEntidad());
        P("SUCURSAL").SetInteger(FBanco->GetSucursal());
    }
    CamposBD::EnteroONulo(P("CUENTA_"), NumeroCuenta(FCuentaBancaria->GetCuenta()));
    P("SALDO").SetFloat(FSaldo);
    P("DEBE").SetFloat(FDebe);
    P("HABER").SetFloat(FHaber);
    P("RECFINANCIERO").SetFloat(FRecFinanciero);
    const std::string& vendedor = FVendedor->GetVendedor();
    // An empty code and the text "0" both stand for no salesperson.
    if (vendedor.empty() || vendedor == "0") P("VENDEDOR_CLI").SetNull();
    else P("VENDEDOR_CLI").SetString(vendedor);
    P("OBS_ESTADO").SetVariant(rtl::Variant(FObsEstado));
    CamposBD::EnteroONulo(P("TABLA_DTOS"), FTablaDtos->GetCodigo());
    P("NCOPIASDOCS").SetInteger(FNCopiasDocs);
    P("PORRETENCION").SetFloat(FPorRetencion);
    P("CLIVALIDADO").SetString(SN(FCliValidado));
    P("INCREMENTO").SetFloat(FIncremento);
    P("EAN13").SetString(FEAN13);
    P("CTACONANTICIPOS").SetString(FCtaConAnticipos);
    P("ANTICIPOS").SetFloat(FAnticipos);
    P("EFACTURABLE").SetString(SN(FEFacturable));
    P("TIPOEFACTURA").SetInteger(FTipoEFactura);
    P("FECHA_NAC").SetDate(FFechaNac);
    P("AVISO_CUMPLE").SetString(SN(FAvisoCumple));
    P("AGRUPAR_SCTA").SetString(SN(FAgruparScta));
    P("ROMPER_ALB").SetString(SN(FRomperAlb));
    P("PATH_CARPETA_DOCUMENTACION").SetString(FPathCarpetaDocumentacion);
    P("CODIGO_BRAMATA").SetString(FCodigoBramata);
    P("TIPOCLIENTE_BRAMATA").SetString(FTipoClienteBramata);
    P("TIPOESTABLECIMIENTO_BRAMATA").SetString(FTipoEstablecimientoBramata);
    P("CODIGO_NORTEMAR").SetString(FCodigoNortemar);
    P("TIPOCLIENTE_NORTEMAR").SetString(FTipoClienteNortemar);
    P("CATEGORIA_NORTEMAR").SetString(FCategoriaNortemar);
    P("CODIGO_CLAS").SetString(FCodigoClas);
    P("DTO_MAT").SetFloat(FDtoMat);
    P("DTO_MO").SetFloat(FDtoMO);
    P("DTO_MAQ").SetFloat(FDtoMaq);
    P("DTO_ITEMS").SetFloat(FDtoItems);
    P("SINCRONIZADO").SetString(SN(FSincronizado));
    P("TIMEUPDATE").SetDateTime(FTimeUpdate);
    CamposBD::EnteroONulo(P("PROVINCIA_"), FProvincia.GetCodigo());
    CamposBD::EnteroONulo(P("PAIS_"), FPais.GetCodigo());
    // A municipality without a positive code is stored as none, and its name is dropped with it.
    if (FMunicipio->GetCodigo() <= 0) {
        P("MUNICIPIO_").SetNull();
        P("MUNICIPIO").SetNull();
    } else {
        P("MUNICIPIO_").SetInteger(FMunicipio->GetCodigo());
        P("MUNICIPIO").SetString(FMunicipio->GetNombre());
    }
    CamposBD::TextoONulo(P("INTST_CONDICIONES_"), FIntstCondiciones);
    CamposBD::EnteroONulo(P("INTST_NATURALEZA_"), FIntstNaturaleza);
    CamposBD::EnteroONulo(P("INTST_TRANSPORTE_"), FIntstTransporte);
    CamposBD::EnteroONulo(P("INTST_PUERTO_"), FIntstPuerto);
    CamposBD::EnteroONulo(P("INTST_REG_"), FIntstReg);
    P("CONTROL_RIESGO").SetString(Caracter(FControlRiesgo));
    P("CONTROL_RIESGO_EN").SetString(Caracter(FControlRiesgoEn));
    // The column receives the number as text, so 1 is sent as "1"; LeerFila reads it back as an
    // integer.
    P("TARIFA_REP").SetString(std::to_string(FTarifaRep));
    P("ROMPER_POR_ORDEN").SetString(SN(FRomperPorOrden));
    P("AGRUPAR_POR_MATRICULA").SetString(SN(FAgruparPorMatricula));
    P("LONGITUD").SetFloat(FLongitud);
    P("LATITUD").SetFloat(FLatitud);
    CamposBD::TextoONulo(P("oc_codigo"), FCentros->GetCodigoOC());
    CamposBD::TextoONulo(P("og_codigo"), FCentros->GetCodigoOG());
    CamposBD::TextoONulo(P("ut_codigo"), FCentros->GetCodigoUT());
    CamposBD::EnteroONulo(P("ENTIDAD_COBRO"), FBancoCobro->GetEntidad());
    CamposBD::EnteroONulo(P("SUCURSAL_COBRO"), FBancoCobro->GetSucursal());
    CamposBD::EnteroONulo(P("CUENTA_COBRO"), NumeroCuenta(FCuentaCobro->GetCuenta()));
    P("ENVIO_DOCS_EMAIL").SetString(SN(FEnvioDocsEmail));
    // The card number decides for the whole group: without one, all six card columns become NULL,
    // so no balance or type stays behind from a card that was removed.
    if (FTarjeta->GetNumero().empty()) {
        for (const char* c : {"TFIDE_NUMERO_", "TFIDE_TIPO_", "TFIDE_SALDO", "TFIDE_ACTIVA", "TFIDE_SALDO_CONSOL",
                              "TFIDE_FECHA_CONSOL"})
            P(c).SetNull();
    } else {
        P("TFIDE_NUMERO_").SetString(FTarjeta->GetNumero());
        P("TFIDE_TIPO_").SetInteger(FTarjeta->GetTipoTarjeta().GetCodigo());
        P("TFIDE_SALDO").SetInteger(FTarjeta->GetSaldo());
        P("TFIDE_ACTIVA").SetString(SN(FTarjeta->GetActiva()));
        P("TFIDE_SALDO_CONSOL").SetInteger(FTarjeta->GetSaldoConsol());
        P("TFIDE_FECHA_CONSOL").SetDateTime(FTarjeta->GetFechaConsol());
    }
    // Only the whole part, the day, decides whether there is a date. A value of 0.75 is a time
    // without a day and gives NULL; 45000.5 passes the test and is stored with its time.
    if (std::trunc(FLopdFecFirma) <= 0) P("LOPD_FECFIRMA").SetNull();
    else P("LOPD_FECFIRMA").SetDateTime(FLopdFecFirma);
    if (FLopdFirmado) P("LOPD_FIRMADO").SetInteger(1);
    else P("LOPD_FIRMADO").SetNull();
    CamposBD::TextoONulo(P("SEXO"), FSexo);
    P("ENVIO_FELICITACIONES").SetString(SN(FEnvioFelicitaciones));
    P("ENVIO_PROMOCIONES").SetString(SN(FEnvioPromociones));
    P("ENVIO_RECORDCITAS").SetString(SN(FEnvioRecordCitas));
    P("ULT_FELICITACION").SetDate(FUltFelicitacion);
    P("TIPODOCUMENTO").SetString(FTipoDocumento);
    P("ROPO").SetString(FRopo);
    P("RETO_TIPOPER").SetString(FRetoTipOper);
    // These parameters exist only in the insert text. SentenciaActualizacion leaves their columns
    // out, so binding them for an update would look up names that its SQL does not contain.
    if (insercion) {
        P("IDSINQRO").SetInteger(FIdSinqro);
        for (const char* c : kColumnasHuesped) P(c).SetNull();
        P("ES_AGENCIA").SetString(SN(FEsAgencia));
        P("NSOPORTE").SetNull();
    }
}

// Adds the customer row under FCodigo and then its remarks, and returns the number of rows
// inserted. A code already in use surfaces as a db::Error, which InsertarConCodigoLibre relies on.
// The flags change only when everything has succeeded.
int TCliente::Insertar(db::Statement& s) {
    NuevaSentencia(s, SentenciaInsercion());
    // A zero date means that none was given; it is set before binding so that the row and the
    // object hold the same registration date.
    if (FFechaAlta == 0) SetFechaAlta(rtl::Now());
    VincularFila(s, true);
    Preparar(s);
    s.ExecQuery();
    // Taken before Close, while the statement still has the result of the execution.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    s.SQL().Clear();
    // The remarks carry the customer's code, so the row they belong to is written first.
    InsertarObservaciones(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Inserts under the current code and, if that code is already taken, tries once more under the
// next free one up to final. Errors other than a duplicate key pass through, and so does a second
// duplicate, for instance when another user takes the new code in between. On success FCodigo
// holds the code really used, so callers must read it again.
int TCliente::InsertarConCodigoLibre(db::Statement& s, db::Query& q, int32_t final) {
    try {
        return Insertar(s);
    } catch (const db::Error& e) {
        if (!CamposBD::ClaveDuplicada(e)) throw;
    }
    s.Close();
    const std::string cuenta = FCtaContable, anticipos = FCtaConAnticipos;
    const int longitud = static_cast<int>(cuenta.size());
    // Tests whether the accounts were derived from the code, by deriving them again at the same
    // length and comparing. For code 120 and "43000120" with "43800120", the length is 8 and the
    // result matches, so new accounts will follow the new code. Accounts typed by hand do not
    // match and are kept.
    const bool deCodigo = !cuenta.empty() && GenerarCuentasContables(longitud) == cuenta + "," + anticipos;
    // The test above overwrote both accounts, so they are put back. This happens before the search
    // for a code: if that throws because the range is full, the customer still has its old code
    // and accounts.
    FCtaContable = cuenta;
    FCtaConAnticipos = anticipos;
    FCodigo = PrimerCodigoLibre(q, FCodigo + 1, final);
    if (deCodigo) GenerarCuentasContables(longitud);
    return Insertar(s);
}

// Saves the customer and replaces its dependent rows with the lists in memory. The result is the
// number of customer rows updated, 0 when the code does not exist. Several statements run in
// sequence and none is undone here when a later one fails, so the caller's transaction has to
// cover the whole call.
int TCliente::Actualizar(db::Statement& s) {
    // Its empty lists would replace the stored remarks, addresses and
    // contacts.
    if (FSoloFicha)
        throw rtl::Exception("El cliente " + std::to_string(FCodigo) +
                             " se ha leído sin sus direcciones, contactos y observaciones: no se puede guardar.");
    NuevaSentencia(s, SentenciaActualizacion());
    VincularFila(s, false);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    s.SQL().Clear();
    // The dependents stored under a code are replaced only when that code's
    // customer exists: an update that found no row leaves them as they are.
    if (filas > 0) {
        // Each list is deleted and then written again under the same code. The delete must come
        // first: after the insert it would remove the new rows as well. A list emptied in memory
        // therefore also empties the table for this customer.
        EliminarObservaciones(s);
        InsertarObservaciones(s);
        EliminarDireccionesEnvio(s);
        InsertarDireccionesEnvio(s);
        EliminarContactos(s);
        InsertarContactos(s);
        // CargarFila does not read these lists, so an empty one may just mean not loaded. Only the
        // flag permits the delete; without this test, a plain load and save would remove every
        // stored sub-account. The vehicles follow the same rule.
        if (FSubcuentasModificadas) {
            EliminarSubcuentas(s);
            InsertarSubcuentas(s);
        }
        if (FAutomovilesModificados) {
            EliminarAutomoviles(s);
            InsertarAutomoviles(s);
        }
    }
    // IBAN and BIC belong to the account and bank objects, so they are saved separately, only when
    // changed, and whether or not the customer row was found.
    if (FCuentaBancaria->GetModificado()) FCuentaBancaria->ActualizarIban(s);
    if (FBanco->GetModificado()) FBanco->ActualizarBic(s);
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Deletes the customer and its remarks as one step and returns the number of customer rows
// deleted. The savepoint needs an open transaction, and whether the deletion lasts depends on the
// caller's commit.
int TCliente::Eliminar(db::Statement& s) {
    // The remarks go first (the ERP may tie them to the row); a savepoint
    // takes them back when the row itself cannot be deleted.
    static const char* const kPunto = "ELIMINAR_CLIENTE";
    NuevaSentencia(s, std::string("SAVEPOINT ") + kPunto);
    s.ExecQuery();
    s.Close();
    EliminarObservaciones(s);
    int filas = TObjetoGestion::Eliminar(s);
    // When the base class reports 0 rows, the rollback brings back the remarks deleted just
    // before. With 1 row the savepoint is released and the deletion stands as part of the
    // surrounding transaction.
    NuevaSentencia(s, std::string(filas > 0 ? "RELEASE SAVEPOINT " : "ROLLBACK TO SAVEPOINT ") + kPunto);
    s.ExecQuery();
    s.Close();
    s.SQL().Clear();
    return filas;
}

rtl::Variant TCliente::GetClave() { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
// The key sets FCodigo alone; the other fields keep their values until a load.
void TCliente::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsInteger(); }
std::string TCliente::TextoDescripcion() { return FNombre; }
std::string TCliente::TextoSecundario() { return ""; }

// Copies the data of another customer into this one, including its code. Held objects and list
// elements are copied, not shared, so both customers can change or be destroyed independently. The
// contacts, the remark list and FSoloFicha of this object stay as they were. The source must be a
// different object: the lists here are emptied before the source's lists are walked.
TCliente& TCliente::Asignar(const TCliente& o) {
    FCodigo = o.FCodigo;
    FFechaAlta = o.FFechaAlta;
    FNIF = o.FNIF;
    FNombre = o.FNombre;
    FApellido2 = o.FApellido2;
    FApellido1 = o.FApellido1;
    FDireccion = o.FDireccion;
    FPoblacion = o.FPoblacion;
    FProvinciaTexto = o.FProvinciaTexto;
    FPaisTexto = o.FPaisTexto;
    FEmail = o.FEmail;
    FWWW = o.FWWW;
    FNomComercial = o.FNomComercial;
    FCPostal = o.FCPostal;
    FDto = o.FDto;
    FSaldo = o.FSaldo;
    FTarifa = o.FTarifa;
    FTlfFijo = o.FTlfFijo;
    FTlfMovil = o.FTlfMovil;
    FFax = o.FFax;
    FObservaciones = o.FObservaciones;
    FActivo = o.FActivo;
    FCEE = o.FCEE;
    FTipoOper = o.FTipoOper;
    FImpRiesgo = o.FImpRiesgo;
    FCtaContable = o.FCtaContable;
    FConRecargo = o.FConRecargo;
    FExentoIva = o.FExentoIva;
    FDebe = o.FDebe;
    FHaber = o.FHaber;
    FDiaPago1 = o.FDiaPago1;
    FDiaPago2 = o.FDiaPago2;
    FDiaPago3 = o.FDiaPago3;
    FRecFinanciero = o.FRecFinanciero;
    FObsEstado = o.FObsEstado;
    FNCopiasDocs = o.FNCopiasDocs;
    FFechaUltFactura = o.FFechaUltFactura;
    FPorRetencion = o.FPorRetencion;
    FCliValidado = o.FCliValidado;
    FIncremento = o.FIncremento;
    FEAN13 = o.FEAN13;
    FCtaConAnticipos = o.FCtaConAnticipos;
    FAnticipos = o.FAnticipos;
    FEFacturable = o.FEFacturable;
    FTipoEFactura = o.FTipoEFactura;
    FFechaNac = o.FFechaNac;
    FAvisoCumple = o.FAvisoCumple;
    FAgruparScta = o.FAgruparScta;
    FRomperAlb = o.FRomperAlb;
    FPathCarpetaDocumentacion = o.FPathCarpetaDocumentacion;
    FTipoClienteBramata = o.FTipoClienteBramata;
    FTipoEstablecimientoBramata = o.FTipoEstablecimientoBramata;
    FCodigoBramata = o.FCodigoBramata;
    FDtoMat = o.FDtoMat;
    FDtoMO = o.FDtoMO;
    FDtoMaq = o.FDtoMaq;
    FDtoItems = o.FDtoItems;
    FCodigoNortemar = o.FCodigoNortemar;
    FTipoClienteNortemar = o.FTipoClienteNortemar;
    FCategoriaNortemar = o.FCategoriaNortemar;
    FCodigoClas = o.FCodigoClas;
    FTimeUpdate = o.FTimeUpdate;
    FSincronizado = o.FSincronizado;
    FIntstCondiciones = o.FIntstCondiciones;
    FIntstNaturaleza = o.FIntstNaturaleza;
    FIntstTransporte = o.FIntstTransporte;
    FIntstPuerto = o.FIntstPuerto;
    FIntstReg = o.FIntstReg;
    FIntstTipo = o.FIntstTipo;
    FControlRiesgo = o.FControlRiesgo;
    FControlRiesgoEn = o.FControlRiesgoEn;
    FTarifaRep = o.FTarifaRep;
    FRomperPorOrden = o.FRomperPorOrden;
    FOrdenRuta = o.FOrdenRuta;
    FAgruparPorMatricula = o.FAgruparPorMatricula;
    FLongitud = o.FLongitud;
    FLatitud = o.FLatitud;
    FEnvioDocsEmail = o.FEnvioDocsEmail;
    FLopdFirmado = o.FLopdFirmado;
    FLopdFecFirma = o.FLopdFecFirma;
    FSexo = o.FSexo;
    FEnvioFelicitaciones = o.FEnvioFelicitaciones;
    FEnvioPromociones = o.FEnvioPromociones;
    FEnvioRecordCitas = o.FEnvioRecordCitas;
    FTipoDocumento = o.FTipoDocumento;
    FRopo = o.FRopo;
    FRetoTipOper = o.FRetoTipOper;

    FMunicipio->Asignar(*o.FMunicipio);
    FGrupo->Asignar(*o.FGrupo);
    FVendedor->Asignar(*o.FVendedor);
    FFormaPago->Asignar(*o.FFormaPago);
    FRuta->Asignar(*o.FRuta);
    // An account is one with its bank's codes: the copy takes both, so that
    // it never pairs the other customer's number with its own old bank.
    FCuentaBancaria->Asignar(*o.FCuentaBancaria);
    FBanco->SetEntidad(o.FBanco->GetEntidad());
    FBanco->SetSucursal(o.FBanco->GetSucursal());
    FBanco->SetBic(o.FBanco->GetBic());
    FTablaDtos->Asignar(*o.FTablaDtos);
    FProvincia.Asignar(o.FProvincia);
    FPais.Asignar(o.FPais);
    FCentros->Asignar(*o.FCentros);
    FCuentaCobro->Asignar(*o.FCuentaCobro);
    FBancoCobro->SetEntidad(o.FBancoCobro->GetEntidad());
    FBancoCobro->SetSucursal(o.FBancoCobro->GetSucursal());
    FBancoCobro->SetBic(o.FBancoCobro->GetBic());
    FTarjeta->Asignar(*o.FTarjeta);

    // The old addresses go first, so the result is exactly the source's list in the same order.
    LimpiarDireccionesEnvio();
    for (const auto& d : o.FDireccionesEnvio) {
        auto copia = std::make_unique<TDireccionEnvio>();
        copia->Asignar(*d);
        // Set after Asignar, so the copy belongs to this customer whatever the call brought over.
        copia->Cliente = this;
        FDireccionesEnvio.push_back(std::move(copia));
    }
    LimpiarSubcuentas();
    for (const auto& sc : o.FSubcuentas) {
        auto copia = std::make_unique<TSubcuenta>();
        copia->Asignar(*sc);
        // The copy keeps the customer code its source had. InsertarSubcuentas does not depend on
        // it, since it stores each sub-account under FCodigo.
        copia->GetCliente().SetCodigo(sc->GetCliente().GetCodigo());
        FSubcuentas.push_back(std::move(copia));
    }
    LimpiarAutomoviles();
    for (const auto& a : o.FAutomoviles) {
        auto copia = std::make_unique<TAutomovil>();
        copia->Asignar(*a);
        FAutomoviles.push_back(std::move(copia));
    }
    // Copied last because LimpiarSubcuentas and LimpiarAutomoviles above set both flags to false.
    // Set earlier, they would be lost, and Actualizar would not save the copied lists.
    FSubcuentasModificadas = o.FSubcuentasModificadas;
    FAutomovilesModificados = o.FAutomovilesModificados;
    return *this;
}

// --------------------------------------------------------- balance columns

int TCliente::ActualizarSaldo(db::Statement& s) {
    // Writes the balance alone, so other columns changed in the table since this object was loaded
    // are not overwritten. The result is 0 when the customer does not exist.
    NuevaSentencia(s, "UPDATE CLIENTE SET SALDO = :SALDO WHERE CLIENTE_ = :CLIENTE_");
    s.ParamByName("CLIENTE_").SetInteger(FCodigo);
    s.ParamByName("SALDO").SetFloat(FSaldo);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Stores the two totals passed in without touching FDebe and FHaber. A full Actualizar binds those
// fields, so a caller that goes on to save this object must update them too, or the older totals
// return to the table.
int TCliente::ActualizarDebeHaber(db::Statement& s, double debe, double haber) {
    NuevaSentencia(s, "UPDATE CLIENTE SET DEBE = :DEBE, HABER = :HABER WHERE CLIENTE_ = :CLIENTE_");
    s.ParamByName("DEBE").SetFloat(debe);
    s.ParamByName("HABER").SetFloat(haber);
    s.ParamByName("CLIENTE_").SetInteger(FCodigo);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// ------------------------------------------------------------ remarks

int TCliente::CargarObservaciones(db::Query& q) {
    // Clearing first makes a repeated load replace the list and not append to it. The remarks
    // arrive newest first, and each one is linked to this customer.
    LimpiarObservaciones();
    AbrirPorCliente(q, "OBSERVACIONES", "ORDER BY FECHA DESC", FCodigo);
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto o = std::make_unique<TObservacionSeguimiento>();
        o->LeerDeDataSet(q);
        o->SetCliente(this);
        FObservacionesSeguimiento.push_back(std::move(o));
    }
    q.Close();
    return filas;
}

// Writes every remark in the list under the current code. It does not delete anything, so for a
// customer already stored Actualizar calls EliminarObservaciones before it.
void TCliente::InsertarObservaciones(db::Statement& s) {
    for (const auto& o : FObservacionesSeguimiento) {
        NuevaSentencia(s, "INSERT INTO OBSERVACIONES (cliente_, fecha, observaciones) VALUES (:cliente_, :fecha, :observaciones)");
        s.ParamByName("cliente_").SetInteger(FCodigo);
        s.ParamByName("fecha").SetDate(o->GetFecha());
        // GetObservaciones returns a pointer, and a null one means that the remark has no text; it
        // is stored as NULL, distinct from an empty text.
        if (const std::string* texto = o->GetObservaciones()) s.ParamByName("observaciones").SetString(*texto);
        else s.ParamByName("observaciones").SetNull();
        Preparar(s);
        s.ExecQuery();
    }
    s.Close();
}

void TCliente::EliminarObservaciones(db::Statement& s) {
    EjecutarPorCliente(s, "DELETE FROM OBSERVACIONES WHERE cliente_ = :cliente_", FCodigo);
}

void TCliente::LimpiarObservaciones() { FObservacionesSeguimiento.clear(); }

// ------------------------------------------------------- shipping addresses

int TCliente::CargarDireccionesEnvio(db::Query& q) {
    // Ordered by NUMERO, so the position in the list reflects the stored numbering, which
    // InsertarDireccionesEnvio builds again from the positions.
    LimpiarDireccionesEnvio();
    AbrirPorCliente(q, "DIRECCIONENVIO", "ORDER BY NUMERO ASC", FCodigo);
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto d = std::make_unique<TDireccionEnvio>();
        d->LeerDeDataSet(q);
        FDireccionesEnvio.push_back(std::move(d));
    }
    q.Close();
    return filas;
}

void TCliente::InsertarDireccionesEnvio(db::Statement& s) {
    int numero = 0;
    for (const auto& d : FDireccionesEnvio) {
        NuevaSentencia(s,
                       "INSERT INTO DIRECCIONENVIO (cliente_, numero, ENVIO_Direccion, ENVIO_Poblacion, ENVIO_Provincia, "
                       "ENVIO_CPostal, ENVIO_Pais, ENVIO_Telefono1, ENVIO_Telefono2, ENVIO_Fax, ENVIO_Email, ENVIO_Obra, "
                       "Provincia_, Pais_, MUNICIPIO_, MUNICIPIO) VALUES (:cliente_, :numero, :Direccion, :Poblacion, "
                       ":Provincia, :CPostal, :Pais, :Telefono1, :Telefono2, :Fax, :Email, :Obra, :PROVINCIA_, :PAIS_, "
                       ":MUNICIPIO_, :MUNICIPIO)");
        s.ParamByName("cliente_").SetInteger(FCodigo);
        // Numbers are given afresh from 1 in list order. If addresses 1, 2 and 3 were loaded and
        // the second was removed, the remaining two are stored as 1 and 2, so an address number is
        // no lasting reference.
        s.ParamByName("numero").SetInteger(++numero);
        s.ParamByName("Direccion").SetString(d->Direccion);
        s.ParamByName("Poblacion").SetString(d->Poblacion);
        s.ParamByName("Provincia").SetString(d->Provincia.GetNombre());
        s.ParamByName("CPostal").SetString(d->CPostal);
        s.ParamByName("Pais").SetString(d->Pais.GetNombre());
        s.ParamByName("Telefono1").SetString(d->Telefono1);
        s.ParamByName("Telefono2").SetString(d->Telefono2);
        s.ParamByName("Fax").SetString(d->Fax);
        s.ParamByName("Email").SetString(d->Email);
        s.ParamByName("Obra").SetString(d->Obra);
        CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), d->Provincia.GetCodigo());
        CamposBD::EnteroONulo(s.ParamByName("PAIS_"), d->Pais.GetCodigo());
        CodigoMunicipio(s, d->Municipio);
        Preparar(s);
        s.ExecQuery();
    }
    s.Close();
}

void TCliente::EliminarDireccionesEnvio(db::Statement& s) {
    EjecutarPorCliente(s, "DELETE FROM DIRECCIONENVIO WHERE cliente_ = :cliente_", FCodigo);
}

// Returns how many addresses were dropped, so the size is taken before the clear.
int TCliente::LimpiarDireccionesEnvio() {
    int n = static_cast<int>(FDireccionesEnvio.size());
    FDireccionesEnvio.clear();
    return n;
}

// ------------------------------------------------------------------ contacts

int TCliente::CargarContactos(db::Query& q) {
    // Works like the address loader: the old list goes first and NUMEROCONT_ sets the order.
    LimpiarContactos();
    AbrirPorCliente(q, "CONTACTOCLI", "ORDER BY NUMEROCONT_ ASC", FCodigo);
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto c = std::make_unique<TContactoCliente>();
        c->LeerDeDataSet(q);
        FContactos.push_back(std::move(c));
    }
    q.Close();
    return filas;
}

void TCliente::InsertarContactos(db::Statement& s) {
    int numero = 0;
    for (const auto& c : FContactos) {
        NuevaSentencia(s,
                       "INSERT INTO CONTACTOCLI (cliente_, numerocont_, CONTACTO_Nombre, CONTACTO_APELLIDO1, "
                       "CONTACTO_APELLIDO2, CONTACTO_NIF, CONTACTO_Direccion, CONTACTO_Poblacion, CONTACTO_Provincia, "
                       "CONTACTO_CPostal, CONTACTO_Pais, CONTACTO_Telefono1, CONTACTO_Telefono2, CONTACTO_Fax, "
                       "CONTACTO_Email, Provincia_, Pais_, MUNICIPIO_, MUNICIPIO) VALUES (:cliente_, :numerocont_, "
                       ":Nombre, :APELLIDO1, :APELLIDO2, :CONTACTO_NIF, :Direccion, :Poblacion, :Provincia, :CPostal, "
                       ":Pais, :Telefono1, :Telefono2, :Fax, :Email, :PROVINCIA_, :PAIS_, :MUNICIPIO_, :MUNICIPIO)");
        s.ParamByName("cliente_").SetInteger(FCodigo);
        // Contacts are renumbered from 1 on every save, just as the addresses are.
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
        CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), c->Provincia.GetCodigo());
        CamposBD::EnteroONulo(s.ParamByName("PAIS_"), c->Pais.GetCodigo());
        CodigoMunicipio(s, c->Municipio);
        Preparar(s);
        s.ExecQuery();
    }
    s.Close();
}

void TCliente::EliminarContactos(db::Statement& s) {
    EjecutarPorCliente(s, "DELETE FROM CONTACTOCLI WHERE cliente_ = :cliente_", FCodigo);
}

int TCliente::LimpiarContactos() {
    int n = static_cast<int>(FContactos.size());
    FContactos.clear();
    return n;
}

// -------------------------------------------------------------- sub-accounts

void TCliente::InsertarSubcuentas(db::Statement& s) {
    for (const auto& sc : FSubcuentas) {
        NuevaSentencia(s,
                       "INSERT INTO SUBCUENTA (NUMERO, DESCRIPCION, NIF, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, PAIS, "
                       "EMAIL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES, EAN13, RUTA_, CLIENTE_, REFERENCIA, PROVINCIA_, "
                       "PAIS_, MUNICIPIO_, MUNICIPIO, SCLONGITUD, SCLATITUD) VALUES (:NUMERO, :DESCRIPCION, :NIF, "
                       ":Direccion, :Poblacion, :Provincia, :CPostal, :Pais, :Email, :TLFFIJO, :TLFMOVIL, :FAX, "
                       ":OBSERVACIONES, :EAN13, :RUTA_, :Cliente_, :REFERENCIA, :PROVINCIA_, :PAIS_, :MUNICIPIO_, "
                       ":MUNICIPIO, :SCLONGITUD, :SCLATITUD)");
        // Unlike addresses and contacts, a sub-account keeps its own number, and gaps in the
        // sequence remain.
        s.ParamByName("NUMERO").SetInteger(sc->GetNumero());
        s.ParamByName("DESCRIPCION").SetString(sc->Descripcion);
        s.ParamByName("NIF").SetString(sc->NIF);
        s.ParamByName("Direccion").SetString(sc->Direccion);
        s.ParamByName("Poblacion").SetString(sc->Poblacion);
        s.ParamByName("Provincia").SetString(sc->Provincia.GetNombre());
        s.ParamByName("CPostal").SetString(sc->CPostal);
        s.ParamByName("Pais").SetString(sc->Pais.GetNombre());
        s.ParamByName("Email").SetString(sc->Email);
        s.ParamByName("TLFFIJO").SetString(sc->TlfFijo);
        s.ParamByName("TLFMOVIL").SetString(sc->TlfMovil);
        s.ParamByName("FAX").SetString(sc->Fax);
        s.ParamByName("OBSERVACIONES").SetVariant(rtl::Variant(sc->Observaciones));
        s.ParamByName("EAN13").SetString(sc->EAN13);
        CamposBD::TextoONulo(s.ParamByName("RUTA_"), sc->GetRuta().GetCodigo());
        // The code of this customer is bound, not the one held by the sub-account, so copied
        // sub-accounts end up under the right customer.
        s.ParamByName("Cliente_").SetInteger(FCodigo);
        s.ParamByName("REFERENCIA").SetString(sc->Referencia);
        CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), sc->Provincia.GetCodigo());
        CamposBD::EnteroONulo(s.ParamByName("PAIS_"), sc->Pais.GetCodigo());
        CodigoMunicipio(s, sc->GetMunicipio());
        s.ParamByName("SCLONGITUD").SetFloat(FLongitud);
        s.ParamByName("SCLATITUD").SetFloat(FLatitud);
        Preparar(s);
        s.ExecQuery();
    }
    s.Close();
}

void TCliente::EliminarSubcuentas(db::Statement& s) {
    EjecutarPorCliente(s, "DELETE FROM SUBCUENTA WHERE cliente_ = :cliente_", FCodigo);
}

int TCliente::LimpiarSubcuentas() {
    int n = static_cast<int>(FSubcuentas.size());
    FSubcuentas.clear();
    // An emptied list is not a change to be saved: with the flag off, Actualizar leaves the stored
    // sub-accounts in place. Code that wants them removed must set the flag after this call.
    FSubcuentasModificadas = false;
    return n;
}

// ------------------------------------------------------------------ vehicles

void TCliente::InsertarAutomoviles(db::Statement& s) {
    // Each vehicle writes itself and receives only the statement, so its customer code has to be
    // right in the vehicle already. EliminarAutomoviles, in contrast, deletes by FCodigo.
    for (const auto& a : FAutomoviles) a->Insertar(s);
    s.Close();
}

void TCliente::EliminarAutomoviles(db::Statement& s) {
    EjecutarPorCliente(s, "DELETE FROM AUTOMOVIL WHERE cliente_ = :cliente_", FCodigo);
}

int TCliente::LimpiarAutomoviles() {
    int n = static_cast<int>(FAutomoviles.size());
    FAutomoviles.clear();
    // Resets the flag for the same reason as LimpiarSubcuentas, which is why Asignar copies it
    // only afterwards.
    FAutomovilesModificados = false;
    return n;
}

// ------------------------------------------------------- other held objects

void TCliente::LimpiarDocumentos() { FDocumentos.clear(); }
void TCliente::LimpiarElementos() { FElementos.clear(); }
void TCliente::LimpiarElementosAdicionales() { FElementosAdicionales.clear(); }

// ------------------------------------------------------- accounts, prospects

std::string TCliente::GenerarCuentasContables(int longitud) {
    // Builds both accounts as root, zeros and customer code, filled up to longitud characters, and
    // returns them joined by a comma. Both fields are overwritten even when the caller only wants
    // to compare the text, as InsertarConCodigoLibre does.
    const std::string codigo = std::to_string(FCodigo);
    const int n = static_cast<int>(codigo.size());
    // The number of characters before the code, limited to 20 because the root and its 17 zeros
    // give no more. With longitud 8 and code 120 it is 5. A code longer than longitud gives 0, and
    // the account is then the code alone, uncut.
    const size_t relleno = static_cast<size_t>(std::clamp(longitud - n, 0, 20));
    // Takes the first relleno characters of the root followed by zeros: for 5 and "430" that is
    // "43000", and code 120 makes it "43000120". The two roots differ only in their third digit,
    // so the accounts are distinct only when relleno is at least 3.
    auto cuenta = [&](const char* raiz) { return (std::string(raiz) + std::string(17, '0')).substr(0, relleno) + codigo; };
    FCtaContable = cuenta("430");
    FCtaConAnticipos = cuenta("438");
    return FCtaContable + "," + FCtaConAnticipos;
}

// Fills the customer from a prospect without saving anything. The customer code, the accounts and
// the other fields not assigned here keep their values, so it is best called on a customer that
// has just been cleared and given its code.
TCliente& TCliente::CopiarDePosibleCliente(TPosibleCliente& p) {
    FNIF = p.GetNIF();
    FNombre = p.GetNombre();
    FDireccion = p.GetDireccion();
    FPoblacion = p.GetPoblacion();
    FProvinciaTexto = p.GetProvinciaTexto();
    FPaisTexto = p.GetPaisTexto();
    FEmail = p.GetEmail();
    FNomComercial = p.GetNomComercial();
    FCPostal = p.GetCPostal();
    FTlfFijo = p.GetTlfFijo();
    FTlfMovil = p.GetTlfMovil();
    FFax = p.GetFax();
    // The salesperson, province and country are copied into the customer's own objects, so the
    // prospect can be released afterwards.
    FVendedor->Asignar(p.GetVendedor());
    FObservaciones = p.GetObservaciones();
    // Conversion counts as registration: the customer gets today's date, without the time of day
    // that Limpiar stores.
    FFechaAlta = rtl::Date();
    FProvincia.Asignar(p.GetProvincia());
    FPais.Asignar(p.GetPais());
    FTipoDocumento = p.GetTipoDocumento();
    return *this;
}
