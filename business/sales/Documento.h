#pragma once
// The root of every commercial document (quotes, orders, delivery notes,
// invoices, point-of-sale invoices and tickets, for sales and purchases).
// It holds the header fields that all kinds share, fixes the order of the
// document operations and implements those that do not depend on the kind:
// saving (totals, then insert or update), the signature picture, the
// TicketBAI identifier of an invoice and the loyalty points of a sale.
//
// Documents work only through the caller's query and statement objects and
// commit nothing; the operations here catch nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/masterdata/Serie.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Picture.h"

class TTarjetaFidelizacion;

// One line of a sale as the loyalty points see it: the article's codes and
// the line's amounts as the line computed them.
struct TLineaFidelizable {
    std::string articulo;    // the line's article code; "^FIDE" lines never earn
    std::string subfamilia;  // the article's subfamily code
    std::string marca;       // the article's brand code
    double importeTotal = 0;         // IMPORTETOTAL
    double importeIva = 0;           // IMPORTEIVA
    double importeIvaTasas = 0;      // IMPIVA_TASAS
    double importeRecargo = 0;       // IMPORTERECARGO
    double importeRecargoTasas = 0;  // IMPRECARGO_TASAS
};

// What a kind that earns loyalty points gives the computation: the date that
// picks the card rules (the document date of a sales warehouse document, the
// shift's opening date of a ticket or point-of-sale invoice) and its lines.
struct TVentaFidelizable {
    rtl::TDateTime fecha = 0;
    std::vector<TLineaFidelizable> lineas;
};

// Which table keeps a kind's TicketBAI identifier.
enum class TFacturaTicketBai { Ninguna, Venta, Compra };

class TDocumento {
public:
    using TNotificacion = std::function<void()>;

    TDocumento();
    virtual ~TDocumento();
    TDocumento(const TDocumento&) = delete;
    TDocumento& operator=(const TDocumento&) = delete;

    virtual int Eliminar(db::Statement& statement) = 0;
    virtual int Actualizar(db::Statement& statement) = 0;
    virtual int Insertar(db::Statement& statement) = 0;
    virtual int Cargar(db::Query& query) = 0;
    virtual void LimpiarLineas() = 0;
    // Bases, taxes and totals are the kinds' own.
    virtual void CalcularTotales(db::Query& query);
    // Delivery notes apply and revert their stock movement.
    virtual int AplicarStock(db::Statement& statement);
    virtual int RevertirStock(db::Statement& statement);
    // Computes the totals with a query of its own on the statement's
    // database and transaction, then inserts a new document or updates a
    // stored one. Nothing is committed.
    virtual void Guardar(db::Statement& statement);
    // Invoices store their validated flag.
    virtual int Validar(db::Statement& statement);
    // Customer orders serve themselves into a delivery note.
    virtual void GenerarAlbaran(db::Query& query, db::Statement& statement);
    // Three places in the operation order that no kind gives a behaviour.
    virtual void Reservado1() {}
    virtual void Reservado2() {}
    virtual void Reservado3() {}
    // Drops the signature picture and its date; without a picture the date
    // stays.
    virtual void LimpiarFirma();
    // Adds to the loyalty points moved the points that the sale earns with
    // the card (kinds that earn none add nothing); returns 0. Nothing is
    // stored. Rule look-ups use the query.
    virtual int PuntosFidelizacion(db::Query& query, TTarjetaFidelizacion& tarjeta);
    // Stores the TicketBAI identifier of a sales or purchase invoice and
    // returns the rows affected; any other kind runs nothing and returns 0.
    virtual int GuardarIdTicketBai(db::Statement& statement);
    // "Albarán de Venta : 0001/0000123" and the like.
    virtual std::string Titulo() = 0;
    // The signature from the row's picture and date columns: a NULL picture
    // drops the one held, a NULL date keeps the one held, an absent column
    // changes nothing.
    virtual void LeerFirma(db::Query& dataset, const std::string& columnaImagen, const std::string& columnaFecha);
    // Binds the signature picture (NULL without one) and its date (NULL
    // without a whole day).
    virtual void EscribirFirma(db::Statement& statement, const std::string& parametroImagen,
                               const std::string& parametroFecha);

    void SetOnCambio(TNotificacion n) { FOnCambio = std::move(n); }
    void SetOnAntesTotales(TNotificacion n) { FOnAntesTotales = std::move(n); }

    bool GetCobrado() const { return FCobrado; }
    void SetCobrado(bool v) { FCobrado = v; }
    int32_t GetNumero() const { return FNumero; }
    void SetNumero(int32_t v) { FNumero = v; }
    bool GetNuevo() const { return FNuevo; }
    void SetNuevo(bool v) { FNuevo = v; }
    bool GetModificado() const { return FModificado; }
    void SetModificado(bool v) { FModificado = v; }
    bool GetAfectaStock() const { return FAfectaStock; }
    void SetAfectaStock(bool v) { FAfectaStock = v; }
    bool GetStock() const { return FStock; }
    void SetStock(bool v) { FStock = v; }
    bool GetEsAlbaran() const { return FEsAlbaran; }
    void SetEsAlbaran(bool v) { FEsAlbaran = v; }
    bool GetFacturado() const { return FFacturado; }
    void SetFacturado(bool v) { FFacturado = v; }
    bool GetEFacturado() const { return FEFacturado; }
    void SetEFacturado(bool v) { FEFacturado = v; }
    bool GetEsFactura() const { return FEsFactura; }
    void SetEsFactura(bool v) { FEsFactura = v; }
    bool GetValidado() const { return FValidado; }
    void SetValidado(bool v) { FValidado = v; }
    bool GetEsPedido() const { return FEsPedido; }
    void SetEsPedido(bool v) { FEsPedido = v; }
    int32_t GetServido() const { return FServido; }
    void SetServido(int32_t v) { FServido = v; }
    double GetPorRecFinanciero() const { return FPorRecFinanciero; }
    void SetPorRecFinanciero(double v) { FPorRecFinanciero = v; }
    double GetImporteRecFinanciero() const { return FImporteRecFinanciero; }
    void SetImporteRecFinanciero(double v) { FImporteRecFinanciero = v; }
    double GetTotal() const { return FTotal; }
    void SetTotal(double v) { FTotal = v; }
    bool GetEsPresupuesto() const { return FEsPresupuesto; }
    void SetEsPresupuesto(bool v) { FEsPresupuesto = v; }
    int32_t GetPedido() const { return FPedido; }
    void SetPedido(int32_t v) { FPedido = v; }
    bool GetSincronizado() const { return FSincronizado; }
    void SetSincronizado(bool v) { FSincronizado = v; }
    bool GetEFacEnviada() const { return FEFacEnviada; }
    void SetEFacEnviada(bool v) { FEFacEnviada = v; }
    bool GetEnviadoEmail() const { return FEnviadoEmail; }
    void SetEnviadoEmail(bool v) { FEnviadoEmail = v; }
    const std::string& GetIdTerminal() const { return FIdTerminal; }
    void SetIdTerminal(const std::string& v) { FIdTerminal = v; }
    int32_t GetMovPuntosFidelizacion() const { return FMovPuntosFidelizacion; }
    void SetMovPuntosFidelizacion(int32_t v) { FMovPuntosFidelizacion = v; }
    const std::string& GetNumTarjetaFidelizacion() const { return FNumTarjetaFidelizacion; }
    void SetNumTarjetaFidelizacion(const std::string& v) { FNumTarjetaFidelizacion = v; }
    int32_t GetIdTicketBai() const { return FIdTicketBai; }
    void SetIdTicketBai(int32_t v) { FIdTicketBai = v; }

    TSerie& GetSerie() { return *FSerie; }
    const TSerie& GetSerie() const { return *FSerie; }
    const std::string& GetNombreClase() const { return FNombreClase; }
    const std::string& GetCaptionTipo() const { return FCaptionTipo; }
    const std::string& GetMnemonico() const { return FMnemonico; }

    rtl::TDateTime GetFechaFirma() const { return FFechaFirma; }
    void SetFechaFirma(rtl::TDateTime v) { FFechaFirma = v; }
    // The signature picture, or null.
    const rtl::Picture* GetFirma() const { return FFirma.get(); }
    void SetFirma(std::unique_ptr<rtl::Picture> firma) { FFirma = std::move(firma); }

protected:
    // The kinds that earn loyalty points give their date and lines; the
    // others give none.
    virtual std::optional<TVentaFidelizable> VentaFidelizable() const { return std::nullopt; }
    // Sales and purchase invoices name the table of their TicketBAI
    // identifier.
    virtual TFacturaTicketBai FacturaTicketBai() const { return TFacturaTicketBai::Ninguna; }

    void NotificarCambio() const {
        if (FOnCambio) FOnCambio();
    }
    void NotificarAntesTotales() const {
        if (FOnAntesTotales) FOnAntesTotales();
    }

    TNotificacion FOnCambio;        // after totals, insert, update, stock
    TNotificacion FOnAntesTotales;  // when totals start
    bool FCobrado = true;           // COBRADO
    std::unique_ptr<TSerie> FSerie;
    int32_t FNumero = 0;
    bool FStock = false;            // STOCK
    bool FEFacturado = false;       // EFACTURADO
    double FPorRecFinanciero = 0;   // PORRECFINANCIERO
    double FImporteRecFinanciero = 0;  // IMPORTERECFINANCIERO
    double FTotal = 0;              // TOTAL
    bool FSincronizado = false;     // SINCRONIZADO
    bool FEFacEnviada = false;      // EFAC_ENVIADA
    std::string FIdTerminal;        // ID_TERMINAL
    int32_t FMovPuntosFidelizacion = 0;   // TFIDE_MOV_PUNTOS
    std::string FNumTarjetaFidelizacion;  // TFIDE_NUMERO_
    std::string FNombreClase = "TDocumento";
    std::string FCaptionTipo;
    std::string FMnemonico;
    rtl::TDateTime FFechaFirma = 0;
    std::unique_ptr<rtl::Picture> FFirma;
    int32_t FIdTicketBai = 0;       // TICKETBAI_ID
    bool FNuevo = true;
    bool FModificado = false;
    bool FAfectaStock = false;
    bool FEsAlbaran = false;
    bool FFacturado = false;        // FACTURADO
    bool FEsFactura = false;
    bool FValidado = false;         // VALIDADO
    bool FEsPedido = false;
    int32_t FServido = 0;           // SERVIDO
    bool FEsPresupuesto = false;
    int32_t FPedido = 0;            // PEDIDO
    bool FEnviadoEmail = false;     // ENVIADO_EMAIL
};
