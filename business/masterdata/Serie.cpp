/*
 * Maps the wide SERIE row to arrays of texts, counters and flags, addressed by column name through
 * one catalogue, Buscar. Reading tolerates rows that lack later columns and records their names in
 * FNoLeidas; Actualizar leaves those columns out, so values that were never read do not overwrite
 * the database. Setting a value by name removes its column from FNoLeidas and makes it writable
 * again. Single counters have their own updates, which touch one column and then bring the value
 * in memory into line. Column lists, catalogue and the name tables must agree, since a name
 * unknown to Buscar raises an exception.
 */
#include "business/masterdata/Serie.h"

#include <map>
#include <vector>

#include "business/core/CamposBD.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"

namespace {

// The position of a name here is its index in FTextos. Positions 22 (FMTALBARANVENTA) to 53
// (PRINTERFMTUDSCLIENTEARTICULO) are also addressed by number in GrupoTres and ColumnasEscritas,
// so a name inserted before 54 (EAN13) shifts both lists. The table must fill all NTextos places:
// an empty place would be a null pointer, which Buscar would turn into a string.
const char* const kTextos[TSerie::NTextos] = {
    "PREFIJO", "SUFIJO",
    // issuer data and accounts
    "DESCRIPCION", "NIF", "NOMBRE_FISCAL", "NOMBRE_COMERCIAL", "DIRECCION", "POBLACION", "PROVINCIA", "CPOSTAL",
    "EMAIL", "WWW", "TELEFONO1", "TELEFONO2", "FAX", "CTACON_VENTAS", "CTACON_IVA_REP", "CTACON_RETENCIONES",
    "CTACON_COMPRAS", "CTACON_IVA_SOP", "CTACON_RETEN_COMPRAS", "REG_MERCANTIL",
    // report formats, then their printers
    "FMTALBARANVENTA", "FMTALBARANCOMPRA", "FMTFACTURAVENTA", "FMTFACTURACOMPRA", "FMTPARTEINVENTARIO",
    "FMTPARTESALIDA", "FMTPARTEENTRADA", "FMTPEDIDOPROVEEDOR", "FMTPEDIDOCLIENTE", "FMTPRESUPUESTOVENTA",
    "FMTPROPUESTACOMPRA", "FMTPARTETRANSFERENCIA", "FMTFORMULAFABRICACION", "FMTPARTEFABRICACION",
    "FMTORDENREPARACION", "FMTUDSCLIENTEARTICULO",
    "PRINTERFMTALBARANVENTA", "PRINTERFMTALBARANCOMPRA", "PRINTERFMTFACTURAVENTA", "PRINTERFMTFACTURACOMPRA",
    "PRINTERFMTPARTEINVENTARIO", "PRINTERFMTPARTESALIDA", "PRINTERFMTPARTEENTRADA", "PRINTERFMTPEDIDOPROVEEDOR",
    "PRINTERFMTPEDIDOCLIENTE", "PRINTERFMTPRESUPUESTOVENTA", "PRINTERFMTPROPUESTACOMPRA",
    "PRINTERFMTPARTETRANSFERENCIA", "PRINTERFMTFORMULAFABRICACION", "PRINTERFMTPARTEFABRICACION",
    "PRINTERFMTORDENREPARACION", "PRINTERFMTUDSCLIENTEARTICULO",
    "EAN13", "FMTRECIBO", "PRINTERFMTRECIBO", "FMTPAGARE", "PRINTERFMTPAGARE", "IDDISPOSITIVO", "TEXTORGPD",
    "FMTRESERVAHOTEL", "PRINTERFMTRESERVAHOTEL", "FMTCARTABIENVENIDA", "PRINTERFMTCARTABIENVENIDA", "ROPO",
};

// The position is the index in FContadores. ColumnasEscritas walks this table by number, leaving
// out the first two and last two names, so new counters belong between them or need those bounds
// adjusted.
const char* const kContadores[TSerie::NContadores] = {
    "SIGUIENTETICKET", "SIGUIENTEFACTURA", "SIGFACTURACOMPRA", "SIGALBARANVENTA", "SIGALBARANCOMPRA",
    "SIGPEDIDOVENTA", "SIGPEDIDOCOMPRA", "SIGPRESUPUESTOVENTA", "SIGPRESUPUESTOCOMPRA", "SIGPARTEENTRADA",
    "SIGPARTESALIDA", "SIGPARTETRANSFERENCIA", "SIGPARTEINVENTARIO", "SIGPARTEFABRICACION", "INIFACTURAVENTA",
    "INIFACTURACOMPRA", "INIALBARANVENTA", "INIALBARANCOMPRA", "SIGMOVIMIENTOCAJA", "SIGNUMCOMANDA",
    "SIGORDENREPARACION", "INIPEDIDOCLI", "INIPEDIDOCOM", "INIOFERTACOM", "INIOFERTACLI", "SIGRESERVAHOTEL",
    "INIRESERVAHOTEL",
};

// The position is the index in FLogicos.
const char* const kLogicos[TSerie::NLogicos] = {
    "RECTIFICATIVA", "RETENCIONES", "TASAS", "IMPESPECIALES", "POCKETDESK", "RETSOBRETOTAL",
};

// A step of a row read: the column and whether the row may lack it.
struct Paso {
    const char* columna;
    // An optional column is looked up first and noted as unread when absent. For a required one,
    // absence is an error, and the group it belongs to decides what happens next.
    bool opcional;
};

// The columns a row must have, apart from PREFIJO and SUFIJO. A failure here ends the whole read.
const std::vector<Paso> kGrupoUno = {
    {"SERIE_", false}, {"PREFIJO", true}, {"SUFIJO", true}, {"RECTIFICATIVA", false}, {"DESCRIPCION", false},
    {"NIF", false}, {"NOMBRE_FISCAL", false}, {"NOMBRE_COMERCIAL", false}, {"DIRECCION", false},
    {"POBLACION", false}, {"PROVINCIA", false}, {"CPOSTAL", false}, {"TELEFONO1", false}, {"TELEFONO2", false},
    {"FAX", false}, {"EMAIL", false}, {"WWW", false}, {"CTACON_VENTAS", false}, {"CTACON_IVA_REP", false},
    {"CTACON_RETENCIONES", false}, {"SIGUIENTETICKET", false}, {"SIGUIENTEFACTURA", false},
};

// The order matters: the first required column that fails gives up the rest of the list, so a
// column placed early can cost all those after it.
const std::vector<Paso> kGrupoDos = {
    {"CTACON_COMPRAS", false}, {"CTACON_IVA_SOP", false}, {"CTACON_RETEN_COMPRAS", false},
    {"SIGFACTURACOMPRA", false}, {"SIGALBARANVENTA", false}, {"SIGALBARANCOMPRA", false},
    {"SIGPEDIDOVENTA", false}, {"SIGPEDIDOCOMPRA", false}, {"SIGPRESUPUESTOVENTA", false},
    {"SIGPRESUPUESTOCOMPRA", false}, {"SIGPARTEENTRADA", false}, {"SIGPARTESALIDA", false},
    {"SIGPARTETRANSFERENCIA", false}, {"SIGPARTEINVENTARIO", false}, {"SIGPARTEFABRICACION", false},
    {"SIGORDENREPARACION", false}, {"SIGNUMCOMANDA", false}, {"INIFACTURAVENTA", false},
    {"INIFACTURACOMPRA", false}, {"INIALBARANVENTA", false}, {"INIALBARANCOMPRA", false}, {"INIPEDIDOCLI", false},
    {"INIPEDIDOCOM", false}, {"INIOFERTACLI", false}, {"INIOFERTACOM", false}, {"REG_MERCANTIL", false},
    {"SIGMOVIMIENTOCAJA", false}, {"RETENCIONES", false}, {"RETSOBRETOTAL", false}, {"TASAS", false},
    {"IMPESPECIALES", false}, {"EAN13", false}, {"PROVINCIA_", false}, {"PAIS_", false}, {"MUNICIPIO_", true},
    {"MUNICIPIO", true}, {"POCKETDESK", false}, {"IDDISPOSITIVO", false}, {"SIGRESERVAHOTEL", false},
    {"INIRESERVAHOTEL", false},
};

std::vector<Paso> GrupoTres() {
    std::vector<Paso> g;
    for (size_t i = 22; i < 54; ++i) g.push_back({kTextos[i], false});  // the 32 formats and printers
    for (const char* c : {"FMTRECIBO", "FMTPAGARE", "PRINTERFMTRECIBO", "PRINTERFMTPAGARE"}) g.push_back({c, false});
    // These four may be missing without ending the group, unlike the formats and printers before
    // them.
    for (const char* c : {"FMTRESERVAHOTEL", "FMTCARTABIENVENIDA", "PRINTERFMTRESERVAHOTEL", "PRINTERFMTCARTABIENVENIDA"})
        g.push_back({c, true});
    return g;
}

// The columns the writes name, in binding order. SIGMOVIMIENTOCAJA has its
// own counter operation and is never among them.
std::vector<std::string> ColumnasEscritas() {
    // One list serves the column names, the placeholders and the binding, which keeps the three in
    // step. Each name must be known to Buscar.
    std::vector<std::string> c = {
        "SERIE_", "PREFIJO", "SUFIJO", "DESCRIPCION", "NIF", "NOMBRE_FISCAL", "NOMBRE_COMERCIAL", "DIRECCION",
        "POBLACION", "PROVINCIA", "CPOSTAL", "TELEFONO1", "TELEFONO2", "FAX", "EMAIL", "WWW", "CTACON_VENTAS",
        "CTACON_IVA_REP", "CTACON_RETENCIONES", "SIGUIENTETICKET", "SIGUIENTEFACTURA", "RECTIFICATIVA",
        "RETENCIONES", "RETSOBRETOTAL", "TASAS", "IMPESPECIALES", "EAN13", "POCKETDESK", "IDDISPOSITIVO",
        "PROVINCIA_", "PAIS_", "MUNICIPIO_", "MUNICIPIO", "CTACON_COMPRAS", "CTACON_IVA_SOP", "CTACON_RETEN_COMPRAS",
    };
    // SIGUIENTETICKET and SIGUIENTEFACTURA, positions 0 and 1, are already in the list above, and
    // the two hotel counters at the end follow below. With 27 counters the loop covers positions 2
    // to 24 and adds 22 names, since position 18 is skipped.
    for (size_t i = 2; i < TSerie::NContadores - 2; ++i)
        if (std::string(kContadores[i]) != "SIGMOVIMIENTOCAJA") c.push_back(kContadores[i]);
    for (const char* x : {"REG_MERCANTIL", "INIRESERVAHOTEL", "SIGRESERVAHOTEL"}) c.push_back(x);
    // The same 32 formats and printers that GrupoTres reads, by the same positions.
    for (size_t i = 22; i < 54; ++i) c.push_back(kTextos[i]);
    for (const char* x : {"FMTRECIBO", "FMTPAGARE", "PRINTERFMTRECIBO", "PRINTERFMTPAGARE", "FMTRESERVAHOTEL",
                          "FMTCARTABIENVENIDA", "PRINTERFMTRESERVAHOTEL", "PRINTERFMTCARTABIENVENIDA", "CRITERIOCAJA",
                          "TEXTORGPD", "ROPO"})
        c.push_back(x);
    return c;
}

const std::vector<std::string>& Escritas() {
    // Built on the first call and shared by every later insert and update.
    static const std::vector<std::string> c = ColumnasEscritas();
    return c;
}

// Columns that Asignar leaves as the target has them.
bool NoSeCopia(const std::string& columna) {
    // Asignar and CopiarCarga both ask this function, so the columns one leaves out are exactly
    // those the other adds.
    return columna == "SIGMOVIMIENTOCAJA" || columna == "FMTUDSCLIENTEARTICULO" ||
           columna == "PRINTERFMTUDSCLIENTEARTICULO";
}

}  // namespace

// Catalogue entry for one column: how its value is stored and converted. LeerColumna and Vincular
// switch on the kind, so a new kind needs a case in both.
struct TSerie::Columna {
    enum class Tipo { Clave, Texto, Contador, Logico, Provincia, Pais, CodigoMunicipio, NombreMunicipio, CriterioCaja };
    std::string nombre;
    Tipo tipo;
    // Position in FTextos, FContadores or FLogicos; 0 and unused for the other kinds.
    size_t indice;
};

// Finds the entry for a column name in either letter case, so "nif" and "NIF" give the same one.
// The map does not change once built, so the returned reference stays valid.
const TSerie::Columna& TSerie::Buscar(std::string_view columna) {
    static const std::map<std::string, Columna> columnas = [] {
        std::map<std::string, Columna> m;
        // emplace keeps the first entry for a name, so a name repeated in two tables would keep
        // the kind added first.
        auto add = [&m](const std::string& n, Columna::Tipo t, size_t i) { m.emplace(n, Columna{n, t, i}); };
        add("SERIE_", Columna::Tipo::Clave, 0);
        // PROVINCIA is one of these texts, the issuer's province as written, and is separate from
        // PROVINCIA_, the code held in FProvincia.
        for (size_t i = 0; i < NTextos; ++i) add(kTextos[i], Columna::Tipo::Texto, i);
        for (size_t i = 0; i < NContadores; ++i) add(kContadores[i], Columna::Tipo::Contador, i);
        for (size_t i = 0; i < NLogicos; ++i) add(kLogicos[i], Columna::Tipo::Logico, i);
        add("PROVINCIA_", Columna::Tipo::Provincia, 0);
        add("PAIS_", Columna::Tipo::Pais, 0);
        add("MUNICIPIO_", Columna::Tipo::CodigoMunicipio, 0);
        add("MUNICIPIO", Columna::Tipo::NombreMunicipio, 0);
        add("CRITERIOCAJA", Columna::Tipo::CriterioCaja, 0);
        return m;
    }();
    // Column names are ASCII: folded without the locale-aware conversion.
    std::string clave(columna);
    for (char& c : clave)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto it = columnas.find(clave);
    // The message quotes the name as the caller spelled it, before folding.
    if (it == columnas.end()) throw rtl::Exception("La serie no tiene la columna " + std::string(columna));
    return it->second;
}

TSerie::TSerie() {
    FCaption = "Serie";
    FTipo = "SERIE";
    FTabla = "SERIE";
    FCamposClave = "SERIE_";
    FCodigoNumerico = true;
    // Numbering starts at 1, for the INI columns as well as the next numbers.
    FContadores.fill(1);
    FCriterioCaja = 'N';
}

TSerie::~TSerie() = default;

void TSerie::Limpiar() {
    FCodigo = 0;
    for (auto& t : FTextos) t.clear();
    FLogicos.fill(false);
    ReiniciarContadores();
    FProvincia.Limpiar();
    // Clearing sets the default country, code 724, and not an empty one.
    FPais.Limpiar();
    FMunicipio.Limpiar();
    FCriterioCaja = 'N';
    // With nothing marked as unread, a later Actualizar would write all its columns, cleared
    // values included.
    FNoLeidas.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TSerie::ReiniciarContadores() {
    FContadores.fill(1);
    // The reset values count as known, so the next Actualizar writes them even if the row read had
    // lacked those columns. SIGMOVIMIENTOCAJA is still left out there.
    for (const char* c : kContadores) FNoLeidas.erase(c);
}

// ------------------------------------------------------------------ reading

void TSerie::LeerColumna(db::Query& ds, const Columna& c) {
    // Reads one column from the current row into the member its kind points to. Errors from the
    // lookup or the conversion pass through; LeerDeDataSet relies on them to end a group.
    db::Field& f = ds.FieldByName(c.nombre);
    switch (c.tipo) {
        case Columna::Tipo::Clave: FCodigo = f.AsInteger(); break;
        case Columna::Tipo::Texto: FTextos[c.indice] = f.AsString(); break;
        case Columna::Tipo::Contador: FContadores[c.indice] = f.AsInteger(); break;
        // Only an exact "S" is true; "N", a lower-case "s" or an empty text is false.
        case Columna::Tipo::Logico: FLogicos[c.indice] = f.AsString() == "S"; break;
        case Columna::Tipo::Provincia: FProvincia.SetCodigo(f.AsInteger()); break;
        case Columna::Tipo::Pais: {
            // The code goes to both countries because FProvincia looks itself up by its own
            // country's code as well as its province code.
            int32_t pais = f.AsInteger();
            FProvincia.GetPais().SetCodigo(pais);
            FPais.SetCodigo(pais);
            break;
        }
        case Columna::Tipo::CodigoMunicipio: FMunicipio.SetCodigo(f.AsInteger()); break;
        case Columna::Tipo::NombreMunicipio: FMunicipio.SetNombre(f.AsString()); break;
        case Columna::Tipo::CriterioCaja: {
            std::string s = f.AsString();
            // Only the first character is kept. An empty text becomes the zero character, which
            // Vincular writes back as null.
            FCriterioCaja = s.empty() ? '\0' : s[0];
            break;
        }
    }
}

// Reads the row in stages and rebuilds FNoLeidas from scratch. Members whose column was not read
// are not cleared and keep their earlier values, which is why their names are remembered.
void TSerie::LeerDeDataSet(db::Query& ds) {
    FNoLeidas.clear();
    // Group one: every error reaches the caller.
    for (const Paso& p : kGrupoUno) {
        if (p.opcional && !ds.FindField(p.columna)) {
            FNoLeidas.insert(p.columna);
            continue;
        }
        LeerColumna(ds, Buscar(p.columna));
    }
    // Groups two and three end at their first column that is missing or
    // does not convert; what they did not reach is remembered as not read.
    static const std::vector<Paso> grupoTres = GrupoTres();
    // Each group fails on its own: when group two stops early, group three is still read from its
    // start.
    for (const std::vector<Paso>* grupo : {&kGrupoDos, &grupoTres}) {
        for (size_t i = 0; i < grupo->size(); ++i) {
            const Paso& p = (*grupo)[i];
            if (p.opcional && !ds.FindField(p.columna)) {
                FNoLeidas.insert(p.columna);
                continue;
            }
            try {
                LeerColumna(ds, Buscar(p.columna));
            } catch (const std::exception&) {
                // Marks the failed column and all those after it. A row without POCKETDESK, for
                // example, leaves POCKETDESK, IDDISPOSITIVO, SIGRESERVAHOTEL and INIRESERVAHOTEL
                // unread, while PAIS_ and the others before it keep the values just read.
                for (size_t k = i; k < grupo->size(); ++k) FNoLeidas.insert((*grupo)[k].columna);
                break;
            }
        }
    }
    for (const char* c : {"TEXTORGPD", "ROPO"}) {
        // These two are tested one by one, so the absence of one does not affect the other. A
        // conversion error here does reach the caller.
        if (ds.FindField(c)) LeerColumna(ds, Buscar(c));
        else FNoLeidas.insert(c);
    }
    // Required, and outside any group: a failure reaches the caller before the flags below are
    // set, although the values read so far are already in place.
    LeerColumna(ds, Buscar("CRITERIOCAJA"));
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TSerie::Cargar(db::Query& q) {
    int filas = TObjetoGestion::Cargar(q);
    // The series row gives only the country's code; this second load fills in its name, ISO codes
    // and provinces. It replaces the SQL and result of q, so the caller must not expect the series
    // row there. The count returned is still that of the series.
    if (filas > 0) FPais.Cargar(q);
    return filas;
}

// ------------------------------------------------------------------ writing

void TSerie::Vincular(db::Statement& s, const Columna& c) {
    // Counterpart of LeerColumna: binds the member behind a column to the parameter of the same
    // name. The SQL must already hold that placeholder.
    db::Param& p = s.ParamByName(c.nombre);
    switch (c.tipo) {
        case Columna::Tipo::Clave: p.SetInteger(FCodigo); break;
        case Columna::Tipo::Texto: p.SetString(FTextos[c.indice]); break;
        case Columna::Tipo::Contador: p.SetInteger(FContadores[c.indice]); break;
        case Columna::Tipo::Logico: p.SetString(CamposBD::SN(FLogicos[c.indice])); break;
        case Columna::Tipo::Provincia: CamposBD::EnteroONulo(p, FProvincia.GetCodigo()); break;
        // The value written comes from FPais; the country inside FProvincia is set on reading but
        // not written.
        case Columna::Tipo::Pais: CamposBD::EnteroONulo(p, FPais.GetCodigo()); break;
        case Columna::Tipo::CodigoMunicipio:
            // A code below 1 means no municipality, and is stored as null.
            if (FMunicipio.GetCodigo() < 1) p.SetNull();
            else p.SetInteger(FMunicipio.GetCodigo());
            break;
        case Columna::Tipo::NombreMunicipio:
            // The code decides here too: a name without a valid code is not saved, so both columns
            // are null together.
            if (FMunicipio.GetCodigo() < 1) p.SetNull();
            else p.SetString(FMunicipio.GetNombre());
            break;
        case Columna::Tipo::CriterioCaja:
            if (FCriterioCaja == '\0') p.SetNull();
            else p.SetString(std::string(1, FCriterioCaja));
            break;
    }
}

// Writes every column of Escritas, also those listed in FNoLeidas: a new row has no stored value
// to protect, so it takes what memory holds.
int TSerie::Insertar(db::Statement& s) {
    try {
        s.Close();
        s.SQL().Clear();
        const auto& columnas = Escritas();
        s.SQL().Add("INSERT INTO SERIE (");
        // The comma is left off after the last name, here and in the placeholder list.
        for (size_t i = 0; i < columnas.size(); ++i)
            s.SQL().Add("  " + columnas[i] + (i + 1 < columnas.size() ? "," : ""));
        s.SQL().Add(") VALUES (");
        for (size_t i = 0; i < columnas.size(); ++i)
            s.SQL().Add("  :" + columnas[i] + (i + 1 < columnas.size() ? "," : ""));
        s.SQL().Add(")");
        // The object counts as new until the insert has completed; an error further down leaves
        // this mark in place.
        SetNuevo(true);
        SetModificado(false);
        for (const auto& c : columnas) Vincular(s, Buscar(c));
        if (!s.Prepared()) s.Prepare();
        s.ExecQuery();
        int filas = static_cast<int>(s.RowsAffected());
        s.Close();
        SetCargado(false);
        SetNuevo(false);
        SetModificado(false);
        return filas;
    } catch (const std::exception& e) {
        // The statement is closed before the error is reported, and the exception is then passed
        // on, so the caller must still handle it.
        s.Close();
        rtl::CurrentReporter().Error("Error", std::string("Save - Series de facturación: \n\n") + e.what(), e.what());
        throw;
    }
}

// Updates the row of the current code, with a SET list that depends on what the last read reached.
int TSerie::Actualizar(db::Statement& s) {
    try {
        s.Close();
        s.SQL().Clear();
        std::vector<std::string> columnas;
        // Drops the key, which belongs in the WHERE clause, and the columns whose value is
        // unknown. The list cannot become empty: NIF and most others of group one are never marked
        // as unread, because failing to read them aborts the read.
        for (const auto& c : Escritas())
            if (c != "SERIE_" && !FNoLeidas.count(c)) columnas.push_back(c);
        s.SQL().Add("UPDATE SERIE SET");
        for (size_t i = 0; i < columnas.size(); ++i)
            s.SQL().Add("  " + columnas[i] + " = :" + columnas[i] + (i + 1 < columnas.size() ? "," : ""));
        s.SQL().Add("WHERE SERIE_ = :SERIE_");
        SetNuevo(false);
        SetModificado(false);
        for (const auto& c : columnas) Vincular(s, Buscar(c));
        // The key was filtered out of the list, so its parameter is bound separately.
        Vincular(s, Buscar("SERIE_"));
        if (!s.Prepared()) s.Prepare();
        s.ExecQuery();
        int filas = static_cast<int>(s.RowsAffected());
        s.Close();
        SetCargado(true);
        SetNuevo(false);
        SetModificado(false);
        return filas;
    } catch (const std::exception& e) {
        s.Close();
        rtl::CurrentReporter().Error("Error", std::string("Update - Series de facturación: \n\n") + e.what(), e.what());
        throw;
    }
}

// ------------------------------------------------------------------ counters

int TSerie::ActualizarContador(db::Statement& s, const char* columna, int32_t valor) {
    // Writes one counter unconditionally, even if the new value is lower than the stored one. The
    // column name becomes part of the SQL text and must be a counter known to Buscar, or
    // SetContador raises an exception after the update has run.
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(std::string("UPDATE SERIE SET ") + columna + " = :" + columna + " WHERE SERIE_ = :SERIE_");
    s.ParamByName("SERIE_").SetInteger(FCodigo);
    s.ParamByName(columna).SetInteger(valor);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Memory follows only when a row was changed. Keeping the two equal matters because a later
    // Actualizar writes most counters from memory.
    if (filas > 0) SetContador(columna, valor);
    return filas;
}

// Raises a counter without ever lowering it. The comparison happens inside the UPDATE, so it uses
// the value stored at that moment and not the one in memory.
int TSerie::AvanzarContador(db::Statement& s, const char* columna, int32_t valor) {
    // Called only for its exception: an unknown column is rejected before the statement is
    // touched.
    Buscar(columna);
    const std::string c = columna;
    s.Close();
    s.SQL().Clear();
    // With 120 stored, a valor of 100 leaves 120 and a valor of 130 stores 130. A null counter
    // makes the comparison unknown, so the ELSE branch stores valor.
    s.SQL().Add("UPDATE SERIE SET " + c + " = CASE WHEN " + c + " > :" + c + " THEN " + c + " ELSE :" + c +
                " END WHERE SERIE_ = :SERIE_ RETURNING " + c);
    s.ParamByName("SERIE_").SetInteger(FCodigo);
    s.ParamByName(c).SetInteger(valor);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    // Takes the value the database settled on, which may be higher than valor: 120 in the example
    // with 100. It must be read before Close ends the result.
    if (filas > 0) SetContador(c, s.FieldByName(c).AsInteger());
    s.Close();
    return filas;
}

// This and the following methods fix the column name for ActualizarContador, so callers pass only
// the value; they return the number of rows changed, 0 when the series does not exist.
int TSerie::ActualizarSigFactura(db::Statement& s, int32_t v) { return ActualizarContador(s, "SIGUIENTEFACTURA", v); }
int TSerie::ActualizarSigFacturaCompra(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGFACTURACOMPRA", v);
}
int TSerie::ActualizarSigAlbaranVenta(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGALBARANVENTA", v);
}
int TSerie::ActualizarSigAlbaranCompra(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGALBARANCOMPRA", v);
}
int TSerie::ActualizarSigPedidoVenta(db::Statement& s, int32_t v) { return ActualizarContador(s, "SIGPEDIDOVENTA", v); }
int TSerie::ActualizarSigPedidoCompra(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGPEDIDOCOMPRA", v);
}
int TSerie::ActualizarSigPresupuestoVenta(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGPRESUPUESTOVENTA", v);
}
int TSerie::ActualizarSigPresupuestoCompra(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGPRESUPUESTOCOMPRA", v);
}
// The way this counter reaches the database, since Insertar and Actualizar leave it out.
int TSerie::ActualizarSigMovimientoCaja(db::Statement& s, int32_t v) {
    return ActualizarContador(s, "SIGMOVIMIENTOCAJA", v);
}

// ------------------------------------------------------------------ copying

TSerie& TSerie::Asignar(const TSerie& otra) {
    FCodigo = otra.FCodigo;
    for (size_t i = 0; i < NTextos; ++i)
        if (!NoSeCopia(kTextos[i])) FTextos[i] = otra.FTextos[i];
    for (size_t i = 0; i < NContadores; ++i)
        if (!NoSeCopia(kContadores[i])) FContadores[i] = otra.FContadores[i];
    FLogicos = otra.FLogicos;
    FCriterioCaja = otra.FCriterioCaja;
    FProvincia.Asignar(otra.FProvincia);
    // Copies the country without its list of provinces; the target's own list stays.
    FPais.Asignar(otra.FPais);
    FMunicipio.Asignar(otra.FMunicipio);
    // The copied values are as (un)known as they were in the source; the
    // three columns left out keep the target's state.
    std::set<std::string> noLeidas;
    // If the source lacks EAN13 and FMTUDSCLIENTEARTICULO, and the target lacks TASAS and
    // SIGMOVIMIENTOCAJA, the result is EAN13 and SIGMOVIMIENTOCAJA: each name follows the object
    // its value came from.
    for (const auto& c : otra.FNoLeidas)
        if (!NoSeCopia(c)) noLeidas.insert(c);
    for (const auto& c : FNoLeidas)
        if (NoSeCopia(c)) noLeidas.insert(c);
    FNoLeidas = std::move(noLeidas);
    return *this;
}

// Makes the target match a loaded series, flags included, by adding to Asignar what it holds back.
TSerie& TSerie::CopiarCarga(const TSerie& otra) {
    Asignar(otra);
    for (size_t i = 0; i < NTextos; ++i)
        if (NoSeCopia(kTextos[i])) FTextos[i] = otra.FTextos[i];
    for (size_t i = 0; i < NContadores; ++i)
        if (NoSeCopia(kContadores[i])) FContadores[i] = otra.FContadores[i];
    // Replaces the merged set Asignar built, because now all the values come from the source. It
    // has to come after that call.
    FNoLeidas = otra.FNoLeidas;
    SetNuevo(otra.GetNuevo());
    SetModificado(otra.GetModificado());
    SetCargado(otra.GetCargado());
    return *this;
}

// ------------------------------------------------------------- named values

const std::string& TSerie::GetTexto(std::string_view columna) const {
    // An unknown column and a column of another kind both raise an exception. The value is
    // returned even when its column is in FNoLeidas, so it may be older than the last row read.
    const Columna& c = Buscar(columna);
    if (c.tipo != Columna::Tipo::Texto) throw rtl::Exception("La columna " + c.nombre + " de la serie no es un texto");
    return FTextos[c.indice];
}

void TSerie::SetTexto(std::string_view columna, const std::string& valor) {
    const Columna& c = Buscar(columna);
    if (c.tipo != Columna::Tipo::Texto) throw rtl::Exception("La columna " + c.nombre + " de la serie no es un texto");
    FTextos[c.indice] = valor;
    // A value set by hand is known, so the next Actualizar includes the column even if the row
    // read had lacked it. The catalogue's spelling is used because FNoLeidas holds upper-case
    // names.
    FNoLeidas.erase(c.nombre);
}

int32_t TSerie::GetContador(std::string_view columna) const {
    const Columna& c = Buscar(columna);
    if (c.tipo != Columna::Tipo::Contador)
        throw rtl::Exception("La columna " + c.nombre + " de la serie no es un contador");
    // Returns the value in memory, without asking the database.
    return FContadores[c.indice];
}

// Changes memory only; the counter updates call it after their SQL has succeeded. It does not set
// the modified flag.
void TSerie::SetContador(std::string_view columna, int32_t valor) {
    const Columna& c = Buscar(columna);
    if (c.tipo != Columna::Tipo::Contador)
        throw rtl::Exception("La columna " + c.nombre + " de la serie no es un contador");
    FContadores[c.indice] = valor;
    // Makes the counter writable by Actualizar again, as in SetTexto.
    FNoLeidas.erase(c.nombre);
}

bool TSerie::GetLogico(std::string_view columna) const {
    const Columna& c = Buscar(columna);
    // RECTIFICATIVA and the other names of kLogicos pass; a text column such as NIF is refused.
    if (c.tipo != Columna::Tipo::Logico) throw rtl::Exception("La columna " + c.nombre + " de la serie no es S/N");
    return FLogicos[c.indice];
}

void TSerie::SetLogico(std::string_view columna, bool valor) {
    const Columna& c = Buscar(columna);
    if (c.tipo != Columna::Tipo::Logico) throw rtl::Exception("La columna " + c.nombre + " de la serie no es S/N");
    FLogicos[c.indice] = valor;
    // As with texts and counters, setting the flag brings its column back into the next update.
    FNoLeidas.erase(c.nombre);
}
