#pragma once
// What the settings window's controller asks of its window besides the
// common requests: showing or hiding a control, the two logs of the test
// and utilities pages, and the pickers of a few fields. A picker answers
// the chosen code, or nothing when the user cancelled.
#include <optional>
#include <string>
#include <utility>

#include "desktop/window/InterfazVentana.h"

class TInterfazConfig : public TInterfazVentana {
public:
    // Shows or hides a control (by its name in the settings table, or one
    // of the window's own: "lvEstadosPedidos", "clEstadosPedidosWP",
    // "btnBuscarGrupos", "btnTestLoginWp", ...).
    virtual void Mostrar(const std::string& control, bool visible) = 0;
    // The label of a control changed ("edGrupoClienteTarifaAdicional").
    virtual void Etiqueta(const std::string& control, const std::string& texto) = 0;
    // The controller's values or lists changed: the window shows them again.
    virtual void Refrescar() = 0;
    // Adds a line to the test page's log / the utilities page's log; an
    // empty text with `vaciar` empties it.
    virtual void LogTest(const std::string& linea, bool vaciar = false) = 0;
    virtual void LogUtilidades(const std::string& linea) = 0;
    // Lets pending window events run (between the steps of a long tool).
    virtual void ProcesarEventos() {}

    // Pickers: the customer search, the collection-concept search (kind
    // "C"), the sale-type search, the shop's customer groups and order
    // states (id and name).
    virtual std::optional<std::string> ElegirCliente(const std::string& actual) = 0;
    virtual std::optional<std::string> ElegirConcepto(const std::string& actual) = 0;
    virtual std::optional<std::string> ElegirTipoVenta(const std::string& actual) = 0;
    virtual std::optional<std::string> ElegirGrupo(const std::string& actual) = 0;
    virtual std::optional<std::pair<std::string, std::string>> ElegirEstado() = 0;
};
