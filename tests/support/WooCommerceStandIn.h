#pragma once
// A WooCommerce shop (REST API v3, also answering under v1 and v2) and the
// WordPress media library of the same site, played on 127.0.0.1. Records
// are held in memory as JSON and seeded from tests/fixtures/woocommerce:
//
//   /wp-json/wc/v3/products[/<id>]                      GET list/one, POST, PUT, DELETE
//       list parameters: sku, search, status, after, before, include
//   /wp-json/wc/v3/products/<id>/variations[/<id>]      GET, POST, PUT, DELETE
//   <collection>/batch                                  POST/PUT/PATCH {"create","update","delete"}:
//       at most 100 items in all (413 "rest_request_entity_too_large"
//       otherwise); 200 with each item's answer, a failed item as
//       {"id":..,"error":{"code","message","data":{"status"}}}
//   /wp-json/wc/v3/products/attributes[/<id>]           GET, POST, PUT, DELETE:
//       a new attribute's slug is stored as its taxonomy, "pa_" + the slug
//       sent (or the name) in lower case with its blanks trimmed; a slug
//       in use is refused (400 "woocommerce_rest_cannot_create")
//   /wp-json/wc/v3/products/attributes/<id>/terms[/<id>] list parameter: slug;
//       a new term's slug made the same way (without "pa_")
//   /wp-json/wc/v3/products/categories[/<id>]
//   /wp-json/wc/v3/customers[/<id>]
//   /wp-json/wc/v3/orders[/<id>]                        list: after, before, product, status
//   /wp-json/wc/v3/brands[/<id>]                        with the brands extension
//   /wp-json/wp/v2/media[/<id>]                         POST upload, GET, DELETE ?force=true
//
// Lists are paged with "per_page" (1 to 100, 10 by default) and "page",
// and answer "X-WP-Total" and "X-WP-TotalPages", except the attribute list,
// which the real shop answers whole without paging headers. Errors are the REST
// interface's bodies {"code":..,"message":..,"data":{"status":..}}.
//
// Credentials: the consumer key and secret as Basic user and password or
// as the query parameters "consumer_key" and "consumer_secret"; the media
// library takes the WordPress user and password (an application password)
// as Basic credentials. Both are taken over HTTPS only, as the real site
// does: over plain http they count as absent (401). A stand-in on a server
// of its own serves HTTPS with a throw-away CA (CaFile()) unless told not
// to. A PUT to an unknown product, variation, order or customer answers
// 400 with its "..._invalid_id" code.
//
// The media library takes what the site takes: data, a Content-Type, a
// Content-Disposition whose file name it reads as the site does (split at
// every ";", surrounding quotes dropped) and whose extension is an allowed
// file type. A product's "images" entry naming a media item that is not an
// image of the library refuses the write (400,
// "woocommerce_product_invalid_image_id").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/StandInServer.h"
#include "tests/support/TestPki.h"

namespace testsupport {

class WooCommerceStandIn {
public:
    struct Options {
        std::string consumerKey = "ck_4f1d2c3b4a5968778695a4b3c2d1e0f9a8b7c6d5";
        std::string consumerSecret = "cs_0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b";
        std::string wpUser = "tienda";
        std::string wpPassword = "abcd EFGH 1234 ijkl MNOP 5678";
        // Requests without valid credentials get 401.
        bool checkCredentials = true;
        // The brands extension answers under ".../brands".
        bool brands = true;
        // The site's folder on the server ("" or "/tienda").
        std::string basePath;
        // On a server of its own with no certificate given: HTTPS with a
        // throw-away CA; false serves plain http (where keys are refused).
        bool https = true;
        // Folder of the seed documents; empty seeds nothing.
        std::string fixturesDir = DefaultFixturesDir();
    };

    static std::string DefaultFixturesDir();

    WooCommerceStandIn();
    explicit WooCommerceStandIn(Options options, net::HttpServer::Options server = {});
    // Mounted on a server of the caller, who starts it and stops it before
    // this object goes.
    WooCommerceStandIn(StandInServer& server, Options options);
    ~WooCommerceStandIn();
    WooCommerceStandIn(const WooCommerceStandIn&) = delete;
    WooCommerceStandIn& operator=(const WooCommerceStandIn&) = delete;

    // "URL PrestaShop" of this site.
    std::string SiteUrl() const;
    // The PEM file of the throw-away CA behind its certificate ("Fichero
    // CA" of the settings); empty when it made none.
    std::string CaFile() const;
    const Options& GetOptions() const;
    StandInServer& Server() { return *server_; }

    std::vector<StandInRequest> Requests() const { return server_->Requests(); }
    StandInRequest LastRequest() const { return server_->LastRequest(); }
    void ClearRequests() { server_->ClearRequests(); }
    void AddFault(Fault fault) { server_->AddFault(std::move(fault)); }

    // A collection by its path without ids replaced: "products",
    // "products/12/variations", "products/attributes/3/terms", "orders".
    // Replaces its items with the array's objects (each with its "id").
    void SetCollection(const std::string& collection, const nlohmann::ordered_json& items);
    // Adds or replaces one item; an item without "id" gets the next one.
    // Answers the id.
    int64_t Put(const std::string& collection, nlohmann::ordered_json item);
    std::optional<nlohmann::ordered_json> Item(const std::string& collection, int64_t id) const;
    std::vector<int64_t> Ids(const std::string& collection) const;
    // Media library items.
    std::optional<nlohmann::ordered_json> Media(int64_t id) const;
    std::vector<int64_t> MediaIds() const;
    // The bytes of an uploaded media item.
    std::string MediaBytes(int64_t id) const;

private:
    struct Impl;
    void Init(Options options);
    static net::HttpServer::Options WithCertificate(const Options& options, net::HttpServer::Options server,
                                                    std::unique_ptr<TestPki>& pki);
    std::unique_ptr<TestPki> pki_;  // before the server that uses its files
    std::unique_ptr<StandInServer> ownServer_;
    StandInServer* server_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
