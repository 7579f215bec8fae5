#pragma once
// What the pending-order list asks of the order tab: its rows, the time of
// the last refresh, the "Incidencias" tab brought to the front, a message
// box, the progress bar, the enabling of its two buttons and the busy
// cursor. The main window implements it; the tests give a fake.
#include <string>
#include <vector>

// One listed order, column by column as the tab shows them.
struct TFilaPedidoPendiente {
    std::string estado;
    std::string id;
    std::string referencia;
    std::string idCliente;
    std::string idTransportista;
    std::string idDireccionEnvio;
    std::string fecha;
    std::string portesSinIva;
    std::string portes;
    std::string descuento;
    std::string baseImponible;
    std::string importeTotal;
};

class TInterfazListaPedidos {
public:
    virtual ~TInterfazListaPedidos() = default;
    virtual void MostrarFilas(const std::vector<TFilaPedidoPendiente>& filas) = 0;
    virtual void UltimaActualizacion(const std::string& texto) = 0;
    virtual void MostrarIncidencias() = 0;
    // An error box: the shop refused the list (its answer, already cut and
    // without keys).
    virtual void MensajeLista(const std::string& texto) = 0;
    // Progress of the import; total 0 empties the bar.
    virtual void ProgresoLista(int posicion, int total) = 0;
    virtual void HabilitarBoton(const std::string& boton, bool habilitado) = 0;
    virtual void CursorOcupado(bool ocupado) = 0;
};
