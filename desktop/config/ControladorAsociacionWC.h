#pragma once
// The WooCommerce element association window without widgets: the shared
// association controller over the WooCommerce kinds. Unticking "Enlazado"
// changes nothing until the user agreed to delete the product in the shop
// and the shop did (EliminarProductoWC); a refusal says why. The terms of a
// value are picked from a dialog made for the value's property's attribute,
// a variation from one made for the row's product.
#include "desktop/config/ControladorAsociacion.h"
#include "desktop/config/TipoAsociacionWC.h"

class TControladorAsociacionWC : public TControladorAsociacion {
public:
    TControladorAsociacionWC(TPrestaShopServerData& dm, TInterfazAsociacion& ui);

protected:
    const TTipoAsociacion& Tipo(int tipo) const override { return TTipoAsociacionWC::Tipo(tipo); }
    int NumTipos() const override { return TTipoAsociacionWC::kNumTipos; }
    std::string PreguntaDesvincular() const override;
    bool DesmarcarTrasRespuesta() const override { return true; }
    bool EliminarEnTienda(int32_t id, db::Query& query, std::string& motivo) override;
    std::optional<std::string> IdPadre(int tipo, std::size_t fila) override;
};
