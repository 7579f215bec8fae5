/*
 * Maps a kitchen display to one MONITORCOCINA row in both directions. A single column list
 * generates the text of INSERT and UPDATE, and one binding routine fills the named parameters of
 * both, so the two statements cannot drift apart in the columns they write. Reading starts from a
 * row the caller has already opened and resets the object first, because some columns are skipped
 * when they hold nothing useful. The look-up brings back only the code; the remaining fields need
 * a separate read.
 */
#include "business/catalogue/MonitorCocina.h"

#include <string>

TMonitorCocina::TMonitorCocina() {
    FCaption = "Monitor Cocina";
    FTipo = "MONCOC";
    FTabla = "MONITORCOCINA";
    FCamposClave = "CODMON_";
    FTablaEnrutado = "ARTMONITOR";
    // The qualified call fixes this class's reset, which is also all that virtual dispatch could
    // reach while the constructor runs.
    TMonitorCocina::Limpiar();
}

void TMonitorCocina::FuentePorDefecto(TFuente& fuente) {
    fuente.Nombre = "Arial";
    fuente.Tamano = 11;
    fuente.Color = ColorTextoVentana;
    fuente.SinEstilo();
}

// The literals repeat the member initialisers in the header, so a changed default has to change in
// both places. The fonts have no initialiser there and get their defaults only here. The base
// reset runs last, so whatever it sets has the final word.
void TMonitorCocina::Limpiar() {
    FModo = 0;
    FTipoAviso = 1;
    FPathSonidoAviso.clear();
    FTextoTTSAviso.clear();
    FMaxTiempoPreparacion = 0;
    FUltHoraFinal = 4;
    FAnchoComanda = 270;
    FIdxVoice = 0;
    FuentePorDefecto(FFuenteCabecera);
    FuentePorDefecto(FFuenteContenido);
    FSalon = 0;
    TDispositivoSalida::Limpiar();
}

namespace {
// Each name serves as column and as parameter name, so an entry added here also needs its binding
// in AsignarParametros and its read in LeerDeDataSet. The order is free, because values are bound
// by name.
const char* const kColumnas[] = {"CODMON_",         "DESCMON",          "MODO",           "ANCHOCOMANDA",
                                 "TIPOAVISO",       "PATHSONIDOAVISO",  "TEXTOTTSAVISO",  "MAXTIEMPOPREPARACION",
                                 "IDXVOICE",        "ULTHORAFINAL",     "HEADERFONTNAME", "HEADERFONTCOLOR",
                                 "HEADERFONTSIZE",  "CONTENTFONTNAME",  "CONTENTFONTCOLOR", "CONTENTFONTSIZE",
                                 "SALON_"};
}  // namespace

// Called after the SQL text is in place, since the parameters are looked up by the names that text
// contains.
void TMonitorCocina::AsignarParametros(db::Statement& s) const {
    s.ParamByName("CODMON_").SetString(FCodigo);
    s.ParamByName("DESCMON").SetString(FDescripcion);
    s.ParamByName("MODO").SetInteger(FModo);
    s.ParamByName("ANCHOCOMANDA").SetInteger(FAnchoComanda);
    s.ParamByName("TIPOAVISO").SetInteger(FTipoAviso);
    s.ParamByName("PATHSONIDOAVISO").SetString(FPathSonidoAviso);
    s.ParamByName("TEXTOTTSAVISO").SetString(FTextoTTSAviso);
    s.ParamByName("MAXTIEMPOPREPARACION").SetInteger(FMaxTiempoPreparacion);
    s.ParamByName("IDXVOICE").SetInteger(FIdxVoice);
    s.ParamByName("ULTHORAFINAL").SetInteger(FUltHoraFinal);
    s.ParamByName("HEADERFONTNAME").SetString(FFuenteCabecera.Nombre);
    s.ParamByName("HEADERFONTCOLOR").SetInteger(FFuenteCabecera.Color);
    s.ParamByName("HEADERFONTSIZE").SetInteger(static_cast<int16_t>(FFuenteCabecera.Tamano));
    s.ParamByName("CONTENTFONTNAME").SetString(FFuenteContenido.Nombre);
    s.ParamByName("CONTENTFONTCOLOR").SetInteger(FFuenteContenido.Color);
    s.ParamByName("CONTENTFONTSIZE").SetInteger(static_cast<int16_t>(FFuenteContenido.Tamano));
    if (FSalon > 0)
        s.ParamByName("SALON_").SetInteger(FSalon);
    else
        s.ParamByName("SALON_").SetNull();
}

int TMonitorCocina::Insertar(db::Statement& s) {
    std::string columnas, valores;
    // Both lists grow in the same pass, which keeps column and parameter positions matched: after
    // two names they read "CODMON_, DESCMON" and ":CODMON_, :DESCMON".
    for (const char* c : kColumnas) {
        columnas += (columnas.empty() ? "" : ", ") + std::string(c);
        valores += (valores.empty() ? ":" : ", :") + std::string(c);
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO MONITORCOCINA (" + columnas + ")");
    s.SQL().Add("VALUES (" + valores + ")");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Reached only when the statement did not throw, so a failed insert leaves the flags as they
    // were. The display counts as not loaded here, whereas Actualizar marks it loaded.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TMonitorCocina::Actualizar(db::Statement& s) {
    std::string asignaciones;
    for (const char* c : kColumnas) {
        // The key selects the row and is never rewritten; its parameter still exists through the
        // WHERE clause, so AsignarParametros can bind it. The std::string makes this a comparison
        // of text, not of pointers.
        if (std::string(c) == "CODMON_") continue;
        asignaciones += (asignaciones.empty() ? "" : ", ") + std::string(c) + " = :" + c;
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE MONITORCOCINA SET " + asignaciones);
    s.SQL().Add("WHERE CODMON_ = :CODMON_");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // The count is the only sign that no row had the code, as the flags below are set for 0 rows
    // too.
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

void TMonitorCocina::LeerFuente(db::Query& ds, const char* nombre, const char* color, const char* tamano,
                                TFuente& fuente) {
    std::string n = ds.FieldByName(nombre).AsString();
    // An empty name makes the colour and size columns count for nothing as well: the font stays
    // whole as the caller left it, never a mix of default and stored parts.
    if (n.empty()) return;
    fuente.Nombre = n;
    fuente.Color = ds.FieldByName(color).AsInteger();
    fuente.Tamano = ds.FieldByName(tamano).AsInteger();
    fuente.SinEstilo();
}

void TMonitorCocina::LeerDeDataSet(db::Query& ds) {
    // Must come first: LeerFuente may leave a font untouched, and without the reset it would keep
    // the one of the display read before.
    Limpiar();
    FCodigo = ds.FieldByName("CODMON_").AsString();
    FDescripcion = ds.FieldByName("DESCMON").AsString();
    FModo = static_cast<int16_t>(ds.FieldByName("MODO").AsInteger());
    FAnchoComanda = static_cast<int16_t>(ds.FieldByName("ANCHOCOMANDA").AsInteger());
    FTipoAviso = static_cast<int16_t>(ds.FieldByName("TIPOAVISO").AsInteger());
    FPathSonidoAviso = ds.FieldByName("PATHSONIDOAVISO").AsString();
    FTextoTTSAviso = ds.FieldByName("TEXTOTTSAVISO").AsString();
    FMaxTiempoPreparacion = static_cast<int16_t>(ds.FieldByName("MAXTIEMPOPREPARACION").AsInteger());
    FIdxVoice = static_cast<int16_t>(ds.FieldByName("IDXVOICE").AsInteger());
    FUltHoraFinal = static_cast<int16_t>(ds.FieldByName("ULTHORAFINAL").AsInteger());
    // A stored 0 or -3 becomes 4, while 1 stays 1. The rule applies on reading only; the setter
    // and the write methods take the value as it is.
    if (FUltHoraFinal < 1) FUltHoraFinal = 4;
    LeerFuente(ds, "HEADERFONTNAME", "HEADERFONTCOLOR", "HEADERFONTSIZE", FFuenteCabecera);
    LeerFuente(ds, "CONTENTFONTNAME", "CONTENTFONTCOLOR", "CONTENTFONTSIZE", FFuenteContenido);
    FSalon = ds.FieldByName("SALON_").AsInteger();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// A search by description turns the text into a code: FCodigo takes the code of the first row
// returned, even if several share the description. Without a match FCodigo keeps its value, and no
// other field changes in either case.
bool TMonitorCocina::BuscarCodigo(db::Query& q, bool porDescripcion) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT CODMON_ FROM MONITORCOCINA");
    if (porDescripcion) {
        q.SQL().Add("WHERE DESCMON = :DESCMON");
        q.ParamByName("DESCMON").SetString(FDescripcion);
    } else {
        q.SQL().Add("WHERE CODMON_ = :CODMON_");
        q.ParamByName("CODMON_").SetString(FCodigo);
    }
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool encontrado = !q.IsEmpty();
    if (encontrado) {
        q.First();
        FCodigo = q.FieldByName("CODMON_").AsString();
    }
    q.Close();
    return encontrado;
}

TMonitorCocina& TMonitorCocina::Asignar(const TMonitorCocina& otro) {
    // Without this test, assigning a display to itself would still reach LimpiarArticulos and lose
    // its own routed articles.
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FModo = otro.FModo;
    FAnchoComanda = otro.FAnchoComanda;
    FTipoAviso = otro.FTipoAviso;
    FPathSonidoAviso = otro.FPathSonidoAviso;
    FTextoTTSAviso = otro.FTextoTTSAviso;
    FMaxTiempoPreparacion = otro.FMaxTiempoPreparacion;
    FIdxVoice = otro.FIdxVoice;
    FUltHoraFinal = otro.FUltHoraFinal;
    FFuenteCabecera = otro.FFuenteCabecera;
    FFuenteContenido = otro.FFuenteContenido;
    FSalon = otro.FSalon;
    // The routed articles belong to the display held before, so they go once the settings are
    // replaced. The loaded, new and modified flags are not copied here.
    LimpiarArticulos();
    return *this;
}
