#pragma once
// The import window of a shop ("<shop> - Importación"): a thin adapter over
// the shop's import controller (TControladorImportacion). It holds the kind
// box, the refresh button, the shop windows' grid (TFRejilla) and the import
// button, and hands every action to the controller. Each shop's window
// (TFPrestaShopImportacion, TFWooCommerceImportacion) gives its name and
// controller and adds its own fields.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "desktop/window/InterfazVentana.h"

class QComboBox;
class QHBoxLayout;
class QPushButton;
class TFRejilla;
class TControladorImportacion;

class TFImportacion : public QDialog, public TInterfazVentana {
    Q_OBJECT
public:
    struct TTienda {
        std::string nombre;  // "PrestaShop", "WooCommerce": header, caption and object name
        std::function<std::unique_ptr<TControladorImportacion>()> controlador;
    };
    TFImportacion(const TTienda& tienda, QWidget* parent = nullptr);
    ~TFImportacion() override;

    TControladorImportacion& Controlador() { return *FControlador; }
    QComboBox* cbTipoElemento = nullptr;
    QPushButton* bRefresh = nullptr;
    // Stops a list load between two pages; enabled only while one runs.
    QPushButton* bCancelar = nullptr;
    QPushButton* bImportar = nullptr;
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
    // The first showing restores the stored placement; closing by any way
    // stores it. While a load or a run is in progress the window refuses to
    // close, by any way.
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int resultado) override;
    // The row of the kind box: label, box, refresh button, then a stretch
    // (a shop's own fields go before the stretch).
    QHBoxLayout* FFilaTipos = nullptr;

private:
    std::unique_ptr<TControladorImportacion> FControlador;
    TFRejilla* FRejilla = nullptr;
    bool FColocada = false;
};
