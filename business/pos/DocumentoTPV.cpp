/*
 * Carries what the point-of-sale documents have in common: lines, totals, payment methods, due
 * date, database reads and writes, and the stock and rebates that follow from a sale. Derived
 * classes supply the table and number column names, the loading of lines and the statements of the
 * header, and call the helpers here to fill or bind the common columns. A document is located by
 * FNumero plus the series and till reached through FTurno, so these must be set before loading or
 * saving. GuardarEnTransaccion ties the pieces together: it gives back the goods of the stored
 * copy, saves this one and takes its goods. A mark in the transaction records whether the stock
 * has been moved, so that repeated calls do not move it twice.
 */
#include "business/pos/DocumentoTPV.h"

#include <climits>
#include <cmath>

#include "business/core/CamposBD.h"
#include "platform/rtl/Strings.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/Grupo.h"
#include "business/catalogue/MenuTPV.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/SubFamilia.h"
#include "business/promotions/Rapel.h"
#include "business/pos/Localizador.h"
#include "business/pos/RegistroTicketBai.h"
#include "business/receivables/Caja.h"
#include "business/receivables/DocumentoCartera.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

TDocumentoTPV::TDocumentoTPV() { FImportesFP = new TConjuntoImportesFP(); }

// The payment amounts are held by a plain pointer and owned here; the lines go through
// LimpiarLineas, as their owner is the vector.
TDocumentoTPV::~TDocumentoTPV() {
    LimpiarLineas();
    delete FImportesFP;
    FImportesFP = nullptr;
}

void TDocumentoTPV::LimpiarLineas() { FLineas.clear(); }

// Answers nullptr for a position out of range, and also for a slot that holds no line, so callers
// have to test the result.
TLineaVenta* TDocumentoTPV::GetLinea(int posicion) const {
    if (posicion < 0 || posicion >= static_cast<int>(FLineas.size())) return nullptr;
    return FLineas[static_cast<size_t>(posicion)].get();
}

// Counts the slots that hold a line, which may be fewer than the positions: with three slots and
// the middle one empty it answers 2, yet GetLinea(2) is still a line.
int TDocumentoTPV::GetNumLineas() const {
    int n = 0;
    for (const auto& l : FLineas)
        if (l) ++n;
    return n;
}

TLineaVenta& TDocumentoTPV::AgregarLinea(std::unique_ptr<TLineaVenta> linea) {
    return InsertarLinea(static_cast<int>(FLineas.size()), std::move(linea));
}

TLineaVenta& TDocumentoTPV::InsertarLinea(int posicion, std::unique_ptr<TLineaVenta> linea) {
    linea->Documento = this;
    linea->SetNumLin(posicion);
    auto it = FLineas.insert(FLineas.begin() + posicion, std::move(linea));
    for (size_t i = static_cast<size_t>(posicion) + 1; i < FLineas.size(); ++i)
        if (FLineas[i]) FLineas[i]->SetNumLin(static_cast<int32_t>(i));
    return **it;
}

// Hands the lines over and leaves the document empty. The lines still point to this document until
// PonerLineas, here or in another document, sets their owner again.
std::vector<std::unique_ptr<TLineaVenta>> TDocumentoTPV::TomarLineas() {
    std::vector<std::unique_ptr<TLineaVenta>> lineas;
    lineas.swap(FLineas);
    return lineas;
}

// Replaces the lines, destroying those held before, and makes the new ones belong here with
// numbers that match their slots; an empty slot still uses up its number.
void TDocumentoTPV::PonerLineas(std::vector<std::unique_ptr<TLineaVenta>> lineas) {
    FLineas = std::move(lineas);
    for (size_t i = 0; i < FLineas.size(); ++i)
        if (FLineas[i]) {
            FLineas[i]->Documento = this;
            FLineas[i]->SetNumLin(static_cast<int32_t>(i));
        }
}

int32_t TDocumentoTPV::GetSerieCodigo() const {
    // The series comes from the till of the shift, so FTurno must exist. The cast allows calling
    // GetCaja from a const method.
    return const_cast<TTurno&>(*FTurno).GetCaja().GetSerie().GetCodigo();
}

int32_t TDocumentoTPV::GetCajaCodigo() const { return const_cast<TTurno&>(*FTurno).GetCaja().GetCodigo(); }

// Refills the payment amounts from the rows of this document and answers how many there were. It
// takes over the query it is given: whatever was open in it is closed.
int TDocumentoTPV::CargarFormasPago(db::Query& q) {
    FImportesFP->Limpiar();
    const std::string t = TablaFormasPago();
    const std::string n = ColumnaNumero();
    q.Close();
    q.SQL().Clear();
    // The account stored with the document wins over the current one of the payment method, which
    // serves only when the stored one is NULL. The inner join leaves out rows whose payment method
    // no longer exists.
    q.SQL().Add("SELECT T.FORMAPAGO_,T.DESCFORMAPAGO AS DESCRIPCION, T.IMPORTE, COALESCE(T.CTACONTABLEFP, "
                "FP.CTACONTABLE) AS CTACONTABLE, FP.*");
    q.SQL().Add("FROM " + t + " T JOIN FORMAPAGO FP ON T.FORMAPAGO_=FP.FORMAPAGO_");
    q.SQL().Add("WHERE T.SERIE_=:SERIE_ AND T." + n + "=:" + n);
    // Brings the amounts back in the order in which InsertarFormasPago numbered them.
    q.SQL().Add("ORDER BY T.NUMERO ASC");
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.ParamByName(n).SetInteger(FNumero);
    q.Open();
    const int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) FImportesFP->AnadirImporte(q, q.FieldByName("IMPORTE").AsFloat());
    q.Close();
    return filas;
}

// Loads the due date of the document, if it has one. When there are several rows the first by
// number is kept, although the answer counts them all.
int TDocumentoTPV::CargarVencimiento(db::Query& q) {
    const std::string n = ColumnaNumero();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON V.VENCIMIENTO_=C.VENCIMIENTO_");
    q.SQL().Add("WHERE c.caja_=:CAJA_ and C.SERIE_=:SERIE_ AND C." + n + "=:" + n);
    q.SQL().Add("ORDER BY NUMERO ASC");
    q.ParamByName("CAJA_").SetInteger(GetCajaCodigo());
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.ParamByName(n).SetInteger(FNumero);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        auto vto = std::make_unique<TVencimientoTPV>();
        vto->LeerDeDataSet(q);
        vto->GetCliente().SetCodigo(q.FieldByName("CLIENTE_").AsInteger());
        // The due date needs a document behind it, so a light one is built with the identity and
        // dates of this one. Its class follows from the number column: TICKET_ means a ticket,
        // another name an invoice.
        auto carrier = std::make_unique<TDocumentoCartera>(
            std::string(ColumnaNumero()) == "TICKET_" ? TClaseDocumento::Ticket : TClaseDocumento::FacturaTPV);
        carrier->Serie = GetSerieCodigo();
        carrier->Numero = FNumero;
        carrier->Fecha = FFechaCierre;
        carrier->FechaApertura = FTurno->GetFechaApertura();
        vto->AdoptarDocumento(std::move(carrier));
        FVencimiento = std::move(vto);
    }
    q.Close();
    return filas;
}

// Applies the customer's percentage to base, tax and surcharge alike. With 10 %, a base of 200 and
// a tax of 42 become 180 and 37.8, with 20 as the discount. It works on the running sums, so it
// must run once after SumarLineas; a second run would discount the discounted amounts.
void TDocumentoTPV::DescuentoGlobal() {
    const double dto = FCliente.GetDto();
    if (dto == 0) {
        FPorDto = 0;
        FImporteDto = 0;
        return;
    }
    FPorDto = dto;
    // Taken before the next line lowers the base; afterwards it would give 18 instead of 20 in a
    // 10 % discount on 200.
    FImporteDto = FSubtotal * dto / 100;
    FSubtotal -= FSubtotal * dto / 100;
    FCuantiaIva -= FCuantiaIva * dto / 100;
    FCuantiaRecargo -= FCuantiaRecargo * dto / 100;
}

// Rounds the total from the unrounded parts, then the taxes, and lets the base absorb the
// difference so that the three add up. With base 10.004 and tax 2.104 the total is 12.11 and the
// tax 2.10, so the base becomes 10.01; rounded by itself it would be 10.00 and the sum 12.10.
void TDocumentoTPV::TotalYRedondeo(bool conAPagar) {
    FTotal = FSubtotal + FCuantiaIva + FCuantiaRecargo;
    FTotal = Ustringsutils::Redondear(FTotal, 2);
    FCuantiaIva = Ustringsutils::Redondear(FCuantiaIva, 2);
    FCuantiaRecargo = Ustringsutils::Redondear(FCuantiaRecargo, 2);
    FSubtotal = FTotal - (FCuantiaIva + FCuantiaRecargo);
    if (conAPagar) FAPagar = FTotal - FBonificacion;
}

// A number below 1 means the document has no record. A failed load is reported as a warning and
// does not stop the reading of the document: FTicketBai stays empty while FIdTicketBai keeps its
// number.
void TDocumentoTPV::LeerTicketBai(db::Query& ds, db::Query& aux) {
    if (db::Field* f = ds.FindField("TICKETBAI_ID")) FIdTicketBai = f->AsInteger();
    FTicketBai.reset();
    if (FIdTicketBai < 1) return;
    try {
        // Loaded into a local object first, so a record that fails halfway is never kept.
        auto registro = std::make_unique<TRegistroTicketBai>();
        registro->SetCodigo(FIdTicketBai);
        registro->Cargar(aux);
        FTicketBai = std::move(registro);
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Warning("TicketBai", "No se ha podido leer el registro TicketBai " +
                                                        std::to_string(FIdTicketBai) + " de " + Descripcion() +
                                                        ": " + e.what());
    }
}

void TDocumentoTPV::LeerInicioCabecera(db::Query& ds) {
    // The number comes first because the loads of the dependent rows use FNumero as their key.
    FNumero = ds.FieldByName(ColumnaNumero()).AsInteger();
    FTurno->SetNumero(ds.FieldByName("TURNO").AsInteger());
    FVendedor.SetVendedor(ds.FieldByName("VENDEDOR_").AsString());
    FVendedor.SetNombre(ds.FieldByName("NOMVENDEDOR").AsString());
}

void TDocumentoTPV::LeerLocalizador(db::Query& ds) {
    FLocalizador->SetCodigo(ds.FieldByName("LOCALIZADOR").AsString());
    FLocalizador->SetTipo(ds.FieldByName("TIPOLOCALIZADOR").AsString());
    FLocalizador->SetNComensales(ds.FieldByName("NCOMENSALES").AsInteger());
}

// Takes the amounts as stored, without recalculating them from the lines, so a document read back
// shows the figures it was saved with.
void TDocumentoTPV::LeerImportes(db::Query& ds) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    FImporteDto = campo("IMPORTEDTO").AsFloat();
    FPorComiVendedor = campo("PORCOMI_VENDEDOR").AsFloat();
    FSubtotal = campo("BASE").AsFloat();
    FCuantiaIva = campo("CUANTIAIVA").AsFloat();
    FCuantiaRecargo = campo("CUANTIARECARGO").AsFloat();
    FTotal = campo("IMPORTETOTAL").AsFloat();
    FContado = campo("CONTADO").AsFloat();
    FCuenta = campo("CUENTA").AsFloat();
    FTarjeta = campo("TARJETA").AsFloat();
    FVale = campo("VALE").AsFloat();
}

void TDocumentoTPV::LeerDesglose(db::Query& ds) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    FBase1 = campo("BASE1").AsFloat();
    FBase2 = campo("BASE2").AsFloat();
    FBase3 = campo("BASE3").AsFloat();
    FBaseExenta = campo("BASEEXENTA").AsFloat();
    FImporteIva1 = campo("IMPORTEIVA1").AsFloat();
    FImporteIva2 = campo("IMPORTEIVA2").AsFloat();
    FImporteIva3 = campo("IMPORTEIVA3").AsFloat();
    FRecargo1 = campo("RECARGO1").AsFloat();
    FRecargo2 = campo("RECARGO2").AsFloat();
    FRecargo3 = campo("RECARGO3").AsFloat();
}

void TDocumentoTPV::LeerPie(db::Query& ds) {
    FBonificacion = ds.FieldByName("BONIFICACION").AsFloat();
    FAPagar = ds.FieldByName("APAGAR").AsFloat();
    // Only the text S counts as true; anything else reads as not synchronised.
    FSincronizado = ds.FieldByName("SINCRONIZADO").AsString() == "S";
    FObservaciones = ds.FieldByName("OBSERVACIONES").AsString();
    // The columns looked up with FindField may be missing from the table; the member then keeps
    // the value it had.
    if (db::Field* f = ds.FindField("NUMCOMANDA")) FNumComanda = f->AsInteger();
    if (db::Field* f = ds.FindField("REFERENCIA")) FReferencia = f->AsString();
    if (db::Field* f = ds.FindField("ID_TERMINAL")) FIdTerminal = f->AsString();
    if (db::Field* f = ds.FindField("HORAIMPCUENTA")) FHoraImpCuenta = f->AsDateTime();
    if (db::Field* f = ds.FindField("ID")) FId = f->AsString();
}

void TDocumentoTPV::LeerFidelizacionYPasarelas(db::Query& ds) {
    if (db::Field* f = ds.FindField("TFIDE_NUMERO_")) FNumTarjetaFidelizacion = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_MOV_PUNTOS")) FMovPuntosFidelizacion = f->AsInteger();
    if (db::Field* f = ds.FindField("TPVPC_CECABANK")) FTpvpcCecabank = f->AsString();
    if (db::Field* f = ds.FindField("TPVPC_REDSYS")) FTpvpcRedsys = f->AsString();
}

// Needs two different queries: ds must stay on the header row, since LeerTicketBai reads it at the
// end, while aux is closed and reopened by the loads in between.
void TDocumentoTPV::LeerDependientes(db::Query& ds, db::Query& aux) {
    LimpiarLineas();
    CargarLineas(aux);
    CargarVencimiento(aux);
    LeerTicketBai(ds, aux);
}

// Opens the header row by number and series and leaves the query open, so that the caller can read
// it; closing it is the caller's task.
int TDocumentoTPV::AbrirCabecera(db::Query& q) {
    const std::string n = ColumnaNumero();
    q.Close();
    q.SQL().SetText("SELECT * FROM " + std::string(TablaCabecera()) + " WHERE " + n + " = :" + n +
                    " AND SERIE_ = :SERIE_");
    q.ParamByName(n).SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.Open();
    return q.RecordCount();
}

// Reads the header, then the payment methods, and answers the number of header rows, 0 when the
// document does not exist. The payment methods are read in either case, which also clears amounts
// left from an earlier load.
int TDocumentoTPV::CargarCabecera(db::Query& q) {
    const int filas = AbrirCabecera(q);
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    // Reuses q and so closes the header; whatever is needed from that row must have been read by
    // now.
    CargarFormasPago(q);
    q.Close();
    if (filas > 0) {
        // An error caught by LeerProtegido surfaces here, once the query is closed and before the
        // document is marked as stored. Without this step a half-read document could later be
        // saved over the good one.
        ComprobarLectura();
        // What was read is a stored document: storing it again updates it.
        FNuevo = false;
        FModificado = false;
    }
    return filas;
}

bool TDocumentoTPV::ExisteCabecera(db::Query& q) {
    const int filas = AbrirCabecera(q);
    q.Close();
    return filas == 1;
}

// Finds the lowest gap in the numbers of the series. The statement must return them in its first
// column, ascending and without repeats, and take a parameter serie_. The numbers 0, 1, 2, 4 give
// 3; no rows give 1. The answer is also left in FNumero, but nothing reserves it in the database.
rtl::Variant TDocumentoTPV::PrimerNumeroLibreEn(db::Query& q, const std::string& sql) {
    q.Close();
    q.SQL().SetText(sql);
    q.ParamByName("serie_").SetInteger(GetSerieCodigo());
    q.Open();
    int32_t candidato = 1;
    // Leading zeros are passed over, as the count starts at 1.
    q.First();
    while (!q.Eof() && q.Fields(0).AsInteger() == 0) q.Next();
    // Row and candidate advance together while they match, and the first mismatch is the gap. The
    // limit keeps the candidate from overflowing.
    while (!q.Eof() && q.Fields(0).AsInteger() == candidato && candidato < INT32_MAX) {
        q.Next();
        ++candidato;
    }
    q.Close();
    FNumero = candidato;
    return rtl::Variant(static_cast<int64_t>(candidato));
}

// Starts the totals afresh from the lines and answers their gross sum. FTotal is left at 0: it is
// TotalYRedondeo that sets it, after DescuentoGlobal where there is a discount.
double TDocumentoTPV::SumarLineas(bool recalcular) {
    FSubtotal = 0;
    FCuantiaIva = 0;
    FCuantiaRecargo = 0;
    FTotal = 0;
    double bruto = 0;
    for (const auto& l : FLineas) {
        if (!l) continue;
        if (recalcular) l->CalcularImportes();
        FSubtotal += l->GetBase();
        FCuantiaIva += l->GetImporteIva();
        FCuantiaRecargo += l->GetImporteRecargo();
        bruto += l->GetImporteTotal();
    }
    return bruto;
}

// Runs a read and turns its exception into a report plus FErrorLectura, so the reader itself does
// not throw. Whoever needs to know must call ComprobarLectura afterwards.
void TDocumentoTPV::LeerProtegido(const std::function<void()>& lectura) {
    FErrorLectura.clear();
    try {
        lectura();
    } catch (const std::exception& e) {
        FErrorLectura = e.what();
        rtl::CurrentReporter().Error("Error", "No se ha podido leer " + Descripcion(), e.what());
    }
}

void TDocumentoTPV::ComprobarLectura() const {
    if (!FErrorLectura.empty())
        throw rtl::Exception("No se ha podido leer " + Descripcion() + ": " + FErrorLectura);
}

std::string TDocumentoTPV::Descripcion() const {
    return std::string(NombreDocumento()) + " " + std::to_string(GetSerieCodigo()) + "/" + std::to_string(FNumero);
}

// ------------------------------------------------------------------ storing

int32_t TDocumentoTPV::CajaLineas() const { return FCajaLineas > 0 ? FCajaLineas : GetCajaCodigo(); }

// Saves the document, its stock and its rebates in a transaction of its own: either everything is
// committed or nothing is. With nowait, a row locked by another transaction raises an error at
// once instead of holding up the till.
void TDocumentoTPV::GuardarEnTransaccion(db::Database& database) {
    db::Transaction tr(database, {"read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    // A rolled-back store leaves the document as new (or changed) as it
    // was, so that storing it again inserts it instead of updating nothing.
    const bool nuevo = FNuevo, modificado = FModificado;
    try {
        db::Statement s(database, tr);
        if (!FNuevo) {
            // The stored copy gives its goods back before this one replaces
            // it, so that the sale moves its stock once whatever it became.
            std::unique_ptr<TDocumentoTPV> guardado = NuevoDelMismoTipo();
            // Number, series and till are the whole key with which an empty document of the same
            // type finds its stored rows.
            guardado->SetNumero(FNumero);
            guardado->FTurno->GetCaja().GetSerie().SetCodigo(GetSerieCodigo());
            guardado->FTurno->GetCaja().SetCodigo(GetCajaCodigo());
            db::Query q(database, tr);
            // A document that is not stored has no row to update: its lines
            // and stock would belong to nothing.
            if (guardado->Cargar(q) == 0)
                throw rtl::Exception("No se puede actualizar " + Descripcion() + ": no existe");
            // This leaves the stock mark at "N". The mark goes by table, series and number, so it
            // is shared with this object and lets the later call take the goods again.
            guardado->CambiarStock(s, false, true);
        }
        Guardar(s);
        // The lines just written are the stored ones.
        CambiarStock(s, true, true);
        // The statement is closed before the transaction it works in ends.
        s.Close();
        tr.Commit();
    } catch (...) {
        if (tr.InTransaction()) tr.Rollback();
        // Saving may already have cleared these flags, as InsertarDependientes does, although the
        // rows have just been rolled back.
        FNuevo = nuevo;
        FModificado = modificado;
        throw;
    }
}

// The name written on the document itself comes first; without one, the customer's name is used.
const std::string& TDocumentoTPV::NombreClienteGuardado() const {
    return FNomCliente.empty() ? FCliente.GetNombre() : FNomCliente;
}

// Writes the lines with their slot position as number. An empty slot writes nothing but uses up
// its number, so stored and in-memory numbers agree; the answer is therefore the count of slots,
// not of lines written.
int TDocumentoTPV::GuardarLineasEn(db::Statement& s, TTablaLineasTPV tabla) {
    SetLineasGuardadas(0);
    int posicion = 0;
    for (auto& l : FLineas) {
        if (l) {
            l->Documento = this;
            l->SetNumLin(posicion);
            l->GuardarEnTabla(s, tabla);
        }
        ++posicion;
    }
    return posicion;
}

void TDocumentoTPV::VincularComunes(db::Statement& s) {
    // Each value is bound only if the statement has a parameter of that name, which lets
    // statements with different columns share this method. The price is that a misspelt name in
    // the SQL raises no error here.
    auto p = [&](const char* n) -> db::Param* { return s.HasParam(n) ? &s.ParamByName(n) : nullptr; };
    auto entero = [&](const char* n, int64_t v) { if (auto* x = p(n)) x->SetInteger(v); };
    auto real = [&](const char* n, double v) { if (auto* x = p(n)) x->SetFloat(v); };
    auto texto = [&](const char* n, const std::string& v) { if (auto* x = p(n)) x->SetString(v); };
    auto textoONulo = [&](const char* n, const std::string& v) {
        if (auto* x = p(n)) {
            if (rtl::Trim(v).empty()) x->SetNull();
            else x->SetString(v);
        }
    };
    if (!FLocalizador->GetCodigo().empty()) {
        texto("LOCALIZADOR", FLocalizador->GetCodigo());
        texto("TIPOLOCALIZADOR", FLocalizador->GetTipo());
        entero("NCOMENSALES", FLocalizador->GetNComensales());
    } else {
        // Without a locator code its type and the number of diners are stored as NULL too,
        // whatever they hold.
        for (const char* n : {"LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES"})
            if (auto* x = p(n)) x->SetNull();
    }
    real("PORDTO", FPorDto);
    real("IMPORTEDTO", FImporteDto);
    real("PORCOMI_VENDEDOR", FPorComiVendedor);
    real("BASE", FSubtotal);
    real("CUANTIAIVA", FCuantiaIva);
    real("CUANTIARECARGO", FCuantiaRecargo);
    real("IMPORTETOTAL", FTotal);
    real("CONTADO", FContado);
    real("CUENTA", FCuenta);
    real("TARJETA", FTarjeta);
    real("VALE", FVale);
    real("BASE1", FBase1);
    real("BASE2", FBase2);
    real("BASE3", FBase3);
    real("BASEEXENTA", FBaseExenta);
    real("IMPORTEIVA1", FImporteIva1);
    real("IMPORTEIVA2", FImporteIva2);
    real("IMPORTEIVA3", FImporteIva3);
    real("RECARGO1", FRecargo1);
    real("RECARGO2", FRecargo2);
    real("RECARGO3", FRecargo3);
    real("CAMBIO", FCambio);
    textoONulo("ID_TERMINAL", FIdTerminal);
    textoONulo("ID", FId);
    if (auto* x = p("HORAIMPCUENTA")) {
        // A value whose date part is zero counts as not set: 0.5, noon without a date, is stored
        // as NULL.
        if (std::trunc(FHoraImpCuenta) != 0) x->SetDateTime(FHoraImpCuenta);
        else x->SetNull();
    }
}

// Writes what hangs from a new document and marks it as stored. Should a later step fail,
// GuardarEnTransaccion sets the two flags back.
void TDocumentoTPV::InsertarDependientes(db::Statement& s) {
    GuardarLineas(s);
    GuardarVencimiento(s);
    InsertarFormasPago(s);
    FNuevo = false;
    FModificado = false;
    NotificarCambio();
}

// Replaces the dependent rows by deleting the old and inserting the current ones, instead of
// comparing them. EliminarVencimientos throws when something has been collected, so an exception
// here must lead to a rollback, or the lines and payments already replaced would stay.
void TDocumentoTPV::ReemplazarDependientes(db::Statement& s) {
    EliminarLineas(s);
    GuardarLineas(s);
    EliminarFormasPago(s);
    InsertarFormasPago(s);
    EliminarVencimientos(s);
    // The old due date is dropped even when a new one follows, so a document with nothing on
    // account does not keep one in memory. If the amount on account goes from 50 to 30, the
    // customer's balance falls by 50 with the deletion and rises by 30 with the new due date.
    FVencimiento.reset();
    if (FCuenta != 0) {
        CrearVencimiento(FCuenta);
        GuardarVencimiento(s);
    }
}

// Answers true when the deletion has to be refused, after warning the user; false lets the caller
// go on.
bool TDocumentoTPV::RechazarEliminar(db::Statement& s, const char* titulo) {
    // Works in the transaction of the statement, so it also sees changes not yet committed there.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (!TieneVencimientosCobrados(q)) return false;
    rtl::CurrentReporter().Warning(titulo, std::string("No se puede eliminar ") + NombreDocumento() + " " +
                                               Ustringsutils::RellenarCeros(std::to_string(GetSerieCodigo()), 4) +
                                               "/" + Ustringsutils::RellenarCeros(std::to_string(FNumero), 7) +
                                               " ya que tiene vencimientos cobrados y/o remesados");
    return true;
}

// Writes one row per payment amount, numbered from 0, and answers how many were written. It
// deletes nothing: when a document is replaced, EliminarFormasPago has to run before it.
int TDocumentoTPV::InsertarFormasPago(db::Statement& s) {
    const std::string t = TablaFormasPago();
    const std::string n = ColumnaNumero();
    int numero = 0;
    for (const auto& item : FImportesFP->GetItems()) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO " + t + " (SERIE_, " + n + ", NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, " +
                    "IMPORTE) VALUES (:SERIE_, :" + n + ", :NUMERO, :FORMAPAGO_, :DESCFORMAPAGO, :CTACONTABLEFP, " +
                    ":IMPORTE)");
        s.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
        s.ParamByName(n).SetInteger(FNumero);
        s.ParamByName("NUMERO").SetInteger(numero++);
        s.ParamByName("FORMAPAGO_").SetInteger(item->FormaPago->GetCodigo());
        // Description and account are copied into the row, so later changes to the payment method
        // do not alter this document. A blank account goes in as NULL, which makes
        // CargarFormasPago fall back on the current one.
        s.ParamByName("DESCFORMAPAGO").SetString(item->FormaPago->GetDescripcion());
        CamposBD::TextoONulo(s.ParamByName("CTACONTABLEFP"), rtl::Trim(item->FormaPago->GetCtaContable()));
        s.ParamByName("IMPORTE").SetFloat(item->Importe);
        s.ExecQuery();
        s.Close();
    }
    return numero;
}

void TDocumentoTPV::EliminarFormasPago(db::Statement& s) {
    const std::string n = ColumnaNumero();
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM " + std::string(TablaFormasPago()) + " WHERE SERIE_=:SERIE_ AND " + n + "=:" + n);
    s.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    s.ParamByName(n).SetInteger(FNumero);
    s.ExecQuery();
    s.Close();
}

// Builds in memory the due date for the amount left on account, falling due on the closing date
// itself. Nothing is stored until GuardarVencimiento.
void TDocumentoTPV::CrearVencimiento(double importe) {
    const bool ticket = std::string(ColumnaNumero()) == "TICKET_";
    auto carrier = std::make_unique<TDocumentoCartera>(ticket ? TClaseDocumento::Ticket : TClaseDocumento::FacturaTPV);
    carrier->Serie = GetSerieCodigo();
    carrier->Caja = GetCajaCodigo();
    carrier->Numero = FNumero;
    carrier->Cliente = FCliente.GetCodigo();
    carrier->Fecha = FFechaCierre;
    carrier->FechaApertura = FTurno->GetFechaApertura();
    auto vto = std::make_unique<TVencimientoTPV>();
    vto->AdoptarDocumento(std::move(carrier));
    vto->GetCliente().Asignar(FCliente);
    vto->SetImporte(importe);
    vto->SetFecha(FFechaCierre);
    vto->SetNumero(1);
    // Prefix, till, series and number padded with zeros: till 2, series 4 and number 123 give
    // "002/0004/0000123" after the prefix.
    vto->SetConcepto(std::string(PrefijoVencimiento()) +
                     Ustringsutils::RellenarCeros(std::to_string(GetCajaCodigo()), 3) + "/" +
                     Ustringsutils::RellenarCeros(std::to_string(GetSerieCodigo()), 4) + "/" +
                     Ustringsutils::RellenarCeros(std::to_string(FNumero), 7));
    FVencimiento = std::move(vto);
}

namespace {

// Moves the customer's stored debit, credit and balance by the amounts
// given, from the values the row holds now (another till may have charged
// the customer since the document was opened), and answers the stored
// debit and balance afterwards.
void MoverSaldo(db::Statement& s, int32_t cliente, double debe, double haber, double& debeFinal, double& saldoFinal) {
    s.Close();
    s.SQL().Clear();
    // Added up inside the database, so the charge of another till is not lost. COALESCE is needed
    // because NULL plus an amount is NULL, and the balance would stay empty for ever.
    s.SQL().Add("UPDATE CLIENTE SET DEBE = COALESCE(DEBE, 0) + :DEBE, HABER = COALESCE(HABER, 0) + :HABER, "
                "SALDO = COALESCE(SALDO, 0) + :SALDO WHERE CLIENTE_ = :CLIENTE_");
    s.ParamByName("DEBE").SetFloat(debe);
    s.ParamByName("HABER").SetFloat(haber);
    s.ParamByName("SALDO").SetFloat(debe - haber);
    s.ParamByName("CLIENTE_").SetInteger(cliente);
    s.ExecQuery();
    s.Close();
    db::Query q(s.GetDatabase(), s.GetTransaction());
    q.SQL().Add("SELECT DEBE, SALDO FROM CLIENTE WHERE CLIENTE_ = :CLIENTE_");
    q.ParamByName("CLIENTE_").SetInteger(cliente);
    q.Open();
    // A customer without a row gives 0 for both figures, and the update above has then changed
    // nothing.
    debeFinal = q.Eof() ? 0 : q.FieldByName("DEBE").AsFloat();
    saldoFinal = q.Eof() ? 0 : q.FieldByName("SALDO").AsFloat();
    q.Close();
}

}  // namespace

// Stores the due date and charges its amount to the customer as debit. FCliente takes the figures
// read back from the row, not its own plus the charge, as they may include movements made
// elsewhere. Without a due date it does nothing and answers 0.
int TDocumentoTPV::GuardarVencimiento(db::Statement& s) {
    if (!FVencimiento) return 0;
    const int filas = FVencimiento->Insertar(s);
    s.Close();
    const double cargo = FVencimiento->GetImporte();
    double debe = 0, saldo = 0;
    MoverSaldo(s, FCliente.GetCodigo(), cargo, 0, debe, saldo);
    FCliente.SetDebe(debe);
    FCliente.SetSaldo(saldo);
    return filas;
}

bool TDocumentoTPV::TieneVencimientosCobrados(db::Query& q) {
    const std::string n = ColumnaNumero();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT VT.VENCIMIENTO_");
    q.SQL().Add("FROM VENCIMIENTOTPV VT");
    q.SQL().Add("JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VT.VENCIMIENTO_");
    q.SQL().Add("WHERE (VT.SERIE_=:SERIE_ AND VT." + n + "=:" + n + " AND VT.CAJA_=:CAJA_) AND ");
    // Counts as collected a due date with a movement numbered above 1, and as remitted one with
    // REMESADO at S. Without movements MAX gives NULL, and the comparison does not hold.
    q.SQL().Add("(((SELECT MAX(MC.NUMERO) FROM MOVIMIENTOCARTERA MC WHERE MC.VENCIMIENTO_=VT.VENCIMIENTO_)>1) OR "
                "V.REMESADO='S')");
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.ParamByName(n).SetInteger(FNumero);
    q.ParamByName("CAJA_").SetInteger(GetCajaCodigo());
    q.Open();
    const bool hay = !q.Eof();
    q.Close();
    return hay;
}

// Deletes the due dates of the document and takes their debit and credit off the customers
// charged. It checks again for collected ones, even if RechazarEliminar was asked before, and
// throws before deleting anything.
void TDocumentoTPV::EliminarVencimientos(db::Statement& s) {
    const std::string n = ColumnaNumero();
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (TieneVencimientosCobrados(q))
        throw rtl::Exception("No se pueden borrar los vencimientos de " + Descripcion() +
                             " porque tiene vencimientos cobrados y/o remesados");
    q.Close();
    q.SQL().Clear();
    // The sums of the movements are read before the rows are deleted, since they are what has to
    // be taken off the customer.
    q.SQL().Add("SELECT VT.VENCIMIENTO_, VT.CLIENTE_, (SELECT SUM(M.DEBE) FROM MOVIMIENTOCARTERA M WHERE "
                "M.VENCIMIENTO_=VT.VENCIMIENTO_) AS DEBE, (SELECT SUM(M.HABER) FROM MOVIMIENTOCARTERA M WHERE "
                "M.VENCIMIENTO_=VT.VENCIMIENTO_) AS HABER");
    q.SQL().Add("FROM VENCIMIENTOTPV VT WHERE VT." + n + "=:" + n + " AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_");
    q.ParamByName(n).SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.ParamByName("CAJA_").SetInteger(GetCajaCodigo());
    q.Open();
    struct TVto {
        int32_t id, cliente;
        double debe, haber;
    };
    // The rows are copied into memory so that the query is closed before the deletions begin.
    std::vector<TVto> vtos;
    for (q.First(); !q.Eof(); q.Next())
        vtos.push_back({q.FieldByName("VENCIMIENTO_").AsInteger(), q.FieldByName("CLIENTE_").AsInteger(),
                        q.FieldByName("DEBE").AsFloat(), q.FieldByName("HABER").AsFloat()});
    q.Close();
    for (const TVto& v : vtos) {
        TVencimiento::EliminarFilas(s, v.id);
        s.Close();
        double debe = 0, saldo = 0;
        // Signs reversed: a due date with debit 50 and credit 0 lowers DEBE and SALDO by 50.
        MoverSaldo(s, v.cliente, -v.debe, -v.haber, debe, saldo);
        // The stored due date may belong to a customer other than the current one, if the customer
        // was changed since; then only the row in the database moves and FCliente stays as it is.
        if (v.cliente == FCliente.GetCodigo()) {
            FCliente.SetDebe(debe);
            FCliente.SetSaldo(saldo);
        }
    }
}

// ------------------------------------------------------------------ stock

namespace {

// The name under which a document's stock state is marked in the
// transaction: its table, series and number.
std::string ClaveStock(const char* tabla, int32_t serie, int32_t numero) {
    return std::string("STOCK ") + tabla + " " + std::to_string(serie) + "/" + std::to_string(numero);
}

}  // namespace

// The state is a mark of the transaction that moved the stock (never a
// context variable of the server, which allows some thousand per
// transaction and outlives a rollback that keeps the transaction): as many
// documents as the transaction stores, and forgotten with the work it
// describes, by a rollback of any kind or back to a savepoint.
std::string TDocumentoTPV::EstadoStock(db::Statement& s) {
    return s.GetTransaction().Mark(ClaveStock(TablaCabecera(), GetSerieCodigo(), FNumero));
}

// "S" stands for goods taken and "N" for goods given back; CambiarStock compares against the same
// two letters.
void TDocumentoTPV::MarcarStock(db::Statement& s, bool aplicado) {
    s.GetTransaction().SetMark(ClaveStock(TablaCabecera(), GetSerieCodigo(), FNumero), aplicado ? "S" : "N");
}

// Both public directions read the stored lines, not those in memory, when the document exists in
// the database.
int TDocumentoTPV::AplicarStock(db::Statement& s) { return CambiarStock(s, true, false); }

int TDocumentoTPV::RevertirStock(db::Statement& s) { return CambiarStock(s, false, false); }

// Takes the goods of the document or gives them back, together with its rebates, and answers 1 if
// it did so and 0 if the transaction already had it in that state. Pass lineasGuardadas as true
// only when the lines of this object are the stored ones, as GuardarEnTransaccion does; that
// spares the reload.
int TDocumentoTPV::CambiarStock(db::Statement& s, bool aplicar, bool lineasGuardadas) {
    if (EstadoStock(s) == (aplicar ? "S" : "N")) return 0;
    // A stored document moves the goods of its stored lines: this object may
    // be a copy read before another copy's save changed them. One that is
    // not stored has only the lines it holds.
    std::unique_ptr<TDocumentoTPV> guardado;
    if (!lineasGuardadas) {
        guardado = NuevoDelMismoTipo();
        guardado->SetNumero(FNumero);
        guardado->FTurno->GetCaja().GetSerie().SetCodigo(GetSerieCodigo());
        guardado->FTurno->GetCaja().SetCodigo(GetCajaCodigo());
        // MoverStock takes the warehouse from the till of the document it runs on, so the copy
        // needs that of this one.
        guardado->FTurno->GetCaja().GetAlmacen().SetCodigo(FTurno->GetCaja().GetAlmacen().GetCodigo());
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (guardado->Cargar(q) == 0) guardado.reset();
    }
    TDocumentoTPV& origen = guardado ? *guardado : *this;
    origen.MoverStock(s, aplicar ? 1 : -1);
    origen.Rapeles(s, aplicar);
    // Marked after both movements: if one of them throws, the transaction does not claim a change
    // that was not completed.
    MarcarStock(s, aplicar);
    NotificarCambio();
    return 1;
}

// Goes through what a line consumes: the article or its breakdown, its extras, the components of a
// composed article and the dishes of a menu. With signo 1 the goods leave the warehouse and with
// -1 they come back; a line with a negative quantity turns the direction round.
void TDocumentoTPV::MoverStock(db::Statement& s, double signo) {
    TAlmacen almacen;
    almacen.SetCodigo(FTurno->GetCaja().GetAlmacen().GetCodigo());
    db::Query q(s.GetDatabase(), s.GetTransaction());
    // One warehouse object serves the whole document; the article is lent to it for a single call
    // and removed afterwards.
    auto descontar = [&](TArticulo* articulo, double cantidad) {
        almacen.Articulo = articulo;
        almacen.DescontarStock(s, cantidad * signo);
        almacen.Articulo = nullptr;
    };
    auto extras = [&](const TArticulo& a, double cantidad) {
        for (int i = 0; i < a.GetNumExtras(); ++i) {
            const TExtraArticulo& e = *a.GetExtra(i);
            // Extras that are not articles have no stock to move.
            if (e.EsArticulo()) descontar(e.GetArticulo(), cantidad * e.Factor);
        }
    };
    for (auto& pl : FLineas) {
        if (!pl) continue;
        TLineaVenta& l = *pl;
        TArticulo& a = l.GetArticulo();
        const double cantidad = l.GetCantidad();
        TDesglose* v = a.GetDesgloses().GetSeleccionado();
        if (v) {
            if (v->SinValoresVariables() && !l.Compuesto) descontar(&a, cantidad * v->GetFactor());
            // A breakdown without a factor of its own uses that of the article.
            const double factor = v->GetFactor() != 0 ? v->GetFactor() : a.GetFactor();
            v->DescontarStock(s, almacen, cantidad * factor * signo);
        } else {
            // Articles measured in boxes move by the quantity as it stands; others are multiplied
            // by their factor. With quantity 2 and factor 0.5 that means 2 against 1.
            const bool porCajas = a.Magnitud && a.Magnitud->GetPorCajas();
            descontar(&a, porCajas ? cantidad : cantidad * a.GetFactor());
        }
        extras(a, cantidad);
        if (l.Compuesto)
            for (int i = 0; i < l.Compuesto->GetNumComponentes(); ++i) {
                TArticulo* c = l.Compuesto->GetComponente(i);
                // Each component moves by its own factor: 3 units of a composed article with a
                // component of factor 2 take 6 of that component.
                descontar(c, cantidad * c->GetFactor());
            }
        if (!l.Menu) continue;
        const double k = cantidad < 0 ? -1 : 1;
        for (int g = 0; g < l.Menu->GetNumGrupos(); ++g) {
            const TGrupo& grupo = *l.Menu->GetGrupo(g);
            for (int i = 0; i < grupo.GetNumArticulos(); ++i) {
                TArticulo& plato = *grupo.GetArticulo(i);
                descontar(&plato, k * plato.GetFactor());
                if (TDesglose* w = plato.GetDesgloses().GetSeleccionado())
                    w->DescontarStock(s, almacen, k * plato.GetFactor() * signo);
                if (plato.EsCombinado(q)) {
                    TCombinado combinado;
                    combinado.SetCodigo(plato.GetCodigo());
                    // The components of a combined dish are not in the line, so they are loaded by
                    // the code of the dish. A component takes its own factor times that of the
                    // dish: 2 and 0.5 make 1.
                    combinado.Cargar(q);
                    for (int c = 0; c < combinado.GetNumComponentes(); ++c) {
                        TArticulo* componente = combinado.GetComponente(c);
                        descontar(componente, k * componente->GetFactor() * plato.GetFactor());
                    }
                }
                extras(plato, k);
            }
        }
    }
}

// Looks for a rebate of the customer for each line, by article, family or subfamily and valid on
// the date of FechaRapel, and stores its code and generated amount in the line. Only the first row
// found is used.
void TDocumentoTPV::Rapeles(db::Statement& s, bool aplicar) {
    db::Query busqueda(s.GetDatabase(), s.GetTransaction());
    db::Query aux(s.GetDatabase(), s.GetTransaction());
    // Three separate handles, so that searching, loading and recalculating the rebate, and writing
    // the line do not disturb one another.
    db::Statement escritura(s.GetDatabase(), s.GetTransaction());
    for (auto& pl : FLineas) {
        if (!pl) continue;
        TLineaVenta& l = *pl;
        const TArticulo& a = l.GetArticulo();
        busqueda.Close();
        busqueda.SQL().Clear();
        busqueda.SQL().Add("SELECT * FROM RAPEL R");
        busqueda.SQL().Add("WHERE (CLIENTE_ = :CLIENTE_) ");
        busqueda.SQL().Add("AND (ARTICULO_ = :ARTICULO_ OR FAMILIA_ = :FAMILIA_ OR SUBFAMILIA_ = :SUBFAMILIA_) ");
        busqueda.SQL().Add("AND (FECHAINI <= :FECHA AND :FECHA <= FECHAFIN) ");
        busqueda.ParamByName("CLIENTE_").SetInteger(FCliente.GetCodigo());
        busqueda.ParamByName("ARTICULO_").SetString(a.GetCodigo());
        busqueda.ParamByName("FAMILIA_").SetString(a.Familia ? a.Familia->GetCodigo() : "");
        busqueda.ParamByName("SUBFAMILIA_").SetString(a.SubFamilia ? a.SubFamilia->GetCodigo() : "");
        busqueda.ParamByName("FECHA").SetDateTime(FechaRapel());
        busqueda.Open();
        if (busqueda.Eof()) {
            busqueda.Close();
            // A line without a rebate is left as it is and nothing is written for it.
            continue;
        }
        TRapel rapel;
        rapel.SetCodigo(busqueda.FieldByName("RAPEL_").AsInteger());
        busqueda.Close();
        double generado = 0;
        // If the rebate cannot be loaded its code is still noted on the line, with an amount of 0.
        if (rapel.Cargar(aux) > 0) {
            rapel.Recalcular(aux);
            generado = rapel.GetImporteGenerado();
        }
        // Reverting writes zeros, which unlinks the line from its rebate.
        l.SetRapelGenerado(aplicar ? generado : 0);
        l.SetRapelCodigo(aplicar ? rapel.GetCodigo() : 0);
        l.ActualizarRapel(escritura);
    }
}

// ------------------------------------------------------------------ single columns

int TDocumentoTPV::ActualizarCabecera(db::Statement& s, const std::string& asignaciones,
                                      const std::function<void(db::Statement&)>& vincular, bool conCaja) {
    // Updates some columns of the header row and answers the rows changed, 0 when the document is
    // not stored. The assignments go into the SQL as they come, so they must be fixed text with
    // parameters for the values. Those parameters must not be named like the number column, SERIE_
    // or CAJA_, which are bound here for the key.
    const std::string n = ColumnaNumero();
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE " + std::string(TablaCabecera()) + " SET " + asignaciones + " WHERE " + n + " = :" + n +
                (conCaja ? " AND CAJA_ = :CAJA_" : "") + " AND SERIE_ = :SERIE_");
    // The caller binds its values once the text is in place, since the parameters come from it.
    vincular(s);
    s.ParamByName(n).SetInteger(FNumero);
    s.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    if (conCaja) s.ParamByName("CAJA_").SetInteger(GetCajaCodigo());
    s.ExecQuery();
    // Read before the statement is closed.
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Stores the FValidado flag as it stands and nothing else; the till is part of the key here.
int TDocumentoTPV::Validar(db::Statement& s) {
    return ActualizarCabecera(
        s, "VALIDADO = :VALIDADO", [&](db::Statement& st) { st.ParamByName("VALIDADO").SetString(FValidado ? "S" : "N"); },
        true);
}

// Despite the name it takes no value: it writes FContado, which has to be set beforehand. The
// other single-column methods work the same way.
int TDocumentoTPV::SetContado(db::Statement& s) {
    return ActualizarCabecera(s, "CONTADO = :CONTADO",
                              [&](db::Statement& st) { st.ParamByName("CONTADO").SetFloat(FContado); });
}

int TDocumentoTPV::SetCambio(db::Statement& s) {
    // The remarks are saved along with the change, so edits to FObservaciones reach the database
    // through this call too.
    return ActualizarCabecera(s, "CAMBIO = :CAMBIO, OBSERVACIONES = :OBSERVACIONES", [&](db::Statement& st) {
        st.ParamByName("CAMBIO").SetFloat(FCambio);
        st.ParamByName("OBSERVACIONES").SetString(FObservaciones);
    });
}

int TDocumentoTPV::SetEnviadoEmail(db::Statement& s) {
    return ActualizarCabecera(s, "ENVIADO_EMAIL=:ENVIADO_EMAIL",
                              [&](db::Statement& st) { st.ParamByName("ENVIADO_EMAIL").SetString(FEnviadoEmail ? "S" : "N"); });
}

int TDocumentoTPV::GuardarIdTicketBai(db::Statement& s) {
    const bool ticket = std::string(TablaCabecera()) == "TICKET";
    return ActualizarCabecera(
        s, "TICKETBAI_ID = :TICKETBAI_ID",
        [&](db::Statement& st) {
            // The column is bound as a number for the TICKET table and as text for other tables,
            // so the type follows from the header table.
            if (ticket) st.ParamByName("TICKETBAI_ID").SetInteger(FIdTicketBai);
            else st.ParamByName("TICKETBAI_ID").SetString(std::to_string(FIdTicketBai));
        },
        true);
}
