#pragma once
// The PrestaShop export window ("PrestaShop - Exportación / Actualización"):
// a thin adapter over TControladorExportacionPS. The main window opens it
// modally when "CMS" is 0.
#include <QDialog>

#include <memory>

#include "desktop/InterfazVentana.h"
#include "desktop/prestashop/ControladorExportacionPS.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TFRejilla;
class TPrestaShopServerData;

class TFPrestaShopExportacion : public QDialog, public TInterfazVentana {
    Q_OBJECT
public:
    TFPrestaShopExportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);
    ~TFPrestaShopExportacion() override;

    TControladorExportacionPS& Controlador() { return *FControlador; }
    TFRejilla& Rejilla() { return *FRejilla; }

    QComboBox* cbTipoElemento = nullptr;
    QToolButton* bRefresh = nullptr;
    QLabel* lTarifa = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lbStock1 = nullptr;
    QLabel* lbStock = nullptr;
    QPushButton* bExportar = nullptr;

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
    // Closing by any way (the close box, Esc) stores the grid's layout.
    void done(int resultado) override;

private:
    std::unique_ptr<TControladorExportacionPS> FControlador;
    TFRejilla* FRejilla = nullptr;
};
