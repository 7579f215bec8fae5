#pragma once
// The PrestaShop element association window without widgets: the shared
// association controller over the PrestaShop kinds. Unticking "Enlazado"
// stores the row unticked, then offers to delete the product in the shop
// (EliminarProducto); a combination is picked from a dialog made for the
// row's product.
#include "desktop/config/ControladorAsociacion.h"
#include "desktop/config/InterfazAsociacionPS.h"
#include "desktop/config/SelectorTiendaPS.h"
#include "desktop/config/TipoAsociacionPS.h"

class TControladorAsociacionPS : public TControladorAsociacion {
public:
    TControladorAsociacionPS(TPrestaShopServerData& dm, TInterfazAsociacionPS& ui);

protected:
    const TTipoAsociacion& Tipo(int tipo) const override { return TTipoAsociacionPS::Tipo(tipo); }
    int NumTipos() const override { return TTipoAsociacionPS::kNumTipos; }
    std::string PreguntaDesvincular() const override;
    bool DesmarcarTrasRespuesta() const override { return false; }
    bool EliminarEnTienda(int32_t id, db::Query& query, std::string& motivo) override;
    std::optional<std::string> IdPadre(int tipo, std::size_t fila) override;
};
