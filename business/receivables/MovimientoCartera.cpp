/*
 * Stores one debit or credit line of a due date through SQL placed on a statement or query the
 * caller passes in. Insertar, Actualizar, Cargar and Eliminar find their row by the owner's id and
 * FNumero, so both must be set beforehand; IdDe throws when there is no owner. The two writes
 * share BindComun, which takes the subtype from SubtipoAEscribir, while Cargar hands its row to
 * LeerDeDataSet. The concept is optional throughout, because only the customer and supplier kinds
 * create one.
 */
#include "business/receivables/MovimientoCartera.h"

#include "business/core/CamposBD.h"
#include "business/receivables/MovimientoCaja.h"
#include "business/receivables/UCartera.h"
#include "business/receivables/Vencimiento.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

TMovimientoCartera::TMovimientoCartera() : FVendedor(std::make_unique<TVendedor>()) {}

TMovimientoCartera::~TMovimientoCartera() = default;

void TMovimientoCartera::Limpiar() {
    FFecha = 0;
    FNumero = 0;
    FDebe = FHaber = FUsado = 0;
    FVtoRef = FNumRef = FRemesa = 0;
    FTexto.clear();
    FContrapartida.clear();
    FContabilizado = false;
    FSubtipo = '\n';
    if (FConcepto) FConcepto->Limpiar();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
}

void TMovimientoCartera::SetCodigoConcepto(int32_t codigo) {
    if (FConcepto) FConcepto->SetCodigo(codigo);
}

// Needs the query positioned on a row. PARTIDA and DESCRIPCION are looked up with FindField, so a
// query that lacks them can still be read; the columns taken with FieldByName have to be in the
// result.
void TMovimientoCartera::LeerDeDataSet(db::Query& ds) {
    // A null CONCEPTO_ leaves the concept as it was, and a plain movement skips this block because
    // it has none.
    if (FConcepto && !ds.FieldByName("CONCEPTO_").IsNull()) {
        FConcepto->SetCodigo(ds.FieldByName("CONCEPTO_").AsInteger());
        if (db::Field* f = ds.FindField("PARTIDA")) {
            const std::string p = rtl::Trim(f->AsString());
            FConcepto->SetPartida(p.empty() ? '\0' : p[0]);
        }
        if (db::Field* f = ds.FindField("DESCRIPCION")) FConcepto->SetDescripcion(f->AsString());
    }
    FFecha = ds.FieldByName("FECHA").AsDateTime();
    FNumero = static_cast<uint16_t>(ds.FieldByName("NUMERO").AsInteger());
    FTexto = ds.FieldByName("CONCEPTO").AsString();
    FDebe = ds.FieldByName("DEBE").AsFloat();
    FHaber = ds.FieldByName("HABER").AsFloat();
    FContrapartida = ds.FieldByName("CONTRAPARTIDA").AsString();
    FContabilizado = rtl::Trim(ds.FieldByName("CONTABILIZADO").AsString()) == "S";
    // Only the first letter is kept. A blank column gives the null character, not the line feed of
    // a cleared movement; SubtipoAEscribir treats both as no subtype.
    const std::string subtipo = rtl::Trim(ds.FieldByName("SUBTIPO").AsString());
    FSubtipo = subtipo.empty() ? '\0' : subtipo[0];
    FUsado = ds.FieldByName("USADO").AsFloat();
    // A null in either reference, or in the salesperson below, keeps the value already held,
    // whereas a null or absent REMESA_ resets the remittance to 0.
    if (!ds.FieldByName("VTO_REF").IsNull()) FVtoRef = ds.FieldByName("VTO_REF").AsInteger();
    if (!ds.FieldByName("NUM_REF").IsNull()) FNumRef = ds.FieldByName("NUM_REF").AsInteger();
    if (!ds.FieldByName("VENDEDOR_").IsNull()) FVendedor->SetVendedor(rtl::Trim(ds.FieldByName("VENDEDOR_").AsString()));
    db::Field* remesa = ds.FindField("REMESA_");
    FRemesa = (remesa && !remesa->IsNull()) ? remesa->AsInteger() : 0;
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Derives the subtype mostly from the movement's kind and its due date's kind, so the held letter
// seldom reaches the table. A customer movement on a T due date gives "T", on an A due date "A",
// and a supplier movement on a B due date also "A", the letter ActualizarUsado filters on.
// Elsewhere only a held 'F' survives: a customer movement on a C due date holding 'A' gives an
// empty text.
std::string TMovimientoCartera::SubtipoAEscribir() const {
    const char tipo = GetTipo();
    const char vto = FVencimiento ? FVencimiento->GetTipo() : '\0';
    if (tipo == 'C' && vto == 'T') return "T";
    if (tipo == 'C' && vto == 'A') return "A";
    if (tipo == 'P' && vto == 'B') return "A";
    if (FSubtipo == 'F') return "F";
    return "";
}

namespace {
// Runs before the SQL is touched in its callers, so a movement without an owner throws with the
// statement's previous text still in place.
int32_t IdDe(const TVencimiento* v) {
    if (!v) throw rtl::Exception("El movimiento de cartera no pertenece a ningún vencimiento");
    return v->GetId();
}
}  // namespace

// FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, CONTABILIZADO,
// CONTRAPARTIDA, SUBTIPO and USADO: the values an insert and an update share.
void TMovimientoCartera::BindComun(db::Statement& s) {
    s.ParamByName("FECHA").SetDate(FFecha);
    // The kind comes from the virtual GetTipo, so the object's class decides the column; a plain
    // movement passes an empty text.
    CamposBD::TextoONulo(s.ParamByName("TIPO_"), GetTipo() ? std::string(1, GetTipo()) : std::string());
    CamposBD::EnteroONulo(s.ParamByName("CONCEPTO_"), GetCodigoConcepto());
    s.ParamByName("CONCEPTO").SetString(FTexto);
    s.ParamByName("DEBE").SetFloat(FDebe);
    s.ParamByName("HABER").SetFloat(FHaber);
    s.ParamByName("CONTABILIZADO").SetString(CamposBD::SN(FContabilizado));
    CamposBD::TextoONulo(s.ParamByName("CONTRAPARTIDA"), FContrapartida);
    CamposBD::TextoONulo(s.ParamByName("SUBTIPO"), SubtipoAEscribir());
    s.ParamByName("USADO").SetFloat(FUsado);
}

// Uses FNumero as it stands, so the caller has to take a free one, for instance from
// SiguienteNumero, before inserting.
int TMovimientoCartera::Insertar(db::Statement& s) {
    const int32_t id = IdDe(FVencimiento);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO MOVIMIENTOCARTERA (FECHA,TIPO_,CONCEPTO_,VENCIMIENTO_,NUMERO,CONCEPTO,DEBE,HABER,CONTABILIZADO,"
                "CONTRAPARTIDA, SUBTIPO, USADO, VTO_REF, NUM_REF, VENDEDOR_, ");
    s.SQL().Add("serie_mov_, MOVIMIENTOCAJA_, REMESA_)");
    s.SQL().Add(" VALUES (:FECHA,:TIPO_,:CONCEPTO_,:VENCIMIENTO_,:NUMERO,:CONCEPTO,:DEBE,:HABER,:CONTABILIZADO,"
                ":CONTRAPARTIDA,:SUBTIPO,:USADO, :VTO_REF, :NUM_REF, :VENDEDOR_, ");
    s.SQL().Add(":serie_mov_, :MOVIMIENTOCAJA_, :REMESA_)");
    BindComun(s);
    s.ParamByName("VENCIMIENTO_").SetInteger(id);
    s.ParamByName("NUMERO").SetInteger(FNumero);
    // Zero and negative references are both passed as 0, the "no reference" value.
    CamposBD::EnteroONulo(s.ParamByName("VTO_REF"), FVtoRef > 0 ? FVtoRef : 0);
    CamposBD::EnteroONulo(s.ParamByName("NUM_REF"), FNumRef > 0 ? FNumRef : 0);
    std::string vendedor = FVendedor->GetVendedor();
    // A movement without its own salesperson is stored with the due date's. FVendedor itself is
    // not changed, and Actualizar has no such fallback: it writes whatever FVendedor holds.
    if (vendedor.empty()) vendedor = FVencimiento->GetVendedor().GetVendedor();
    CamposBD::TextoONulo(s.ParamByName("VENDEDOR_"), vendedor);
    // The link to the cash movement needs series and number together, since cash movements are
    // numbered within the till's series. GetSerieCaja reaches the till through the movement's set,
    // so that set must be in place by now.
    if (FMovimientoCaja) {
        s.ParamByName("serie_mov_").SetInteger(FMovimientoCaja->GetSerieCaja());
        s.ParamByName("MOVIMIENTOCAJA_").SetInteger(FMovimientoCaja->GetCodigo());
    } else {
        s.ParamByName("serie_mov_").SetNull();
        s.ParamByName("MOVIMIENTOCAJA_").SetNull();
    }
    CamposBD::EnteroONulo(s.ParamByName("REMESA_"), FRemesa);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Rewrites the row in place. The cash movement link is not in the SET list, so the one stored at
// insertion stays even if FMovimientoCaja has changed since.
int TMovimientoCartera::Actualizar(db::Statement& s) {
    const int32_t id = IdDe(FVencimiento);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE MOVIMIENTOCARTERA SET FECHA=:FECHA,TIPO_=:TIPO_,CONCEPTO_=:CONCEPTO_,CONCEPTO=:CONCEPTO,DEBE=:DEBE,"
                "HABER=:HABER,CONTABILIZADO=:CONTABILIZADO,CONTRAPARTIDA=:CONTRAPARTIDA,SUBTIPO=:SUBTIPO, USADO=:USADO, "
                "VTO_REF=:VTO_REF, NUM_REF=:NUM_REF, VENDEDOR_=:VENDEDOR_, REMESA_=:REMESA_ "
                "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO=:NUMERO");
    BindComun(s);
    CamposBD::EnteroONulo(s.ParamByName("VTO_REF"), FVtoRef > 0 ? FVtoRef : 0);
    CamposBD::EnteroONulo(s.ParamByName("NUM_REF"), FNumRef > 0 ? FNumRef : 0);
    CamposBD::TextoONulo(s.ParamByName("VENDEDOR_"), FVendedor->GetVendedor());
    CamposBD::EnteroONulo(s.ParamByName("REMESA_"), FRemesa > 0 ? FRemesa : 0);
    s.ParamByName("VENCIMIENTO_").SetInteger(id);
    s.ParamByName("NUMERO").SetInteger(FNumero);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TMovimientoCartera::Cargar(db::Query& q) {
    const int32_t id = IdDe(FVencimiento);
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.*, CAJ.CONCEPTO_ AS CONCEPTO_CAJA, CM.DESCRIPCIONCONCEPTO");
    q.SQL().Add("FROM MOVIMIENTOCARTERA M ");
    // Outer joins keep the row when the movement has no cash movement behind it. The cash concept
    // is selected under the alias CONCEPTO_CAJA, so that it does not collide with the CONCEPTO_ of
    // M.
    q.SQL().Add("left outer join movimientocaja caj on caj.movimiento_=m.movimientocaja_ and caj.serie_=m.serie_mov_");
    q.SQL().Add("left outer join conceptomovimientocaja cm on caj.concepto_=cm.concepto_");
    q.SQL().Add("WHERE m.tipo_=:tipo_ AND m.vencimiento_=:vencimiento_ AND m.numero=:numero");
    CamposBD::TextoONulo(q.ParamByName("tipo_"), GetTipo() ? std::string(1, GetTipo()) : std::string());
    q.ParamByName("vencimiento_").SetInteger(id);
    q.ParamByName("numero").SetInteger(FNumero);
    q.Open();
    const int filas = q.RecordCount();
    // When nothing matches, the fields and flags stay as they were, and the 0 returned is the
    // caller's only sign.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TMovimientoCartera::Eliminar(db::Statement& s) {
    const char* titulo = "Eliminar movimiento";
    if (FVencimiento) {
        const std::string id = UCartera::Rellenar(FVencimiento->GetId(), 7);
        const char tipo = FVencimiento->GetTipo();
        // Number 1 books the due date's own amount, so it cannot go once a C or P due date is
        // paid. Later numbers pass this test, as do the other due date kinds.
        if (FNumero == 1 && FVencimiento->GetPagado() == 'S' && (tipo == 'C' || tipo == 'P')) {
            UCartera::Avisar(titulo, std::string("No se puede eliminar un movimiento de un vencimiento ") +
                                         (tipo == 'C' ? "cobrado (" : "pagado (") + id + ")");
            return 0;
        }
        // Concept code 0 also covers a movement that has no concept at all, so on a remitted due
        // date a plain movement is refused too.
        if (FVencimiento->GetRemesado() && GetCodigoConcepto() == 0) {
            UCartera::Avisar(titulo, "No se puede eliminar un movimiento de un vencimiento remesado (" + id + ")");
            return 0;
        }
    }
    if (FContabilizado) {
        UCartera::Avisar(titulo, "No se puede eliminar un movimiento contabilizado");
        return 0;
    }
    // Reached without an owner, this throws; the refusals above return 0 instead, the same value
    // as a deletion that matched no row.
    const int32_t id = IdDe(FVencimiento);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM MOVIMIENTOCARTERA WHERE vencimiento_ = :vencimiento_ AND numero=:numero");
    s.ParamByName("vencimiento_").SetInteger(id);
    s.ParamByName("numero").SetInteger(FNumero);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int32_t TMovimientoCartera::SiguienteNumero(db::Query& q) {
    const int32_t id = IdDe(FVencimiento);
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT numero FROM movimientocartera WHERE vencimiento_=:vencimiento_ ORDER BY numero ASC;");
    q.ParamByName("vencimiento_").SetInteger(id);
    // The ascending order of the query is what PrimerHueco relies on. The limit is the largest
    // number the 16-bit FNumero can hold.
    return static_cast<int32_t>(UCartera::PrimerHueco(q, 65535));
}

// Writes one side and leaves the other alone, so switching the concept from 'D' to 'H' keeps the
// old debit until it is reset. Without a concept, or with another side letter, nothing is booked;
// the concept's side must therefore be known first.
void TMovimientoCartera::SetImporte(double importe) {
    const char partida = FConcepto ? FConcepto->GetPartida() : '\0';
    if (partida == 'D') FDebe = importe;
    else if (partida == 'H') FHaber = importe;
}

// Writes a total, not an increment in SQL: with FUsado 30 and an amount of 20 the row gets 50.
// FUsado should hold the stored figure before the call. The result is 0 when the due date has no
// movement 2 with subtype A.
int TMovimientoCartera::ActualizarUsado(db::Statement& s, double importe) {
    const int32_t id = IdDe(FVencimiento);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE MOVIMIENTOCARTERA SET USADO=:USADO ");
    s.SQL().Add("WHERE VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO = 2 AND SUBTIPO ='A'");
    s.ParamByName("USADO").SetFloat(FUsado + importe);
    s.ParamByName("VENCIMIENTO_").SetInteger(id);
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}
