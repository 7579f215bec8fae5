#pragma once
// The point-of-sale sales ticket: a TICKET row (keyed by series and
// number) with its lines (LINEAVENTA), its payment-method split
// (TICKET_FP), its due date and its TicketBAI record. Its totals are those
// of the point of sale (cents, whatever the ERP's decimals), and its
// promotions pass puts the offers in force on its lines.
#include <cstdint>
#include <string>

#include "business/pos/DocumentoTPV.h"
#include "platform/rtl/DateTime.h"

class TTicket : public TDocumentoTPV {
public:
    TTicket();
    ~TTicket() override;

    // Storing the header is not built here: these refuse with an error.
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    int Insertar(db::Statement& statement) override;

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
    int32_t GetNumComanda() const { return FNumComanda; }
    const std::string& GetReferencia() const { return FReferencia; }
    rtl::TDateTime GetHoraImpCuenta() const { return FHoraImpCuenta; }
    const std::string& GetId() const { return FId; }
    const std::string& GetTpvpcCecabank() const { return FTpvpcCecabank; }
    const std::string& GetTpvpcRedsys() const { return FTpvpcRedsys; }
    int32_t GetNumeroTicketRect() const { return FNumeroTicketRect; }
    int32_t GetSerieTicketRect() const { return FSerieTicketRect; }
    bool GetFacturadoTicket() const { return FFacturadoTicket; }
    double GetContado() const { return FContado; }
    double GetCuenta() const { return FCuenta; }
    double GetTarjeta() const { return FTarjeta; }
    double GetVale() const { return FVale; }
    double GetCambio() const { return FCambio; }
    double GetPorComiVendedor() const { return FPorComiVendedor; }
    int32_t GetNumDocTemporal() const { return FNumDocTemporal; }
    // The shift's time of day that the promotions pass takes with the
    // shift's opening date; 0 (the start of the day) unless set.
    void SetHoraTurno(rtl::TDateTime v) { FHoraTurno = v; }

protected:
    const char* TablaFormasPago() const override { return "TICKET_FP"; }
    const char* ColumnaNumero() const override { return "TICKET_"; }
    const char* NombreDocumento() const override { return "el ticket"; }

private:
    void LeerCabecera(db::Query& ds, db::Query& aux);
    void AplicarOfertaDto(int posicion, const class TOfertaDto& oferta, char ambito);
    void AplicarOfertaVol(int posicion, const class TOfertaVol& oferta, char ambito);
    void AplicarOfertaXY(int posicion, const class TOfertaXY& oferta, char ambito);

    int32_t FNumDocTemporal = 0;
    rtl::TDateTime FFechaApertura = 0;   // FECHAAPERTURA
    float FPosavel = 0;                  // POSAVEL
    std::string FHabitacionPosavel;      // HABITACION_POSAVEL
    bool FImpreso = true;                // IMPRESO
    int32_t FNumComanda = 0;             // NUMCOMANDA
    std::string FReferencia;             // REFERENCIA
    rtl::TDateTime FHoraImpCuenta = 0;   // HORAIMPCUENTA
    std::string FId;                     // ID
    std::string FTpvpcCecabank;          // TPVPC_CECABANK
    std::string FTpvpcRedsys;            // TPVPC_REDSYS
    int32_t FNumeroTicketRect = 0;       // NUMERO_TICKET_RECT
    int32_t FSerieTicketRect = 0;        // SERIE_TICKET_RECT
    bool FFacturadoTicket = false;       // FACTURADO
    double FPorComiVendedor = 0;         // PORCOMI_VENDEDOR
    double FContado = 0;                 // CONTADO
    double FCuenta = 0;                  // CUENTA
    double FTarjeta = 0;                 // TARJETA
    double FVale = 0;                    // VALE
    double FCambio = 0;                  // CAMBIO
    rtl::TDateTime FHoraTurno = 0;
};
