/*
 * Holds what the kinds of offer have in common: scope lists, weekdays, hour windows, and the
 * sequences that load, insert, update and delete an offer. The kind adds its part through steps
 * such as SqlCargar, LeerCamposTipo, InsertarFilaTipo and ActualizarFilaTipo. An offer is spread
 * over OFERTA, the kind's table, OFERTADETALLE and OFERTAHORARIO, tied together by FCodigo, which
 * must be set before a load or save. Saves run in the transaction of the statement they are given
 * and do not commit, so after an exception the caller has to roll back. AplicarPrecioODescuento
 * and DescontarLinea instead change a ticket in memory.
 */
#include "business/promotions/Oferta.h"

#include <charconv>
#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/pos/Ticket.h"
#include "business/sales/LineaVenta.h"
#include "business/masterdata/Marca.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

const char* const TOferta::MensajeConflicto =
    "ESTA OFERTA ENTRA EN CONFLICTO CON ALGUNA OTRA.\nREVISE CONFIGURACIÓN DE ARTÍCULOS, MARCAS, SUBFAMILIAS Y "
    "VALIDEZ!";

namespace {

// The sales-line tables that record the offer applied to a line, in the
// order they are asked.
const char* const kTablasLineas[] = {"LINEASALIDA",          "LINEAVENTA",       "LINEAFACTURA",
                                     "LINEAVENTA_APARCADO",  "LINEAVENTA_RESERVADO",
                                     "LINEAVENTA_TEMP",      "LINEACOMANDA"};

// Time of day in milliseconds: window ends read back from the database and
// times built in memory compare equal when they name the same instant.
int64_t Milisegundos(rtl::TDateTime momento) {
    // Noon, 0.5 of a day, gives 43200000. Rounding removes the tiny differences between
    // floating-point values that stand for the same time.
    return std::llround(rtl::TimeOf(momento) * 86400000.0);
}

// Linear search by exact, case-sensitive code; an empty list contains nothing.
template <class T>
bool Contiene(const std::vector<TAmbitoOferta<T>>& lista, const std::string& codigo) {
    for (const auto& e : lista)
        if (e.Elemento->GetCodigo() == codigo) return true;
    return false;
}

// " IN (:P0, :P1, ...)" with the codes bound by name, one parameter each.
template <class T>
std::string Lista(const std::vector<TAmbitoOferta<T>>& lista, const std::string& prefijo) {
    std::string texto = " IN (";
    // Two entries with the prefix ART give " IN (:ART0, :ART1)". An empty list would give " IN
    // ()", which is not valid SQL, so ComprobarConflicto tests each list first.
    for (size_t i = 0; i < lista.size(); ++i) texto += (i ? ", :" : ":") + prefijo + std::to_string(i);
    return texto + ")";
}

// Needs the same list and prefix that Lista was given, in the same order. An empty list binds
// nothing, so it can be called without a test.
template <class T>
void VincularLista(db::Query& q, const std::vector<TAmbitoOferta<T>>& lista, const std::string& prefijo) {
    for (size_t i = 0; i < lista.size(); ++i)
        q.ParamByName(prefijo + std::to_string(i)).SetString(lista[i].Elemento->GetCodigo());
}

}  // namespace

// A new offer starts and ends today and runs until 23:59:59. FTabla starts as the header table;
// Eliminar compares it with "OFERTA" to learn whether there is a further table to clear.
TOferta::TOferta() : FFechaIni(rtl::Now()), FFechaFin(rtl::Now()), FHoraFin(rtl::EncodeTime(23, 59, 59, 0)) {
    FTabla = "OFERTA";
    FCamposClave = "OFERTA_";
    FCodigoNumerico = true;
}

TOferta::~TOferta() = default;

// An unknown type gives an empty text, which InsertarDetalle stores as NULL in TIPO.
std::string TOferta::TextoTipo(int32_t tipo) {
    switch (tipo) {
        case TipoDto: return "DTO";
        case TipoXY: return "XY";
        case TipoVol: return "VOL";
        default: return "";
    }
}

// Returns the object to an empty, new offer. FTipoOferta and FTabla are not touched, so it stays
// an offer of the same kind.
void TOferta::Limpiar() {
    FCodigo = 0;
    FFechaIni = rtl::Now();
    FFechaFin = rtl::Now();
    FHoraIni = 0;
    FHoraFin = rtl::EncodeTime(23, 59, 59, 0);
    FCodigoPromocion.clear();
    FDiasSemana.fill(true);
    LimpiarSubfamilias();
    LimpiarMarcas();
    LimpiarArticulos();
    LimpiarHorarios();
    FTextoMailing.clear();
    FEnviada = false;
    FAcumulaPorArt = true;
    FSincronizado = false;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// ------------------------------------------------------------------- scope

void TOferta::LimpiarArticulos() { FArticulos.clear(); }
void TOferta::LimpiarSubfamilias() { FSubfamilias.clear(); }
void TOferta::LimpiarMarcas() { FMarcas.clear(); }

// The returned reference outlives later additions: the list may move its entries when it grows,
// but the article itself stays where it is on the heap. It ends when the list is cleared.
// Duplicate codes are not filtered out.
TArticulo& TOferta::AgregarArticulo(const std::string& codigo, const std::string& nombre, int32_t aplicaDto) {
    auto a = std::make_unique<TArticulo>();
    a->SetCodigo(codigo);
    a->SetNombre(nombre);
    FArticulos.push_back({std::move(a), aplicaDto});
    return *FArticulos.back().Elemento;
}

TSubFamilia& TOferta::AgregarSubfamilia(const std::string& codigo, const std::string& nombre, int32_t aplicaDto) {
    auto s = std::make_unique<TSubFamilia>();
    s->SetCodigo(codigo);
    s->SetNombre(nombre);
    FSubfamilias.push_back({std::move(s), aplicaDto});
    return *FSubfamilias.back().Elemento;
}

TMarca& TOferta::AgregarMarca(const std::string& codigo, const std::string& nombre, int32_t aplicaDto) {
    auto m = std::make_unique<TMarca>();
    m->SetCodigo(codigo);
    m->SetMarca(nombre);
    FMarcas.push_back({std::move(m), aplicaDto});
    return *FMarcas.back().Elemento;
}

bool TOferta::ContieneArticulo(const std::string& codigo) const { return Contiene(FArticulos, codigo); }
bool TOferta::ContieneMarca(const std::string& codigo) const { return Contiene(FMarcas, codigo); }
bool TOferta::ContieneSubfamilia(const std::string& codigo) const { return Contiene(FSubfamilias, codigo); }

// -------------------------------------------------------- days and windows

std::string TOferta::TextoDiasSemana() const {
    std::string texto;
    // One character per day in array order; a week that starts on, on, off begins "110".
    for (bool dia : FDiasSemana) texto += dia ? '1' : '0';
    return texto;
}

void TOferta::LeerDiasSemana(const std::string& texto) {
    // Stops at the shorter of the two: "01" sets the first two days and leaves the others as they
    // were. A character other than '1' switches its day off.
    for (size_t i = 0; i < FDiasSemana.size() && i < texto.size(); ++i) FDiasSemana[i] = texto[i] == '1';
}

bool TOferta::EnHorario(rtl::TDateTime momento) const {
    // An offer without windows has no limit on the hour.
    if (FHorarios.empty()) return true;
    int64_t t = Milisegundos(momento);
    // Both ends belong to the window: 10:00 to 12:00 accepts 12:00:00.000 and refuses
    // 12:00:00.001. One matching window is enough. Desde must not be later than Hasta for a window
    // to match.
    for (const auto& h : FHorarios)
        if (Milisegundos(h.Desde) <= t && t <= Milisegundos(h.Hasta)) return true;
    return false;
}

// Appends to FHorarios, so the list must be emptied beforehand, as CargarOferta does. Returns the
// number of windows read.
int TOferta::CargarHorarios(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT *");
    q.SQL().Add("FROM OFERTAHORARIO");
    q.SQL().Add("WHERE oferta_ = :OFERTA_");
    q.SQL().Add("ORDER BY DESDE,HASTA");
    q.ParamByName("OFERTA_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int n = 0;
    for (q.First(); !q.Eof(); q.Next(), ++n)
        FHorarios.push_back({q.FieldByName("DESDE").AsDateTime(), q.FieldByName("HASTA").AsDateTime()});
    q.Close();
    return n;
}

// Runs one INSERT per window and returns the rows written. Without windows it writes nothing,
// which EnHorario later reads as no limit.
int TOferta::InsertarHorarios(db::Statement& s) {
    int filas = 0;
    for (const auto& h : FHorarios) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (:OFERTA_, :DESDE, :HASTA)");
        s.ParamByName("OFERTA_").SetInteger(FCodigo);
        // Only the time of day is stored: 45000.5 becomes 0.5.
        s.ParamByName("DESDE").SetDateTime(rtl::TimeOf(h.Desde));
        s.ParamByName("HASTA").SetDateTime(rtl::TimeOf(h.Hasta));
        s.ExecQuery();
        filas += static_cast<int>(s.RowsAffected());
    }
    s.Close();
    return filas;
}

// Removes the stored windows but keeps FHorarios, so that Actualizar can write the list again
// straight afterwards.
int TOferta::EliminarHorarios(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM OFERTAHORARIO WHERE OFERTA_ = :OFERTA_");
    s.ParamByName("OFERTA_").SetInteger(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// ------------------------------------------------------------ next code

rtl::Variant TOferta::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    // UNION drops repeated codes and the order is ascending. The walk below needs both, since a
    // repeated or unsorted code would look like a gap.
    q.SQL().Add("SELECT OFERTA_ FROM OFERTA_XY UNION SELECT OFERTA_ FROM OFERTA_VOL "
                "UNION SELECT OFERTA_ FROM OFERTA_DTO ORDER BY 1");
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int64_t n = 1;
    // Finds the lowest gap: with 1, 2 and 4 in use, n reaches 3, meets 4 and stops, giving 3.
    // Without offers the result is 1, and n never passes MaxCodigo.
    for (q.First(); !q.Eof() && n < MaxCodigo; q.Next()) {
        if (q.Fields(0).AsLargeInt() != n) break;
        ++n;
    }
    q.Close();
    return rtl::Variant(n);
}

// ------------------------------------------------------------- conflicts

bool TOferta::ComprobarConflicto(db::Query& q) {
    // An offer without scope is not checked at all; there would be no condition to put between the
    // parentheses of the query.
    if (FArticulos.empty() && FMarcas.empty() && FSubfamilias.empty()) return false;
    std::string ambito;
    // Joins the conditions with OR, so one shared code of any sort is enough: "D.ARTICULO IN
    // (:ART0) OR D.MARCA_ IN (:MAR0)". Codes are compared within their own sort; an article is not
    // matched against an offer on its brand.
    auto o = [&](const std::string& condicion) { ambito += (ambito.empty() ? "" : " OR ") + condicion; };
    if (!FArticulos.empty()) o("D.ARTICULO" + Lista(FArticulos, "ART"));
    if (!FMarcas.empty()) o("D.MARCA_" + Lista(FMarcas, "MAR"));
    if (!FSubfamilias.empty()) o("D.SUBFAMILIA" + Lista(FSubfamilias, "SUB"));

    q.Close();
    q.SQL().Clear();
    // The dates are in the kinds' tables, hence one SELECT for each. The three use the same
    // parameter names, which are bound once below.
    const char* tablas[] = {"OFERTA_DTO", "OFERTA_VOL", "OFERTA_XY"};
    for (size_t i = 0; i < 3; ++i) {
        if (i) q.SQL().Add("UNION");
        q.SQL().Add(std::string("SELECT K.OFERTA_ FROM ") + tablas[i] +
                    " K JOIN OFERTADETALLE D ON D.OFERTA_ = K.OFERTA_ AND D.TIPO_ = K.TIPO_");
        // Leaves out the offer's own code, so that an update does not clash with its stored self.
        // The first half finds offers under way at INICIO, the second those that begin inside the
        // period. For an offer from day 10 to 20, one of 5 to 12 matches the first, 15 to 30 the
        // second, and 21 to 30 neither.
        q.SQL().Add("WHERE K.OFERTA_ <> :OFERTA_ AND ((K.FECHAINI < :INICIO AND K.FECHAFIN > :INICIO) OR "
                    "(K.FECHAINI >= :INICIO AND K.FECHAINI <= :FIN))");
        q.SQL().Add("AND (" + ambito + ")");
    }
    q.ParamByName("OFERTA_").SetInteger(FCodigo);
    q.ParamByName("INICIO").SetDate(FFechaIni);
    q.ParamByName("FIN").SetDate(FFechaFin);
    VincularLista(q, FArticulos, "ART");
    VincularLista(q, FMarcas, "MAR");
    VincularLista(q, FSubfamilias, "SUB");
    // Prepared anew on each call, since the number of parameters follows the length of the lists.
    q.Prepare();
    q.Open();
    bool conflicto = !q.IsEmpty();
    q.Close();
    return conflicto;
}

// Tells whether a sales line refers to this offer. It stops at the first table with a match, so
// the answer is yes or no and not a total.
bool TOferta::VecesAplicada(db::Query& q) {
    for (const char* tabla : kTablasLineas) {
        q.Close();
        q.SQL().Clear();
        // A table name cannot be a parameter; it is joined into the text and comes from the
        // constant list above.
        q.SQL().Add(std::string("SELECT COUNT(*) AS VECES_APLICADA FROM ") + tabla + " WHERE OFERTA_=:OFERTA_");
        q.ParamByName("OFERTA_").SetInteger(FCodigo);
        q.Prepare();
        q.Open();
        int64_t veces = q.FieldByName("VECES_APLICADA").AsLargeInt();
        q.Close();
        if (veces > 0) return true;
    }
    return false;
}

// ----------------------------------------------------------------- scope rows

int TOferta::EliminarDetalle(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // Deletes the stored scope only. The lists in memory stay, which is what lets ActualizarOferta
    // write them back with InsertarDetalle.
    s.SQL().Add("DELETE FROM OFERTADETALLE WHERE OFERTA_ = :OFERTA_");
    s.ParamByName("OFERTA_").SetInteger(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

int TOferta::InsertarDetalle(db::Statement& s) { return InsertarDetalle(s, true); }

// Writes one row per scope entry and returns the total. conAplicaDto says whether the APLICADTO
// column is named in the INSERT.
int TOferta::InsertarDetalle(db::Statement& s, bool conAplicaDto) {
    std::string tipo = TextoTipo(FTipoOferta);
    // Call it after the SQL text is in place, because the parameters it binds come from that text.
    auto comunes = [&]() {
        s.ParamByName("OFERTA_").SetInteger(FCodigo);
        if (tipo.empty()) s.ParamByName("TIPO").SetNull();
        else s.ParamByName("TIPO").SetString(tipo);
        s.ParamByName("TIPO_").SetInteger(FTipoOferta);
    };
    int filas = 0;
    auto ejecutar = [&]() {
        s.ExecQuery();
        // Counted before Close and added up, as this runs once per row.
        filas += static_cast<int>(s.RowsAffected());
        s.Close();
    };
    // An offer without scope still gets one row, with its three scope columns NULL. CargarOferta
    // counts that row and adds no entry for it, so the offer comes back without scope.
    if (FSubfamilias.empty() && FMarcas.empty() && FArticulos.empty()) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_) "
                    "VALUES (:OFERTA_, :TIPO, NULL, NULL, NULL, :TIPO_)");
        comunes();
        ejecutar();
        return filas;
    }
    // One statement per sort of scope: the values naming the entry and the
    // parameter that carries its code.
    auto escribir = [&](const char* valores, const std::string& parametro,
                        const std::string& codigo, int32_t aplicaDto) {
        // valores follows the column order SUBFAMILIA, ARTICULO, MARCA_ and holds exactly one
        // parameter, whose name must equal parametro. "NULL, :ARTICULO, NULL" therefore goes with
        // "ARTICULO".
        s.Close();
        s.SQL().Clear();
        if (conAplicaDto)
            s.SQL().Add(std::string("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_, "
                                    "APLICADTO) VALUES (:OFERTA_, :TIPO, ") +
                        valores + ", :TIPO_, :APLICADTO)");
        else
            s.SQL().Add(std::string("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_) "
                                    "VALUES (:OFERTA_, :TIPO, ") +
                        valores + ", :TIPO_)");
        comunes();
        s.ParamByName(parametro).SetString(codigo);
        // Stored as a flag: 5 becomes 1, while 0 and negative values become 0. The parameter
        // exists only in the longer text, hence the same test as above.
        if (conAplicaDto) s.ParamByName("APLICADTO").SetInteger(aplicaDto > 0 ? 1 : 0);
        ejecutar();
    };
    for (const auto& e : FSubfamilias)
        escribir(":SUBFAMILIA, NULL, NULL", "SUBFAMILIA", e.Elemento->GetCodigo(), e.AplicaDto);
    for (const auto& e : FMarcas)
        escribir("NULL, NULL, :MARCA_", "MARCA_", e.Elemento->GetCodigo(), e.AplicaDto);
    for (const auto& e : FArticulos)
        escribir("NULL, :ARTICULO, NULL", "ARTICULO", e.Elemento->GetCodigo(), e.AplicaDto);
    return filas;
}

// ------------------------------------------------------- common save parts

int TOferta::Insertar(db::Statement& s) {
    {
        // A query of its own in the statement's transaction, so the check sees what that
        // transaction has already written. It runs before this method's first write and is
        // destroyed at the end of the block.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (ComprobarConflicto(q)) throw rtl::Exception(MensajeConflicto);
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART, TEXTO_MAILING, ENVIADA) "
                "VALUES (:OFERTA_, :TIPO_, :CODIGO_PROMOCION, :ACUMULA_POR_ART, :TEXTO_MAILING, :ENVIADA)");
    s.ParamByName("OFERTA_").SetInteger(FCodigo);
    s.ParamByName("TIPO_").SetInteger(FTipoOferta);
    CamposBD::TextoONulo(s.ParamByName("CODIGO_PROMOCION"), FCodigoPromocion);
    s.ParamByName("ACUMULA_POR_ART").SetString(CamposBD::SN(FAcumulaPorArt));
    s.ParamByName("TEXTO_MAILING").SetString(FTextoMailing);
    s.ParamByName("ENVIADA").SetString(CamposBD::SN(FEnviada));
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Window rows are not counted: the result is the number of header rows inserted.
    InsertarHorarios(s);
    return filas;
}

// Same check as in Insertar, then an UPDATE in place, so lines that carry the code keep a valid
// header.
int TOferta::Actualizar(db::Statement& s) {
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (ComprobarConflicto(q)) throw rtl::Exception(MensajeConflicto);
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE OFERTA SET TIPO_=:TIPO_, CODIGO_PROMOCION=:CODIGO_PROMOCION, ACUMULA_POR_ART=:ACUMULA_POR_ART, "
                "TEXTO_MAILING=:TEXTO_MAILING, ENVIADA=:ENVIADA WHERE OFERTA_=:OFERTA_");
    s.ParamByName("OFERTA_").SetInteger(FCodigo);
    s.ParamByName("TIPO_").SetInteger(FTipoOferta);
    CamposBD::TextoONulo(s.ParamByName("CODIGO_PROMOCION"), FCodigoPromocion);
    s.ParamByName("ACUMULA_POR_ART").SetString(CamposBD::SN(FAcumulaPorArt));
    s.ParamByName("TEXTO_MAILING").SetString(FTextoMailing);
    s.ParamByName("ENVIADA").SetString(CamposBD::SN(FEnviada));
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The windows are replaced as a whole, not compared one by one. The returned count is that of
    // the header UPDATE.
    EliminarHorarios(s);
    InsertarHorarios(s);
    return filas;
}

int TOferta::Eliminar(db::Statement& s) {
    // The rows that belong to the header go with it: a replacement stores
    // them again under the same code.
    auto borrar = [&](const std::string& tabla) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("DELETE FROM " + tabla + " WHERE oferta_ = :oferta_");
        s.ParamByName("oferta_").SetInteger(FCodigo);
        s.ExecQuery();
        int filas = static_cast<int>(s.RowsAffected());
        s.Close();
        return filas;
    };
    borrar("OFERTAHORARIO");
    borrar("OFERTADETALLE");
    // Without the test, an offer whose FTabla is still "OFERTA" would lose its header here, and
    // the delete below would then return 0.
    if (FTabla != "OFERTA") borrar(FTabla);
    int filas = borrar("OFERTA");
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

// Updates this one column without the conflict check or the rewriting of windows. FEnviada is not
// changed, and a later Actualizar writes that field to the same column.
int TOferta::MarcarEnviada(db::Statement& s, bool enviada) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE OFERTA SET ENVIADA=:ENVIADA");
    s.SQL().Add("WHERE OFERTA_=:OFERTA_");
    s.ParamByName("ENVIADA").SetString(CamposBD::SN(enviada));
    s.ParamByName("OFERTA_").SetInteger(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// ------------------------------------------------ the kinds' shared steps

void TOferta::LeerDeDataSetOferta(db::Query& ds) {
    FCodigo = ds.FieldByName("OFERTA_").AsInteger();
    // Set before TIPO_ is read, so the offer starts from its own kind's type.
    FTipoOferta = TipoPropio();
    CamposBD::LeerEntero(ds, "TIPO_", FTipoOferta);
    CamposBD::LeerFecha(ds, "FECHAINI", FFechaIni);
    CamposBD::LeerFecha(ds, "HORAINI", FHoraIni);
    CamposBD::LeerFecha(ds, "FECHAFIN", FFechaFin);
    CamposBD::LeerFecha(ds, "HORAFIN", FHoraFin);
    CamposBD::LeerTexto(ds, "CODIGO_PROMOCION", FCodigoPromocion);
    LeerCamposTipo(ds);
    CamposBD::LeerSN(ds, "SINCRONIZADO", FSincronizado);
    CamposBD::LeerSN(ds, "ACUMULA_POR_ART", FAcumulaPorArt);
    CamposBD::LeerSN(ds, "ENVIADA", FEnviada);
    CamposBD::LeerTexto(ds, "TEXTO_MAILING", FTextoMailing);
    std::string dias;
    // The days change only if a text was read; otherwise they stay as they were.
    if (CamposBD::LeerTexto(ds, "DIASEMANA", dias)) LeerDiasSemana(dias);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TOferta::CargarOferta(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(SqlCargar());
    q.ParamByName("OFERTA_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Returns 0 for a code that is not stored, before the object has been changed.
    if (q.IsEmpty()) {
        q.Close();
        return 0;
    }
    q.First();
    LeerDeDataSet(q);
    // Emptied only once the offer is known to exist, and before the additions below, which append.
    LimpiarSubfamilias();
    LimpiarMarcas();
    LimpiarArticulos();
    LimpiarHorarios();

    bool conAplicaDto = DetalleConAplicaDto();
    // The same query now serves the scope rows, so LeerDeDataSet must already have taken all it
    // needs from the header row.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(std::string("SELECT O.OFERTA_, O.TIPO, O.SUBFAMILIA, S.NOMBRE AS SUBFNOM, O.ARTICULO, A.NOMBRE AS "
                            "NOMART, O.MARCA_, M.MARCA AS NOMBRE_MARCA") +
                (conAplicaDto ? ", O.APLICADTO" : ""));
    // Outer joins keep an entry whose article, brand or subfamily is no longer in the catalogue;
    // an inner join would drop it from the offer.
    q.SQL().Add("FROM OFERTADETALLE O LEFT OUTER JOIN SUBFAMILIA S ON O.SUBFAMILIA=S.SUBFAMILIA_ LEFT OUTER JOIN "
                "ARTICULO A ON O.ARTICULO=A.ARTICULO_ LEFT OUTER JOIN MARCA M ON M.MARCA_=O.MARCA_");
    q.SQL().Add("WHERE O.oferta_ = :OFERTA_");
    q.ParamByName("OFERTA_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        int32_t aplicaDto = conAplicaDto ? q.FieldByName("APLICADTO").AsInteger() : 0;
        std::string subfamilia = q.FieldByName("SUBFAMILIA").AsString();
        std::string articulo = q.FieldByName("ARTICULO").AsString();
        std::string marca = q.FieldByName("MARCA_").AsString();
        // A NULL scope column reads as an empty text and is passed over, so each row adds only the
        // entries it names.
        if (!subfamilia.empty()) AgregarSubfamilia(subfamilia, q.FieldByName("SUBFNOM").AsString(), aplicaDto);
        if (!articulo.empty()) AgregarArticulo(articulo, q.FieldByName("NOMART").AsString(), aplicaDto);
        if (!marca.empty()) AgregarMarca(marca, q.FieldByName("NOMBRE_MARCA").AsString(), aplicaDto);
    }
    q.Close();
    // The 1 tells the caller that the offer exists although it has no scope rows. An offer saved
    // by InsertarDetalle has at least its all-NULL row and goes on to load its windows.
    if (filas == 0) return 1;
    CargarHorarios(q);
    return filas;
}

int TOferta::InsertarOferta(db::Statement& s) {
    // Qualified to run this class's version; a plain call would go to the kind's Insertar and
    // recurse if that one calls InsertarOferta. The header comes first, then the kind's row, then
    // the scope.
    TOferta::Insertar(s);
    int filas = InsertarFilaTipo(s);
    InsertarDetalle(s, DetalleConAplicaDto());
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TOferta::ActualizarOferta(db::Statement& s) {
    bool usada;
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // Asked before anything is written, because the answer decides between updating in place
        // and replacing.
        usada = VecesAplicada(q);
    }
    int filas;
    if (usada) {
        // Lines refer to it: kept in place, its scope rewritten.
        TOferta::Actualizar(s);
        filas = ActualizarFilaTipo(s);
        EliminarDetalle(s);
        InsertarDetalle(s);
    } else {
        // No line uses the code, so the offer is deleted and stored again. Insertar checks for
        // conflicts after the delete, so if it throws, only the caller's rollback brings the old
        // rows back.
        Eliminar(s);
        filas = Insertar(s);
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TOferta::EliminarOferta(db::Statement& s) {
    // The base version clears the kind's table too, through FTabla; the result counts header rows
    // only.
    int filas = TOferta::Eliminar(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

// Binds the eight values that the kinds' tables share, so the statement's text must already name
// all of them. Hours lose their day part, as the windows do.
void TOferta::VincularValidez(db::Statement& s) const {
    s.ParamByName("OFERTA_").SetInteger(FCodigo);
    s.ParamByName("FECHAINI").SetDate(FFechaIni);
    s.ParamByName("HORAINI").SetDateTime(rtl::TimeOf(FHoraIni));
    s.ParamByName("FECHAFIN").SetDate(FFechaFin);
    s.ParamByName("HORAFIN").SetDateTime(rtl::TimeOf(FHoraFin));
    s.ParamByName("SINCRONIZADO").SetString(CamposBD::SN(FSincronizado));
    s.ParamByName("TIPO_").SetInteger(FTipoOferta);
    s.ParamByName("DIASEMANA").SetString(TextoDiasSemana());
}

void TOferta::AplicarPrecioODescuento(TTicket& ticket, double precio, double dto) {
    TLineaVenta* ultima = nullptr;
    // Walks back from the end past positions that hold no line. A ticket without lines is left
    // unchanged.
    for (int i = ticket.GetNumPosiciones() - 1; i >= 0 && !ultima; --i) ultima = ticket.GetLinea(i);
    if (!ultima) return;
    // A price takes precedence over a discount; if neither is above 0, the line stays as it is.
    if (precio > 0) {
        // The old price must leave the subtotal before SetPrecio overwrites it: with a subtotal of
        // 50, going from 12 to 10 gives 38 and then 48.
        ticket.SetSubtotal(ticket.GetSubtotal() - ultima->GetPrecio());
        ultima->SetPrecio(precio);
        ticket.SetSubtotal(ticket.GetSubtotal() + ultima->GetPrecio());
        ultima->SetEnOferta(true);
    } else if (dto > 0) {
        ticket.SetSubtotal(ticket.GetSubtotal() - DescontarLinea(*ultima, dto));
    }
}

// Returns the discount for the whole line, which the caller takes off the subtotal; the unit price
// is not changed. Price 10, quantity 3 and 20 percent give 6.
double TOferta::DescontarLinea(TLineaVenta& linea, double dto) {
    const double importe = linea.GetPrecio() * linea.GetCantidad() * dto / 100;
    // "###0.00" with a point whatever the process locale.
    char texto[64];
    // 12.5 becomes "12.50", so the concept ends in " 12.50%". to_chars writes no terminator, which
    // is why the string is built from both ends.
    auto fin = std::to_chars(texto, texto + sizeof texto, dto, std::chars_format::fixed, 2).ptr;
    linea.SetConcepto(linea.GetConcepto() + " " + std::string(texto, fin) + "%");
    linea.SetDto(dto);
    // The discount per unit, 6 / 3 = 2 in that example; a quantity of 0 would otherwise divide by
    // zero.
    linea.SetImpDto(linea.GetCantidad() == 0 ? 0 : importe / linea.GetCantidad());
    linea.SetImporteDto(importe);
    linea.SetEnOferta(true);
    // Runs after the discount fields are set, so that the line's amounts are worked out with them
    // in place.
    linea.CalcularImportes();
    return importe;
}
