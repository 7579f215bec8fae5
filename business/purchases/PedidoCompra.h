#pragma once
// A purchase order (ENTRADAALMACEN, TIPO_ 9): goods ordered from a supplier
// or a prospective supplier. Besides what the delivery note stores it keeps
// an expected and an actual reception date, an order state, the served
// state of its lines (SERVIDO: 0 none, 1 all, 2 some) and advance payments
// that may not exceed its total. It can be filled from a whole purchase
// quote, from one quote line or from one customer-order line, and tells
// the amount it still has to receive.
//
// Saving raises every failure after reporting it, so the caller rolls the
// whole save back.
#include <cstdint>
#include <memory>
#include <string>

#include "business/purchases/AlbaranCompra.h"

class TPropuestaCompra;

class TPedidoCompra : public TAlbaranCompra {
public:
    TPedidoCompra();
    ~TPedidoCompra() override;

    // Refuses advances above the total, then checks, numbers from
    // SIGPEDIDOCOMPRA, inserts header and lines, stores the order's own
    // columns and its advances.
    int InsertarDocumento(db::Statement& sentencia, bool comprobarProveedor) override;
    // A fully served order is stored (and held) with order state 1; a
    // partly served one is stored with state 1 and keeps its own.
    int Actualizar(db::Statement& sentencia) override;
    // References both ways, Intrastat rows, lines, advances and header; the
    // header rows deleted.
    int Eliminar(db::Statement& sentencia) override;
    // The references of the order's lines (either table, either direction),
    // its Intrastat rows and lines.
    int EliminarReferencias(db::Statement& sentencia) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int RecargarCabecera(db::Query& consulta) override;
    int CargarLineas(db::Query& consulta) override;
    // "Pedido de Compra : 0001/0000042"
    std::string Titulo() override;
    void GenerarAlbaran(db::Query&, db::Statement&) override {}

    // Adds the quote's lines not yet ordered, each for what is still
    // pending of it, and links both lines; 1 when the quote was taken.
    virtual int AgregarPropuesta(TAlbaranCompra* propuesta, db::Query& consulta);
    // Adds one quote line for the given quantity; 1 when taken.
    virtual int AgregarLineaPropuesta(TLineaAlmacen* linea, db::Query& consulta, double cantidad);
    // Adds a purchase line for a customer-order line, at the article's cost
    // price, from the article's supplier; true when added.
    virtual bool AgregarLineaPedidoCliente(TLineaAlmacen* linea, db::Query& consulta, db::Statement& sentencia,
                                           double cantidad);
    // What the order still has to receive: the total when nothing is
    // served, the pending share of each partly served line, 0 when served.
    virtual double ImportePendiente(db::Query& consulta);

    TPosibleProveedor* PosibleProveedor() const override { return FPosibleProveedor.get(); }

    void SetFechaPrevRecepcion(rtl::TDateTime v) { FFechaPrevRecepcion = v; }
    rtl::TDateTime GetFechaPrevRecepcion() const { return FFechaPrevRecepcion; }
    void SetFechaRealRecepcion(rtl::TDateTime v) { FFechaRealRecepcion = v; }
    rtl::TDateTime GetFechaRealRecepcion() const { return FFechaRealRecepcion; }
    void SetEstadoPedido(int16_t v) { FEstadoPedido = v; }
    int16_t GetEstadoPedido() const { return FEstadoPedido; }

private:
    // Writes the order's own columns; the rows updated.
    int GuardarPropia(db::Statement& sentencia, int16_t estado);
    // Takes what the stored rows say notes received: each stored line's
    // served quantity and state, and the real reception date when this copy
    // has none. A copy loaded before a reception never writes its old ones
    // back.
    void TomarServidoGuardado(db::Statement& sentencia);
    void ComprobarAnticipo() const;
    void InformarFalloPedido(const char* operacion, const std::exception& e) const;
    // Takes a quote's header into an empty order (completa: also carriage,
    // packages, financial surcharge, payment method and carriage VAT).
    void TomarCabecera(TAlbaranCompra& propuesta, db::Query& consulta, bool completa);
    // Writes the references of every linked line both ways and unlinks.
    void InsertarReferenciasEnlazadas(db::Statement& sentencia);

    std::unique_ptr<TPosibleProveedor> FPosibleProveedor;  // POSIBLEPROVEEDOR_
    rtl::TDateTime FFechaPrevRecepcion = 0;  // FECHAPREVRECEPCION
    rtl::TDateTime FFechaRealRecepcion = 0;  // FECHAREALRECEPCION
    int16_t FEstadoPedido = 0;               // ESTADOPEDIDO
};
