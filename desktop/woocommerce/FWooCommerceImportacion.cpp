/*
 * Adds a VAT percentage field to the shared import window and passes its text to the controller.
 * The constructor builds the field hidden; Habilitar then shows or hides it for the VAT group and
 * leaves other groups to the base class. Hiding it keeps the typed text.
 */
#include "desktop/woocommerce/FWooCommerceImportacion.h"
#include "desktop/window/TamanoInicial.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>


TFWooCommerceImportacion::TFWooCommerceImportacion(TPrestaShopServerData& dm, QWidget* parent)
    : TFImportacion({"WooCommerce", [&dm] { return std::make_unique<TControladorWooCommerceImportacion>(dm); }},
                    parent) {
    lbIvaImportacion = new QLabel("IVA importación (%):", this);
    edIvaImportacion = new QLineEdit("21", this);
    edIvaImportacion->setObjectName("edIvaImportacion");
    edIvaImportacion->setValidator(new QIntValidator(0, 999, edIvaImportacion));
    edIvaImportacion->setMaximumWidth(60);
    // Beside the refresh button, before the row's stretch, and next to it
    // in the focus chain.
    FFilaTipos->insertWidget(3, lbIvaImportacion);
    // Index 4 counts the label just inserted at 3, so the field lands right after it.
    FFilaTipos->insertWidget(4, edIvaImportacion);
    QWidget::setTabOrder(bRefresh, edIvaImportacion);
    lbIvaImportacion->setVisible(false);
    edIvaImportacion->setVisible(false);

    // Connected after the initial "21" is set, so only later changes reach the controller,
    // including an empty text while the user retypes.
    connect(edIvaImportacion, &QLineEdit::textChanged, this,
            [this](const QString& texto) { Controlador().IvaImportacion(texto.toStdString()); });
    TamanoInicial::Aplicar(*this, QSize(804, 702));
}

void TFWooCommerceImportacion::Habilitar(const std::string& grupo, bool habilitado) {
    if (grupo == TControladorWooCommerceImportacion::kGrupoIva) {
        // Shown, not enabled: the VAT field belongs to the product kind.
        if (lbIvaImportacion) lbIvaImportacion->setVisible(habilitado);
        if (edIvaImportacion) edIvaImportacion->setVisible(habilitado);
        return;
    }
    TFImportacion::Habilitar(grupo, habilitado);
}
