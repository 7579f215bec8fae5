#pragma once
// A purchase quote (ENTRADAALMACEN, TIPO_ 8): a quotation asked of, or given
// by, a supplier or a prospective supplier. It moves no stock, carries a
// validity date, a reception date and a quote state, and tracks how far its
// lines have been ordered (PEDIDO: 0 none, 1 all, 2 some).
//
// Saving raises every failure after reporting it, as the delivery note
// does, so the caller rolls the whole save back.
#include <cstdint>
#include <memory>
#include <string>

#include "business/purchases/AlbaranCompra.h"

class TPropuestaCompra : public TAlbaranCompra {
public:
    TPropuestaCompra();
    ~TPropuestaCompra() override;

    // Checks the warehouse before anything else, numbers a quote without a
    // number from SIGPRESUPUESTOCOMPRA (the counter moves), inserts header
    // and lines, then stores the quote's own columns.
    int Insertar(db::Statement& sentencia) override;
    // A quote whose lines are all ordered is stored (and held) with state 1.
    int Actualizar(db::Statement& sentencia) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int RecargarCabecera(db::Query& consulta) override;
    int CargarLineas(db::Query& consulta) override;
    // "Presupuesto de Compra : 0001/0000042"
    std::string Titulo() override;

    TPosibleProveedor* PosibleProveedor() const override { return FPosibleProveedor.get(); }

    void SetEstadoPropuesta(int16_t v) { FEstadoPropuesta = v; }
    int16_t GetEstadoPropuesta() const { return FEstadoPropuesta; }
    void SetFechaVigencia(rtl::TDateTime v) { FFechaVigencia = v; }
    rtl::TDateTime GetFechaVigencia() const { return FFechaVigencia; }
    void SetFechaRecepcion(rtl::TDateTime v) { FFechaRecepcion = v; }
    rtl::TDateTime GetFechaRecepcion() const { return FFechaRecepcion; }

private:
    // Writes the quote's own columns; the rows updated.
    int GuardarPropia(db::Statement& sentencia, int16_t estado);

    std::unique_ptr<TPosibleProveedor> FPosibleProveedor;  // POSIBLEPROVEEDOR_
    rtl::TDateTime FFechaVigencia = 0;   // FECHAVIGENCIA
    rtl::TDateTime FFechaRecepcion = 0;  // FECHARECEPCION
    int16_t FEstadoPropuesta = 0;        // ESTADOPROPUESTA
};
