#pragma once
// What one single-order call works with: a connection of its own to the ERP
// database, its transaction and query, and an HTTP client of its own, so that
// nothing of the call is shared with the jobs or with another call. It reads
// the data module's settings but changes nothing process-wide (no number
// format, no known folder).
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

class TPrestaShopServerData;

class TShopBridgeSessionData {
public:
    explicit TShopBridgeSessionData(TPrestaShopServerData& dm);
    ~TShopBridgeSessionData();
    TShopBridgeSessionData(const TShopBridgeSessionData&) = delete;
    TShopBridgeSessionData& operator=(const TShopBridgeSessionData&) = delete;

    // Opens the ERP database at the address of the data module's own
    // connection, with the database login of the settings. A database error
    // is logged in both logs as "Error abriendo BD: " and the message, and
    // gives false.
    bool AbrirBaseDatos();

    db::Database AlmacenDB;
    db::Transaction IBTransaction;  // read_committed, rec_version, nowait
    db::Query IBQuery;
    net::HttpClient IdHTTP1;

private:
    TPrestaShopServerData& FDm;
};
