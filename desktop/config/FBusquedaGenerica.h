#pragma once
// The widgets every pick-from-shop dialog shares: a title, the "Cargar
// datos" / "Cancelar" button, the filter warning, the grid of the loaded
// list and OK / Cancel. The shop's dialog owns its controller, starts the
// load and takes the choice when the dialog closes.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class TControladorRejilla;
class TFRejilla;

class TFBusquedaGenerica : public QDialog {
public:
    QPushButton* bCargarDatos = nullptr;
    QLabel* lAvisoFiltro = nullptr;

protected:
    explicit TFBusquedaGenerica(QWidget* parent);
    // unPadre: the list serves one parent, so the grid's filter is fixed.
    void Construir(TControladorRejilla& rejilla, const std::string& titulo, bool unPadre);
    void ActualizarEstado(const std::string& textoBoton, const std::string& aviso);
    // Makes the row the view shows selected the list's current row.
    void FijarFilaActual(TControladorRejilla& rejilla);
    // The grid widgets go before the controller whose grid they show.
    void SoltarRejilla(TControladorRejilla& rejilla);
    virtual void PulsarCargar() = 0;

private:
    TFRejilla* FRejilla = nullptr;
};
