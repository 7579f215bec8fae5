#pragma once
// The widgets every element association window shares, over the shared
// association controller: the kind box, the "..." button and the grid. A
// double click (or F2) on the key cell asks for the id, F3 or the "..."
// button picks it from the shop, a click on "Enlazado" / "Anticipo"
// toggles it; Enter and the search button post an edited row and search.
// The shop's window makes the controller and the pick dialogs.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "desktop/config/ControladorAsociacion.h"
#include "desktop/config/InterfazAsociacion.h"
#include "desktop/config/SelectorTienda.h"

class QComboBox;
class QPushButton;
class TFRejilla;

class TFAsociacionElementos : public QDialog, public TInterfazAsociacion, public TSelectorTienda {
public:
    ~TFAsociacionElementos() override;

    TControladorAsociacion& Controlador() { return *FControlador; }
    QComboBox* cbTipoElemento = nullptr;
    QPushButton* bBuscarEnTienda = nullptr;

    // TInterfazAsociacion
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;
    TRespuesta PreguntaGuardar(const std::string& texto) override;

protected:
    explicit TFAsociacionElementos(QWidget* parent);
    // tienda: the shop's name, shown as the window's heading; color: its
    // title bar; tipos: the kind box's items.
    void Construir(std::unique_ptr<TControladorAsociacion> controlador, const QString& tienda, const QString& color,
                   const std::vector<std::string>& tipos);
    // Every way out (Esc, the close box, the owner closing it) asks the
    // save question for a row still in editing; Cancel keeps it open.
    void done(int r) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    int FilaActual() const;
    std::string CampoActual() const;
    void EditarActual();

    std::unique_ptr<TControladorAsociacion> FControlador;
    TFRejilla* FRejilla = nullptr;
};
