#pragma once
// The volume offer (kind 3): a discount or a fixed unit price that holds
// when the quantity bought of the articles in its scope lies between a
// minimum and a maximum (a maximum of 0 or less sets no upper bound). Its
// own row is OFERTA_VOL.
#include "business/promotions/Oferta.h"

class TOfertaVol : public TOferta {
public:
    TOfertaVol();
    ~TOfertaVol() override;

    // Its own fields and kind, then the common reset.
    void Limpiar() override;
    // The common row reading with its own columns, each when present.
    void LeerDeDataSet(db::Query& dataset) override;
    // The offer with its scope and time windows; 0 (nothing changed) when
    // no OFERTA row has the code, 1 for an offer without scope rows, else
    // the number of scope rows.
    int Cargar(db::Query& query) override;
    // Conflict test, OFERTA row, windows, its own row and its scope; the
    // rows of its own insert.
    int Insertar(db::Statement& statement) override;
    // In place (scope rewritten) when a sales line records the offer,
    // otherwise deleted and inserted again.
    int Actualizar(db::Statement& statement) override;
    int Eliminar(db::Statement& statement) override;
    // The fixed price, else the discount, on the ticket's last line (the
    // volume bounds are not tested here).
    void Aplicar(TTicket& ticket) override { AplicarPrecioODescuento(ticket, FPrecio, FDto); }

    void SetVolVentaMin(double v) { FVolVentaMin = v; }
    void SetVolVentaMax(double v) { FVolVentaMax = v; }
    void SetDto(double v) { FDto = v; }
    void SetPrecio(double v) { FPrecio = v; }
    double GetVolVentaMin() const { return FVolVentaMin; }
    double GetVolVentaMax() const { return FVolVentaMax; }
    double GetDto() const { return FDto; }

    // Gives a ticket's line this offer's discount; the amount the ticket's
    // subtotal drops by (0 for a line of quantity 0).
    double AplicarDescuento(TLineaVenta& linea) const { return DescontarLinea(linea, FDto); }
    double GetPrecio() const { return FPrecio; }

protected:
    std::string SqlCargar() const override;
    void LeerCamposTipo(db::Query& dataset) override;
    int InsertarFilaTipo(db::Statement& statement) override;
    int ActualizarFilaTipo(db::Statement& statement) override;
    int32_t TipoPropio() const override { return TipoVol; }

private:
    double FVolVentaMin = 0;  // VOLVENTAMIN
    double FVolVentaMax = 0;  // VOLVENTAMAX
    double FDto = 0;         // DTO
    double FPrecio = 0;      // PRECIO
};
