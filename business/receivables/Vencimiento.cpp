/*
 * Keeps due dates in the database: it gives them an id, inserts, reloads, updates and deletes
 * them, and works out what is still owed from their movements. The shared steps live here and call
 * the kind's overrides, such as GetTipo, CrearMovimiento, InsertarTipo and PuedeEliminar, for what
 * differs between kinds. LeerComun and Actualizar are tied together by FNoLeidas, the names of the
 * columns a load left out. The queries and statements belong to the caller and are reused, so a
 * method closes them and replaces their text before running its own, and a cursor the caller still
 * had open is lost.
 */
#include "business/receivables/Vencimiento.h"

#include <utility>
#include <algorithm>

#include "business/core/CamposBD.h"
#include "business/core/Ustringsutils.h"
#include "business/receivables/UCartera.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

TVencimiento::TVencimiento() : FVendedor(std::make_unique<TVendedor>()) {}

TVencimiento::~TVencimiento() = default;

// The names must be spelled as in the column list of Actualizar, which looks them up by text.
// Marks add up until Conocer or Insertar removes them, and marking a name twice changes nothing.
void TVencimiento::MarcarNoLeidas(std::initializer_list<const char*> columnas) {
    for (const char* c : columnas) FNoLeidas.insert(c);
}

// The owner is set before the movement joins the list. The returned reference stays valid while
// the list grows, because the list holds pointers, but ends when LiberarMovimientos destroys the
// movement.
TMovimientoCartera& TVencimiento::AnadirMovimiento(std::unique_ptr<TMovimientoCartera> m) {
    m->SetVencimiento(this);
    FMovimientos.push_back(std::move(m));
    return *FMovimientos.back();
}

rtl::Variant TVencimiento::SiguienteCodigo(db::Query& q) {
    // The lowest free positive id, found by the server (an order import asks
    // once per order); the largest id an INTEGER key takes at most.
    const int64_t id = PrimerCodigoNumericoLibre(q, "VENCIMIENTO", "VENCIMIENTO_", 1, 2147483647);
    // The cap keeps the id within int32_t, the type of FId, which Insertar fills from this result.
    return rtl::Variant(std::min<int64_t>(id, 2147483647));
}

// Leaves the query closed, so Insertar can hand the same one to SiguienteCodigo straight away.
bool TVencimiento::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT VENCIMIENTO_ FROM VENCIMIENTO WHERE VENCIMIENTO_ = :VENCIMIENTO_");
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// Reads the row the dataset stands on; the caller opens and closes it. A partial read takes id,
// date, number, concept and amount and marks the other updatable columns as not read. REMESADO
// appears in neither list because Actualizar never writes it.
void TVencimiento::LeerComun(db::Query& ds, bool completo) {
    FId = ds.FieldByName("VENCIMIENTO_").AsInteger();
    FFecha = ds.FieldByName("FECHA").AsDateTime();
    FNumero = static_cast<uint16_t>(ds.FieldByName("NUMERO").AsInteger());
    FConcepto = ds.FieldByName("CONCEPTO").AsString();
    FImporte = ds.FieldByName("IMPORTE").AsFloat();
    // Removes marks left by an earlier partial load of the same object; otherwise the next update
    // would still skip these columns.
    Conocer("FECHA");
    Conocer("CONCEPTO");
    if (completo) {
        FTipoPago = ds.FieldByName("TIPOPAGO").AsString();
        const std::string estado = rtl::Trim(ds.FieldByName("ESTADO").AsString());
        // A blank state is kept as '\0', which Insertar and Actualizar turn back into empty text.
        FEstado = estado.empty() ? '\0' : estado[0];
        FRemesado = rtl::Trim(ds.FieldByName("REMESADO").AsString()) == "S";
        FContabilizado = rtl::Trim(ds.FieldByName("CONTABILIZADO").AsString()) == "S";
        FDevuelto = rtl::Trim(ds.FieldByName("DEVUELTO").AsString()) == "S";
        FReferencia = ds.FieldByName("REFERENCIA").AsString();
        for (const char* c : {"TIPOPAGO", "ESTADO", "CONTABILIZADO", "DEVUELTO", "REFERENCIA"}) Conocer(c);
    } else {
        MarcarNoLeidas({"TIPOPAGO", "ESTADO", "CONTABILIZADO", "DEVUELTO", "REFERENCIA"});
    }
    if (completo) {
        // The salesperson's column depends on the caller's query, hence FindField, which allows
        // for its absence. MOV_VENDEDOR_ wins when both are there. A column that is present counts
        // as read even when it is null; if neither is present, as with the list of ColumnasVista,
        // an update leaves the stored salesperson alone.
        db::Field* movVendedor = ds.FindField("MOV_VENDEDOR_");
        db::Field* vendedor = ds.FindField("VENDEDOR_");
        if (movVendedor) {
            if (!movVendedor->IsNull()) FVendedor->SetVendedor(rtl::Trim(movVendedor->AsString()));
            Conocer("VENDEDOR_");
        } else if (vendedor) {
            if (!vendedor->IsNull()) FVendedor->SetVendedor(rtl::Trim(vendedor->AsString()));
            Conocer("VENDEDOR_");
        } else {
            MarcarNoLeidas({"VENDEDOR_"});
        }
    } else {
        MarcarNoLeidas({"VENDEDOR_"});
    }
    if (db::Field* cid = ds.FindField("CID")) FCID = cid->AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

void TVencimiento::LeerDeDataSet(db::Query& ds) { LeerComun(ds, true); }

// The id must be settled first, because the rows that follow are tied to it. The VENCIMIENTO row
// goes in before the movement and the kind's row that refer to it.
int TVencimiento::Insertar(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    // The helper query shares the statement's transaction, so the search also sees due dates
    // inserted earlier in it and not yet committed. A zero id skips the existence check.
    if (FId == 0 || Existe(q)) FId = SiguienteCodigo(q).AsInteger();
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO VENCIMIENTO (VENCIMIENTO_,TIPO,FECHA,CONCEPTO,IMPORTE,ESTADO,REMESADO,TIPOPAGO,CONTABILIZADO,"
                "REFERENCIA,DEVUELTO, VENDEDOR_) VALUES (:VENCIMIENTO_,:TIPO,:FECHA,:CONCEPTO,:IMPORTE,:ESTADO,:REMESADO,"
                ":TIPOPAGO,:CONTABILIZADO,:REFERENCIA,:DEVUELTO, :VENDEDOR_)");
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    s.ParamByName("TIPO").SetString(std::string(1, GetTipo()));
    s.ParamByName("FECHA").SetDate(FFecha);
    s.ParamByName("CONCEPTO").SetString(FConcepto);
    s.ParamByName("IMPORTE").SetFloat(FImporte);
    CamposBD::TextoONulo(s.ParamByName("ESTADO"), FEstado ? std::string(1, FEstado) : std::string());
    s.ParamByName("REMESADO").SetString(CamposBD::SN(FRemesado));
    s.ParamByName("TIPOPAGO").SetString(FTipoPago);
    s.ParamByName("CONTABILIZADO").SetString(CamposBD::SN(FContabilizado));
    s.ParamByName("REFERENCIA").SetString(FReferencia);
    s.ParamByName("DEVUELTO").SetString(CamposBD::SN(FDevuelto));
    CamposBD::TextoONulo(s.ParamByName("VENDEDOR_"), FVendedor->GetVendedor());
    s.ExecQuery();

    // Movements held from before are dropped, not stored: a new due date starts with one movement,
    // built from the date, concept and amount just written.
    LiberarMovimientos();
    TMovimientoCartera& primero = AnadirMovimiento(CrearPrimerMovimiento());
    primero.Insertar(s);

    const int filas = InsertarTipo(s);
    // The insert wrote the fields as they stand, so no column counts as unread any more and a
    // later update may write them all.
    FNoLeidas.clear();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Builds the SET list from the columns not marked in FNoLeidas. After a partial load it is
// "TIPO=:TIPO,FECHA=:FECHA,CONCEPTO=:CONCEPTO,IMPORTE=:IMPORTE". The loads here never mark TIPO or
// IMPORTE, so they leave the list with something to set.
int TVencimiento::Actualizar(db::Statement& s) {
    struct Columna {
        const char* nombre;
        std::function<void(db::Param&)> valor;
    };
    // A new updatable column needs its entry here and, if some load can miss it, its name in the
    // lists of LeerComun and a Conocer in its setter. The functions capture by reference and run
    // before this method returns.
    const std::vector<Columna> columnas = {
        {"TIPO", [&](db::Param& p) { p.SetString(std::string(1, GetTipo())); }},
        {"FECHA", [&](db::Param& p) { p.SetDate(FFecha); }},
        {"CONCEPTO", [&](db::Param& p) { p.SetString(FConcepto); }},
        {"IMPORTE", [&](db::Param& p) { p.SetFloat(FImporte); }},
        {"ESTADO", [&](db::Param& p) { CamposBD::TextoONulo(p, FEstado ? std::string(1, FEstado) : std::string()); }},
        {"TIPOPAGO", [&](db::Param& p) { p.SetString(FTipoPago); }},
        {"CONTABILIZADO", [&](db::Param& p) { p.SetString(CamposBD::SN(FContabilizado)); }},
        {"REFERENCIA", [&](db::Param& p) { p.SetString(FReferencia); }},
        {"DEVUELTO", [&](db::Param& p) { p.SetString(CamposBD::SN(FDevuelto)); }},
        {"VENDEDOR_", [&](db::Param& p) { CamposBD::TextoONulo(p, FVendedor->GetVendedor()); }},
    };
    std::string sets;
    for (const auto& c : columnas) {
        if (FNoLeidas.count(c.nombre)) continue;
        if (!sets.empty()) sets += ",";
        sets += std::string(c.nombre) + "=:" + c.nombre;
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE VENCIMIENTO SET " + sets + " WHERE VENCIMIENTO_=:VENCIMIENTO_");
    // Must skip the same columns as the loop above, since the text has no parameter for a skipped
    // one.
    for (const auto& c : columnas)
        if (!FNoLeidas.count(c.nombre)) c.valor(s.ParamByName(c.nombre));
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Makes no checks of its own; the refusals are in Eliminar. It need not know the kind: the deletes
// on the other kinds' tables simply match no row.
int TVencimiento::EliminarFilas(db::Statement& s, int32_t id) {
    // The order matters twice: the dependent rows go before the VENCIMIENTO row they refer to, and
    // that delete stays last because the result is the row count of the last statement run.
    static const char* const dependientes[] = {
        "DELETE FROM REFERENCIASVTO WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM VENCIMIENTOPAGO WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM VENCIMIENTOTPV WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM VTOANTICOBRO WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM VTOANTIPAGO WHERE VENCIMIENTO_=:VENCIMIENTO_",
        "DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_=:VENCIMIENTO_",
    };
    for (const char* sql : dependientes) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add(sql);
        s.ParamByName("VENCIMIENTO_").SetInteger(id);
        s.ExecQuery();
    }
    return static_cast<int>(s.RowsAffected());
}

// The kind's refusals come first and the first refusal ends the call, so the user sees one warning
// at most. The checks use the fields held in memory, not the stored row, so the due date has to be
// loaded beforehand.
int TVencimiento::Eliminar(db::Statement& s) {
    if (!PuedeEliminar()) return 0;
    // Id 42 appears in the warnings as "0000042".
    const std::string id = UCartera::Rellenar(FId, 7);
    if (FRemesado) {
        UCartera::Avisar("Eliminar vencimiento", "No se puede eliminar un vencimiento remesado (" + id + ")");
        return 0;
    }
    if (FContabilizado) {
        UCartera::Avisar("Eliminar vencimiento", "No se puede eliminar un vencimiento contabilizado (" + id + ")");
        return 0;
    }
    const int filas = EliminarFilas(s, FId);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Stays 0 for a kind that does not number its instalments; a kind that does overrides it, usually
// through PrimerNumeroLibre.
int32_t TVencimiento::SiguienteNumero(db::Query&) { return 0; }

// The text must give the numbers in its first column in ascending order and have the parameters
// serie_ and factura_; caja_ is optional. Stored numbers 1, 2 and 4 give 3, and no rows give 1.
int32_t TVencimiento::PrimerNumeroLibre(db::Query& q, const std::string& sql, int32_t serie, int32_t factura,
                                        int32_t caja) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.ParamByName("serie_").SetInteger(serie);
    q.ParamByName("factura_").SetInteger(factura);
    if (q.HasParam("caja_")) q.ParamByName("caja_").SetInteger(caja);
    // The limit is the largest value FNumero, a uint16_t, can hold.
    return static_cast<int32_t>(UCartera::PrimerHueco(q, 65535));
}

// The whole amount goes on the side that opens the debt, so a sales due date of 120.50 starts with
// a debit of 120.50 and that is its balance. The owner is set here as well because a caller may
// use the movement without adding it to the list.
std::unique_ptr<TMovimientoCartera> TVencimiento::CrearPrimerMovimiento() {
    auto m = CrearMovimiento();
    m->SetFecha(FFecha);
    m->SetTexto(FConcepto);
    m->SetNumero(1);
    m->SetContrapartida("");
    m->SetVencimiento(this);
    if (EsCliente()) m->SetDebe(FImporte);
    else m->SetHaber(FImporte);
    return m;
}

// Positive means still owed on either side: a customer with debit 100 and credit 40 gives 60, and
// so does a supplier with debit 40 and credit 100. It reads the stored movements, not the held
// list.
double TVencimiento::Saldo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT SUM(DEBE) as suma_debe, SUM(HABER) AS suma_haber");
    q.SQL().Add("FROM MOVIMIENTOCARTERA");
    q.SQL().Add("WHERE VENCIMIENTO_=:VENCIMIENTO_");
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.Open();
    q.First();
    // Rounding both sums to cents removes the noise of adding floating-point amounts before they
    // are subtracted.
    const double debe = Ustringsutils::Redondear(q.FieldByName("suma_debe").AsFloat(), 2);
    const double haber = Ustringsutils::Redondear(q.FieldByName("suma_haber").AsFloat(), 2);
    q.Close();
    return EsCliente() ? debe - haber : haber - debe;
}

// TIPO_ holds the side, not the kind: an advance of kind A is looked for under 'C' with SUBTIPO
// 'A', and one of kind B under 'P' with SUBTIPO 'A'. Number 1 stays because it is the movement
// that books the original amount.
int TVencimiento::EliminarMovimientosPosteriores(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    std::string sql = std::string("DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='") + (EsCliente() ? "C" : "P") +
                      "' AND VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1";
    if (GetTipo() == 'T') sql += " AND SUBTIPO='T'";
    if (GetTipo() == 'A' || GetTipo() == 'B') sql += " AND SUBTIPO='A'";
    s.SQL().Add(sql);
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}

// Destroys the held movements, so references obtained from AnadirMovimiento or GetMovimientos must
// not be used afterwards. The stored rows are untouched.
int TVencimiento::LiberarMovimientos() {
    const int n = static_cast<int>(FMovimientos.size());
    FMovimientos.clear();
    return n;
}

// Replaces the held list, so loading twice does not duplicate movements. The outer join keeps a
// movement whose concept has no row in CONCEPTOCARTERA.
int TVencimiento::CargarMovimientos(db::Query& q) {
    LiberarMovimientos();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM MOVIMIENTOCARTERA M ");
    q.SQL().Add("LEFT OUTER JOIN CONCEPTOCARTERA C ");
    q.SQL().Add("ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ ");
    q.SQL().Add("WHERE M.VENCIMIENTO_=:VENCIMIENTO_");
    q.SQL().Add("ORDER BY NUMERO ASC;");
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.Open();
    const int filas = q.RecordCount();
    // The movement joins the list before it reads its row, so it already has its owner while
    // reading.
    for (q.First(); !q.Eof(); q.Next()) AnadirMovimiento(CrearMovimiento()).LeerDeDataSet(q);
    q.Close();
    return filas;
}

bool TVencimiento::EstaLiquidado(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT SUM(DEBE) AS DEBE, SUM(HABER) AS HABER");
    q.SQL().Add("FROM MOVIMIENTOCARTERA");
    q.SQL().Add("WHERE VENCIMIENTO_=:VENCIMIENTO_");
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.Open();
    q.First();
    // SUM gives null when there is nothing to add. Without this test a due date with no movements
    // could compare as zero against zero and pass for settled.
    const bool hay = !q.FieldByName("DEBE").IsNull() && !q.FieldByName("HABER").IsNull();
    const bool liquidado =
        hay && UCartera::MismoImporte(q.FieldByName("DEBE").AsFloat(), q.FieldByName("HABER").AsFloat());
    q.Close();
    return liquidado;
}

void TVencimiento::UsosNotasLeidos(const std::string& es, bool nulo, double suma) {
    FUsosNotas = {true, es, nulo, suma};
}

// Starts from the amount in memory, so the due date must be loaded: 500 with 120 taken leaves 380.
// A null sum means no use at all and leaves the whole amount.
double TVencimiento::ObtenerImportePendiente(db::Query& q, bool soloFacturas) {
    const std::string lado = Lado();
    if (lado.empty()) return FImporte;
    // Taking the held sum also empties it, even when this call asks for invoices or the side
    // differs and the query runs after all. An old sum therefore cannot answer a later call.
    const TUsosNotas leidos = std::exchange(FUsosNotas, TUsosNotas{});
    if (!soloFacturas && leidos.leidos && leidos.es == lado) return leidos.nulo ? FImporte : FImporte - leidos.suma;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT SUM(IMPORTE_REF) AS SUMA");
    q.SQL().Add("FROM REFERENCIASVTO ");
    q.SQL().Add("WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES=:ES");
    // A reference with an invoice number counts as an invoice's use and one without it as a
    // delivery note's, so the two sums never share a row.
    q.SQL().Add(soloFacturas ? "AND FACTURA_REF IS NOT NULL" : "AND FACTURA_REF IS NULL");
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.ParamByName("ES").SetString(lado);
    q.Open();
    q.First();
    const bool nulo = q.FieldByName("SUMA").IsNull();
    const double suma = q.FieldByName("SUMA").AsFloat();
    q.Close();
    return nulo ? FImporte : FImporte - suma;
}

// A document number takes precedence over an invoice number. With neither above zero, the sum
// covers every reference to that series on the given side.
double TVencimiento::ObtenerImporteUsado(db::Query& q, int32_t tipoDoc, int32_t serie, int32_t numDoc, int32_t factura,
                                         const std::string& es) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT SUM(IMPORTE_REF) AS SUMA_USADO ");
    q.SQL().Add("FROM REFERENCIASVTO WHERE ");
    q.SQL().Add("VENCIMIENTO_=:VENCIMIENTO_ AND SERIE_REF=:SERIEDOC AND ES=:ES ");
    if (numDoc > 0) q.SQL().Add("AND TIPO_REF=:TIPODOC AND NUMDOC_REF=:NUMDOC ");
    else if (factura > 0) q.SQL().Add("AND FACTURA_REF=:FACTURA ");
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.ParamByName("SERIEDOC").SetInteger(serie);
    q.ParamByName("ES").SetString(es);
    // Follows the same conditions as the text above, because those parameters exist only in the
    // branch that was added.
    if (numDoc > 0) {
        q.ParamByName("TIPODOC").SetInteger(tipoDoc);
        q.ParamByName("NUMDOC").SetInteger(numDoc);
    } else if (factura > 0) {
        q.ParamByName("FACTURA").SetInteger(factura);
    }
    q.Open();
    q.First();
    const double suma = q.FieldByName("SUMA_USADO").AsFloat();
    q.Close();
    return suma;
}

// Does nothing while the held list is empty, so the movements must have been loaded or inserted
// first.
void TVencimiento::AplicarAnticipo(db::Query& q, const TMovimientoCartera& pago, double importe) {
    if (FMovimientos.empty()) return;
    auto m = CrearMovimiento();
    m->SetVencimiento(this);
    m->SetNumero(m->SiguienteNumero(q));
    m->SetFecha(pago.GetFecha());
    m->SetCodigoConcepto(pago.GetCodigoConcepto());
    m->SetTexto(pago.GetTexto());
    m->SetContrapartida(pago.GetContrapartida());
    m->SetImporte(importe);
    // These two fields point back to the advance's payment movement by its due date and number; 0
    // stands for a payment without an owner.
    m->SetVtoRef(pago.GetVencimiento() ? pago.GetVencimiento()->GetId() : 0);
    m->SetNumRef(pago.GetNumero());
    m->SetSubtipo('F');
    TMovimientoCartera& nuevo = AnadirMovimiento(std::move(m));
    // The statement works in the query's transaction, so EstaLiquidado below counts the movement
    // just inserted. Checking before that insert would miss the payment that settles the debt.
    db::Statement s(q.GetDatabase(), q.GetTransaction());
    nuevo.Insertar(s);
    if (EstaLiquidado(q)) MarcarPagado(s);
}

// The kind's function runs while the cursor is still on the row, so it can read its extra columns.
// With no row the function is not called, the fields keep their values and the result is 0.
int TVencimiento::CargarFila(db::Query& q, bool completo, const std::function<void(db::Query&)>& alLeer) {
    q.ParamByName("VENCIMIENTO_").SetInteger(FId);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerComun(q, completo);
        alLeer(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Paid is tested first, so a paid due date with an invoice gives a single warning. Any letter but
// 'S' counts as unpaid, including '\0'.
bool TVencimiento::PuedeEliminarFactura(const char* titulo, const char* palabra, char pagado) {
    const std::string id = UCartera::Rellenar(FId, 7);
    if (pagado == 'S') {
        UCartera::Avisar(titulo, std::string("No se puede eliminar un vencimiento ") + palabra + " (" + id + ")");
        return false;
    }
    // A borrowed document blocks the delete just as an owned one does. Series 3 and number 125
    // read as "0003/0000125".
    if (FDocumento) {
        UCartera::Avisar(titulo, "No se puede eliminar el vencimiento " + id + ".\r\nEstá asociado a la factura " +
                                     UCartera::Rellenar(FDocumento->Serie, 4) + "/" +
                                     UCartera::Rellenar(FDocumento->Numero, 7));
        return false;
    }
    return true;
}

// The text must contain the parameter named by `columna` as well as :VENCIMIENTO_. A result of 0
// means the kind's table has no row for this id.
int TVencimiento::GuardarPagado(db::Statement& s, const char* sql, const char* columna, char letra) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(sql);
    CamposBD::TextoONulo(s.ParamByName(columna), letra ? std::string(1, letra) : std::string());
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    s.ExecQuery();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return static_cast<int>(s.RowsAffected());
}

// Ends in a comma, so the caller has to add at least one column of its own before FROM, and must
// give the view the alias VTO.
const char* TVencimiento::ColumnasVista() {
    return "SELECT VTO.VENCIMIENTO_, VTO.TIPO, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, VTO.REMESADO, "
           "VTO.TIPOPAGO, VTO.REMESA_, VTO.SERIE_, VTO.FACTURA_, VTO.NUMERO, VTO.TERCERO_, VTO.NOMTERCERO, "
           "VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, VTO.REFERENCIA, VTO.DEVUELTO, VTO.CID,";
}

// The id is copied too, so the copy stands for the same stored row. Salesperson, movements and
// document are left as they are in the target.
void TVencimiento::CopiarCampos(const TVencimiento& o) {
    FId = o.FId;
    FFecha = o.FFecha;
    FNumero = o.FNumero;
    FConcepto = o.FConcepto;
    FImporte = o.FImporte;
    FTipoPago = o.FTipoPago;
    FEstado = o.FEstado;
    FRemesado = o.FRemesado;
    FContabilizado = o.FContabilizado;
    FReferencia = o.FReferencia;
    FDevuelto = o.FDevuelto;
    // The marks travel with the values; otherwise updating a copy would write defaults over
    // columns the source never read.
    FNoLeidas = o.FNoLeidas;
}
