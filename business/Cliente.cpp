/*
 * Holds one customer in memory and fills it from a row of CLIENTE. Cargar selects by the code
 * already in FCodigo, LeerDeDataSet guards the read and sets the state flags, and LeerFila moves
 * the columns into the fields and the owned objects. Limpiar resets the code too, so the order for
 * reusing an object is Limpiar, SetCodigo, Cargar. Columns are looked up by name and an absent one
 * is passed over, which lets the same reading code serve queries with different column lists.
 */
#include "business/Cliente.h"

#include "business/CamposBD.h"
#include "business/Ruta.h"
#include "business/Vendedor.h"
#include "platform/rtl/Strings.h"

// Fills the inherited fields that describe the entity, which Limpiar leaves alone. Limpiar is not
// run here, so a fresh object differs from a cleared one: its operation type is empty instead of
// "01" and its registration date is 0 instead of now. The three owned objects exist from this
// point on, so the other methods use their pointers without a null test.
TCliente::TCliente()
    : FMunicipio(std::make_unique<TMunicipio>()),
      FVendedor(std::make_unique<TVendedor>()),
      FRuta(std::make_unique<TRuta>()) {
    FCaption = "Cliente";
    FTipo = "CLIEN";
    FTabla = "CLIENTE";
    FCamposClave = "CLIENTE_";
    FCodigoNumerico = true;
    FPais.Limpiar();
}

// Defined here because the header only forward-declares TRuta and TVendedor, and unique_ptr needs
// the complete types to delete them.
TCliente::~TCliente() = default;

void TCliente::Limpiar() {
    // The key goes as well: with SetCodigo(25) before this call, a later Cargar would look for
    // customer 0.
    FCodigo = 0;
    // Only a starting value for a new customer; a row that has FECHAALTA replaces it.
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
    // The owned objects are emptied in place and not created again, so references handed out by
    // GetMunicipio, GetVendedor or GetRuta stay valid.
    FProvincia.Limpiar();
    FPais.Limpiar();
    FMunicipio->Limpiar();
    FVendedor->Limpiar();
    FRuta->Limpiar();
    SetCargado(false);
    SetNuevo(true);
    SetModificado(false);
}

namespace {

// The first character of the column's text, NUL for an empty text.
bool LeerCaracter(db::Query& ds, const char* columna, char& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    std::string t = f->AsString();
    destino = t.empty() ? '\0' : t[0];
    return true;
}

// Goes through a 32-bit local because LeerEntero cannot bind to an int16_t. Without the column it
// returns false and leaves the destination as it was.
bool LeerEntero16(db::Query& ds, const char* columna, int16_t& destino) {
    int32_t v = 0;
    if (!CamposBD::LeerEntero(ds, columna, v)) return false;
    destino = static_cast<int16_t>(v);
    return true;
}

}  // namespace

// Column order matters when a read throws: the fields above that point have the new row's values
// and those below keep the old ones. A failure at TARIFA, for example, leaves a new e-mail and
// balance beside the previous phone numbers.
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
    if (db::Field* f = ds.FindField("AUTONOMIA_")) FProvincia.SetCodigoAutonomia(f->AsInteger());
    if (db::Field* f = ds.FindField("AUTONOMIA")) FProvincia.SetAutonomia(f->AsString());
    // The country is held twice, in the province and in the customer itself, and one column feeds
    // both so that they agree: 724 in PAIS_ reaches the two.
    if (db::Field* f = ds.FindField("PAIS_")) {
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
    LeerCaracter(ds, "ACTIVO", FActivo);
    LeerTexto(ds, "OBS_ESTADO", FObsEstado);
    LeerCaracter(ds, "CEE", FCEE);
    // Padding is removed so that a value such as "01 " equals the "01" that Limpiar sets.
    if (LeerTexto(ds, "TIPOOPER", FTipoOper)) FTipoOper = rtl::Trim(FTipoOper);
    LeerReal(ds, "IMPRIESGO", FImpRiesgo);
    // The two risk fields are settled as a pair. A null CONTROL_RIESGO forces 'N' and 'F' even if
    // CONTROL_RIESGO_EN holds something else; without the first column neither field changes.
    if (db::Field* f = ds.FindField("CONTROL_RIESGO")) {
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
    // The local's 0 never reaches the field: without the column, the number of copies keeps its
    // earlier value, 1 after a reset.
    int32_t copias = 0;
    if (LeerEntero(ds, "NCOPIASDOCS", copias)) FNCopiasDocs = static_cast<uint16_t>(copias);
    LeerEntero16(ds, "DIAPAGO1", FDiaPago1);
    LeerEntero16(ds, "DIAPAGO2", FDiaPago2);
    LeerEntero16(ds, "DIAPAGO3", FDiaPago3);
    LeerSN(ds, "CLIVALIDADO", FCliValidado);
    LeerTexto(ds, "ORDENRUTA", FOrdenRuta);
    // Only the code is taken; the rest of the salesperson's data is not loaded here.
    if (db::Field* f = ds.FindField("VENDEDOR_CLI")) FVendedor->SetVendedor(f->AsString());
    LeerReal(ds, "PORRETENCION", FPorRetencion);
    LeerReal(ds, "INCREMENTO", FIncremento);
    LeerTexto(ds, "EAN13", FEAN13);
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
    int32_t tarifaRep = 0;
    if (LeerEntero(ds, "TARIFA_REP", tarifaRep)) FTarifaRep = tarifaRep;
    LeerSN(ds, "ROMPER_POR_ORDEN", FRomperPorOrden);
    LeerSN(ds, "AGRUPAR_POR_MATRICULA", FAgruparPorMatricula);
    LeerTexto(ds, "INTST_CONDICIONES_", FIntstCondiciones);
    LeerEntero(ds, "INTST_NATURALEZA_", FIntstNaturaleza);
    LeerEntero(ds, "INTST_TRANSPORTE_", FIntstTransporte);
    LeerEntero(ds, "INTST_PUERTO_", FIntstPuerto);
    LeerEntero(ds, "INTST_REG_", FIntstReg);
    FIntstTipo = 'E';  // a customer's Intrastat flow is always an expedition
    LeerReal(ds, "LONGITUD", FLongitud);
    LeerReal(ds, "LATITUD", FLatitud);
    LeerSN(ds, "ENVIO_DOCS_EMAIL", FEnvioDocsEmail);
    // Tested as a number, unlike the flags read through LeerSN: 1 gives true, 0 and negative
    // values give false.
    if (db::Field* f = ds.FindField("LOPD_FIRMADO")) FLopdFirmado = f->AsInteger() > 0;
    LeerFecha(ds, "LOPD_FECFIRMA", FLopdFecFirma);
    LeerTexto(ds, "SEXO", FSexo);
    LeerSN(ds, "ENVIO_FELICITACIONES", FEnvioFelicitaciones);
    LeerSN(ds, "ENVIO_PROMOCIONES", FEnvioPromociones);
    LeerSN(ds, "ENVIO_RECORDCITAS", FEnvioRecordCitas);
    LeerTexto(ds, "ROPO", FRopo);
    LeerTexto(ds, "RETO_TIPOPER", FRetoTipOper);
    LeerTexto(ds, "TIPODOCUMENTO", FTipoDocumento);
}

// Only rtl::Exception is absorbed; other exception types go through to the caller. The flags are
// set after the whole row is read, so a partial read is never marked as loaded by this call.
void TCliente::LeerDeDataSet(db::Query& ds) {
    try {
        LeerFila(ds);
    } catch (const rtl::Exception&) {
        return;  // the columns read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Takes over the caller's query: its open result and its SQL text are discarded, and it is closed
// again on a normal return. Errors from preparing or opening reach the caller.
int TCliente::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT C.*");
    q.SQL().Add("FROM CLIENTE C ");
    q.SQL().Add("WHERE C.cliente_ = :cliente_");
    q.ParamByName("cliente_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Kept in a local because the query is closed before the count is returned. CLIENTE_ is the
    // key, so the result is 0 or 1.
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        // Repeats what a complete read has already done, and counts when LeerDeDataSet returned
        // early: the row exists, so the customer is no longer new, while the loaded flag stays as
        // it was. The count returned is still 1 in that case.
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// The key travels as a 64-bit integer inside the Variant, and SetClave brings it back to the
// 32-bit code without loading anything.
rtl::Variant TCliente::GetClave() { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
void TCliente::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsInteger(); }
std::string TCliente::TextoDescripcion() { return FNombre; }
