#pragma once
// An appointment of a customer with a salesperson (CITA, key CITA_): its
// start and end, contact, state, remarks, deposit, the calendar event it
// stands for and whether it was sent, and the articles (services) booked
// for it in their order (ARTCITA), each with its wording, its time in
// minutes and the chosen variant. Reads and writes go through the caller's
// query and statement; nothing commits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "platform/rtl/DateTime.h"

class TArticulo;
class TCliente;
class TVendedor;
class TEstadoCita;

class TCita : public TObjetoGestion {
public:
    TCita();
    ~TCita() override;
    TCita(const TCita&) = delete;
    TCita& operator=(const TCita&) = delete;

    // Back to a new appointment: every field empty or 0, the customer,
    // salesperson and state cleared, the articles freed.
    void Limpiar() override;
    // The first key from 1 upward that no appointment has.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // The CITA columns of the current row; the customer's key, the
    // salesperson's code and the state's key are set, none is loaded (with a
    // COLORESTADO column, the state's colour too).
    void LeerDeDataSet(db::Query& dataset) override;
    // The CITA row, then one ARTCITA row per article.
    int Insertar(db::Statement& statement) override;
    // The CITA row of the key (0 when there is none), then its articles.
    int Cargar(db::Query& query) override;
    // The ARTCITA rows, then the CITA row.
    int Eliminar(db::Statement& statement) override;
    // The CITA row rewritten and its article rows replaced as a whole. An
    // appointment with no CITA row raises rtl::Exception before any article
    // row is written.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCita)); }

    // Stores the sent mark alone ("S"/"N"); the object's own sent field is
    // left as it is. The rows affected.
    virtual int SetEnviada(db::Statement& statement, bool enviada);

    // The booked articles from ARTCITA in their order: each article loaded by
    // its code, its name the row's wording, its sales factor the minutes,
    // and the variant whose number the row stores marked selected.
    int CargarArticulos(db::Query& query);
    // One ARTCITA row per article: position from 0, the minutes cut to a
    // whole number, the selected variant's number or NULL.
    int InsertarArticulos(db::Statement& statement);
    int EliminarArticulos(db::Statement& statement);
    void LimpiarArticulos();

    // Appends an article that the appointment takes (with its subfamily,
    // family, unit, VAT and supplier objects, which it frees with it).
    void AgregarArticulo(std::unique_ptr<TArticulo> articulo);
    int GetNumArticulos() const { return static_cast<int>(FArticulos.size()); }
    TArticulo& GetArticulo(int indice) const { return *FArticulos.at(static_cast<size_t>(indice)); }

    // The first number from 1 upward missing from the keys the query text
    // returns in ascending order (never above 99999999); the query passes
    // over keys below 1, which would end the walk on a number in use.
    static int32_t PrimeraClaveLibre(db::Query& query, const std::string& texto);

    void SetCita(int32_t v) { FCita = v; }
    void SetContacto(const std::string& v) { FContacto = v; }
    void SetTelefono(const std::string& v) { FTelefono = v; }
    void SetFechaIni(rtl::TDateTime v) { FFechaIni = v; }
    void SetFechaFin(rtl::TDateTime v) { FFechaFin = v; }
    void SetEventId(const std::string& v) { FEventId = v; }
    void SetEventCalendarId(const std::string& v) { FEventCalendarId = v; }
    void SetEventSequence(int32_t v) { FEventSequence = v; }
    void SetEnviadaValor(bool v) { FEnviada = v; }
    void SetEmail(const std::string& v) { FEmail = v; }
    void SetId(const std::string& v) { FId = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetMotivoCancelacion(const std::string& v) { FMotivoCancelacion = v; }
    void SetFianza(double v) { FFianza = v; }
    int32_t GetCita() const { return FCita; }
    const std::string& GetContacto() const { return FContacto; }
    const std::string& GetTelefono() const { return FTelefono; }
    rtl::TDateTime GetFechaIni() const { return FFechaIni; }
    rtl::TDateTime GetFechaFin() const { return FFechaFin; }
    const std::string& GetEventId() const { return FEventId; }
    const std::string& GetEventCalendarId() const { return FEventCalendarId; }
    int32_t GetEventSequence() const { return FEventSequence; }
    bool GetEnviada() const { return FEnviada; }
    const std::string& GetEmail() const { return FEmail; }
    const std::string& GetId() const { return FId; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    const std::string& GetMotivoCancelacion() const { return FMotivoCancelacion; }
    double GetFianza() const { return FFianza; }
    TCliente& GetCliente() const { return *FCliente; }
    TVendedor& GetVendedor() const { return *FVendedor; }
    TEstadoCita& GetEstado() const { return *FEstado; }

private:
    void AsignarParametros(db::Statement& statement) const;

    int32_t FCita = 0;                  // cita_
    std::string FContacto;              // contacto
    std::string FTelefono;              // telefono
    rtl::TDateTime FFechaIni = 0;       // fecha_ini
    rtl::TDateTime FFechaFin = 0;       // fecha_fin
    std::string FEventId;               // eventid
    std::string FEventCalendarId;       // eventcalendarid
    int32_t FEventSequence = 0;         // eventsequence
    bool FEnviada = false;              // enviada, "S"/"N"
    std::string FEmail;                 // email
    std::string FId;                    // id
    std::string FObservaciones;         // observaciones
    std::string FMotivoCancelacion;     // motivo_cancelacion
    double FFianza = 0;                 // fianza
    std::unique_ptr<TCliente> FCliente;     // cliente_
    std::unique_ptr<TVendedor> FVendedor;   // vendedor_
    std::vector<std::unique_ptr<TArticulo>> FArticulos;  // ARTCITA rows
    std::unique_ptr<TEstadoCita> FEstado;   // estado_
};
