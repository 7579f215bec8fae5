#pragma once
// A sales invoice that corrects an earlier one (the rectified invoice),
// stored in FACTURA with the rectified invoice's series and number.
#include <memory>

#include "business/sales/FacturaSalidaAlmacen.h"

class TFacturaSalidaRectificativa : public TFacturaSalidaAlmacen {
public:
    TFacturaSalidaRectificativa();
    ~TFacturaSalidaRectificativa() override;

    // Both raise rtl::Exception, before anything is written, when the
    // rectified invoice is not given or not stored.
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    void LeerDeDataSet(db::Query& dataset) override;

    // The rectified invoice: series and number (and customer) only.
    TFacturaSalidaAlmacen* GetFacturaRectificada() const { return FFacturaRectificada.get(); }
    void SetFacturaRectificada(std::unique_ptr<TFacturaSalidaAlmacen> f) { FFacturaRectificada = std::move(f); }

protected:
    TClaseDocumento ClaseCartera() const override { return TClaseDocumento::FacturaRectificativa; }

private:
    // Refuses a missing rectified invoice; runs the base operation, then
    // writes the reference and, without due dates, the rectified invoice's
    // paid state.
    int Guardar(db::Statement& s, bool nueva);

    std::unique_ptr<TFacturaSalidaAlmacen> FFacturaRectificada;
};
