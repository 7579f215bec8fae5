#pragma once
// The PrestaShop element association window: a thin adapter over
// TControladorAsociacionPS. A double click (or F2) on the key cell asks for
// the id, F3 or the "..." button picks it from the shop, a click on
// "Enlazado" / "Anticipo" toggles it; Enter and the search button post an
// edited row and search.
#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/ControladorAsociacionPS.h"
#include "desktop/config/InterfazAsociacionPS.h"
#include "desktop/config/SelectorTiendaPS.h"

class QComboBox;
class QPushButton;
class TFPrestaShopBusquedaGenerica;
class TFRejilla;
class TPrestaShopServerData;

class TFPrestaShopAsociacionElementos : public QDialog, public TInterfazAsociacionPS, public TSelectorTiendaPS {
    Q_OBJECT
public:
    explicit TFPrestaShopAsociacionElementos(TPrestaShopServerData& dm, QWidget* parent = nullptr);
    ~TFPrestaShopAsociacionElementos() override;

    // Opens it from the main window's "&Asociacion de elementos".
    static void Registrar(TPrestaShopServerData& dm);

    TControladorAsociacionPS& Controlador() { return *FControlador; }
    QComboBox* cbTipoElemento = nullptr;
    QPushButton* bBuscarEnTienda = nullptr;

    // TInterfazAsociacionPS
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;
    TRespuesta PreguntaGuardar(const std::string& texto) override;
    // TSelectorTiendaPS
    std::optional<std::string> Elegir(int tipoBusqueda, const std::string& idProducto) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    int FilaActual() const;
    std::string CampoActual() const;
    void EditarActual();

    TPrestaShopServerData& FDm;
    std::unique_ptr<TControladorAsociacionPS> FControlador;
    TFRejilla* FRejilla = nullptr;
    // One dialog per kind, kept with its list; the combinations dialog is
    // made for each pick, for the row's product.
    std::map<int, std::unique_ptr<TFPrestaShopBusquedaGenerica>> FDialogos;
};
