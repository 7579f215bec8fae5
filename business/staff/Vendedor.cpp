/*
 * Maps a salesperson to one VENDEDOR row, together with the user part inherited from TUsuario and
 * the commission table, units, province, country and department it refers to. Cargar fetches the
 * row by FVendedor, passes it to LeerDeDataSet and then loads the two units from their own table.
 * Insertar and Actualizar differ in their SQL but share BindColumnas, so both must name the same
 * parameters. Only the codes of the commission table, units and department are written here; those
 * objects are not saved along with the salesperson. The code must be set before loading, updating
 * or deleting.
 */
#include "business/staff/Vendedor.h"

#include <cmath>

#include "business/core/CamposBD.h"
#include "platform/db/Error.h"
#include "platform/rtl/Exception.h"

TVendedor::TVendedor()
    : FTablaComision(std::make_unique<TTablaComision>()),
      FMagnitud(std::make_unique<TMagnitud>()),
      FMagnitud2(std::make_unique<TMagnitud>()),
      FDepartamento(std::make_unique<TDepartamento>()) {
    FCaption = "Vendedor";
    FTipo = "VEND";
    FTabla = "VENDEDOR";
    FCamposClave = "VENDEDOR_";
    FCodigoNumerico = false;
    FLongitudCodigo = 4;
    // The owned objects already exist from the initializer list; Valores resets only the plain
    // fields.
    Valores();
}

TVendedor::~TVendedor() = default;

// The values of a new salesperson.
void TVendedor::Valores() {
    FVendedor.clear();
    FNombre.clear();
    FComision = 0;
    FCosteMO = 0;
    FImagen.clear();
    FCategoria.clear();
    FNIF.clear();
    FNombreCompleto.clear();
    FDireccion.clear();
    FPoblacion.clear();
    FProvinciaTexto.clear();
    FCPostal.clear();
    FPaisTexto.clear();
    FTlfFijo.clear();
    FTlfMovil.clear();
    FEmail.clear();
    FPuesto.clear();
    FCosteMO2 = 0;
    FTarifaMO1 = 0;
    FTarifaMO2 = 0;
    FGoogleCalendarId.clear();
    FAvisoAcciones = false;
    FAvisoAntelacionMin = 0;
    FEmailCC.clear();
    // A new salesperson starts today, and a leaving date of 0 stands for none, which BindColumnas
    // stores as NULL.
    FFechaAlta = rtl::Now();
    FFechaBaja = 0;
    FCtaContable.clear();
    FRepartidor = false;
}

void TVendedor::Limpiar() {
    Valores();
    // TUsuario::Limpiar leaves login, password and PIN as they are, so they are emptied here. The
    // salesperson code, which it also leaves, has been emptied by Valores.
    FLogin.clear();
    FPass.clear();
    FPin.clear();
    FTablaComision->Limpiar();
    FMagnitud->Limpiar();
    FMagnitud2->Limpiar();
    FProvincia.Limpiar();
    FPais.Limpiar();
    FDepartamento->Limpiar();
    // The base call resets the permission bits, the profile and the tag. The profile may be shared
    // with another salesperson through Asignar, in which case that one sees it cleared as well.
    TUsuario::Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

namespace {

std::string Texto(db::Query& ds, const char* columna) { return ds.FieldByName(columna).AsString(); }

// A unit read from the row: cleared, then, when the code column is not
// null, its code and its two switches. A missing column ends the step and
// leaves what was set before it.
void LeerMagnitud(db::Query& ds, TMagnitud& unidad, const char* codigo, const char* sexagesimal,
                  const char* porcajas) {
    // Clearing first keeps the unit of the previous row from surviving when this row has a null
    // code.
    unidad.Limpiar();
    try {
        db::Field& f = ds.FieldByName(codigo);
        if (f.IsNull()) return;
        // The code is set before the switches are looked up, so a row that has the code column but
        // not the switch columns still yields a unit with its code. The switches are not among the
        // columns Insertar writes to VENDEDOR, so a query must supply them from elsewhere.
        unidad.SetCodigo(f.AsString());
        unidad.SetSexagesimal(ds.FieldByName(sexagesimal).AsString() == "S");
        unidad.SetPorCajas(ds.FieldByName(porcajas).AsString() == "S");
    } catch (const db::Error&) {
    }
}

}  // namespace

// Fills the object from the current row without moving the query. Columns read with FieldByName
// are expected in the row, while those read through FindField or the CamposBD readers may be
// absent. The flags are set last, so an exception from a missing required column leaves them
// unchanged although some fields have already been replaced.
void TVendedor::LeerDeDataSet(db::Query& ds) {
    FVendedor = Texto(ds, "VENDEDOR_");
    FNombre = Texto(ds, "NOMBRE");
    FComision = ds.FieldByName("COMISION").AsFloat();

    // The user part comes from the same row: login, password, PIN, tag and profile code. The
    // profile is cleared before it takes its code.
    TUsuario::LeerDeDataSet(ds);

    FImagen = Texto(ds, "IMAGEN");
    // Only the table's code is taken. Its lines are neither read nor cleared here, so a caller
    // that needs them must load the commission table separately.
    FTablaComision->SetCodigo(static_cast<int16_t>(ds.FieldByName("TABLACOMISION").AsInteger()));
    FCosteMO = ds.FieldByName("COSTEMO").AsFloat();
    FCosteMO2 = ds.FieldByName("COSTEMO_2").AsFloat();
    FTarifaMO1 = ds.FieldByName("TARIFAMO_1").AsFloat();
    FTarifaMO2 = ds.FieldByName("TARIFAMO_2").AsFloat();
    FCategoria = Texto(ds, "CATEGORIA");
    FNombreCompleto = Texto(ds, "NOMBRE_COMPLETO");
    FNIF = Texto(ds, "NIF");
    FDireccion = Texto(ds, "DIRECCION");
    FPoblacion = Texto(ds, "POBLACION");
    FCPostal = Texto(ds, "CPOSTAL");
    FProvinciaTexto = Texto(ds, "PROVINCIA");
    FPaisTexto = Texto(ds, "PAIS");
    FProvincia.SetCodigo(ds.FieldByName("PROVINCIA_").AsInteger());
    // The one country code goes both to the country held by the province and to the salesperson's
    // own country, so that the two agree after a read.
    int32_t pais = ds.FieldByName("PAIS_").AsInteger();
    FProvincia.GetPais().SetCodigo(pais);
    FPais.SetCodigo(pais);
    FTlfFijo = Texto(ds, "TLFFIJO");
    FTlfMovil = Texto(ds, "TLFMOVIL");
    FEmail = Texto(ds, "EMAIL");
    FPuesto = Texto(ds, "PUESTO");

    LeerMagnitud(ds, *FMagnitud, "MAGNITUD_", "sexagesimal", "porcajas");
    LeerMagnitud(ds, *FMagnitud2, "MAGNITUD2_", "sexagesimal1", "porcajas1");

    // Cleared first so that a null or absent department does not leave the previous one in place.
    // Only the code is set; the department's other data is not loaded here.
    FDepartamento->Limpiar();
    if (db::Field* f = ds.FindField("DEPARTAMENTO_"); f && !f->IsNull()) FDepartamento->SetCodigo(f->AsString());

    CamposBD::LeerTexto(ds, "USRTAGID", FUsrTagId);
    CamposBD::LeerTexto(ds, "GOOGLE_CALENDAR_ID", FGoogleCalendarId);
    CamposBD::LeerSN(ds, "AVISO_ACCIONES", FAvisoAcciones);
    CamposBD::LeerEntero(ds, "AVISO_ANTELACION_MIN", FAvisoAntelacionMin);
    CamposBD::LeerTexto(ds, "EMAILCC", FEmailCC);
    CamposBD::LeerFecha(ds, "FECHAALTA", FFechaAlta);
    CamposBD::LeerFecha(ds, "FECHABAJA", FFechaBaja);
    CamposBD::LeerTexto(ds, "ctacontable", FCtaContable);
    // Only 1 means true, matching the 1 or 0 that BindColumnas writes. A row without the column
    // leaves the field as it was.
    if (db::Field* f = ds.FindField("REPARTIDOR")) FRepartidor = f->AsInteger() == 1;

    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

namespace {

// A unit named by the row, loaded from its own table on the second query;
// a unit that cannot be loaded keeps what the row gave it.
void CargarMagnitud(db::Query& fila, db::Query& q2, TMagnitud& unidad, const char* columna) {
    // This replaces what LeerMagnitud put in the same unit a moment earlier; the code is then read
    // again from the row, which must still be open.
    unidad.Limpiar();
    try {
        db::Field& f = fila.FieldByName(columna);
        if (f.IsNull()) return;
        unidad.SetCodigo(f.AsString());
        // The catch covers rtl::Exception, so a failed unit load does not make the salesperson's
        // own load fail.
        unidad.Cargar(q2);
    } catch (const rtl::Exception&) {
    }
}

}  // namespace

int TVendedor::Cargar(db::Query& q) {
    // A second query on the same database and transaction is needed because q stays open on the
    // salesperson's row while the units load. The second unit's code is read from q after the
    // first unit has been loaded, so reusing q for that would lose the row.
    db::Query q2(q.GetDatabase(), q.GetTransaction());
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM VENDEDOR WHERE vendedor_ = :vendedor_");
    q.ParamByName("vendedor_").SetString(FVendedor);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    // With no matching row the salesperson, its units and its flags stay as they were, and 0 is
    // returned.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        // LeerDeDataSet has already given the units what the row holds; these calls add the data
        // of the units' own table.
        CargarMagnitud(q, q2, *FMagnitud, "MAGNITUD_");
        CargarMagnitud(q, q2, *FMagnitud2, "MAGNITUD2_");
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Gives a value to each parameter of the INSERT and the UPDATE. A new column needs its binding
// here and its name in both statements, as well as in LeerDeDataSet, Valores and Asignar. A
// leaving date of 0.5 truncates to 0 and is stored as NULL, while 45000.25 truncates to 45000 and
// is stored with its time. With perfilObligatorio false an empty profile code may become NULL;
// with true the code is bound as it is, since Actualizar has already refused an empty one.
void TVendedor::BindColumnas(db::Statement& s, bool perfilObligatorio) {
    using CamposBD::TextoONulo;
    s.ParamByName("VENDEDOR_").SetString(FVendedor);
    s.ParamByName("NOMBRE").SetString(FNombre);
    s.ParamByName("COMISION").SetFloat(FComision);
    s.ParamByName("LOGIN").SetString(FLogin);
    s.ParamByName("PASS").SetString(FPass);
    s.ParamByName("PIN").SetString(FPin);
    TextoONulo(s.ParamByName("MAGNITUD_"), FMagnitud->GetCodigo());
    s.ParamByName("COSTEMO").SetFloat(FCosteMO);
    s.ParamByName("IMAGEN").SetString(FImagen);
    // Commission table codes start at 1, so the 0 of a cleared table means that none is assigned
    // and is stored as NULL, while 3 is stored as 3.
    if (FTablaComision->GetCodigo() < 1) s.ParamByName("TABLACOMISION").SetNull();
    else s.ParamByName("TABLACOMISION").SetInteger(FTablaComision->GetCodigo());
    s.ParamByName("CATEGORIA").SetString(FCategoria);
    s.ParamByName("NIF").SetString(FNIF);
    s.ParamByName("NOMBRE_COMPLETO").SetString(FNombreCompleto);
    s.ParamByName("DIRECCION").SetString(FDireccion);
    s.ParamByName("POBLACION").SetString(FPoblacion);
    s.ParamByName("PROVINCIA").SetString(FProvincia.GetNombre());
    s.ParamByName("CPOSTAL").SetString(FCPostal);
    s.ParamByName("PAIS").SetString(FPais.GetNombre());
    s.ParamByName("TLFFIJO").SetString(FTlfFijo);
    s.ParamByName("TLFMOVIL").SetString(FTlfMovil);
    s.ParamByName("EMAIL").SetString(FEmail);
    s.ParamByName("PUESTO").SetString(FPuesto);
    s.ParamByName("COSTEMO_2").SetFloat(FCosteMO2);
    s.ParamByName("TARIFAMO_1").SetFloat(FTarifaMO1);
    s.ParamByName("TARIFAMO_2").SetFloat(FTarifaMO2);
    TextoONulo(s.ParamByName("MAGNITUD2_"), FMagnitud2->GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), FProvincia.GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("PAIS_"), FPais.GetCodigo());
    TextoONulo(s.ParamByName("USRTAGID"), FUsrTagId);
    // Codes that point to other records go through the helper that writes NULL for an empty text,
    // so an unassigned department is not stored as an empty code.
    TextoONulo(s.ParamByName("DEPARTAMENTO_"), FDepartamento->GetCodigo());
    s.ParamByName("GOOGLE_CALENDAR_ID").SetString(FGoogleCalendarId);
    s.ParamByName("AVISO_ACCIONES").SetString(CamposBD::SN(FAvisoAcciones));
    s.ParamByName("AVISO_ANTELACION_MIN").SetInteger(FAvisoAntelacionMin);
    s.ParamByName("EMAILCC").SetString(FEmailCC);
    s.ParamByName("FECHAALTA").SetDateTime(FFechaAlta);
    // No date of leaving while its whole-day part is 0.
    if (std::trunc(FFechaBaja) == 0) s.ParamByName("FECHABAJA").SetNull();
    else s.ParamByName("FECHABAJA").SetDateTime(FFechaBaja);
    s.ParamByName("CTACONTABLE").SetString(FCtaContable);
    if (perfilObligatorio) s.ParamByName("PERFIL_").SetString(FPerfil->GetCodigo());
    else TextoONulo(s.ParamByName("PERFIL_"), FPerfil->GetCodigo());
    s.ParamByName("REPARTIDOR").SetInteger(FRepartidor ? 1 : 0);
}

// Unlike Actualizar, this accepts a salesperson without a profile and stores PERFIL_ as NULL.
// Afterwards the object is neither new nor modified, but it does not count as loaded either,
// whereas Actualizar marks it as loaded.
int TVendedor::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, COMISION, LOGIN, PASS, PIN, MAGNITUD_, COSTEMO, IMAGEN, "
                "TABLACOMISION, CATEGORIA, NIF, NOMBRE_COMPLETO, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, PAIS, "
                "TLFFIJO, TLFMOVIL, EMAIL, PUESTO, COSTEMO_2, TARIFAMO_1, TARIFAMO_2, MAGNITUD2_, PROVINCIA_, PAIS_, "
                "USRTAGID, DEPARTAMENTO_, GOOGLE_CALENDAR_ID, AVISO_ACCIONES, AVISO_ANTELACION_MIN, EMAILCC, "
                "FECHAALTA, FECHABAJA, CTACONTABLE, PERFIL_, REPARTIDOR)");
    s.SQL().Add("VALUES (:VENDEDOR_, :NOMBRE, :COMISION, :LOGIN, :PASS, :PIN, :MAGNITUD_, :COSTEMO, :IMAGEN, "
                ":TABLACOMISION, :CATEGORIA, :NIF, :NOMBRE_COMPLETO, :DIRECCION, :POBLACION, :PROVINCIA, :CPOSTAL, "
                ":PAIS, :TLFFIJO, :TLFMOVIL, :EMAIL, :PUESTO, :COSTEMO_2, :TARIFAMO_1, :TARIFAMO_2, :MAGNITUD2_, "
                ":PROVINCIA_, :PAIS_, :USRTAGID, :DEPARTAMENTO_, :GOOGLE_CALENDAR_ID, :AVISO_ACCIONES, "
                ":AVISO_ANTELACION_MIN, :EMAILCC, :FECHAALTA, :FECHABAJA, :CTACONTABLE, :PERFIL_, :REPARTIDOR)");
    BindColumnas(s, false);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TVendedor::Actualizar(db::Statement& s) {
    // The check comes before the statement is touched, so a refused update leaves both the
    // database and the caller's statement as they were.
    if (FPerfil->GetCodigo().empty()) throw rtl::Exception("Debe seleccionar un perfil");
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE VENDEDOR SET NOMBRE=:NOMBRE, COMISION=:COMISION, LOGIN=:LOGIN, PASS=:PASS, PIN=:PIN, "
                "MAGNITUD_=:MAGNITUD_, COSTEMO=:COSTEMO, IMAGEN=:IMAGEN, TABLACOMISION=:TABLACOMISION, "
                "CATEGORIA=:CATEGORIA, NIF=:NIF, NOMBRE_COMPLETO=:NOMBRE_COMPLETO, DIRECCION=:DIRECCION, "
                "POBLACION=:POBLACION, PROVINCIA=:PROVINCIA, CPOSTAL=:CPOSTAL, PAIS=:PAIS, TLFFIJO=:TLFFIJO, "
                "TLFMOVIL=:TLFMOVIL, EMAIL=:EMAIL, PUESTO=:PUESTO, COSTEMO_2=:COSTEMO_2, TARIFAMO_1=:TARIFAMO_1, "
                "TARIFAMO_2=:TARIFAMO_2, MAGNITUD2_=:MAGNITUD2_, PROVINCIA_=:PROVINCIA_, PAIS_=:PAIS_, "
                "USRTAGID=:USRTAGID, DEPARTAMENTO_=:DEPARTAMENTO_, GOOGLE_CALENDAR_ID=:GOOGLE_CALENDAR_ID, "
                "AVISO_ACCIONES=:AVISO_ACCIONES, AVISO_ANTELACION_MIN=:AVISO_ANTELACION_MIN, EMAILCC=:EMAILCC, "
                "FECHAALTA=:FECHAALTA, FECHABAJA=:FECHABAJA, CTACONTABLE=:CTACONTABLE, PERFIL_=:PERFIL_, "
                "REPARTIDOR=:REPARTIDOR");
    // The code appears only in the condition, not in the SET list. Changing FVendedor before an
    // update therefore addresses another row and does not rename the stored one.
    s.SQL().Add("WHERE VENDEDOR_=:VENDEDOR_");
    BindColumnas(s, true);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Removes the VENDEDOR row alone; the commission table, units and department it refers to are not
// deleted here. The fields keep their values and only the flags are reset, so the object can still
// be read afterwards. The result is 0 when no row has the code.
int TVendedor::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM VENDEDOR WHERE vendedor_ = :vendedor_");
    s.ParamByName("vendedor_").SetString(FVendedor);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TVendedor::GetClave() { return rtl::Variant(FVendedor); }
// Sets the code and loads nothing: the other fields still describe the previous salesperson until
// Cargar is called.
void TVendedor::SetClave(const rtl::Variant& clave) { FVendedor = clave.AsString(); }
std::string TVendedor::TextoDescripcion() { return FNombre; }
std::string TVendedor::TextoSecundario() { return FImagen; }

// Makes this salesperson a copy of the other. The commission table, units, province, country and
// department are assigned into the objects this one already holds, while the profile is shared
// through TUsuario::Asignar. Flags, permission bits and permission values are not copied, so the
// caller decides whether the copy counts as new or modified.
TVendedor& TVendedor::Asignar(const TVendedor& otro) {
    TUsuario::Asignar(otro);
    SetVendedor(otro.FVendedor);
    FNombre = otro.FNombre;
    FFechaAlta = otro.FFechaAlta;
    FFechaBaja = otro.FFechaBaja;
    FComision = otro.FComision;
    FImagen = otro.FImagen;
    FCosteMO = otro.FCosteMO;
    // This copies the lines as well as the code, unlike a read from a row, which sets the code
    // alone.
    FTablaComision->Asignar(*otro.FTablaComision);
    FMagnitud->Asignar(*otro.FMagnitud);
    FCategoria = otro.FCategoria;
    FNIF = otro.FNIF;
    FNombreCompleto = otro.FNombreCompleto;
    FDireccion = otro.FDireccion;
    FPoblacion = otro.FPoblacion;
    FProvinciaTexto = otro.FProvinciaTexto;
    FCPostal = otro.FCPostal;
    FPaisTexto = otro.FPaisTexto;
    FTlfFijo = otro.FTlfFijo;
    FTlfMovil = otro.FTlfMovil;
    FEmail = otro.FEmail;
    FPuesto = otro.FPuesto;
    FCosteMO2 = otro.FCosteMO2;
    FTarifaMO1 = otro.FTarifaMO1;
    FTarifaMO2 = otro.FTarifaMO2;
    FProvincia.Asignar(otro.FProvincia);
    FPais.Asignar(otro.FPais);
    FMagnitud2->Asignar(*otro.FMagnitud2);
    FDepartamento->Asignar(*otro.FDepartamento);
    FGoogleCalendarId = otro.FGoogleCalendarId;
    FAvisoAcciones = otro.FAvisoAcciones;
    FAvisoAntelacionMin = otro.FAvisoAntelacionMin;
    FEmailCC = otro.FEmailCC;
    FRepartidor = otro.FRepartidor;
    FCtaContable = otro.FCtaContable;
    return *this;
}
