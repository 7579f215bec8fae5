#pragma once
// The WooCommerce import window ("WooCommerce - Importación"): the import
// window (TFImportacion) over TControladorWooCommerceImportacion, with the
// import VAT field (products only) beside the refresh button.
#include "desktop/shop/FImportacion.h"
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"

class QLabel;
class QLineEdit;
class TPrestaShopServerData;

class TFWooCommerceImportacion : public TFImportacion {
    Q_OBJECT
public:
    TFWooCommerceImportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);


    TControladorWooCommerceImportacion& Controlador() {
        return static_cast<TControladorWooCommerceImportacion&>(TFImportacion::Controlador());
    }
    QLabel* lbIvaImportacion = nullptr;
    QLineEdit* edIvaImportacion = nullptr;

    void Habilitar(const std::string& grupo, bool habilitado) override;
};
