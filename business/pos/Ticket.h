#pragma once
// The point-of-sale sales ticket: a TICKET row (keyed by series and
// number) with its lines (LINEAVENTA), its payment-method split
// (TICKET_FP), its due date and its TicketBAI record. Its totals are those
// of the point of sale (cents, whatever the ERP's decimals), and its
// promotions pass puts the offers in force on its lines.
#include <cstdint>
#include <memory>
#include <string>

#include "business/pos/DocumentoTPV.h"
#include "platform/rtl/DateTime.h"

class TTicket : public TDocumentoTPV {
public:
    TTicket();
    ~TTicket() override;

    // The header row, then the lines (numbered 0, 1, ... in list order),
    // the held due date with the customer's balance, and the payment
    // split; the header rows inserted. Nothing is committed.
    int Insertar(db::Statement& statement) override;
    // The header (not its key, till, terminal, global id nor TicketBAI id;
    // the printed flag only for a ticket without a definitive number), the
    // lines and the split replaced, the due dates replaced by one for the
    // amount charged to the account (none when that is 0). A ticket with a
    // due date collected or remitted raises rtl::Exception.
    int Actualizar(db::Statement& statement) override;
    // The lines, due dates (their balance taken back), split and header. A
    // ticket with a due date collected or remitted is refused with a
    // warning, nothing deleted, 0 returned.
    int Eliminar(db::Statement& statement) override;
    // Every line into LINEAVENTA (under the till of the stored definitive
    // ticket when it has one); the list positions walked.
    int GuardarLineas(db::Statement& statement) override;
    int SetImpreso(db::Statement& statement);
    // Returns the ticket to a new sale's defaults: no lines, due date,
    // payments (items and total), shift, place, seller or customer, every
    // amount 0, printed, preparation state "0", no parked or definitive
    // ticket; also no global, TicketBAI or terminal identifier, kitchen
    // order number, reference, loyalty card, rectified ticket or e-mailed
    // mark, so that a cleared ticket reused for the next sale stores
    // nothing of the last one.
    void Limpiar() override;

    // ---- parked tickets (TICKET_APARCADO, LINEAVENTA_APARCADO)

    // A new parked-ticket number from the generator, also set as the
    // ticket's number; nothing is written.
    int32_t SiguienteIdAparcado(db::Query& query);
    // Stores the header and the lines under the parked identity; a parked
    // row not stored yet is inserted. A definitive ticket that is not
    // stored is forgotten (written NULL). A ticket without a parked number
    // raises rtl::Exception before anything is written. The header rows
    // written.
    int ActualizarAparcado(db::Statement& statement);
    // Deletes the parked ticket (its lines, its header, its kitchen orders
    // when asked) by the parked identity or by the ticket's own number and
    // series; a ticket never parked deletes nothing. The header rows
    // deleted.
    int EliminarAparcado(db::Statement& statement, bool porAparcado);
    // Loads the parked ticket of the number and series held, or of the
    // global identifier held, with its place's tariff, the preparation
    // state of its kitchen orders and its lines; the line rows read (0: no
    // such ticket, its customer missing, or no lines).
    int CargarAparcado(db::Query& query);
    int CargarAparcadoPorGuid(db::Query& query);
    // Marks every stored line of the parked ticket as sent to the kitchen
    // whole; the rows updated.
    int MarcarComandaImpresa(db::Statement& statement);
    int GuardarLineasAparcado(db::Statement& statement);
    int EliminarLineasAparcado(db::Statement& statement, bool porAparcado);
    // Whether the definitive ticket (TICKET_DEF, SERIE_DEF) is stored.
    bool ExisteTicketDefinitivo(db::Statement& statement);

    // ---- reserved tickets (TICKET_RESERVADO, LINEAVENTA_RESERVADO), numbered
    // apart from any series

    // The first number from 1 that no reserved ticket uses (numbers of 0 or
    // below do not count), also set as the ticket's number.
    int32_t PrimerNumeroLibreReservado(db::Query& query);
    // The reserved ticket of the number held with its lines; the header rows
    // found. A header that cannot be read whole raises rtl::Exception.
    int CargarReservado(db::Query& query);
    // Stores the header (inserted the first time) and replaces the lines,
    // numbered 0, 1, ... in list order; the header rows written.
    int ActualizarReservado(db::Statement& statement);
    // The lines and the header; the header rows deleted.
    int EliminarReservado(db::Statement& statement);
    int GuardarLineasReservado(db::Statement& statement);
    int EliminarLineasReservado(db::Statement& statement);

    bool GetEsAparcado() const { return FEsAparcado; }
    int32_t GetTicketAparcado() const { return FTicketAparcado; }
    int32_t GetSerieAparcado() const { return FSerieAparcado; }
    int32_t GetCajaAparcado() const { return FCajaAparcado; }
    void SetAparcado(int32_t ticket, int32_t serie, int32_t caja) {
        FTicketAparcado = ticket;
        FSerieAparcado = serie;
        FCajaAparcado = caja;
    }
    int32_t GetSerieDef() const { return FSerieDef; }
    void SetSerieDef(int32_t v) { FSerieDef = v; }
    bool GetValidadoAparcado() const { return FValidadoAparcado; }
    void SetValidadoAparcado(bool v) { FValidadoAparcado = v; }
    const std::string& GetEstadoPreparacion() const { return FEstadoPreparacion; }
    void SetBorrarComandas(bool v) { FBorrarComandas = v; }

    // Frees the lines, reads the ticket of the number and series held and
    // its split (read whether the ticket is found or not); the rows found. A
    // header that could not be read whole raises rtl::Exception.
    int Cargar(db::Query& query) override;
    // Reads the header of the current row and what hangs from it: customer,
    // lines, due date, TicketBAI record. Columns added to TICKET over time
    // are read only when the row has them. A failure ends the read there,
    // keeps what was read and is reported (GetErrorLectura).
    void LeerDeDataSet(db::Query& dataset) override;
    // Whether exactly one row has this series and number.
    bool Existe(db::Query& query) override;
    int CargarLineas(db::Query& query) override;
    int EliminarLineas(db::Statement& statement) override;

    // The first number from 1 that no ticket of the series uses (number 0
    // does not count), also set as the ticket's number.
    rtl::Variant PrimerNumeroLibre(db::Query& query);
    // The highest ticket number of the series at the till; 0 when none.
    int32_t UltimoNumero(db::Query& query);

    // Lines, base, VAT and surcharge from the lines (each recomputed), then
    // the customer's global discount, the total rounded to cents and the
    // amount to pay.
    void CalcularTotales(db::Query& query) override;
    void CalcularTotales();
    // Every line recomputed from its price, discount and VAT rate (prices
    // with VAT or with surcharge as told), after the promotions pass when
    // asked and the ticket is new or modified; then the totals.
    void RecalcularLineas(bool preciosConIva, bool preciosConRecargo, bool aplicarOfertas, db::Query& query);
    // The global discount and rounding on the totals held.
    void AplicarDescuentoGlobal();
    // Takes every promotion off the lines; the lines changed.
    int QuitarOfertas();
    // The promotions pass: for each line without discount, the first offer
    // in force for its article that applies.
    void AplicarOfertas(db::Query& query);

    rtl::TDateTime GetFechaApertura() const { return FFechaApertura; }
    void SetFechaApertura(rtl::TDateTime v) { FFechaApertura = v; }
    double GetPosavel() const { return FPosavel; }
    const std::string& GetHabitacionPosavel() const { return FHabitacionPosavel; }
    bool GetImpreso() const { return FImpreso; }
    const std::string& GetTpvpcCecabank() const { return FTpvpcCecabank; }
    const std::string& GetTpvpcRedsys() const { return FTpvpcRedsys; }
    int32_t GetNumeroTicketRect() const { return FNumeroTicketRect; }
    int32_t GetSerieTicketRect() const { return FSerieTicketRect; }
    bool GetFacturadoTicket() const { return FFacturadoTicket; }
    double GetPorComiVendedor() const { return FPorComiVendedor; }
    int32_t GetNumDocTemporal() const { return FNumDocTemporal; }
    using TDocumentoTPV::SetCambio;
    void SetVale(double v) { FVale = v; }
    void SetCambio(double v) { FCambio = v; }
    void SetPorComiVendedor(double v) { FPorComiVendedor = v; }
    void SetImpreso(bool v) { FImpreso = v; }
    void SetNumComanda(int32_t v) { FNumComanda = v; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    void SetHoraImpCuenta(rtl::TDateTime v) { FHoraImpCuenta = v; }
    void SetId(const std::string& v) { FId = v; }
    void SetSerieTicketRect(int32_t v) { FSerieTicketRect = v; }
    void SetNumeroTicketRect(int32_t v) { FNumeroTicketRect = v; }
    void SetPosavel(float v) { FPosavel = v; }
    void SetHabitacionPosavel(const std::string& v) { FHabitacionPosavel = v; }
    // The definitive ticket of a parked one (TICKET_DEF).
    int32_t GetTicketDef() const { return FTicketDef; }
    void SetTicketDef(int32_t v) { FTicketDef = v; }
    int32_t NumeroTemporal() const override { return FNumDocTemporal; }
    int32_t NumeroAparcado() const override { return FTicketAparcado; }
    int32_t SerieAparcado() const override { return FSerieAparcado; }
    int32_t CajaAparcado() const override { return FCajaAparcado; }
    // The shift's time of day that the promotions pass takes with the
    // shift's opening date; 0 (the start of the day) unless set.
    void SetHoraTurno(rtl::TDateTime v) { FHoraTurno = v; }

protected:
    const char* TablaFormasPago() const override { return "TICKET_FP"; }
    const char* TablaCabecera() const override { return "TICKET"; }
    std::unique_ptr<TDocumentoTPV> NuevoDelMismoTipo() const override { return std::make_unique<TTicket>(); }
    const char* ColumnaNumero() const override { return "TICKET_"; }
    const char* NombreDocumento() const override { return "el ticket"; }
    const char* PrefijoVencimiento() const override { return "Vto. Ticket: "; }
    rtl::TDateTime FechaRapel() const override { return FFechaApertura; }

private:
    void LeerCabecera(db::Query& ds, db::Query& aux);
    // Binds the header values of the statement's parameters.
    void VincularCabecera(db::Statement& s, bool insertar);
    void AplicarOfertaDto(int posicion, const class TOfertaDto& oferta, char ambito);
    void AplicarOfertaVol(int posicion, const class TOfertaVol& oferta, char ambito);
    void AplicarOfertaXY(int posicion, const class TOfertaXY& oferta, char ambito);

    int32_t FNumDocTemporal = 0;
    rtl::TDateTime FFechaApertura = 0;   // FECHAAPERTURA
    float FPosavel = 0;                  // POSAVEL
    std::string FHabitacionPosavel;      // HABITACION_POSAVEL
    bool FImpreso = true;                // IMPRESO
    int32_t FNumeroTicketRect = 0;       // NUMERO_TICKET_RECT
    int32_t FSerieTicketRect = 0;        // SERIE_TICKET_RECT
    bool FFacturadoTicket = false;       // FACTURADO
    rtl::TDateTime FHoraTurno = 0;
    int32_t FTicketDef = 0;              // TICKET_DEF of the parked row
    int32_t FSerieDef = 0;               // SERIE_DEF
    bool FEsAparcado = false;
    int32_t FTicketAparcado = 0, FSerieAparcado = 0, FCajaAparcado = 0;
    int16_t FMaxOrdenEnviado = 0;        // MAXORDENVIADO
    bool FValidadoAparcado = false;
    bool FImpresoBorrador = false;       // IMPRESOBORRADOR
    rtl::TDateTime FHoraEnvOrden = 0;    // HORAENVORDEN
    std::string FEstadoPreparacion = "0";
    bool FBorrarComandas = false;

    int CargarAparcadoCon(db::Query& q, bool porGuid);
    void LeerAparcadoDeDataSet(db::Query& ds);
    void VincularAparcado(db::Statement& s);
    void LeerReservadoDeDataSet(db::Query& ds);
};
