#pragma once
// What the pick-from-shop dialogs of both shops share without widgets: the
// element type, the grid over the loaded list, the background load that the
// user starts and cancels with one button, and the wait the tests use. Each
// shop's controller says how its list is read (CargarDatos) and what the
// choice is.
//
// A shop's controller calls DetenerCarga first in its destructor: the
// running load is cancelled and joined before anything it refers to goes.
#include <functional>
#include <memory>
#include <string>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/window/TareaSegundoPlano.h"

class TPrestaShopServerData;

class TControladorBusquedaGenerica {
public:
    TControladorBusquedaGenerica(const TControladorBusquedaGenerica&) = delete;
    TControladorBusquedaGenerica& operator=(const TControladorBusquedaGenerica&) = delete;

    TControladorRejilla& Rejilla() { return FRejilla; }
    int TipoElemento() const { return FTipo; }
    const std::string& Recurso() const { return FRecurso; }
    // "Buscar " and the type's caption.
    std::string Titulo() const { return "Buscar " + FCaption; }
    // Called on the main thread whenever the load state changed.
    void AlCambiarEstado(std::function<void()> f) { FAlCambiarEstado = std::move(f); }

    // "Cargar datos" / "Cancelar".
    void PulsarCargar();
    bool Cargando() const { return FCargando; }
    std::string TextoBoton() const { return FCargando ? "Cancelar" : "Cargar datos"; }
    const std::string& AvisoFiltro() const { return FAvisoFiltro; }
    bool ListaCargada() const { return FListaCargada; }
    // Tests: waits (running the event loop) until the load has ended.
    bool EsperarCarga(int ms = 10000);

protected:
    TControladorBusquedaGenerica(TPrestaShopServerData& dm, int tipo);
    virtual ~TControladorBusquedaGenerica();
    // Starts the load of the list (FCargando is already set).
    virtual void CargarDatos() = 0;
    // Cancels and joins a running load, then keeps the grid's layout.
    void DetenerCarga() noexcept;

    TPrestaShopServerData& FDm;
    int FTipo;
    std::string FRecurso;
    std::string FCaption;
    TControladorRejilla FRejilla;
    std::unique_ptr<TTareaSegundoPlano> FTarea;
    std::function<void()> FAlCambiarEstado;
    bool FCargando = false;
    bool FListaCargada = false;
    std::string FAvisoFiltro;

private:
    bool FDetenida = false;
};
