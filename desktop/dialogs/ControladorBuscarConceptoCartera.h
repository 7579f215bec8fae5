#pragma once
// Search of the portfolio concepts of one kind ("C" collections, "P"
// payments); returns a concept code.
#include <string>

#include "desktop/dialogs/ControladorBusqueda.h"

class TControladorBuscarConceptoCartera : public TControladorBusqueda {
public:
    TControladorBuscarConceptoCartera(TInterfazVentana& ui, const std::string& carpetaDatos, db::Database& bd,
                                      db::Transaction& tr, int decimales);

    // The kind listed: "C" or "P"; any other lists every kind.
    std::string FTipo;

    void Aceptar() override;
    void Cancelar() override;
    // The accepted code, -1 for none.
    int Codigo() const { return FValor.IsNull() ? -1 : FValor.AsInteger(); }
    // The accepted concept's description.
    const std::string& Descripcion() const { return FDescripcion; }

protected:
    void ConstruirConsulta(const std::string& orden) override;

private:
    std::string FDescripcion;
};
