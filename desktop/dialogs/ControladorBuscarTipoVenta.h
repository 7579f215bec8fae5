#pragma once
// Search of the ERP's sale types; returns a sale-type code (text).
#include <string>

#include "desktop/dialogs/ControladorBusqueda.h"

class TControladorBuscarTipoVenta : public TControladorBusqueda {
public:
    TControladorBuscarTipoVenta(TInterfazVentana& ui, const std::string& carpetaDatos, db::Database& bd,
                                db::Transaction& tr, int decimales);
    // The accepted code, "" for none.
    std::string Codigo() const { return FValor.IsNull() ? "" : FValor.AsString(); }
};
