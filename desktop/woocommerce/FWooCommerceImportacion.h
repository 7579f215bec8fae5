#pragma once
// The WooCommerce import window ("WooCommerce - Importación"): a thin
// adapter over TControladorWooCommerceImportacion. It holds the kind box,
// the refresh button, the import VAT field (products only), the shop
// windows' grid (TFRejilla) and the import button, and hands every action
// to the controller.
#include <QDialog>

#include <memory>

#include "desktop/InterfazVentana.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFRejilla;
class TControladorWooCommerceImportacion;
class TPrestaShopServerData;

class TFWooCommerceImportacion : public QDialog, public TInterfazVentana {
    Q_OBJECT
public:
    TFWooCommerceImportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);
    ~TFWooCommerceImportacion() override;

    // Makes the main window's "Importación" open this window (with "CMS" 1).
    static void Registrar(TPrestaShopServerData& dm);

    TControladorWooCommerceImportacion& Controlador() { return *FControlador; }
    QComboBox* cbTipoElemento = nullptr;
    QPushButton* bRefresh = nullptr;
    QPushButton* bImportar = nullptr;
    QLabel* lbIvaImportacion = nullptr;
    QLineEdit* edIvaImportacion = nullptr;
    TFRejilla* Rejilla() { return FRejilla; }

    // TInterfazVentana
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    std::unique_ptr<TControladorWooCommerceImportacion> FControlador;
    TFRejilla* FRejilla = nullptr;
};
