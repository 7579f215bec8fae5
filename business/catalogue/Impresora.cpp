/*
 * Keeps a printer's settings in step with one IMPRESORA row. A single table of format column names
 * drives the insert, the update and the read, so a format's index, its column and its slot in
 * FFormatos stay matched. Both writes build their text, let AsignarParametros bind the values,
 * run, and take the row count before closing the statement. The object's new, modified and loaded
 * flags are set last, so an error on the way leaves them as they were.
 */
#include "business/catalogue/Impresora.h"

#include <stdexcept>

namespace {
// The position is the index that SetFormato and GetFormato take: 0 is FMTTICKET, 14 is FMTCITA.
// Reordering changes what stored indices in callers mean. Each name goes into the SQL both as
// column and as parameter, and NumFormatos must grow with the list, since an entry left out would
// be a null pointer.
const char* const kFormatos[TImpresora::NumFormatos] = {
    "FMTTICKET",          "FMTTICKETBORRADOR",     "FMTTICKETREGALO",      "FMTRESUMENTICKET",
    "FMTVALE",            "FMTFACTURA",            "FMTMVTOCAJA",          "FMTCOMANDA",
    "FMTCOMANDAENVIOORDEN", "FMTCOMANDACAMBIOLOC", "FMTBONOCLIENTE",       "FMTRESUMENCIERRETURNO",
    "FMTRESUMENCIERRECAJA", "FMTRESUMENIVA",       "FMTCITA"};

// Limpiar restores these two texts; the member initialisers in the header repeat them, so a change
// must be made in both places.
const char* const kSecuenciaCajonDefecto = "27,112,48,25,255";
const char* const kSecuenciaCorteDefecto = "29,86,48";

// The check comes before the cast, because -1 as size_t would be a huge index and FFormatos is a
// plain array without bounds checks.
size_t IndiceFormato(int indice) {
    if (indice < 0 || indice >= TImpresora::NumFormatos) throw std::out_of_range("formato de impresora fuera de rango");
    return static_cast<size_t>(indice);
}
}  // namespace

// The statements below spell out IMPRESORA and CODIMPRE_ themselves, so changing FTabla or
// FCamposClave here does not change them.
TImpresora::TImpresora() {
    FCaption = "Impresora";
    FTipo = "IMPRE";
    FTabla = "IMPRESORA";
    FCamposClave = "CODIMPRE_";
    FTablaEnrutado = "ARTIMPRE";
}

void TImpresora::SetFormato(int indice, const std::string& v) { FFormatos[IndiceFormato(indice)] = v; }
const std::string& TImpresora::GetFormato(int indice) const { return FFormatos[IndiceFormato(indice)]; }

// The code and the description are not touched here; any reset of them is left to the base call at
// the end.
void TImpresora::Limpiar() {
    FImpSistema.clear();
    FPuertoCajon.clear();
    for (auto& f : FFormatos) f.clear();
    FCopiasTicket = 1;
    FSecuenciaCajon = kSecuenciaCajonDefecto;
    FAbrirCajonCierreTicket = false;
    FSecuenciaCortePapel = kSecuenciaCorteDefecto;
    FCortarPapelFinTicket = false;
    FFmtCecaBank.clear();
    FSalon = 0;
    TDispositivoSalida::Limpiar();
}

// Binds by name, so the order is free, but the SQL text must already be set and must hold every
// one of these parameters. A new column therefore needs an entry here and in both Insertar and
// Actualizar.
void TImpresora::AsignarParametros(db::Statement& s) const {
    s.ParamByName("CODIMPRE_").SetString(FCodigo);
    s.ParamByName("DESCICOM").SetString(FDescripcion);
    s.ParamByName("IMPSISTEMA").SetString(FImpSistema);
    s.ParamByName("PUERTOCAJON").SetString(FPuertoCajon);
    for (size_t i = 0; i < NumFormatos; ++i) s.ParamByName(kFormatos[i]).SetString(FFormatos[i]);
    s.ParamByName("FMTCECABANK").SetString(FFmtCecaBank);
    s.ParamByName("COPIASTICKET").SetInteger(FCopiasTicket);
    s.ParamByName("SECUENCIACAJON").SetString(FSecuenciaCajon);
    s.ParamByName("ABRIRCAJONCIERRETICKET").SetInteger(FAbrirCajonCierreTicket ? 1 : 0);
    s.ParamByName("SECUENCIACORTEPAPEL").SetString(FSecuenciaCortePapel);
    s.ParamByName("CORTARPAPELFINTICKET").SetInteger(FCortarPapelFinTicket ? 1 : 0);
    // Room 3 is stored as 3; 0 and -1 both become NULL.
    if (FSalon > 0)
        s.ParamByName("SALON_").SetInteger(FSalon);
    else
        s.ParamByName("SALON_").SetNull();
}

int TImpresora::Insertar(db::Statement& s) {
    std::string columnas = "CODIMPRE_, DESCICOM, IMPSISTEMA, PUERTOCAJON";
    std::string valores = ":CODIMPRE_, :DESCICOM, :IMPSISTEMA, :PUERTOCAJON";
    // Each pass adds to both lists, for example ", FMTVALE" and ", :FMTVALE", which keeps columns
    // and values aligned.
    for (const char* f : kFormatos) {
        columnas += std::string(", ") + f;
        valores += std::string(", :") + f;
    }
    columnas += ", FMTCECABANK, COPIASTICKET, SECUENCIACAJON, ABRIRCAJONCIERRETICKET, SECUENCIACORTEPAPEL, "
                "CORTARPAPELFINTICKET, SALON_";
    valores += ", :FMTCECABANK, :COPIASTICKET, :SECUENCIACAJON, :ABRIRCAJONCIERRETICKET, :SECUENCIACORTEPAPEL, "
               ":CORTARPAPELFINTICKET, :SALON_";
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO IMPRESORA (" + columnas + ")");
    s.SQL().Add("VALUES (" + valores + ")");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TImpresora::Actualizar(db::Statement& s) {
    std::string asignaciones = "DESCICOM = :DESCICOM, IMPSISTEMA = :IMPSISTEMA, PUERTOCAJON = :PUERTOCAJON";
    for (const char* f : kFormatos) asignaciones += std::string(", ") + f + " = :" + f;
    asignaciones += ", COPIASTICKET = :COPIASTICKET, SECUENCIACAJON = :SECUENCIACAJON, "
                    "ABRIRCAJONCIERRETICKET = :ABRIRCAJONCIERRETICKET, SECUENCIACORTEPAPEL = :SECUENCIACORTEPAPEL, "
                    "CORTARPAPELFINTICKET = :CORTARPAPELFINTICKET, SALON_ = :SALON_, FMTCECABANK = :FMTCECABANK";
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE IMPRESORA SET " + asignaciones);
    // The code is only in the condition, never among the assignments, so this cannot rename a
    // printer. The returned count is the only sign that no row had the code.
    s.SQL().Add("WHERE CODIMPRE_ = :CODIMPRE_");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

void TImpresora::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("CODIMPRE_").AsString();
    FDescripcion = ds.FieldByName("DESCICOM").AsString();
    FImpSistema = ds.FieldByName("IMPSISTEMA").AsString();
    FPuertoCajon = ds.FieldByName("PUERTOCAJON").AsString();
    for (size_t i = 0; i < NumFormatos; ++i) FFormatos[i] = ds.FieldByName(kFormatos[i]).AsString();
    FCopiasTicket = static_cast<int16_t>(ds.FieldByName("COPIASTICKET").AsInteger());
    FSecuenciaCajon = ds.FieldByName("SECUENCIACAJON").AsString();
    FAbrirCajonCierreTicket = ds.FieldByName("ABRIRCAJONCIERRETICKET").AsInteger() != 0;
    FSecuenciaCortePapel = ds.FieldByName("SECUENCIACORTEPAPEL").AsString();
    FCortarPapelFinTicket = ds.FieldByName("CORTARPAPELFINTICKET").AsInteger() != 0;
    FSalon = ds.FieldByName("SALON_").AsInteger();
    FFmtCecaBank = ds.FieldByName("FMTCECABANK").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Searching by system printer overwrites FCodigo with the code found; without a match it keeps its
// value. There is no ORDER BY, so when several rows share a system printer, which one is taken is
// up to the database.
bool TImpresora::BuscarCodigo(db::Query& q, bool porImpSistema) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT codimpre_ FROM IMPRESORA");
    if (porImpSistema) {
        q.SQL().Add("WHERE IMPSISTEMA = :IMPSISTEMA");
        q.ParamByName("IMPSISTEMA").SetString(FImpSistema);
    } else {
        q.SQL().Add("WHERE codimpre_ = :codimpre_");
        q.ParamByName("codimpre_").SetString(FCodigo);
    }
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool encontrada = !q.IsEmpty();
    if (encontrada) {
        q.First();
        FCodigo = q.FieldByName("codimpre_").AsString();
    }
    q.Close();
    return encontrada;
}

// The self check matters because LimpiarArticulos at the end would otherwise empty the very
// printer being copied. The new, modified and loaded flags are not copied.
TImpresora& TImpresora::Asignar(const TImpresora& otro) {
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FImpSistema = otro.FImpSistema;
    FPuertoCajon = otro.FPuertoCajon;
    for (size_t i = 0; i < NumFormatos; ++i) FFormatos[i] = otro.FFormatos[i];
    FCopiasTicket = otro.FCopiasTicket;
    FSecuenciaCajon = otro.FSecuenciaCajon;
    FAbrirCajonCierreTicket = otro.FAbrirCajonCierreTicket;
    FSecuenciaCortePapel = otro.FSecuenciaCortePapel;
    FCortarPapelFinTicket = otro.FCortarPapelFinTicket;
    FSalon = otro.FSalon;
    FFmtCecaBank = otro.FFmtCecaBank;
    LimpiarArticulos();
    return *this;
}
