#pragma once
// What one single-order call works with: connections of its own to the ERP
// database and to the ERP's system database, their transactions, queries and
// CONFIG settings stores, the ERP store settings on the ERP's INI file, and an
// HTTP client of its own, so that nothing of the call is shared with the jobs
// or with another call. It computes its own folders and changes nothing
// process-wide (no number format, no known-folder subfolder).
//
// The ERP's INI file is "ZWTP.ini" in the all-users company folder
// (<all-users application data>/Varnelia/Quilto ERP), the connections INI
// "ZWTP.ini" directly in the all-users application-data folder.
#include <memory>
#include <string>

#include "business/masterdata/ConfigAlmacen.h"
#include "business/staff/Usuario.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "shopdata/ConfigBD.h"

class TPlazoBaseDatos;
class TPrestaShopServerData;
class TRegistroPorMinuto;

class TShopBridgeSessionData {
public:
    // Computes the paths of the ERP's INI files (creating the company folders
    // when missing), creates the store settings on them and opens the system
    // database (AbrirBaseDatosSistema; `sistemaNoAbre`: where its failure is
    // reported, shared by the calls; none: the log at once). When
    // "RutaBDAlmacen" of section "General" is empty it writes "QUILTO.GDB" in the company folder's "Data"
    // folder (created when missing) there. Errors other than those of the
    // system database (an unusable default connection, an INI file that
    // cannot be written) leave the constructor. Both databases give their
    // server `segundosConexion` to take the connection: a server that hangs
    // fails the attach with the engine's error then. With `plazo` (the
    // call's deadline for its databases, which outlives the session) they
    // share what remains of it instead, and one that finds less than a
    // second left fails at once (TPlazoBaseDatos).
    explicit TShopBridgeSessionData(TPrestaShopServerData& dm, TRegistroPorMinuto* sistemaNoAbre = nullptr,
                                    int segundosConexion = kSegundosConexion, const TPlazoBaseDatos* plazo = nullptr);
    ~TShopBridgeSessionData();
    TShopBridgeSessionData(const TShopBridgeSessionData&) = delete;
    TShopBridgeSessionData& operator=(const TShopBridgeSessionData&) = delete;

    // Opens the ERP's system database "QUILTOERP.SISTEMA.FDB" in the folder
    // "RutaBD" on the server "IPServidor" (section "Sistema" of the ERP's INI;
    // "0.0.0.0": a path on this machine; no port). When "IPServidor" is
    // absent, both are first written from the ERP's default connection. Once
    // it is open the store settings get both CONFIG stores; a database error
    // is logged (level 0, both logs) and leaves them without stores.
    void AbrirBaseDatosSistema();
    // Opens the ERP database "servidor:ruta" ("ruta" alone when the server is
    // "0.0.0.0"), through the path map and with the database login of the
    // settings, keeps the paths of the per-program INI files named `prefijo`
    // + "QORM.ini", and loads the store settings when they have their stores.
    // A database error is logged in both logs as "Error abriendo BD: " and the
    // message, leaves the database closed and gives false.
    bool AbrirBaseDatos(const std::string& servidor, const std::string& ruta, const std::string& prefijo);

    const std::string& RutaIniERP() const { return FRutaIniERP; }
    const std::string& RutaIniConexiones() const { return FRutaIniConexiones; }

    static constexpr int kSegundosConexion = 10;

    // The reports of a system database that does not open.
    static constexpr const char* kNoExisteSistema =
        "No existe la base de datos de sistema\r\r\tEjecute Quilto ERP para recrearla.";
    static constexpr const char* kNoAbreSistema = "No se puede abrir la base de datos de sistema";

    db::Database AlmacenDB;
    db::Database BDSISTEMA;
    // Every transaction: read_committed, rec_version, nowait.
    db::Transaction IBTransaction;     // AlmacenDB
    db::Transaction IBTransactionAux;  // AlmacenDB
    db::Transaction TranCfgBD;         // AlmacenDB: the company CONFIG store
    db::Transaction TranSIS;           // BDSISTEMA: the system CONFIG store
    db::Query IBQuery;
    db::Statement IBSQL;
    db::Query IBQueryAux;
    db::Statement IBSQLAux;
    TConfigBD DBStorage;   // CONFIG of the ERP database
    TConfigBD APPStorage;  // CONFIG of the system database
    net::HttpClient IdHTTP1;
    std::unique_ptr<TConfigAlmacen> FConfigAlmacen;
    std::unique_ptr<TUsuario> FUsuario;

private:
    void Abrir(db::Database& bd);

    TPrestaShopServerData& FDm;
    TRegistroPorMinuto* FSistemaNoAbre;
    const TPlazoBaseDatos* FPlazo;
    std::string FCarpetaEmpresa;         // all users
    std::string FCarpetaEmpresaUsuario;  // this user
    std::string FRutaIniERP;
    std::string FRutaIniConexiones;
};
