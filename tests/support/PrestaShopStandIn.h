#pragma once
// A PrestaShop web service (1.7 / 8) played on 127.0.0.1: resources held in
// memory, seeded from the documents in tests/fixtures/prestashop, served
// under "<shop>/api/" in the shapes the real service sends (root
// "prestashop" with the xlink namespace, values in CDATA, multilingual
// fields as "language" elements, "associations"):
//
//   GET    /api/<resource>                 list of ids with links
//   GET    /api/<resource>?display=full    full records; display=[a,b] picks fields
//          filter[field]=[v] [a|b] [from,to] [v]% %[v] %[v]% >[v] <[v] ![v] or v,
//          sort=[field_ASC,other_DESC], limit=n or limit=offset,n
//   GET    /api/<resource>/<id>            one record (404 with no body when missing)
//   GET    /api/<resource>?schema=blank    empty template of a record
//   PUT    /api/<resource>/<id>            200 with the stored record
//   POST   /api/<resource>                 201 with the new record and its id
//   DELETE /api/<resource>/<id>            200 (404 "Id(s) not exists" when missing)
//   POST   /api/images/products/<id>       picture upload (multipart field "image")
//   GET    /api/images/products/<id>       the product's pictures
//   DELETE /api/images/products/<id>/<img> 200 (404 when missing)
//
// It refuses what the real service refuses: read-only fields in a PUT or
// POST (400, code 93), a missing required field (400, code 41), an id in a
// POST (400, code 91), an unknown id (404: code 92 on PUT, "Id(s) not
// exists" code 87 on DELETE), methods a resource lacks (405, code 101), date
// filters and sorts without "date=1" (400, codes 32 and 38); see
// docs/shop-requests.md.
//
// The key is taken as the Basic user name (any password) or as "ws_key" in
// the query. With the challenge on, a request without the right key gets
// 401 with a Basic challenge, as the real service answers.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/StandInServer.h"

namespace testsupport {

class PrestaShopStandIn {
public:
    struct Options {
        std::string key = "PSKEY8Q2W3E4R5T6Y7U8I9O0PASDFGHJ";
        // Requests without the right key get 401 and a Basic challenge.
        bool challenge = true;
        // The shop's folder on the server ("" or "/tienda"); "URL PrestaShop"
        // is the server's address followed by it.
        std::string basePath;
        // Folder of the seed documents; empty seeds nothing.
        std::string fixturesDir = DefaultFixturesDir();
    };

    static std::string DefaultFixturesDir();

    // On a server of its own, started at once.
    PrestaShopStandIn();
    explicit PrestaShopStandIn(Options options, net::HttpServer::Options server = {});
    // Mounted on a server of the caller (the shop stand-in tool serves both
    // shops on one port); the caller starts the server, and stops it
    // before this object goes.
    PrestaShopStandIn(StandInServer& server, Options options);
    ~PrestaShopStandIn();
    PrestaShopStandIn(const PrestaShopStandIn&) = delete;
    PrestaShopStandIn& operator=(const PrestaShopStandIn&) = delete;

    // "URL PrestaShop" of this shop.
    std::string ShopUrl() const;
    const std::string& Key() const;
    StandInServer& Server() { return *server_; }

    // Requests received (forwarded from the server).
    std::vector<StandInRequest> Requests() const { return server_->Requests(); }
    StandInRequest LastRequest() const { return server_->LastRequest(); }
    void ClearRequests() { server_->ClearRequests(); }
    void AddFault(Fault fault) { server_->AddFault(std::move(fault)); }

    // Adds or replaces the records of a document shaped as the fixtures:
    // <prestashop><products><product>...</product>...</products></prestashop>
    // (or one record under the root: <prestashop><address>...</address>). The
    // first record of a resource gives its blank template.
    void Seed(const std::string& xml);
    // A record as XML text (<product>...</product>), or nothing.
    std::optional<std::string> Record(const std::string& resource, int id) const;
    // The text of a field of a record ("" when either is missing); a
    // multilingual field gives the text of language `language`.
    std::string Field(const std::string& resource, int id, const std::string& field,
                      const std::string& language = "1") const;
    std::vector<int> Ids(const std::string& resource) const;
    void Remove(const std::string& resource, int id);
    void Clear(const std::string& resource);
    // Picture ids of a product.
    std::vector<int> Images(int productId) const;
    void AddImage(int productId, int imageId);

private:
    struct Impl;
    void Init(Options options);
    std::unique_ptr<StandInServer> ownServer_;
    StandInServer* server_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
