#pragma once
// The export window of a shop ("<shop> - Exportación / Actualización"): a
// thin adapter over the shop's export controller (TControladorExportacion).
// Each shop's window (TFPrestaShopExportacion, TFWooCommerceExportacion)
// gives its name, colour and controller.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "desktop/window/InterfazVentana.h"
#include "desktop/shop/ControladorExportacion.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TFRejilla;

class TFExportacion : public QDialog, public TInterfazVentana {
    Q_OBJECT
public:
    struct TTienda {
        std::string nombre;  // "PrestaShop", "WooCommerce": header and caption
        int r = 0, g = 0, b = 0;  // colour of the caption bar
        const std::vector<std::string>* tipos = nullptr;
        std::function<std::unique_ptr<TControladorExportacion>(TInterfazVentana&)> controlador;
    };
    TFExportacion(const TTienda& tienda, QWidget* parent = nullptr);
    ~TFExportacion() override;

    TControladorExportacion& Controlador() { return *FControlador; }
    TFRejilla& Rejilla() { return *FRejilla; }

    QComboBox* cbTipoElemento = nullptr;
    QToolButton* bRefresh = nullptr;
    QLabel* lTarifa = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lbStock1 = nullptr;
    QLabel* lbStock = nullptr;
    QPushButton* bExportar = nullptr;
    QPushButton* bCancelar = nullptr;

    // TInterfazVentana
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // The first showing restores the stored placement.
    void showEvent(QShowEvent* e) override;
    // Closing by any way (the close box, Esc) stores the grid's layout and
    // the window's placement.
    void done(int resultado) override;

private:
    std::unique_ptr<TControladorExportacion> FControlador;
    TFRejilla* FRejilla = nullptr;
    bool FColocada = false;
};
