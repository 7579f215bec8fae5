/*
 * Keeps an appointment in memory and moves it to and from its CITA row and its ARTCITA article
 * rows. The write paths share one column list and one parameter routine, while reading goes
 * through LeerDeDataSet, so a new column has to be added in all three places. The key FCita must
 * be set before any load, insert, update or delete, because each one binds it. Article rows are
 * handled by separate methods that reuse the caller's query or statement, so the CITA step always
 * closes it first. The new, modified and loaded flags are reset at the end of the main operations.
 */
#include "business/pos/Cita.h"

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/customers/Cliente.h"
#include "business/pos/EstadoCita.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"

// The customer, salesperson and state objects are created once and live as long as the
// appointment. The other methods dereference them without a check, so Limpiar empties them instead
// of replacing them.
TCita::TCita()
    : FCliente(std::make_unique<TCliente>()),
      FVendedor(std::make_unique<TVendedor>()),
      FEstado(std::make_unique<TEstadoCita>()) {
    FTabla = "CITA";
    FCamposClave = "cita_";
    FCodigoNumerico = true;
    FCaption = "Cita";
    FTipo = "CITA";
}

TCita::~TCita() { LimpiarArticulos(); }

// The attached objects are freed through LiberarAdjuntos while their article still exists; clear()
// then destroys the articles themselves. References obtained from GetArticulo are invalid
// afterwards.
void TCita::LimpiarArticulos() {
    for (auto& a : FArticulos) {
        if (a) TArticulo::LiberarAdjuntos(*a);
    }
    FArticulos.clear();
}

// The pointer must not be null, since GetArticulo and InsertarArticulos dereference it. The place
// in the list becomes the stored ORDEN.
void TCita::AgregarArticulo(std::unique_ptr<TArticulo> articulo) { FArticulos.push_back(std::move(articulo)); }

void TCita::Limpiar() {
    FCita = 0;
    FContacto.clear();
    FTelefono.clear();
    FEventId.clear();
    FEventCalendarId.clear();
    FFechaIni = 0;
    FFechaFin = 0;
    FEventSequence = 0;
    FEnviada = false;
    FEmail.clear();
    // Cleared as well, so that an object reused for the next appointment
    // stores nothing of the one before.
    FId.clear();
    FObservaciones.clear();
    FMotivoCancelacion.clear();
    FFianza = 0;
    FCliente->Limpiar();
    FVendedor->Limpiar();
    FEstado->Limpiar();
    LimpiarArticulos();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Walks the ordered keys beside a counter and stops at the first mismatch. With keys 1, 2, 4 the
// counter reaches 3, meets 4 and returns 3; with no rows it returns 1, and with 1, 2, 3 it returns
// 4. The text must give the key as its first column and without duplicates: 1, 1, 2 would stop at
// the second 1 and return 2.
int32_t TCita::PrimeraClaveLibre(db::Query& q, const std::string& texto) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(texto);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int32_t contador = 1;
    while (contador < 99999999 && !q.Eof() && q.Fields(0).AsInteger() == contador) {
        q.Next();
        ++contador;
    }
    q.Close();
    return contador;
}

// The number is only returned, not reserved or stored: FCita keeps its value until SetCita is
// called.
rtl::Variant TCita::SiguienteCodigo(db::Query& q) {
    return rtl::Variant(static_cast<int64_t>(PrimeraClaveLibre(q, "SELECT cita_ FROM cita WHERE cita_ >= 1 ORDER BY cita_ ASC")));
}

void TCita::LeerDeDataSet(db::Query& ds) {
    FCita = ds.FieldByName("cita_").AsInteger();
    FCliente->SetCodigo(ds.FieldByName("cliente_").AsInteger());
    FVendedor->SetVendedor(ds.FieldByName("vendedor_").AsString());
    FContacto = ds.FieldByName("contacto").AsString();
    FTelefono = ds.FieldByName("telefono").AsString();
    FFechaIni = ds.FieldByName("fecha_ini").AsDateTime();
    FFechaFin = ds.FieldByName("fecha_fin").AsDateTime();
    FEstado->SetEstado(ds.FieldByName("ESTADO_").AsInteger());
    if (FEstado->GetEstado() != 0) {
        // COLORESTADO is looked up with FindField because it is optional: a plain read of CITA may
        // not bring it, whereas the FieldByName columns are required.
        if (db::Field* color = ds.FindField("COLORESTADO")) FEstado->SetColor(color->AsInteger());
    }
    FEventId = ds.FieldByName("EventId").AsString();
    FEventCalendarId = ds.FieldByName("EventCalendarId").AsString();
    FEventSequence = ds.FieldByName("EventSequence").AsInteger();
    FEnviada = ds.FieldByName("enviada").AsString() == "S";
    FEmail = ds.FieldByName("email").AsString();
    FId = ds.FieldByName("id").AsString();
    FObservaciones = ds.FieldByName("observaciones").AsString();
    FMotivoCancelacion = ds.FieldByName("motivo_cancelacion").AsString();
    FFianza = ds.FieldByName("fianza").AsFloat();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Binds the key and every column of kColumnas by name, so the statement's text must already be in
// place. Insertar and Actualizar both rely on it.
void TCita::AsignarParametros(db::Statement& s) const {
    s.ParamByName("cita_").SetInteger(FCita);
    s.ParamByName("vendedor_").SetString(FVendedor->GetVendedor());
    s.ParamByName("cliente_").SetInteger(FCliente->GetCodigo());
    s.ParamByName("contacto").SetString(FContacto);
    s.ParamByName("telefono").SetString(FTelefono);
    s.ParamByName("fecha_ini").SetDateTime(FFechaIni);
    s.ParamByName("fecha_fin").SetDateTime(FFechaFin);
    // State 0 means that no state is chosen and is stored as NULL, not as a key 0.
    if (FEstado->GetEstado() != 0)
        s.ParamByName("estado_").SetInteger(FEstado->GetEstado());
    else
        s.ParamByName("estado_").SetNull();
    s.ParamByName("eventid").SetString(FEventId);
    s.ParamByName("eventcalendarid").SetString(FEventCalendarId);
    s.ParamByName("eventsequence").SetInteger(FEventSequence);
    s.ParamByName("enviada").SetString(FEnviada ? "S" : "N");
    s.ParamByName("email").SetString(FEmail);
    s.ParamByName("id").SetString(FId);
    s.ParamByName("observaciones").SetString(FObservaciones);
    s.ParamByName("motivo_cancelacion").SetString(FMotivoCancelacion);
    s.ParamByName("fianza").SetFloat(FFianza);
}

namespace {
// Each name serves both as column and as parameter, and needs its counterpart in
// AsignarParametros. The key cita_ is left out because Insertar adds it itself and Actualizar uses
// it only in the WHERE clause.
const char* const kColumnas[] = {"vendedor_", "cliente_",      "contacto",      "telefono", "fecha_ini",
                                 "fecha_fin", "estado_",       "eventid",       "eventcalendarid",
                                 "eventsequence", "enviada",   "email",         "id",
                                 "observaciones", "motivo_cancelacion", "fianza"};
}  // namespace

int TCita::Insertar(db::Statement& s) {
    // Both lists start with the key and grow in step, giving "cita_, vendedor_, ..." and ":cita_,
    // :vendedor_, ...", so columns and values stay aligned.
    std::string columnas = "cita_", valores = ":cita_";
    for (const char* c : kColumnas) {
        columnas += std::string(", ") + c;
        valores += std::string(", :") + c;
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO CITA (" + columnas + ") VALUES (" + valores + ")");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // Read before the statement is closed and reused for the articles; the result counts the CITA
    // row alone.
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    InsertarArticulos(s);
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TCita::Actualizar(db::Statement& s) {
    std::string asignaciones;
    // The separator is skipped for the first column: "vendedor_ = :vendedor_, cliente_ =
    // :cliente_, ...".
    for (const char* c : kColumnas) asignaciones += (asignaciones.empty() ? "" : ", ") + std::string(c) + " = :" + c;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CITA SET " + asignaciones + " WHERE cita_ = :cita_");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Article rows under no stored appointment would belong to nothing.
    if (filas == 0)
        throw rtl::Exception("No se puede actualizar la cita " + std::to_string(FCita) + ": no existe");
    // Replacing all article rows spares comparing old and new ones, and renumbers ORDEN from the
    // current list.
    EliminarArticulos(s);
    InsertarArticulos(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Only the stored rows go: the fields and the article list stay in memory. The result counts the
// CITA row, not the article rows.
int TCita::Eliminar(db::Statement& s) {
    EliminarArticulos(s);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM CITA WHERE cita_ = :cita_");
    s.ParamByName("cita_").SetInteger(FCita);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// A later Actualizar writes FEnviada back, so the field needs SetEnviadaValor as well if the new
// mark is to last.
int TCita::SetEnviada(db::Statement& s, bool enviada) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CITA SET enviada = :enviada WHERE cita_ = :cita_");
    s.ParamByName("enviada").SetString(enviada ? "S" : "N");
    s.ParamByName("cita_").SetInteger(FCita);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Only the stored mark: the appointment's own field keeps its value.
    return filas;
}

int TCita::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CITA WHERE cita_ = :cita_");
    q.ParamByName("cita_").SetInteger(FCita);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Without a row the fields and flags keep their earlier values, and the result of 0 is what
    // tells the caller. The article list is reloaded in either case.
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
    }
    const int filas = q.RecordCount();
    q.Close();
    CargarArticulos(q);
    return filas;
}

int TCita::CargarArticulos(db::Query& q) {
    LimpiarArticulos();
    // A second query on the same database and transaction loads each article, because q is still
    // in the middle of the ARTCITA rows.
    db::Query articulo(q.GetDatabase(), q.GetTransaction());
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM ARTCITA WHERE CITA_ = :cita_ ORDER BY ORDEN ASC, ARTICULO_ ASC");
    q.ParamByName("cita_").SetInteger(FCita);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    while (!q.Eof()) {
        std::unique_ptr<TArticulo> a = TArticulo::CrearConAdjuntos();
        // An article read part-way frees what it holds before the failure
        // goes on.
        try {
            a->SetCodigo(q.FieldByName("ARTICULO_").AsString());
            a->Cargar(articulo);
            // Set after Cargar, so that the wording and minutes booked for this appointment
            // prevail over what the article's own load put there.
            a->SetNombre(q.FieldByName("CONCEPTO").AsString());
            a->SetFactor(q.FieldByName("TIEMPO_MM").AsInteger());
            // The row keeps the variant's number (see InsertarArticulos), so
            // the variant is found by that number, not by its position.
            const int32_t desglose = q.FieldByName("DESGLOSE_").AsInteger();
            if (desglose != 0) a->GetDesgloses().Seleccionar(desglose);
        } catch (...) {
            // Destroying the unique_ptr alone would not release the attached objects. Articles
            // appended before the failure stay in the list.
            TArticulo::LiberarAdjuntos(*a);
            throw;
        }
        FArticulos.push_back(std::move(a));
        q.Next();
    }
    const int filas = q.RecordCount();
    q.Close();
    return filas;
}

int TCita::InsertarArticulos(db::Statement& s) {
    int filas = 0;
    for (size_t i = 0; i < FArticulos.size(); ++i) {
        const TArticulo& a = *FArticulos[i];
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO ARTCITA (cita_, articulo_, concepto, orden, tiempo_mm, desglose_) "
                    "VALUES (:cita_, :articulo_, :concepto, :orden, :tiempo_mm, :desglose_)");
        s.ParamByName("cita_").SetInteger(FCita);
        s.ParamByName("articulo_").SetString(a.GetCodigo());
        s.ParamByName("concepto").SetString(a.GetNombre());
        // The position comes from the list index, so three articles get 0, 1 and 2, the order in
        // which CargarArticulos reads them back.
        s.ParamByName("orden").SetInteger(static_cast<int64_t>(i));
        // The fraction is dropped, not rounded: a factor of 45.9 is stored as 45.
        s.ParamByName("tiempo_mm").SetInteger(static_cast<int64_t>(std::trunc(a.GetFactor())));
        if (const TDesglose* d = a.GetDesgloses().GetSeleccionado())
            s.ParamByName("desglose_").SetInteger(d->GetDesglose());
        else
            s.ParamByName("desglose_").SetNull();
        if (!s.Prepared()) s.Prepare();
        s.ExecQuery();
        filas += static_cast<int>(s.RowsAffected());
        s.Close();
    }
    return filas;
}

// Matches by appointment, so it removes rows whatever the list in memory holds; 0 is a normal
// result for an appointment without articles.
int TCita::EliminarArticulos(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM ARTCITA WHERE cita_ = :cita_");
    s.ParamByName("cita_").SetInteger(FCita);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}
