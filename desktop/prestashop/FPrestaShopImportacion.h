#pragma once
// The PrestaShop import window ("PrestaShop - Importación"): a thin adapter
// over TControladorPrestaShopImportacion. It holds the kind box, the refresh
// button, the shop windows' grid (TFRejilla) and the import button, and hands
// every action to the controller.
#include <QDialog>

#include <memory>

#include "desktop/InterfazVentana.h"

class QComboBox;
class QPushButton;
class TFRejilla;
class TControladorPrestaShopImportacion;
class TPrestaShopServerData;

class TFPrestaShopImportacion : public QDialog, public TInterfazVentana {
    Q_OBJECT
public:
    TFPrestaShopImportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);
    ~TFPrestaShopImportacion() override;

    // Makes the main window's "Importación" open this window (with "CMS" 0).
    static void Registrar(TPrestaShopServerData& dm);

    TControladorPrestaShopImportacion& Controlador() { return *FControlador; }
    QComboBox* cbTipoElemento = nullptr;
    QPushButton* bRefresh = nullptr;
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

private:
    std::unique_ptr<TControladorPrestaShopImportacion> FControlador;
    TFRejilla* FRejilla = nullptr;
};
