#pragma once
// The purchase warehouse document (quote 8, order 9, delivery note 10 of a
// supplier) as the warehouse lines see it: its kind, which keys its lines
// in LINEAENTRADA, its series, number and supplier. Its storage is the
// purchase kinds' own; here every stored operation does nothing.
#include <cstdint>
#include <string>

#include "business/purchases/DocumentoCompra.h"

class TEntradaAlmacen : public TDocumentoCompra {
public:
    TEntradaAlmacen();

    int32_t GetTipo() const { return FTipo; }
    void SetTipo(int32_t tipo) { FTipo = tipo; }

    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }
    int Insertar(db::Statement&) override { return 0; }
    int Cargar(db::Query&) override { return 0; }
    void LimpiarLineas() override {}
    std::string Titulo() override;
    void LeerDeDataSet(db::Query&) override {}
    int CargarLineas(db::Query&) override { return 0; }
    int EliminarLineas(db::Statement&) override { return 0; }

private:
    int32_t FTipo = 0;  // TIPO_
};
