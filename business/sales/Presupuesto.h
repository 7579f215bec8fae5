#pragma once
// The sales quote (SALIDAALMACEN, TIPO_ 8): the delivery note's header and
// lines with a validity and a delivery date, the quote and ordered states
// and a prospect for when there is no customer yet.
#include <memory>

#include "business/sales/AlbaranVenta.h"

class TPosibleCliente;

class TPresupuesto : public TAlbaranVenta {
public:
    TPresupuesto();
    ~TPresupuesto() override;

    // Numbers the quote from its series (after checking its warehouse),
    // inserts it and writes the quote's own columns. Raises on failure.
    int Insertar(db::Statement& sentencia) override;
    int Actualizar(db::Statement& sentencia) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int CargarLineas(db::Query& consulta) override;
    std::string Titulo() override;

    TPosibleCliente* PosibleCliente() const override { return FPosibleCliente.get(); }
    void SetFechaVigencia(rtl::TDateTime v) { FFechaVigencia = v; }
    rtl::TDateTime GetFechaVigencia() const { return FFechaVigencia; }
    void SetFechaEntrega(rtl::TDateTime v) { FFechaEntrega = v; }
    rtl::TDateTime GetFechaEntrega() const { return FFechaEntrega; }
    void SetEstadoPresupuesto(int16_t v) { FEstadoPresupuesto = v; }
    int16_t GetEstadoPresupuesto() const { return FEstadoPresupuesto; }

protected:
    void LeerRecarga(db::Query& fila) override;
    const char* PrefijoLectura() const override { return "SetDatos - Presupuesto: "; }

private:
    int GuardarColumnas(db::Statement& sentencia);

    rtl::TDateTime FFechaVigencia = 0;  // FECHAVIGENCIA
    rtl::TDateTime FFechaEntrega = 0;   // FECHAENTREGA
    int16_t FEstadoPresupuesto = 0;     // ESTADOPRESUPUESTO
    std::unique_ptr<TPosibleCliente> FPosibleCliente;  // POSIBLECLIENTE_
};
