#pragma once
// The shared data module. Each program (the service and the desktop
// program) creates exactly one before anything else and reaches it through
// the global pointer PrestaShopServerData. It owns the connections to the
// ERP company database (which also holds the connector tables) and to the
// ERP's system database, their transactions and queries, the settings file,
// the ERP settings stores on CONFIG, the store settings and the log files,
// and holds the identity and versions of the program and of the ERP and the
// paths of the data folder.
//
// Shop requests, link-table look-ups, the notice e-mail and the dynamic-DNS
// update are operations of the same module added by their own units; the
// service adds its steps to the creation through TAmpliacionesServerData.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "business/masterdata/ConfigAlmacen.h"
#include "business/core/ContextoNegocio.h"
#include "platform/db/Query.h"
#include "platform/net/ConnectionShare.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TransferStop.h"
#include "shopdata/LecturasAdelantadasPS.h"
#include "platform/os/PathMap.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProtectedValue.h"
#include "shopdata/ConfigBD.h"
#include "shopdata/ConsultasServerData.h"
#include "shopdata/EscritorLog.h"
#include "shopdata/ReporterLog.h"
#include "shopdata/Version.h"

class TPrestaShopServerData;
class TDireccionEnvio;
class TArticulo;
class TPedidosPendientes;

// Answer of a question to the shop that may go unanswered.
enum class TExistenciaTienda { Existe, NoExiste, SinRespuesta };

// Fills the child "specific_price" of a specific-price document for the
// article (desglose below 0) or one of its variants, and answers the root;
// the PrestaShop mapping supplies it. Its errors reach the caller.
using TRellenoTarifaAdicional =
    std::function<pugi::xml_node(pugi::xml_node raiz, db::Query& query, TArticulo& articulo, int32_t desglose)>;

// The process's data module; set as the first step of its creation, so that
// the creation's own log records and settings reads already go through it.
extern TPrestaShopServerData* PrestaShopServerData;

enum class TTipoPrograma {
    Escritorio,  // the administrator's desktop program
    Servicio,    // the synchronisation service: log rollover, log reporter, memory watchdog
};

// TLS method chosen by "ProtocoloSSL" / "Version SSL". Whatever the choice,
// connections accept TLS 1.2 as the lowest version; the obsolete ones are
// logged as a warning when they are chosen.
enum class TMetodoSSL { SinCambio, SSLv2, SSLv23, SSLv3, TLSv1, TLSv1_1, TLSv1_2 };

// Who asks a client for credentials.
enum class TObjetivoAutenticacion { Servidor, Proxy };

// Steps that the service adds to the creation of the module.
struct TAmpliacionesServerData {
    // Runs inside AbrirAlmacenDB once the ERP database is open (the service
    // creates the connector's version table there). A db::Error it raises is
    // handled as a failure to open the database.
    std::function<void(TPrestaShopServerData&)> AlAbrirAlmacenDB;
    // Runs at the end of the creation when "BD Quilto ERP" is set, whether
    // the ERP database opened or not (the service's database version check
    // and connector schema update).
    std::function<void(TPrestaShopServerData&, bool abierta)> TrasAbrirAlmacenDB;
};

// The look-ups on the link tables and the ERP tables come from
// TConsultasServerData.
class TPrestaShopServerData : public TContextoNegocio, public TConsultasServerData {
public:
    explicit TPrestaShopServerData(TTipoPrograma tipo, TAmpliacionesServerData ampliaciones = {});
    ~TPrestaShopServerData() override;
    TPrestaShopServerData(const TPrestaShopServerData&) = delete;
    TPrestaShopServerData& operator=(const TPrestaShopServerData&) = delete;

    // --- business context ---------------------------------------------------
    // FNDecimales once it has been read, 2 before.
    int NDecimales() const override;
    TConfigAlmacen* ConfigAlmacen() const override { return FConfigAlmacen.get(); }
    std::string LeerAjuste(const std::string& seccion, const std::string& clave,
                           const std::string& defecto) const override;

    // --- settings file --------------------------------------------------------
    // The settings object. AbrirIni replaces it; a caller keeps the object it
    // got for as long as it uses it.
    std::shared_ptr<rtl::IniFile> Ini() const;
    // Creates the settings object again on "ShopBridge.ini" of the data
    // folder (called after the configuration window has saved).
    void AbrirIni();
    // A credential of the settings file, unprotected; earlier plain values
    // (or UU-encoded ones, with Legacy::UUEncoded) are read too. A protected
    // value that cannot be read gives "" and a log record (without the value).
    // An earlier value that was read is written back protected at once (a
    // failure to write it is logged and the value still returned).
    std::string LeerCredencial(const std::string& seccion, const std::string& clave,
                               rtl::ValueProtector::Legacy antiguo = rtl::ValueProtector::Legacy::Plain);
    // Stores a credential protected. Logs and throws rtl::Exception when the
    // key file or the settings file cannot be written, the key file is
    // refused, or it is missing while the settings hold protected values.
    void EscribirCredencial(const std::string& seccion, const std::string& clave, const std::string& valor);
    rtl::ValueProtector& Protector() { return *FProtector; }
    // The Windows-to-Linux path map of the settings file's section "Mapa de
    // rutas", read at each call.
    os::PathMap MapaRutas() const;

    // --- databases --------------------------------------------------------------
    // Opens the ERP database at "IpEmpresa"/"PuertoEmpresa" (read at
    // creation) with the path "BD Quilto ERP"; false after a database error,
    // which is logged in both logs as "Error abriendo BD: " and the message.
    bool AbrirAlmacenDB();
    // The server part of the ERP database's address: "IpEmpresa/PuertoEmpresa"
    // ("0.0.0.0" stands for 127.0.0.1), as read at creation.
    std::string ServidorEmpresa() const;
    // Gives a connection its address (through the path map) and the database
    // login of the settings.
    void PrepararConexion(db::Database& bd, const std::string& direccion);
    // Opens the ERP system database "QUILTOERP.SISTEMA.FDB" in the folder
    // "RutaBD" of the ERP's INI file and hands the CONFIG stores to the store
    // settings. On a database error its name is left empty and the error is
    // logged in both logs. In the desktop program with no settings yet
    // (SinConfiguracion) nothing is tried and nothing logged: there is no
    // database to open, which its main window says in plain words.
    void AbrirBDSistema();
    // Holds nothing on the ERP's databases until their next use: the
    // module's transactions still under way rolled back (nothing waits for
    // a later commit: each step commits its own work), then the prepared
    // statements and the attachments let go of (db::Database::Rest). So
    // that another program's upgrade of the ERP, or its open of a local
    // database file, is not refused while the service waits. Under the job
    // lock, on the thread that uses the module.
    void SoltarBases();
    // Neither the ERP database ("BD Quilto ERP") nor the system database's
    // folder ("RutaBD" of the ERP's INI file) is set: a first start.
    bool SinConfiguracion();
    // The system database's file in an ERP folder: joined with "\\" to a
    // Windows folder, with "/" to a Linux one.
    static std::string RutaBDSistema(const std::string& carpeta);
    // FNDecimales from CONFIG "NDecimales" of the ERP database (2 without a
    // row, or without "BD Quilto ERP"). Database errors and a value that is
    // not a whole number reach the caller.
    void LeerNDecimales();

    // --- log ----------------------------------------------------------------------
    // One record to the program log (and the user log with alUsuario), the
    // shop's credentials taken out of the message in every form.
    void EscribirLog(uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                     const std::string& mensaje) noexcept;
    // Replaces each ", " of the message by a blank and writes to both logs.
    void EscribirLogUsuario(uint8_t nivel, const std::string& usuario, const std::string& bbdd,
                            const std::string& mensaje) noexcept;
    TEscritorLog& EscritorLog() { return *FEscritorLog; }
    // Writes reports to the log and answers questions with their default;
    // installed as the process's reporter by the service kind.
    TReporterLog& ReporterLog() { return *FReporterLog; }

    // --- service ------------------------------------------------------------------
    // 0 not installed (or not queryable), 1 stopped, 2 start pending, 3 stop
    // pending, 4 running, 5 continue pending, 6 pause pending, 7 paused.
    int ObtenerEstadoServicio() noexcept;
    // File version of the installed service's executable, "a.b.c.d", or "".
    std::string ObtenerVersionServicio() noexcept;

    // --- TLS ------------------------------------------------------------------------
    // "ProtocoloSSL" counts from 1 (1 SSLv2 ... 6 TLS 1.2), "Version SSL"
    // from 0 (0 SSLv2 ... 5 TLS 1.2); other values leave the method as it is.
    void AsignarProtocoloSSL(int protocoloSSL);
    // `avisar`: an obsolete choice is logged as a warning (false for the
    // default of an absent key).
    void AsignarProtocoloSSLMail(int versionSSL, bool avisar = true);
    static bool MetodoObsoleto(TMetodoSSL metodo);
    static const char* NombreMetodo(TMetodoSSL metodo);

    // --- shop requests and shop-side look-ups ------------------------------------
    // Requests follow the conventions of WebServicePS (PrestaShop) and
    // RestWC (WooCommerce). The look-ups let every failure through: an
    // error status as net::HttpError (status and body), no answer as
    // net::HttpError with status 0, a malformed answer as rtl::Exception.

    // Shipping address of a PrestaShop address record, read with the
    // caller's client (set up here as a reading client). The caller owns
    // the result; nothing is created when the request or the reading fails.
    std::unique_ptr<TDireccionEnvio> ObtenerDireccionEnvio(net::HttpClient& cliente, const std::string& idDireccion);
    // ISO code of a PrestaShop country; base address, connect time-out and
    // key come from the caller, only "Url webservice" from the settings.
    // Uses IdHTTP.
    std::string ObtenerIsoPais(const std::string& url, int timeout, const std::string& clave,
                               const std::string& idPais);
    // Stock of a combination as the shop writes it ("" without a stock
    // record). Uses IdHTTP.
    std::string ObtenerStockCombinacion(const std::string& idCombinacion);
    // Name of a PrestaShop order state in the language "Id lang".
    std::string ObtenerNombreEstadoPedido(net::HttpClient& cliente, int idEstado);
    // Id of the term of a WooCommerce attribute whose name is exactly
    // `nombre` ("" when none); every failure is raised again as
    // "Error al obtener el ID del valor de propiedad: " + message.
    std::string ObtenerIdTerminoWC(net::HttpClient& cliente, int idAtributo, const std::string& nombre);

    // Fields of a PrestaShop XML record: the child of `nodo` named
    // `elemento` (created at the end when missing) gets the value.
    void SetNodoTexto(const std::string& elemento, const std::string& texto, pugi::xml_node nodo);
    void SetNodoEntero(const std::string& elemento, int64_t valor, pugi::xml_node nodo);
    // "." as decimal separator, shortest form of up to 15 significant digits.
    void SetNodoReal(const std::string& elemento, double valor, pugi::xml_node nodo);
    // Multilingual field: every "language" child whose id is "Id lang" gets
    // the text; nothing is created when none matches.
    void SetNodoIdioma(const std::string& elemento, const std::string& texto, pugi::xml_node nodo);
    // Text of the first "language" child whose id is "Id lang", "" when none.
    std::string GetNodoIdioma(const std::string& elemento, pugi::xml_node nodo);

    // Shop category linked to a subfamily in PS_CATEGORIA ("" when none).
    // The query stays open; database errors reach the caller.
    void ObtenerIdCategoria(db::Query& query, const std::string& subfamilia, std::string& idCategoria);
    // Sets the product's main category and, with "MantenerCategorias" not
    // 0, adds the category to the product's own ones; with 0, it becomes the
    // only one.
    void MantenerCategoriasProducto(pugi::xml_node producto, const std::string& idCategoria);

    // --- shop operations -----------------------------------------------------------
    // Each reads its settings at the call, catches every failure of its own
    // work, logs it (level 0) and answers its failure value; the exceptions
    // are stated with each (EnviarTarifaAdicional raises).

    // Available quantity of a product's own stock row (attribute 0) or of a
    // combination's stock rows, sent as a whole number (rounded down: the
    // shop keeps whole units and never shows more than there is). False when
    // the shop did not take it; the failure is logged.
    bool ActualizarStockProducto(const std::string& idProducto, float cantidad);
    bool ActualizarStock(const std::string& idCombinacion, float cantidad);

    // Whether a product or combination may be overwritten in the shop: no
    // order that the ERP has not imported (and, with "Pedidos estado", in an
    // accepted state) contains it. Any failure answers false ("not ready").
    // With `pasada`, the pending orders are read once for the whole job
    // pass (the first question reads them) and every later question is
    // answered from that list; without it each question reads them again.
    bool ProductoListoParaActualizar(db::Query& query, const std::string& idProducto,
                                     TPedidosPendientes* pasada = nullptr);
    bool CombinacionListaParaActualizar(db::Query& query, const std::string& idCombinacion,
                                        TPedidosPendientes* pasada = nullptr);
    bool ProductoListoParaActualizarWP(db::Query& query, const std::string& idProducto,
                                       TPedidosPendientes* pasada = nullptr);
    bool CombinacionListaParaActualizarWP(db::Query& query, const std::string& idProducto,
                                          const std::string& idVariacion, TPedidosPendientes* pasada = nullptr);

    // Deletes the product in the shop and clears ID_PRODUCT and FECHA of its
    // link rows with the caller's query (not committed). A product already
    // gone (404) counts as deleted, but only when the 404 is the shop
    // interface's own answer: a wrong address deletes nothing and clears
    // nothing. The reason of a failure goes to the log and to `motivo`.
    bool EliminarProducto(int32_t idProducto, db::Query& query);
    bool EliminarProductoWC(int32_t idProducto, db::Query& query, std::string* motivo = nullptr);
    // Whether the shop holds a product with that reference / SKU; a shop
    // that fails or does not answer gives SinRespuesta, so that no export
    // creates a duplicate because it could not ask.
    TExistenciaTienda ExisteReferenciaEnTienda(const std::string& referencia);
    TExistenciaTienda ExisteSkuEnTienda(const std::string& sku);

    // Shop id linked to an ERP brand in PS_MARCA; -1 without a link.
    int32_t ObtenerIdMarca(db::Query& query, const std::string& marca);
    // Create the brand in the shop (a PrestaShop manufacturer / a term of
    // the WooCommerce brands extension), link it and commit the caller's
    // transaction; the id, or 0 (logged) when nothing was linked.
    int32_t ExportarMarca(const std::string& marca, db::Query& query);
    int32_t ExportarMarcaWC(const std::string& marca, db::Query& query);

    // Deletes from the shop the pictures of the article whose files are gone
    // from its folder under the ERP's "ArtDocsPath", and their link rows (with
    // the caller's query, not committed). Nothing is deleted when the
    // article's folder cannot be read.
    void EliminarImagenesBorradas(db::Query& query, const std::string& articulo);
    void EliminarImagenesBorradasWC(db::Query& query, const std::string& articulo);
    // Deletes one link row of PS_IMAGEN_ARTICULO; never raises.
    void EliminarEnlaceImagen(db::Query& query, int32_t idProducto, int32_t idImagen);
    // Deletes one picture of a PrestaShop product: true when the shop
    // deleted it or no longer has it, false when it refused; a request that
    // gets no answer raises.
    bool EliminarImagenPS(int32_t idProducto, int32_t idImagen);

    // Additional-tariff specific prices (PS_PRECIOART). A variant number
    // below 0 stands for the article itself.
    int32_t ObtenerIdTarifaAdicional(const std::string& articulo, int32_t desglose, db::Query& query);
    // Creates or updates the article's (or variant's) specific price; the
    // document is filled by `rellenar` (the PrestaShop mapping). Raises its
    // errors; a refusal of the shop is logged and nothing is linked.
    void EnviarTarifaAdicional(TArticulo& articulo, int32_t desglose, db::Query& query,
                               const TRellenoTarifaAdicional& rellenar);
    // Writes one link row and commits the query's transaction.
    void InsertarTarifaAdicional(db::Query& query, int32_t idPrecio, int32_t desglose, const std::string& articulo);
    // Deletes the specific price in the shop and its link row (not
    // committed); true when the shop no longer holds it.
    bool EliminarTarifaAdicional(int32_t idPrecio, db::Query& query);

    // Debug copy of an outgoing document (kinds: 0 product, 1
    // product_option, 2 product_option_value, 3 combination, 4 client, 6
    // order, 8 specific_price, others product) in the "Debug" folder of the
    // data folder when "Debug" is not 0. Never raises.
    void GuardarFicheroDebug(std::string_view cuerpo, int tipo) noexcept;
    static const char* NombreTipoDebug(int tipo);
    // The clock of the debug copies' names (tests).
    void SetRelojDebug(std::function<rtl::TDateTime()> reloj);
    // Answer of the writing clients to an authentication challenge: the key
    // as user name and password for the server; a proxy gets nothing.
    void NetHTTPClient1AuthEvent(TObjetivoAutenticacion objetivo, std::string& usuario, std::string& password,
                                 bool& abortar);
    // Lowest TLS version of the reading clients ("ProtocoloSSL").
    net::TlsVersion VersionTls() const;

    // Event handlers that the service gives their work.
    bool TimerMemoryStatusActivo() const { return FTimerMemoryStatusActivo; }

    // --- members ------------------------------------------------------------------
    const TTipoPrograma FTipo;
    std::string FCodigoAplicacion;
    std::string FNombreServicio;
    std::string FCodigoERP;
    std::string FNombreERP;
    std::string FCarpetaPrograma;  // ends in "/"
    std::unique_ptr<TVersion> FVersionPrograma;
    std::unique_ptr<TVersion> FVersionERP;
    std::string FRutaDatos;        // the data folder
    std::string FCarpetaLog;
    std::string FRutaLog;
    std::string FRutaLogUsuario;
    std::string FCarpetaTemp;
    std::string FRutaCorreoPendiente;
    std::string FRutaIni;
    std::string FRutaIniConfig;
    std::string FRutaIniERP;
    std::string FRutaClave;        // key file of the protected settings
    std::string FIpServidor;
    std::string FIpEmpresa;
    int FPuertoServidor = 3050;
    int FPuertoEmpresa = 3050;
    std::string FUserAgent;
    // Seconds a WooCommerce write may take to connect and to be answered
    // (read as each request is prepared).
    std::atomic<int> FLimiteEscrituraWC{60};
    int FNDecimales = 0;           // 0 until it is read
    int FMemoriaMaxima = 500000;   // kilobytes
    int FMemoriaLibreMinima = 100000;
    std::string FIPExterna;
    std::string FUltimaIPExterna;
    bool FErrorCorreoNotificado = false;
    bool FCorreoPrueba = false;
    std::string FCarpetaDatos;     // layout folder of the base forms; never set here
    TMetodoSSL FMetodoSSL = TMetodoSSL::SinCambio;
    TMetodoSSL FMetodoSSLMail = TMetodoSSL::SinCambio;

    // Connections, transactions (read_committed, rec_version, nowait) and queries.
    db::Database AlmacenDB;
    db::Database BDSISTEMA;
    db::Transaction TranSIS;     // AlmacenDB: QueryShopBridge, Query
    db::Transaction TranPed;     // AlmacenDB: QueryPedidos
    db::Transaction TranArt;     // AlmacenDB: QueryArticulos
    db::Transaction TranCfgBD;   // AlmacenDB: the company CONFIG store
    db::Transaction TranSISBD;   // BDSISTEMA: the system CONFIG store
    db::Query QueryShopBridge;
    db::Query Query;
    db::Query QueryPedidos;
    db::Query QueryArticulos;
    // Held by whoever uses QueryPedidos: the order jobs run it from the main
    // thread and from the server-method threads.
    std::mutex FMutexQueryPedidos;
    // HTTP clients of the shop requests, each with its lock: hold it from
    // the set-up of the client to the end of the answer. They share their
    // kept-alive connections (FConexiones), so a pass that reads and writes
    // goes over one connection to the shop; a client a caller makes for a
    // shop request joins it too.
    std::shared_ptr<net::ConnectionShare> FConexiones;
    // Raised by the program when it stops: every shop client carries it
    // (WebServicePS::AplicarLimites), so a request to a shop that never
    // answers ends at once and the element in hand rolls back. None: the
    // requests end only at their time limits.
    std::shared_ptr<const net::TransferStop> FParadaPeticiones;
    // What a pending-order pass read ahead for the orders of its page.
    TLecturasAdelantadasPS FLecturasAdelantadas;
    net::HttpClient IdHTTP;          // reads of records and lists
    net::HttpClient IdHTTP1;         // specific prices, image deletion
    net::HttpClient NetHTTPClient1;  // PUT, POST and DELETE
    std::mutex FMutexIdHTTP;
    std::mutex FMutexIdHTTP1;
    std::mutex FMutexNetHTTPClient1;
    // What a window runs while one of the module's shop requests waits for
    // its answer (net::HttpClient::SetProgress: what it raises ends the
    // request), installed by the window for the length of its work: the
    // three clients above and every client joined with UnirCliente carry it
    // meanwhile, so a request made deep inside that work (a customer or an
    // address an order import looks up) waits like the window's own. It
    // runs only on the thread that installed it; a request of another
    // thread waits without it. None installed (the service never installs
    // one) the clients carry no observer at all. Install and remove it
    // outside any request of those clients.
    void InstalarEspera(net::HttpClient::Progress observador);
    void QuitarEspera();
    // A client a caller makes for the module's shop requests: it shares the
    // module's kept-alive connections and carries the installed observer.
    void UnirCliente(net::HttpClient& cliente);
    TConfigBD DBStorage;         // CONFIG of the company database
    TConfigBD APPStorage;        // CONFIG of the system database
    std::unique_ptr<TConfigAlmacen> FConfigAlmacen;

    // Keys of the settings file for the database login ("PrestaShop").
    static constexpr const char* kClaveUsuarioBD = "Usuario BD";
    static constexpr const char* kClavePasswordBD = "Password BD";
    // Name of the service for the service manager (systemd unit "shopbridge.service").
    static constexpr const char* kServicio = "shopbridge";
    static constexpr const char* kSeccionMapaRutas = "Mapa de rutas";
    // Extra CA file (PEM) trusted by the shop requests ("PrestaShop").
    static constexpr const char* kClaveFicheroCA = "Fichero CA";

private:
    void Crear();
    // The service's start: its data folder and both logs must be its own to
    // use, else TDatosInaccesibles.
    void ComprobarDatosServicio() const;
    void Deshacer() noexcept;

    TAmpliacionesServerData FAmpliaciones;
    std::mutex FMutexEspera;
    net::HttpClient::Progress FEspera;  // as InstalarEspera made it (bound to its thread)
    bool FTimerMemoryStatusActivo = false;
    // FNDecimales as business code on any thread reads it; -1 until read.
    std::atomic<int> FNDecimalesContexto{-1};
    mutable std::mutex FMutexIni;
    std::shared_ptr<rtl::IniFile> FIni;
    std::unique_ptr<rtl::ValueProtector> FProtector;
    std::unique_ptr<TEscritorLog> FEscritorLog;
    // A record's text without the shop's credentials, in any form a shop's
    // answer may repeat them (see TextoRespuesta::SinClaves): every record
    // of either log passes here, whichever path wrote it. The forms are
    // built again when the stored values change.
    std::string SinClavesTienda(const std::string& mensaje) noexcept;
    std::mutex FMutexClavesLog;
    std::array<std::string, 4> FGuardadasLog;
    std::optional<std::vector<std::string>> FClavesLog;
    std::unique_ptr<TReporterLog> FReporterLog;
    const TContextoNegocio* FContextoAnterior = nullptr;
    bool FReporterInstalado = false;
    std::mutex FMutexRelojDebug;
    std::function<rtl::TDateTime()> FRelojDebug;
};
