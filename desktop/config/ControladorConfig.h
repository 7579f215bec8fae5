#pragma once
// The settings window's logic, without widgets. It holds a snapshot of
// every setting the window edits (by control name, as text), the window's
// lists (warehouses, series, accepted order states, export warehouses) and
// its own connection to the ERP database.
//
// - Loading reads every key of the settings table that names a control,
//   with the table's defaults (what the programs read of an absent key);
//   credentials through the data module, so an earlier plain or UU-encoded
//   one is read and stored protected.
// - Accepting checks every value first: a value that cannot be stored is
//   refused with its field's name and nothing at all is written. Then the
//   settings file, then PS_CONFIG (in a transaction of its own, behind the
//   schema gate), then the data module reopens its settings object.
// - The export warehouses are replaced only when they were read from the
//   database in this window and the user changed a tick; the accepted
//   states likewise, only the list of the shop kind chosen. A list that
//   could not be read is never stored empty, and what the user did not
//   touch stays as stored: no warehouse stored stays none (the stock rule
//   of the settings file), a state the lists do not know and a stored
//   state's name stay.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/config/ConfigPS.h"
#include "desktop/config/InterfazConfig.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/db/Database.h"

class TPrestaShopServerData;
struct TAjuste;

class TControladorConfig {
public:
    TControladorConfig(TPrestaShopServerData& dm, TInterfazConfig& ui);
    ~TControladorConfig();
    TControladorConfig(const TControladorConfig&) = delete;
    TControladorConfig& operator=(const TControladorConfig&) = delete;

    // The WooCommerce status keys, in the order of the status check list.
    static const std::vector<std::string>& EstadosWC();
    static const std::vector<std::string>& NombresEstadosWC();
    // -1 when the key is not one of them.
    static int IndiceEstadoWC(const std::string& clave);

    // Loads everything (also "&Recargar").
    void Cargar();
    // Saves everything; false when a value was refused (nothing written) or
    // the settings file refused a write.
    bool Aceptar();

    const std::string& Valor(const std::string& control) const;
    void SetValor(const std::string& control, const std::string& valor);
    // Kind of shop chosen: 0 PrestaShop, 1 WooCommerce.
    int CMS() const;
    // A value was changed by the user: applies what depends on it (shop
    // kind, interval fields, the shipping article field, the database path).
    void Cambiado(const std::string& control);

    // Lists.
    const std::vector<std::string>& Almacenes() const { return FAlmacenes; }
    const std::vector<std::string>& Series() const { return FSeries; }
    std::vector<std::string> OpcionesStockExportar() const;
    const std::vector<bool>& AlmacenesMarcados() const { return FAlmacenesMarcados; }
    void MarcarAlmacen(int indice, bool marcado);
    const std::vector<ConfigPSEstado>& Estados() const { return FEstados; }
    const std::vector<bool>& EstadosWCMarcados() const { return FEstadosWCMarcados; }
    void MarcarEstadoWC(int indice, bool marcado);

    // Buttons.
    void AnadirEstado();
    void EliminarEstado(int indice);
    void ElegirClienteDefecto();
    void ElegirConceptoCobro();
    void ElegirTipoVenta();
    void ElegirGrupo();

    // Writes the keys of the service and mail pages only (the test mail
    // sends with the values on screen); false when one was refused.
    bool GuardarConfiguracionServicio();

    // Whether the window's connection is open.
    bool Conectada() const;
    db::Database& BD() { return FBD; }
    TPrestaShopServerData& Datos() { return FDm; }
    TInterfazConfig& UI() { return FUI; }

    // The wait of the tests' and utilities' requests to the shop: the window
    // paints meanwhile and its "Cancelar" ends the request under way (and
    // does not close the window); the window does not close while one lasts.
    TEsperaCancelable& Espera() { return FEspera; }
    bool Esperando() const { return FEspera.EnCurso(); }
    // A test or utility, from its start to its end: its requests, and those
    // the data module makes for it, wait as described. Whether one may start
    // (none in progress, nor any request waiting on this thread).
    bool PuedeEmpezarPrueba() const;
    class TPrueba {
    public:
        explicit TPrueba(TControladorConfig& c);
        ~TPrueba();
        TPrueba(const TPrueba&) = delete;
        TPrueba& operator=(const TPrueba&) = delete;

    private:
        TControladorConfig& FC;
    };

    // The messages of the schema gate.
    static constexpr const char* kMensajeSinTabla =
        "Es necesario iniciar el servicio para guardar la configuración de estados de pedidos y el stock a exportar!";
    static constexpr const char* kMensajeVersionGuardar =
        "Es necesario iniciar el servicio para guardar la configuración de estados pedidos y el stock a exportar!";
    static constexpr const char* kMensajeVersionEstados =
        "Es necesario iniciar el servicio para guardar la configuración de Estados de Pedidos!";
    static constexpr const char* kMensajeVersionAlmacenes =
        "Es necesario iniciar el servicio para guardar la configuración del stock a exportar!";
    static constexpr const char* kMensajeEstadoRepetido =
        "No es posible añadir un estado que ya se encuentra seleccionado!";

private:
    void AbrirBaseDatos(const std::string& ip, const std::string& puerto, const std::string& ruta);
    void CargarListas();
    void CargarStockExportar();
    // Chooses the list entry of the stored code; the stored position only
    // when no code is stored.
    void SeleccionarGuardado(const std::string& control, const std::vector<std::string>& lista);
    // Reads the stored states and warehouses and keeps what the window
    // shows of them.
    void CargarEstadosYAlmacenes();
    void LeerEstadosYAlmacenes();
    void AplicarEstado();
    // The warehouse ticks that "Stock a Exportar" (as shown) means.
    std::vector<bool> MarcasSegunStock() const;
    // The ticks follow a change of "Stock a Exportar" or of the warehouse.
    void SeguirStockExportar();
    bool EscribirGrupo(bool servicio, std::string& error);
    std::string Comprobar(bool servicio) const;
    // The service's line for a value outside the range it checks (empty
    // when inside, or when the range does not count with the values shown).
    std::string ComprobarRango(const TAjuste& a, const std::string& valor) const;
    void GuardarPSConfig();

    TPrestaShopServerData& FDm;
    TEsperaCancelable FEspera;
    TInterfazConfig& FUI;
    db::Database FBD;
    std::map<std::string, std::string> FValores;
    std::string FRutaCargada;  // "BD Quilto ERP" as loaded
    std::string FErrorApertura;  // why the database could not be opened, its path and the engine's words
    bool FSinConexionAvisada = false;  // that box was shown since the last opening or load
    // Raises, with the database's own message when it gave one, when the
    // connection is not open.
    void ComprobarConexion() const;
    // Whether the database is open; when it is not, says why once.
    bool ConexionAvisada();
    std::vector<std::string> FAlmacenes;
    std::vector<std::string> FSeries;
    std::vector<bool> FAlmacenesMarcados;
    std::vector<ConfigPSEstado> FEstados;
    std::vector<bool> FEstadosWCMarcados;
    // The stored rows as read (state values as they stand), and the lists
    // as the window showed them once read.
    std::vector<std::string> FValoresEstados;
    std::vector<std::string> FAlmacenesGuardados;
    std::vector<ConfigPSEstado> FEstadosMostrados;
    std::vector<bool> FEstadosWCMostrados;
    std::vector<bool> FAlmacenesMostrados;
    // The warehouse's and series' code and position as the settings file
    // held them when loaded, by the list's control.
    struct TGuardado {
        std::string codigo, posicion;
    };
    std::map<std::string, TGuardado> FGuardados;
    bool FEstadosCargados = false;
    bool FAlmacenesCargados = false;
};
