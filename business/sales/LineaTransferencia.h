#pragma once
// The line of a stock transfer between two warehouses: its amount values the
// moved quantity at the sale price, and it is stored twice under the same
// key, leaving one warehouse (LINEASALIDA) and entering the other
// (LINEAENTRADA), each with the property values of its variant.
//
// The owning note is a warehouse note with a kind, series and number: a
// transfer note, or a note of another kind, which gives the key when both
// are set.
#include <memory>

#include "business/sales/LineaAlmacen.h"

class TAlmacen;
class TSalidaAlmacen;

class TLineaTransferencia : public TLineaAlmacen {
public:
    TLineaTransferencia();
    ~TLineaTransferencia() override;

    // ImporteTotal := formula x quantity (x sales factor for boxes) x price;
    // no discount, tax or withholding.
    void CalcularImportes() override;
    // Writes the leaving and the entering row with their property values;
    // the rows affected by the LINEAENTRADA insert, 0 without a note.
    int Insertar(db::Statement& sentencia) override;

    TAlmacen& GetAlmacenOrigen() { return *FAlmacenOrigen; }
    TAlmacen& GetAlmacenDestino() { return *FAlmacenDestino; }

    double CantidadSalida = 0;   // quantity leaving, for notes of other kinds than 2 and 3
    double CosteUnitario = 0;    // PRECIOCOSTE of both rows
    TSalidaAlmacen* ParteTransferencia = nullptr;  // not owned
    TSalidaAlmacen* ParteAlmacen = nullptr;        // not owned

protected:
    // Both rows are keyed by the owning note.
    void VincularClave(db::Command& c) const override;

private:
    const TSalidaAlmacen* Parte() const { return ParteAlmacen ? ParteAlmacen : ParteTransferencia; }
    int InsertarFila(db::Statement& s, bool salida, double cantidad);

    std::unique_ptr<TAlmacen> FAlmacenOrigen;
    std::unique_ptr<TAlmacen> FAlmacenDestino;
};
