/*
 * Stores two related records through one object: the voucher pack (BONO, articles in ARTBONO) and
 * the voucher issued to a customer (CLIBONO, articles in ARTCLIBONO). For packs, and for loading
 * customer vouchers, the methods hand SQL and small callbacks to shared helpers such as
 * EscribirCompuesto and CargarCompuesto; customer voucher inserts and deletes run their own
 * statements. Both kinds share the code, name and component list, so loading one replaces what the
 * other left there. To issue a voucher, set its document, get an id from SiguienteIdCliBono, then
 * call InsertarCliBono, which writes that id.
 */
#include "business/catalogue/Bono.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "business/core/CamposBD.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace {

// Width of the id range of one block. Block 3 hands out 3000001 to 3999999; the multiple of a
// million itself is not used.
constexpr int64_t kIdsPorBloque = 1000000;

}  // namespace

TBono::TBono() {
    FCaption = "Bono";
    FTipo = "BONO";
    FTabla = "BONO";
    FCamposClave = "BONO_";
    FCodigoNumerico = false;
    FLongitudCodigo = 14;
    DefectosArticulo("", "", 21, "U");
}

TBono::~TBono() = default;

// Zero in the dates and the id means "not set": InsertarCliBono tests the dates for it, and the
// methods taking an id fall back on FIdCliBono.
void TBono::LimpiarCamposBono() {
    FDiasCaducidad = 0;
    FIdCliBono = 0;
    FFechaCaducidad = 0;
    FFecha = 0;
    FConsumido = false;
    FDocumento = TDocumentoBono::Ninguno;
    FSerie = 0;
    FNumDocumento = 0;
    FObservaciones.clear();
    FDelegacion = 0;
}

void TBono::Limpiar() {
    TPack::Limpiar();
    GetArticulo().Limpiar();
    // The defaults go in after the article is cleared, so that clearing cannot undo them.
    DefectosArticulo("", "", 21, "U");
    LimpiarCamposBono();
}

// The result is spliced into the SQL of InsertarCliBono as a column name, so it must stay a fixed
// literal. Ninguno throws, which keeps a voucher without a document from being written.
std::string TBono::ColumnaDocumento(TDocumentoBono documento) {
    switch (documento) {
        case TDocumentoBono::Ticket: return "ticket_";
        case TDocumentoBono::Factura: return "factura_";
        case TDocumentoBono::Ninguno: break;
    }
    throw rtl::Exception("El bono de cliente no indica el documento que lo emite (ticket o factura)");
}

// Gives the same words that LeerDeDataSet recognises in DOCVENTA, so the two must change together.
std::string TBono::GetDocVenta() const {
    switch (FDocumento) {
        case TDocumentoBono::Ticket: return "TICKET";
        case TDocumentoBono::Factura: return "FACTURA";
        case TDocumentoBono::Ninguno: break;
    }
    return "";
}

void TBono::LeerDeDataSet(db::Query& ds) {
    // The joined queries here rename the header columns to BBONO_ and BNOMBRE. The alias is tried
    // first, and a plain query on the table is served by the fallback name.
    db::Field* codigo = ds.FindField("BBONO_");
    SetCodigo((codigo ? *codigo : ds.FieldByName("BONO_")).AsString());
    db::Field* nombre = ds.FindField("BNOMBRE");
    SetNombre((nombre ? *nombre : ds.FieldByName("NOMBRE")).AsString());
    if (!CamposBD::LeerEntero(ds, "bdiascaducidad", FDiasCaducidad))
        CamposBD::LeerEntero(ds, "DIASCADUCIDAD", FDiasCaducidad);
    CamposBD::LeerFecha(ds, "FECHACADUCIDAD", FFechaCaducidad);
    if (db::Field* f = ds.FindField("CONSUMIDO")) FConsumido = f->AsInteger() != 0;
    CamposBD::LeerFecha(ds, "FECHA", FFecha);
    std::string documento;
    if (CamposBD::LeerTexto(ds, "DOCVENTA", documento)) {
        // Surrounding blanks are cut before comparing, so a padded "TICKET " still matches. Other
        // text, including the empty string that CargarCliBono selects when there is no document,
        // becomes Ninguno.
        documento = rtl::Trim(documento);
        FDocumento = documento == "TICKET"    ? TDocumentoBono::Ticket
                     : documento == "FACTURA" ? TDocumentoBono::Factura
                                              : TDocumentoBono::Ninguno;
    }
    CamposBD::LeerEntero(ds, "SERIE_", FSerie);
    CamposBD::LeerEntero(ds, "NUMDOC", FNumDocumento);
    CamposBD::LeerEntero(ds, "DELEGACION", FDelegacion);
    CamposBD::LeerTexto(ds, "OBSERVACIONES", FObservaciones);
    // The flags are set last, so whatever the setters above do to them, the object ends up loaded,
    // not new and unmodified.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TBono::Insertar(db::Statement& s) { return Guardar(s, false); }

int TBono::Actualizar(db::Statement& s) { return Guardar(s, true); }

// The checks run before anything is written, and the cost is worked out before GuardarArticulo so
// the article is saved with the current figure. The callback only fills in the BONO statement.
int TBono::Guardar(db::Statement& s, bool actualizar) {
    ComprobarGuardable();
    CalcularCoste();
    GuardarArticulo(s, actualizar);
    return EscribirCompuesto(s, actualizar, "ARTBONO", "bono_", [&](db::Statement& st) {
        st.SQL().Add(actualizar
                         ? "UPDATE BONO SET nombre = :nombre, diascaducidad=:diascaducidad WHERE bono_ = :bono_"
                         : "INSERT INTO BONO (bono_, nombre, diascaducidad) VALUES (:bono_, :nombre, :diascaducidad)");
        // Both statements name the same three parameters, so one set of bindings serves either. In
        // the UPDATE the code is only the search key and is never changed.
        st.ParamByName("bono_").SetString(FCodigo);
        st.ParamByName("nombre").SetString(FNombre);
        st.ParamByName("diascaducidad").SetInteger(FDiasCaducidad);
    });
}

// The ARTBONO rows go too: a later voucher pack of the same code must not
// find the old articles.
int TBono::Eliminar(db::Statement& s) { return EliminarCompuesto(s, "ARTBONO", "bono_"); }

int TBono::Cargar(db::Query& q) {
    auto consulta = [&](db::Query& c) {
        // The outer joins keep a pack that has no articles: it returns one row with ABARTICULO_
        // NULL, so its header can still be read.
        c.SQL().Add("SELECT B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.DIASCADUCIDAD, AB.ARTICULO_ AS ABARTICULO_, "
                    "AB.FACTOR AS ABFACTOR, " +
                    ColumnasComponente());
        c.SQL().Add("FROM BONO B LEFT OUTER JOIN ARTBONO AB ON B.BONO_=AB.BONO_ LEFT OUTER JOIN ARTICULO A ON "
                    "A.ARTICULO_=AB.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
        c.SQL().Add("WHERE B.BONO_ = :bono_");
        c.ParamByName("bono_").SetString(FCodigo);
    };
    return CargarCompuesto(q, consulta, "ABARTICULO_", [](TArticulo& componente, db::Query& fila) {
        componente.SetFactor(fila.FieldByName("ABFACTOR").AsFloat());
    });
}

void TBono::LeerCabeceraDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("bono_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
    FDiasCaducidad = ds.FieldByName("DIASCADUCIDAD").AsInteger();
}

void TBono::CargarComponentes(db::Query& q) {
    auto cabecera = [this](db::Query& fila) {
        SetNombre(fila.FieldByName("nombre").AsString());
        FDiasCaducidad = fila.FieldByName("DIASCADUCIDAD").AsInteger();
    };
    // Inner joins here, unlike in Cargar: a pack without ARTBONO rows returns nothing, so there is
    // no row from which to take the header.
    LeerComponentesGuardados(q,
                             "SELECT AB.*, B.*, A.AFECTA_STOCK FROM ARTBONO AB JOIN BONO B ON AB.BONO_=B.BONO_ "
                             "JOIN ARTICULO A ON AB.ARTICULO_=A.ARTICULO_ WHERE B.BONO_ = :bono_ ORDER BY "
                             "AB.bono_, AB.articulo_",
                             "bono_", cabecera);
}

TBono& TBono::Asignar(const TBono& otro) {
    TPack::Asignar(otro);
    FDiasCaducidad = otro.FDiasCaducidad;
    return *this;
}

// ---------------------------------------------------------- customer vouchers

int TBono::SiguienteIdCliBono(db::Statement& s, int bloque, int delegacion) {
    // Ids must fit in 32 bits, but the sums are done in 64 so that a large block cannot overflow.
    // Block 2147 starts at 2147000001 and is cut off at 2147483647; block 2148 is refused.
    constexpr int64_t kMaximo = std::numeric_limits<int32_t>::max();
    db::Query q(s.GetDatabase(), s.GetTransaction());
    int64_t candidato = 1, limite = kMaximo;
    // Delegation 0 or -1 ignores the block and searches the whole range from 1.
    if (delegacion == -1 || delegacion == 0) {
        q.SQL().Add("select IDCLIBONO_ from CLIBONO WHERE IDCLIBONO_>0 ORDER BY IDCLIBONO_ ASC;");
    } else {
        int64_t base = static_cast<int64_t>(bloque) * kIdsPorBloque;
        if (bloque < 0 || base + 1 > kMaximo)
            throw rtl::Exception("El bloque " + std::to_string(bloque) + " de bonos de cliente no es válido");
        candidato = base + 1;
        limite = std::min(base + kIdsPorBloque - 1, kMaximo);
        q.SQL().Add("SELECT IDCLIBONO_ FROM CLIBONO WHERE IDCLIBONO_ >= :MINIMOBONO ORDER BY IDCLIBONO_ ASC;");
        q.ParamByName("MINIMOBONO").SetInteger(candidato);
    }
    q.Open();
    // Finds the lowest free id by walking the used ones in ascending order, which the ORDER BY
    // guarantees. With 1, 2 and 4 taken, the candidate rises to 3, meets 4 and stops, giving 3. No
    // rows gives the first id of the range. Ids of later blocks may also be read, but they differ
    // from the candidate and end the walk. A full range leaves the candidate at limite + 1.
    for (q.First(); !q.Eof() && candidato <= limite; q.Next()) {
        if (q.Fields(0).AsLargeInt() != candidato) break;
        ++candidato;
    }
    q.Close();
    if (candidato > limite) {
        if (delegacion == -1 || delegacion == 0)
            throw rtl::Exception("No quedan números libres para bonos de cliente");
        throw rtl::Exception("El bloque " + std::to_string(bloque) +
                             " de bonos de cliente está completo: no quedan números libres");
    }
    // The limit never exceeds the 32-bit maximum, so the narrowing loses nothing. Nothing is
    // reserved in the table: the id counts as used only once InsertarCliBono has written it.
    FIdCliBono = static_cast<int32_t>(candidato);
    return FIdCliBono;
}

int TBono::CargarCliBono(db::Query& q, int id) {
    // An id of 0 means the voucher already held. The key is copied before loading, so it does not
    // depend on what the load does to FIdCliBono.
    int32_t clave = id == 0 ? FIdCliBono : id;
    auto consulta = [&](db::Query& c) {
        // DOCVENTA and NUMDOC test the ticket before the invoice, in the same order, so the type
        // and the number describe the same document. TICKET_ NULL with FACTURA_ 57 gives FACTURA
        // and 57.
        c.SQL().Add("SELECT B.IDCLIBONO_, B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.FECHACADUCIDAD, B.CONSUMIDO, "
                    "B.FECHA, CASE WHEN B.TICKET_ IS NOT NULL THEN 'TICKET' WHEN B.FACTURA_ IS NOT NULL THEN "
                    "'FACTURA' ELSE '' END AS DOCVENTA, B.SERIE_, COALESCE(B.TICKET_,B.FACTURA_) AS NUMDOC, "
                    "B.DELEGACION, B.OBSERVACIONES, AB.ARTICULO_ AS ABARTICULO_, AB.UDS AS ABUDS, "
                    "AB.UDS_CONSUMIDAS AS ABUDS_CONSUMIDAS, " +
                    ColumnasComponente());
        c.SQL().Add("FROM CLIBONO B LEFT OUTER JOIN ARTCLIBONO AB ON B.IDCLIBONO_=AB.IDCLIBONO_ LEFT OUTER JOIN "
                    "ARTICULO A ON A.ARTICULO_=AB.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
        c.SQL().Add("WHERE B.IDCLIBONO_ = :bono_");
        c.ParamByName("bono_").SetInteger(clave);
    };
    // A voucher without article rows comes back as one row whose article
    // columns are NULL: it lists no article.
    int filas = CargarCompuesto(q, consulta, "ABARTICULO_", [](TArticulo& componente, db::Query& fila) {
        // The units of the voucher travel in the component's factor; InsertarCliBono writes them
        // back from there.
        componente.SetFactor(fila.FieldByName("ABUDS").AsFloat());
        componente.SetUnidadesConsumidas(fila.FieldByName("ABUDS_CONSUMIDAS").AsFloat());
    });
    if (filas > 0) FIdCliBono = clave;
    return filas;
}

int TBono::EliminarCliBono(db::Statement& s, int id) {
    int32_t clave = id == 0 ? FIdCliBono : id;
    // The statement is reused for each table, so the previous text must be cleared first because
    // Add appends to it.
    auto borrar = [&](const std::string& tabla) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("DELETE FROM " + tabla + " WHERE IDCLIBONO_ = :bono_");
        s.ParamByName("bono_").SetInteger(clave);
        return Ejecutar(s);
    };
    // Rows that carry the voucher's id go before the voucher itself, so none is left pointing at a
    // deleted one. Only the CLIBONO count is returned.
    borrar("CONSUMO_ARTCLIBONO");
    borrar("ARTCLIBONO");
    int filas = borrar("CLIBONO");
    // The object is emptied even when another id was passed or no row was deleted.
    Limpiar();
    return filas;
}

// Writes one row per component with its current consumed units, including components at zero. The
// components must already be loaded, since an empty list writes nothing.
void TBono::InsertarConsumo(db::Statement& s, const std::string& vendedor, int id) {
    int32_t clave = id == 0 ? FIdCliBono : id;
    for (int i = 0; i < GetNumComponentes(); ++i) {
        const TArticulo& c = *GetComponente(i);
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO CONSUMO_ARTCLIBONO (IDCLIBONO_, VENDEDOR_, ARTICULO_, UDS) VALUES (:IDCLIBONO_, "
                    ":VENDEDOR_, :ARTICULO_, :UDS)");
        s.ParamByName("IDCLIBONO_").SetInteger(clave);
        s.ParamByName("VENDEDOR_").SetString(vendedor);
        s.ParamByName("ARTICULO_").SetString(c.GetCodigo());
        s.ParamByName("UDS").SetFloat(c.GetUnidadesConsumidas());
        Ejecutar(s);
    }
}

int TBono::InsertarCliBono(db::Statement& s, int32_t cliente) {
    // The column comes from the fixed pair of document columns, never from
    // text a caller hands in.
    std::string columna = ColumnaDocumento(FDocumento);
    s.Close();
    s.SQL().Clear();
    // The number goes into one of the two document columns and the other is not mentioned.
    // CargarCliBono later tells the document type from which one is not NULL.
    s.SQL().Add("INSERT INTO CLIBONO (idclibono_, cliente_, bono_, nombre, fecha, fechacaducidad, serie_, " + columna +
                ", delegacion, observaciones) VALUES (:idclibono_, :cliente_, :bono_, :nombre, :fecha, "
                ":fechacaducidad, :serie_, :ndoc_, :delegacion, :observaciones)");
    s.ParamByName("idclibono_").SetInteger(FIdCliBono);
    s.ParamByName("cliente_").SetInteger(cliente);
    s.ParamByName("bono_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    // A given issue date is stored without its time; an unset one is replaced by the current date
    // and time.
    if (static_cast<int64_t>(FFecha) != 0) s.ParamByName("fecha").SetDateTime(rtl::DateOf(FFecha));
    else s.ParamByName("fecha").SetDateTime(rtl::Now());
    // A voucher without an expiry date is stored as NULL rather than as day zero.
    if (static_cast<int64_t>(FFechaCaducidad) != 0) s.ParamByName("fechacaducidad").SetDate(FFechaCaducidad);
    else s.ParamByName("fechacaducidad").SetNull();
    s.ParamByName("serie_").SetInteger(FSerie);
    s.ParamByName("ndoc_").SetInteger(FNumDocumento);
    s.ParamByName("delegacion").SetInteger(FDelegacion);
    s.ParamByName("observaciones").SetString(FObservaciones);
    Ejecutar(s);
    // The article rows follow the header because they refer to its id. Consumed units are not
    // written here.
    for (int i = 0; i < GetNumComponentes(); ++i) {
        const TArticulo& c = *GetComponente(i);
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO ARTCLIBONO (idclibono_, articulo_, uds) VALUES (:idclibono_, :articulo_, :uds)");
        s.ParamByName("idclibono_").SetInteger(FIdCliBono);
        s.ParamByName("articulo_").SetString(c.GetCodigo());
        s.ParamByName("uds").SetFloat(c.GetFactor());
        Ejecutar(s);
    }
    // Counts articles, not vouchers: 0 means the voucher was written without articles.
    return GetNumComponentes();
}
