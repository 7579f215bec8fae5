/*
 * Keeps a loyalty-card type and its list of rules in step with FIDE_TIPO_TARJETA and
 * FIDE_DETALLE_TIPO_TARJETA, and finds the one rule that applies to a sales line. Loading reads
 * the type's row first and then its rules by the code just read, reusing one query. Both saving
 * paths write the row through a shared column list and a shared binding step, then delete the
 * stored rules and insert those in memory. The rule look-up works on the database alone and does
 * not touch the rules held in memory. The caller supplies the query or statement, and no
 * transaction is started or ended here.
 */
#include "business/promotions/TipoTarjetaFidelizacion.h"

#include "business/core/CamposBD.h"
#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"

namespace {

// One branch of the rule look-up: its priority, the rule column it matches
// on and whether the rule's window must hold the day or be absent.
struct Rama {
    // Selected as the first column of the branch, so that the final ORDER BY 1 sorts on it; the
    // lowest number wins.
    int prioridad;
    const char* columna;
    // Parameter name without its colon. Branches on the same column share the name, so one binding
    // serves both.
    const char* parametro;
    bool conVentana;
};

// Any rule with a window outranks any rule without one: a brand rule whose window holds the day
// (2) beats an article rule without dates (4). Brand comes before subfamily among the rules with a
// window and after it among those without, so the numbers carry the order and the two halves can't
// be merged. Column and parameter names go straight into the SQL text, so they must stay
// constants.
const Rama kRamas[] = {
    {1, "FIDE_TT_ARTICULO_", "ART", true},    {2, "FIDE_TT_MARCA_", "MARCA", true},
    {3, "FIDE_TT_SUBFAMILIA_", "SUBF", true}, {4, "FIDE_TT_ARTICULO_", "ART", false},
    {5, "FIDE_TT_SUBFAMILIA_", "SUBF", false}, {6, "FIDE_TT_MARCA_", "MARCA", false},
};

}  // namespace

// Builds one SELECT per entry of kRamas, joins them with UNION ALL, sorts by priority and reads
// only the first row. The database does all the matching, so the type needs just its code and not
// its loaded rules. Two matching rules of the same priority have no further order between them.
std::unique_ptr<TDetalleTjtaFidelizacion> TTipoTarjetaFidelizacion::BuscarDetalle(
    db::Query& q, const std::string& articulo, const std::string& subfamilia, const std::string& marca,
    rtl::TDateTime fecha) const {
    q.Close();
    q.SQL().Clear();
    bool primera = true;
    for (const Rama& r : kRamas) {
        if (!primera) q.SQL().Add("UNION ALL");
        primera = false;
        // The priority is a literal in each branch. The joined names get aliases because ARTICULO
        // and SUBFAMILIA both call the column NOMBRE; CargarDetalles uses the same aliases, so a
        // rule reads itself alike from either query.
        q.SQL().Add("SELECT " + std::to_string(r.prioridad) +
                    " AS PRIORIDAD, T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA");
        q.SQL().Add("FROM FIDE_DETALLE_TIPO_TARJETA T");
        // Outer joins, because a rule that names only a brand, for example, has no article or
        // subfamily to join and would vanish with inner ones.
        q.SQL().Add("LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = T.FIDE_TT_ARTICULO_");
        q.SQL().Add("LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = T.FIDE_TT_SUBFAMILIA_");
        q.SQL().Add("LEFT OUTER JOIN MARCA M ON M.MARCA_ = T.FIDE_TT_MARCA_");
        q.SQL().Add(std::string("WHERE T.FIDE_TT_TIPO_ = :TIPO_ AND T.") + r.columna + " = :" + r.parametro);
        // Both ends of the window count, and the cast drops the time of day, so a line sold during
        // the last day still falls inside. A rule with only one of its two dates matches neither
        // form: BETWEEN is not true against a NULL end, and the other form wants both dates NULL.
        if (r.conVentana)
            q.SQL().Add("AND CAST(:HORA_LINEA AS DATE) BETWEEN T.FIDE_TT_INICIO AND T.FIDE_TT_FIN");
        else
            q.SQL().Add("AND T.FIDE_TT_INICIO IS NULL AND T.FIDE_TT_FIN IS NULL");
    }
    q.SQL().Add("ORDER BY 1");
    // Each name is bound once although the text repeats it: TIPO_ stands in all six branches,
    // HORA_LINEA in the three with a window.
    q.ParamByName("TIPO_").SetInteger(FCodigo);
    q.ParamByName("ART").SetString(articulo);
    q.ParamByName("SUBF").SetString(subfamilia);
    q.ParamByName("MARCA").SetString(marca);
    q.ParamByName("HORA_LINEA").SetDate(fecha);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    std::unique_ptr<TDetalleTjtaFidelizacion> regla;
    if (!q.IsEmpty()) {
        q.First();
        regla = std::make_unique<TDetalleTjtaFidelizacion>();
        // The rule copies its values out of the row before the query is closed. It is not added to
        // this type's list and gets no pointer back to it here.
        regla->LeerDeDataSet(q);
    }
    q.Close();
    return regla;
}

TTipoTarjetaFidelizacion::TTipoTarjetaFidelizacion() {
    FCaption = "Tipo tarjeta fidelización";
    FTipo = "TTFID";
    FTabla = "FIDE_TIPO_TARJETA";
    FCamposClave = "FIDE_TT_TIPO_";
    FCodigoNumerico = true;
}

// Defined here, where the rule class is complete; the header only declares it, and destroying the
// list of unique_ptr needs the full type.
TTipoTarjetaFidelizacion::~TTipoTarjetaFidelizacion() = default;

void TTipoTarjetaFidelizacion::Limpiar() {
    FCodigo = 0;
    FDescripcion.clear();
    FCtaContable.clear();
    FObservaciones.clear();
    FPuntosAcum = 0;
    FImporteAcum = 0;
    FImpMinVenta = 0;
    FTodosArt = true;
    FPuntosMeta = 0;
    FCanjeDto = true;
    FPuntosDto = 0;
    FImpDto = 0;
    FCanjeArt = false;
    FSupSaldoCanje = true;
    FEquivPuntos = 0;
    FEquivImporte = 0;
    FTodosArtCanj = false;
    FApliCosteArt = true;
    FEquivCostePtos = 0;
    FEquivCosteImp = 0;
    FSincronizado = false;
    // Destroys the rules, so references obtained from GetDetalle or AnadirDetalle end here.
    LimpiarDetalles();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// A column that the row lacks leaves its field as it was, which lets a loyalty card pass its
// customer's joined row here. Call Limpiar first when old values must not show through.
void TTipoTarjetaFidelizacion::LeerFila(db::Query& ds) {
    using namespace CamposBD;
    LeerEntero(ds, "FIDE_TT_TIPO_", FCodigo);
    LeerTexto(ds, "FIDE_TT_DESCRIPCION", FDescripcion);
    LeerTexto(ds, "FIDE_TT_CTA_CONTABLE", FCtaContable);
    LeerTexto(ds, "FIDE_TT_OBSERVACIONES", FObservaciones);
    LeerEntero(ds, "FIDE_TT_PUNTOS_ACUM", FPuntosAcum);
    LeerReal(ds, "FIDE_TT_IMPORTE_ACUM", FImporteAcum);
    LeerReal(ds, "FIDE_TT_IMP_MIN_VENTA", FImpMinVenta);
    LeerSN(ds, "FIDE_TT_TODOS_ART", FTodosArt);
    LeerEntero(ds, "FIDE_TT_PUNTOS_META", FPuntosMeta);
    LeerSN(ds, "FIDE_TT_CANJE_DTO", FCanjeDto);
    LeerEntero(ds, "FIDE_TT_PUNTOS_DTO", FPuntosDto);
    LeerReal(ds, "FIDE_TT_IMP_DTO", FImpDto);
    LeerSN(ds, "FIDE_TT_CANJE_ART", FCanjeArt);
    LeerSN(ds, "FIDE_TT_SUP_SALDO_CANJE", FSupSaldoCanje);
    LeerEntero(ds, "FIDE_TT_EQUIV_PUNTOS", FEquivPuntos);
    LeerReal(ds, "FIDE_TT_EQUIV_IMPORTE", FEquivImporte);
    LeerSN(ds, "FIDE_TT_TODOS_ART_CANJ", FTodosArtCanj);
    LeerSN(ds, "FIDE_TT_APLI_COSTE_ART", FApliCosteArt);
    LeerEntero(ds, "FIDE_TT_EQUIV_COSTE_PTOS", FEquivCostePtos);
    LeerReal(ds, "FIDE_TT_EQUIV_COSTE_IMP", FEquivCosteImp);
    LeerSN(ds, "FIDE_TT_SINCRONIZADO", FSincronizado);
}

void TTipoTarjetaFidelizacion::LeerDeDataSet(db::Query& ds) {
    try {
        LeerFila(ds);
    } catch (const rtl::Exception&) {
        return;  // the columns read so far keep their new values
    }
    // Reached only after every column was read, so the loaded flag stands for a complete row.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

TTipoTarjetaFidelizacion& TTipoTarjetaFidelizacion::Asignar(const TTipoTarjetaFidelizacion& otro) {
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FCtaContable = otro.FCtaContable;
    FObservaciones = otro.FObservaciones;
    FPuntosAcum = otro.FPuntosAcum;
    FImporteAcum = otro.FImporteAcum;
    FImpMinVenta = otro.FImpMinVenta;
    FTodosArt = otro.FTodosArt;
    FPuntosMeta = otro.FPuntosMeta;
    FCanjeDto = otro.FCanjeDto;
    FPuntosDto = otro.FPuntosDto;
    FImpDto = otro.FImpDto;
    FCanjeArt = otro.FCanjeArt;
    FSupSaldoCanje = otro.FSupSaldoCanje;
    FEquivPuntos = otro.FEquivPuntos;
    FEquivImporte = otro.FEquivImporte;
    FTodosArtCanj = otro.FTodosArtCanj;
    FApliCosteArt = otro.FApliCosteArt;
    FEquivCostePtos = otro.FEquivCostePtos;
    FEquivCosteImp = otro.FEquivCosteImp;
    FSincronizado = otro.FSincronizado;
    // The old rules go first, so that the copies replace them instead of being appended.
    LimpiarDetalles();
    for (const auto& d : otro.FDetalles) {
        auto copia = std::make_unique<TDetalleTjtaFidelizacion>();
        copia->Asignar(*d);
        // Makes the copy point to this type; the source keeps its own rules and their back
        // pointers.
        AnadirDetalle(std::move(copia));
    }
    return *this;
}

void TTipoTarjetaFidelizacion::LimpiarDetalles() { FDetalles.clear(); }

// The rule must exist, as it is used before it is stored. The returned reference stays valid while
// the list grows, since the vector moves only the pointers and not the rules; it ends when the
// list is cleared.
TDetalleTjtaFidelizacion& TTipoTarjetaFidelizacion::AnadirDetalle(std::unique_ptr<TDetalleTjtaFidelizacion> detalle) {
    // Must come before the move, which leaves the parameter empty.
    detalle->SetTipoTarjeta(this);
    FDetalles.push_back(std::move(detalle));
    return *FDetalles.back();
}

int TTipoTarjetaFidelizacion::Cargar(db::Query& q) {
    Usentencias::Preparar(q, {"SELECT * FROM FIDE_TIPO_TARJETA ",
                              "WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_"});
    q.ParamByName("FIDE_TT_TIPO_").SetInteger(FCodigo);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return 0;
    }
    q.First();
    // The code and fields must be out of the row before the next call, which puts another SELECT
    // in the same query.
    LeerDeDataSet(q);
    CargarDetalles(q);
    SetNuevo(false);
    SetModificado(false);
    q.Close();
    return 1;
}

// The rules in memory are dropped before the query runs, so a database error leaves the list empty
// or partly filled. A type without stored rules gives 0.
int TTipoTarjetaFidelizacion::CargarDetalles(db::Query& q) {
    LimpiarDetalles();
    Usentencias::Preparar(q, {"SELECT T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA "
                              "FROM FIDE_DETALLE_TIPO_TARJETA T ",
                              "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = T.FIDE_TT_ARTICULO_",
                              "LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = T.FIDE_TT_SUBFAMILIA_",
                              "LEFT OUTER JOIN MARCA M ON M.MARCA_ = T.FIDE_TT_MARCA_",
                              "WHERE T.FIDE_TT_TIPO_=:FIDE_TT_TIPO_"});
    q.ParamByName("FIDE_TT_TIPO_").SetInteger(FCodigo);
    q.Open();
    int filas = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        auto detalle = std::make_unique<TDetalleTjtaFidelizacion>();
        detalle->LeerDeDataSet(q);
        AnadirDetalle(std::move(detalle));
        ++filas;
    }
    q.Close();
    return filas;
}

// Removes stored rows only; the list in memory stays, which is what lets the saving methods insert
// it again afterwards.
int TTipoTarjetaFidelizacion::EliminarDetalles(db::Statement& s) {
    Usentencias::Preparar(s, {"DELETE FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_"});
    s.ParamByName("FIDE_TT_TIPO_").SetInteger(FCodigo);
    return Usentencias::Ejecutar(s);
}

// Stops at the first rule that throws, leaving the earlier ones inserted until the caller rolls
// back.
int TTipoTarjetaFidelizacion::InsertarDetalles(db::Statement& s) {
    int insertadas = 0;
    for (auto& d : FDetalles) {
        d->SetTipoTarjeta(this);
        insertadas += d->Insertar(s);
    }
    return insertadas;
}

namespace {

// Optional values: blank texts, codes and counts not above 0 and amounts not
// above 0 are stored as NULL.
void TextoONulo(db::Param& p, const std::string& v) {
    // Only the test trims: a text with outer spaces is stored with them.
    if (rtl::Trim(v).empty()) p.SetNull();
    else p.SetString(v);
}
void EnteroONulo(db::Param& p, int32_t v) {
    if (v <= 0) p.SetNull();
    else p.SetInteger(v);
}
void RealONulo(db::Param& p, double v) {
    // Written as a negation so that NaN, for which every comparison is false, is also stored as
    // NULL.
    if (!(v > 0)) p.SetNull();
    else p.SetFloat(v);
}

// The one list behind both statements. Each name doubles as its parameter name, so a column added
// here also needs its binding in Vincular. The key is left out because the builders place it
// themselves, and so an update never changes it.
const char* const kColumnas[] = {
    "FIDE_TT_DESCRIPCION",     "FIDE_TT_CTA_CONTABLE",   "FIDE_TT_PUNTOS_ACUM",      "FIDE_TT_IMPORTE_ACUM",
    "FIDE_TT_TODOS_ART",       "FIDE_TT_PUNTOS_META",    "FIDE_TT_CANJE_DTO",        "FIDE_TT_IMP_DTO",
    "FIDE_TT_PUNTOS_DTO",      "FIDE_TT_CANJE_ART",      "FIDE_TT_EQUIV_PUNTOS",     "FIDE_TT_EQUIV_IMPORTE",
    "FIDE_TT_OBSERVACIONES",   "FIDE_TT_SINCRONIZADO",   "FIDE_TT_TODOS_ART_CANJ",   "FIDE_TT_APLI_COSTE_ART",
    "FIDE_TT_EQUIV_COSTE_PTOS", "FIDE_TT_EQUIV_COSTE_IMP", "FIDE_TT_SUP_SALDO_CANJE", "FIDE_TT_IMP_MIN_VENTA",
};

std::string SqlInsertar() {
    // Both lists start with the key, so each later name can bring its own leading comma.
    std::string columnas = "FIDE_TT_TIPO_", valores = ":FIDE_TT_TIPO_";
    for (const char* c : kColumnas) {
        columnas += std::string(", ") + c;
        valores += std::string(", :") + c;
    }
    return "INSERT INTO FIDE_TIPO_TARJETA (" + columnas + ") VALUES (" + valores + ")";
}

std::string SqlActualizar() {
    std::string sql = "UPDATE FIDE_TIPO_TARJETA SET ";
    bool primera = true;
    for (const char* c : kColumnas) {
        // Gives "FIDE_TT_DESCRIPCION=:FIDE_TT_DESCRIPCION,
        // FIDE_TT_CTA_CONTABLE=:FIDE_TT_CTA_CONTABLE" and so on, with no comma before the first.
        sql += std::string(primera ? "" : ", ") + c + "=:" + c;
        primera = false;
    }
    return sql + " WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_";
}

}  // namespace

// Binds the key and every name in kColumnas, so it fits the INSERT and the UPDATE alike. Flags are
// always stored as text and never as NULL, unlike the optional amounts and counts.
void TTipoTarjetaFidelizacion::Vincular(db::Statement& s) const {
    using CamposBD::SN;
    s.ParamByName("FIDE_TT_TIPO_").SetInteger(FCodigo);
    TextoONulo(s.ParamByName("FIDE_TT_DESCRIPCION"), FDescripcion);
    TextoONulo(s.ParamByName("FIDE_TT_CTA_CONTABLE"), FCtaContable);
    EnteroONulo(s.ParamByName("FIDE_TT_PUNTOS_ACUM"), FPuntosAcum);
    RealONulo(s.ParamByName("FIDE_TT_IMPORTE_ACUM"), FImporteAcum);
    s.ParamByName("FIDE_TT_TODOS_ART").SetString(SN(FTodosArt));
    EnteroONulo(s.ParamByName("FIDE_TT_PUNTOS_META"), FPuntosMeta);
    s.ParamByName("FIDE_TT_CANJE_DTO").SetString(SN(FCanjeDto));
    RealONulo(s.ParamByName("FIDE_TT_IMP_DTO"), FImpDto);
    EnteroONulo(s.ParamByName("FIDE_TT_PUNTOS_DTO"), FPuntosDto);
    s.ParamByName("FIDE_TT_CANJE_ART").SetString(SN(FCanjeArt));
    EnteroONulo(s.ParamByName("FIDE_TT_EQUIV_PUNTOS"), FEquivPuntos);
    RealONulo(s.ParamByName("FIDE_TT_EQUIV_IMPORTE"), FEquivImporte);
    TextoONulo(s.ParamByName("FIDE_TT_OBSERVACIONES"), FObservaciones);
    s.ParamByName("FIDE_TT_SINCRONIZADO").SetString(SN(FSincronizado));
    s.ParamByName("FIDE_TT_TODOS_ART_CANJ").SetString(SN(FTodosArtCanj));
    s.ParamByName("FIDE_TT_APLI_COSTE_ART").SetString(SN(FApliCosteArt));
    EnteroONulo(s.ParamByName("FIDE_TT_EQUIV_COSTE_PTOS"), FEquivCostePtos);
    RealONulo(s.ParamByName("FIDE_TT_EQUIV_COSTE_IMP"), FEquivCosteImp);
    s.ParamByName("FIDE_TT_SUP_SALDO_CANJE").SetString(SN(FSupSaldoCanje));
    RealONulo(s.ParamByName("FIDE_TT_IMP_MIN_VENTA"), FImpMinVenta);
}

int TTipoTarjetaFidelizacion::EscribirFila(db::Statement& s, const std::string& sql) {
    Usentencias::Preparar(s, {sql});
    Vincular(s);
    return Usentencias::Ejecutar(s);
}

int TTipoTarjetaFidelizacion::Insertar(db::Statement& s) {
    // Any failure reaches the caller, which rolls back: a type is never left
    // for it to commit with some of its rules missing.
    struct Banderas {
        TTipoTarjetaFidelizacion& t;
        // Runs on a normal return and while an exception leaves the method, so the flags end up
        // the same either way.
        ~Banderas() {
            t.SetNuevo(false);
            t.SetModificado(false);
            t.SetCargado(false);
        }
    } banderas{*this};
    int filas = 0;
    try {
        filas = EscribirFila(s, SqlInsertar());
        // Eliminar leaves a type's rules in the table, so a code used again may still have some;
        // they go before the new ones are written.
        EliminarDetalles(s);
    } catch (const std::exception& e) {
        s.Close();
        rtl::CurrentReporter().Error("", e.what(), e.what());
        // Rethrows the same exception, so the caller still sees the failure after the user was
        // told.
        throw;
    }
    InsertarDetalles(s);  // a rule that fails tells the user itself
    return filas;
}

// Unlike Insertar, it changes the flags only when every step succeeded, and then marks the type
// loaded. The result counts the type's row and not its rules.
int TTipoTarjetaFidelizacion::Actualizar(db::Statement& s) {
    int filas = EscribirFila(s, SqlActualizar());
    EliminarDetalles(s);
    InsertarDetalles(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TTipoTarjetaFidelizacion::Eliminar(db::Statement& s) {
    Usentencias::Preparar(s, {"DELETE FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_"});
    s.ParamByName("FIDE_TT_TIPO_").SetInteger(FCodigo);
    int filas = Usentencias::Ejecutar(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}
