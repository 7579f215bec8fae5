#pragma once
// The customer order (SALIDAALMACEN, TIPO_ 9): what a shop order becomes in
// the ERP. Adds the delivery dates, the order and bought states and the
// prospect to the delivery note it derives from; is inserted with its
// advance, reloaded and served into a delivery note.
#include <memory>

#include "business/sales/AlbaranVenta.h"

class TPosibleCliente;
class TPresupuesto;

class TPedidoCliente : public TAlbaranVenta {
public:
    TPedidoCliente();
    ~TPedidoCliente() override;

    int Insertar(db::Statement& sentencia) override;
    int Actualizar(db::Statement& sentencia) override;
    int Eliminar(db::Statement& sentencia) override;
    int EliminarReferencias(db::Statement& sentencia) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int CargarLineas(db::Query& consulta) override;
    std::string Titulo() override;

    // Serves the whole order into a new delivery note, stores the note with
    // its stock and carried advances and commits the query's transaction.
    // A failure is raised with nothing committed.
    void GenerarAlbaran(db::Query& consulta, db::Statement& sentencia) override;
    // Rewrites the state columns from the stored SERVIDO and COMPRADO.
    int ActualizarEstado(db::Statement& sentencia);
    // Takes every line of the quote not yet ordered; 1 when it did.
    int GenerarDesdePresupuesto(TPresupuesto* presupuesto, db::Query& consulta);
    // Adds a quantity of one line of another document (a quote) to this
    // order; 1 when the line was taken.
    int ServirLineaPedido(TLineaAlmacen* lineaOrigen, db::Query& consulta, double cantidad) override;
    // Amount of the order not yet served.
    double ImportePendiente(db::Query& consulta);

    TPosibleCliente* PosibleCliente() const override { return FPosibleCliente.get(); }
    void SetFechaPrevEntrega(rtl::TDateTime v) { FFechaPrevEntrega = v; }
    rtl::TDateTime GetFechaPrevEntrega() const { return FFechaPrevEntrega; }
    rtl::TDateTime GetFechaRealEntrega() const { return FFechaRealEntrega; }
    void SetEstadoPedido(int16_t v) { FEstadoPedido = v; }
    int16_t GetEstadoPedido() const { return FEstadoPedido; }
    void SetComprado(int32_t v) { FComprado = v; }
    int32_t GetComprado() const { return FComprado; }

protected:
    void LeerRecarga(db::Query& fila) override;
    const char* PrefijoLectura() const override { return "SetDatos - Pedido de Venta: "; }

private:
    // Series, date, salesperson, customer, prospect, warehouse, discount and
    // carriage VAT from the document a first line comes from; not numbered.
    void CabeceraDesde(const TSalidaAlmacen& origen, db::Query& consulta);
    // The order's own columns; `estado` is the form used after serving.
    int GuardarEstado(db::Statement& sentencia, bool insercion, bool estado);
    // Takes what the stored rows say notes served: each stored line's served
    // quantity and state, and the real delivery date when this copy has
    // none. A copy loaded before a serving never writes its old ones back.
    void TomarServidoGuardado(db::Statement& sentencia);

    rtl::TDateTime FFechaPrevEntrega = 0;  // FECHAPREVENTREGA
    rtl::TDateTime FFechaRealEntrega = 0;  // FECHAREALENTREGA
    int16_t FEstadoPedido = 0;             // ESTADOPEDIDO
    int32_t FComprado = 0;                 // COMPRADO
    std::unique_ptr<TPosibleCliente> FPosibleCliente;  // POSIBLECLIENTE_
};
