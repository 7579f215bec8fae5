/*
 * Plays a WooCommerce shop's REST API for tests, with all its data in memory. Requests under the
 * site's wp-json path are split into segments, matched to a collection, checked for credentials
 * and then handled under one mutex as a list, a create or a change of one item. A batch is broken
 * into single requests that take the same path. The collections can be seeded from JSON documents,
 * and tests read or replace them directly under the same mutex. Seeding comes before mounting, and
 * mounting before an own server starts, so no request meets half-loaded data.
 */
#include "tests/support/WooCommerceStandIn.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace testsupport {

namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// text, which Init then refuses because it does not parse as JSON.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Items one batch request may carry, as the shop allows by default.
constexpr size_t kBatchLimit = 100;

// Digits only: an empty text, a sign or a blank makes it false. Each text handed to std::stoll
// below has passed this test first, so keep the two together when adding a new id source.
bool IsNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2024-03-02T14:03:07" and longer forms of it.
bool IsDateTime(const std::string& s) {
    // Only the first 19 characters are looked at, and only their shape: digits, "-" at 4 and 7,
    // "T" or a blank at 10, ":" at 13 and 16. What follows, such as a zone suffix, is accepted
    // unread, and the ranges of month or hour are not checked.
    if (s.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        const char c = s[i];
        const bool ok = (i == 4 || i == 7) ? c == '-' : i == 10 ? (c == 'T' || c == ' ')
                      : (i == 13 || i == 16) ? c == ':' : (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

// Local time without an offset, in the 19-character form that IsDateTime accepts. The fixed width
// matters: List compares and sorts these dates as plain text. localtime_r fills the caller's own
// struct instead of a buffer shared between threads.
std::string NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// A field as text whatever its JSON type, so that values sent differently compare equal: 12 and
// "12" both give "12", and true gives "true". A missing field, a null and an item that is no
// object all give an empty text, which callers treat as "not sent".
std::string Text(const json& item, const char* key) {
    if (!item.is_object() || !item.contains(key)) return {};
    const json& v = item.at(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

// The parent term of a term, "0" for none.
// A slug as the site makes it from what it was sent: lower case, the blanks
// at both ends dropped and the others turned into "-".
std::string Slug(const std::string& text) {
    // " Azul Marino " becomes "azul-marino". Each inner blank gives its own "-", so two in a row
    // give two. The cast to unsigned char is needed because tolower is undefined for negative char
    // values, which UTF-8 bytes can be.
    std::string out;
    for (char c : rtl::Trim(text)) out += (c == ' ' || c == '\t') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The parent term's id as text. A missing, null or empty parent counts as "0", so a top-level term
// compares equal whether or not its parent was sent.
std::string Parent(const json& item) {
    const std::string p = Text(item, "parent");
    return p.empty() ? "0" : p;
}

// The collection's path with its ids replaced: "products/{id}/variations".
std::string Pattern(const std::string& collection) {
    // Turns a concrete path into the key used by Kinds: "products/12/variations" gives
    // "products/{id}/variations". Every numeric segment is replaced, so
    // "products/attributes/3/terms" and "products/attributes/8/terms" share one key.
    std::stringstream ss(collection);
    std::string s, out;
    while (std::getline(ss, s, '/')) {
        if (!out.empty()) out += "/";
        out += IsNumber(s) ? "{id}" : s;
    }
    return out;
}

// What differs between the kinds of collection. The handlers are shared, and read from here how a
// missing item is reported, whether it can be trashed, whether its names must be unique and how a
// list is sorted when the request does not say.
struct Kind {
    const char* invalidId;      // error code of a missing item
    const char* invalidMessage;
    bool trash;                 // a DELETE without force moves it to the trash
    bool term;                  // names are unique among its items
    const char* defaultOrderBy;
    const char* defaultOrder;
};

// Keyed by Pattern's result; a path whose pattern is not here has no route. The error codes also
// steer behaviour: one that ends in "_invalid_id" makes an update of a missing item answer 400
// instead of 404, so changing a code can change a status.
const std::map<std::string, Kind>& Kinds() {
    static const std::map<std::string, Kind> kinds = {
        {"products", {"woocommerce_rest_product_invalid_id", "Invalid ID.", true, false, "date", "desc"}},
        {"products/{id}/variations",
         {"woocommerce_rest_product_variation_invalid_id", "Invalid ID.", false, false, "date", "desc"}},
        {"products/attributes", {"woocommerce_rest_attribute_invalid", "Resource does not exist.", false, false, "id", "asc"}},
        {"products/attributes/{id}/terms", {"woocommerce_rest_term_invalid", "Resource does not exist.", false, true, "name", "asc"}},
        {"products/categories", {"woocommerce_rest_term_invalid", "Resource does not exist.", false, true, "name", "asc"}},
        {"customers", {"woocommerce_rest_invalid_id", "Invalid resource ID.", false, false, "id", "asc"}},
        {"orders", {"woocommerce_rest_shop_order_invalid_id", "Invalid ID.", true, false, "date", "desc"}},
        {"brands", {"woocommerce_rest_term_invalid", "Resource does not exist.", false, true, "name", "asc"}},
    };
    return kinds;
}

// Text that is not valid UTF-8 is written with replacement characters; with the default error
// handler, dump would throw on it instead.
StandInResponse Json(int status, const json& body) {
    StandInResponse r;
    r.status = status;
    // WordPress writes non-ASCII characters as \u escapes.
    r.body = body.dump(-1, ' ', true, json::error_handler_t::replace);
    r.contentType = "application/json; charset=UTF-8";
    return r;
}

// Builds the error body of WordPress, with the status repeated inside "data" and the extra fields
// beside it. A duplicate term name with extra {"resource_id": 7} gives
// {"code":"term_exists","message":"...","data":{"status":400,"resource_id":7}}.
StandInResponse Error(int status, const std::string& code, const std::string& message, const json& extra = json::object()) {
    json data = {{"status", status}};
    for (const auto& [key, value] : extra.items()) data[key] = value;
    return Json(status, json{{"code", code}, {"message", message}, {"data", data}});
}

// The reason is filed under the parameter's own name in data.params, so a client can tell which
// parameter was refused without reading the message.
StandInResponse InvalidParam(const std::string& param, const std::string& why) {
    return Error(400, "rest_invalid_param", "Invalid parameter(s): " + param,
                 json{{"params", json{{param, why}}}});
}

// "true" in any letter case and "1" count as set. A missing parameter or another value means no
// force.
bool ForceParam(const StandInRequest& req) {
    const std::string f = rtl::LowerCase(req.QueryValue("force"));
    return f == "true" || f == "1";
}

}  // namespace

// The shop's state and its request handling, kept out of the header. The mutex guards the
// collections, the media maps and the id counters. The options and the server pointer are set
// before the handler is mounted and stay unchanged, so they are read without it.
struct WooCommerceStandIn::Impl {
    Options options;
    StandInServer* server = nullptr;
    mutable std::mutex mutex;
    // The outer key is the concrete path, not the pattern: the variations of product 12 live under
    // "products/12/variations", apart from those of product 13. The inner key equals the item's
    // own "id" field.
    std::map<std::string, std::map<int64_t, json>> collections;
    std::map<int64_t, json> media;
    // Holds the bytes of uploads only. A media item that came from a seed document has an entry in
    // the map above but none here.
    std::map<int64_t, std::string> mediaBytes;
    int64_t nextPost = 1000;   // products, variations, orders and media share post ids
    int64_t nextTerm = 100;    // categories, terms and brands share term ids
    int64_t nextOther = 1;     // attributes, customers

    // The server is asked on each call instead of once in Init, because Init runs before an own
    // server has been started.
    std::string SiteUrl() const { return server->BaseUrl() + options.basePath; }

    // Returned by reference so that PutLocked can move the counter itself. Collections that share
    // a counter never get the same fresh id: a new order and a new variation draw from one
    // sequence. Whatever is neither a post nor a term falls to the last counter.
    int64_t& Counter(const std::string& pattern) {
        if (pattern == "products" || pattern == "products/{id}/variations" || pattern == "orders") return nextPost;
        if (Kinds().count(pattern) && Kinds().at(pattern).term) return nextTerm;
        return nextOther;
    }

    // Stores an item whole and returns its id. The caller holds the mutex, except while Init is
    // seeding, when no request can arrive yet. An existing item with the same id is replaced, not
    // merged.
    int64_t PutLocked(const std::string& collection, json item) {
        const std::string pattern = Pattern(collection);
        int64_t& counter = Counter(pattern);
        // Only a positive integer id is kept; a missing one, zero, a negative one or one sent as
        // text gets the next free number.
        int64_t id = item.contains("id") && item["id"].is_number_integer() ? item["id"].get<int64_t>() : 0;
        if (id <= 0) id = counter++;
        // Keeps fresh ids clear of the given ones. With the counter at 1000, storing id 1500 moves
        // it to 1501, while storing id 12 leaves it at 1000.
        counter = std::max(counter, id + 1);
        item["id"] = id;
        if (pattern == "brands") item["term_id"] = id;
        collections[collection][id] = std::move(item);
        return id;
    }

    void SeedFile(const std::string& name, const json& doc) {
        // "variations.json" and "terms.json" hold an object of arrays keyed
        // by the parent's id; the others an array of items.
        if (name == "variations" || name == "terms") {
            for (const auto& [parent, items] : doc.items()) {
                // {"12": [...]} in the variations document goes to "products/12/variations", the
                // same path that a request for them is resolved to.
                const std::string collection =
                    name == "variations" ? "products/" + parent + "/variations" : "products/attributes/" + parent + "/terms";
                for (const auto& item : items) PutLocked(collection, item);
            }
            return;
        }
        std::string collection = name;
        // These two documents are named by their last path segment only, so the "products/" in
        // front is added here. Other names are used as the collection's path unchanged.
        if (name == "attributes" || name == "categories") collection = "products/" + name;
        if (name == "media") {
            for (const auto& item : doc) {
                // A media item must bring its own id, as at() throws without one. The post counter
                // is moved past it by hand because media do not go through PutLocked.
                const int64_t id = item.at("id").get<int64_t>();
                media[id] = item;
                nextPost = std::max(nextPost, id + 1);
            }
            return;
        }
        for (const auto& item : doc) PutLocked(collection, item);
    }

    // --- credentials --------------------------------------------------------------
    // Over plain http the site takes neither the consumer keys (it would
    // want OAuth 1.0a signatures) nor application passwords: the request is
    // anonymous, whatever it carries.
    bool Anonymous() const { return !server->Tls(); }

    // An empty result means the request may go on; otherwise it holds the finished refusal. Keys
    // in the query take precedence over a Basic header, and when a query key is present the header
    // is not looked at.
    std::optional<StandInResponse> CheckWc(const StandInRequest& req) const {
        if (!options.checkCredentials) return std::nullopt;
        std::string key, secret;
        bool basic = false;
        if (Anonymous()) {
            return NotAllowed(req);
        } else if (req.HasQuery("consumer_key")) {
            key = req.QueryValue("consumer_key");
            secret = req.QueryValue("consumer_secret");
        } else if (BasicCredentials(req, key, secret)) {
            basic = true;
        } else {
            return NotAllowed(req);
        }
        std::optional<StandInResponse> r;
        // The key is judged before the secret, so a request with both wrong is told about the key
        // only.
        if (key != options.consumerKey)
            r = Error(401, "woocommerce_rest_authentication_error", "Consumer key is invalid.");
        else if (secret != options.consumerSecret)
            r = Error(401, "woocommerce_rest_authentication_error", "Consumer secret is invalid.");
        // The challenge header goes only with refused Basic credentials. Keys refused from the
        // query get the same error body without it.
        if (r && basic)
            r->headers.Set("WWW-Authenticate",
                           "Basic realm=\"WooCommerce API. Use a consumer key in the username field and a consumer "
                           "secret in the password field.\"");
        return r;
    }

    // The answer to a request without credentials.
    static StandInResponse NotAllowed(const StandInRequest& req) {
        if (req.method == "POST")
            return Error(401, "woocommerce_rest_cannot_create", "Sorry, you are not allowed to create resources.");
        if (req.method == "PUT")
            return Error(401, "woocommerce_rest_cannot_edit", "Sorry, you are not allowed to edit this resource.");
        if (req.method == "DELETE")
            return Error(401, "woocommerce_rest_cannot_delete", "Sorry, you are not allowed to delete this resource.");
        return Error(401, "woocommerce_rest_cannot_view", "Sorry, you cannot list resources.");
    }

    // The media library's counterpart of CheckWc: it takes a user and an application password from
    // the Basic header and never looks at consumer keys. An empty result again means that the
    // request may go on.
    std::optional<StandInResponse> CheckWp(const StandInRequest& req) const {
        if (!options.checkCredentials) return std::nullopt;
        std::string user, password;
        if (Anonymous() || !BasicCredentials(req, user, password)) {
            if (req.method == "DELETE")
                return Error(401, "rest_cannot_delete", "Sorry, you are not allowed to delete this post.");
            return Error(401, "rest_cannot_create", "Sorry, you are not allowed to create posts as this user.");
        }
        if (user != options.wpUser)
            return Error(401, "invalid_username", "Unknown username. Check again or try your email address.");
        if (password != options.wpPassword)
            return Error(401, "incorrect_password", "The provided password is an invalid application password.");
        return std::nullopt;
    }

    // --- routing ------------------------------------------------------------------
    StandInResponse Handle(const StandInRequest& req) {
        // This must be the same prefix that Init mounts, since the rest of the path is taken by
        // cutting off its length.
        const std::string prefix = options.basePath + "/wp-json";
        std::vector<std::string> segs;
        {
            std::stringstream ss(req.path.substr(prefix.size()));
            std::string s;
            // Empty segments are dropped, so a trailing or doubled slash does not matter:
            // "/wc/v3/orders/" gives wc, v3, orders.
            while (std::getline(ss, s, '/'))
                if (!s.empty()) segs.push_back(s);
        }
        // The three API versions are answered alike. The namespace and version are cut off here,
        // so Wc sees only what follows, such as products, 12, variations.
        if (segs.size() >= 3 && segs[0] == "wc" && (segs[1] == "v1" || segs[1] == "v2" || segs[1] == "v3"))
            return Wc(req, std::vector<std::string>(segs.begin() + 2, segs.end()));
        if (segs.size() == 2 && segs[0] == "wc" && (segs[1] == "v1" || segs[1] == "v2" || segs[1] == "v3") &&
            req.method == "GET")
            return Indice(req, "wc/" + segs[1]);
        if (segs.size() == 2 && segs[0] == "wp" && segs[1] == "v2" && req.method == "GET") {
            // Open to anyone; a login that is given must be right.
            std::string user, password;
            if (BasicCredentials(req, user, password))
                if (auto denied = CheckWp(req)) return *denied;
            StandInResponse r;
            r.contentType = "application/json; charset=UTF-8";
            r.body = nlohmann::json{{"namespace", "wp/v2"}, {"routes", nlohmann::json::object()}}.dump();
            return r;
        }
        if (segs.size() >= 3 && segs[0] == "wp" && segs[1] == "v2" && segs[2] == "media")
            return Media(req, std::vector<std::string>(segs.begin() + 3, segs.end()));
        return NoRoute();
    }

    // The namespace's index: open to anyone, as the site answers it; keys
    // that are given must be valid all the same.
    StandInResponse Indice(const StandInRequest& req, const std::string& ns) const {
        std::string user, password;
        if (req.HasQuery("consumer_key") || BasicCredentials(req, user, password))
            if (auto denied = CheckWc(req)) return *denied;
        StandInResponse r;
        r.contentType = "application/json; charset=UTF-8";
        r.body = nlohmann::json{{"namespace", ns}, {"routes", nlohmann::json::object()}}.dump();
        return r;
    }

    static StandInResponse NoRoute() {
        return Error(404, "rest_no_route", "No route was found matching the URL and request method.");
    }

    // Resolves the path, checks the route and then the credentials, and only then takes the lock.
    // An unknown route therefore answers 404 even to a request without keys.
    StandInResponse Wc(const StandInRequest& req, std::vector<std::string> segs) {
        // "<collection>/batch": creates, updates and deletes of one collection
        // in one request.
        const bool batch = segs.size() >= 2 && segs.back() == "batch";
        if (batch) segs.pop_back();
        std::string collection;
        std::optional<std::string> pending;
        for (const auto& s : segs) {
            // A number is held back until the next segment shows what it is. In
            // products/12/variations/34 the 12 is followed by a name and joins the path, giving
            // "products/12/variations", while 34 is left pending as the item's id. Two numbers in
            // a row match no route.
            if (IsNumber(s)) {
                if (pending) return NoRoute();
                pending = s;
            } else {
                if (pending) {
                    collection += "/" + *pending;
                    pending.reset();
                }
                collection += (collection.empty() ? "" : "/") + s;
            }
        }
        const std::string pattern = Pattern(collection);
        auto kind = Kinds().find(pattern);
        // With the brands option off, the collection answers as if it did not exist, even when
        // brands were seeded.
        if (kind == Kinds().end() || (pattern == "brands" && !options.brands)) return NoRoute();
        if (batch && !pending) {
            if (req.method != "POST" && req.method != "PUT" && req.method != "PATCH") return NoRoute();
            if (auto denied = CheckWc(req)) return *denied;
            // Called without the lock, because Batch takes the mutex itself and a std::mutex must
            // not be locked twice by one thread.
            return Batch(req, collection, pattern, kind->second);
        }
        // A batch belongs to a collection, not to an item: products/12/batch ends here, while
        // products/12/variations/batch was handled above.
        if (batch) return NoRoute();
        if (auto denied = CheckWc(req)) return *denied;

        std::lock_guard lock(mutex);
        return Route(req, collection, pattern, kind->second, pending);
    }

    // As the shop's batch endpoints answer: at most 100 items in all (413
    // otherwise, nothing done); each item handled as its own request would
    // be, in the order create, update, delete; 200 with one entry per item,
    // an item that failed as {"id":..,"error":{"code","message","data"}}.
    StandInResponse Batch(const StandInRequest& req, const std::string& collection, const std::string& pattern,
                          const Kind& k) {
        // With exceptions turned off, a malformed body comes back as a discarded value. It is
        // tested before anything else is asked of it.
        const json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return Error(400, "rest_invalid_json", "Invalid JSON body passed.");
        static const char* const kAcciones[] = {"create", "update", "delete"};
        size_t total = 0;
        for (const char* accion : kAcciones) {
            if (!body.contains(accion)) continue;
            if (!body[accion].is_array())
                return InvalidParam(accion, std::string(accion) + " is not of type array.");
            total += body[accion].size();
        }
        // The limit is on the sum of the three arrays: 60 creates and 41 updates make 101 and are
        // refused together. Counting in a separate pass first is what ensures that nothing has
        // been done by then.
        if (total > kBatchLimit)
            return Error(413, "rest_request_entity_too_large",
                         "Unable to accept more than " + std::to_string(kBatchLimit) + " items for this request.");

        // Held for the whole batch, so no other request sees it half done. It is not a
        // transaction, though: what earlier items changed stays when a later one fails.
        std::lock_guard lock(mutex);
        json answer = json::object();
        for (const char* accion : kAcciones) {
            if (!body.contains(accion)) continue;
            json results = json::array();
            for (const json& item : body[accion]) {
                // A copy of the batch request, of which the method, the body and, for a delete,
                // the query are replaced. The credentials were checked once for the batch and are
                // not checked again for each item.
                StandInRequest one = req;
                std::optional<std::string> id;
                const std::string action = accion;
                if (action == "create") {
                    one.method = "POST";
                    one.body = item.dump();
                } else if (action == "update") {
                    one.method = "PUT";
                    one.body = item.dump();
                    id = item.is_object() ? Text(item, "id") : std::string();
                } else {
                    one.method = "DELETE";
                    one.body.clear();
                    // Forces the removal, so a batch delete erases products and orders instead of
                    // moving them to the trash.
                    one.query = {{"force", "true"}};
                    // A delete entry may be a bare id or an object: 12, "12" and {"id": 12} all
                    // give "12". The bare value is wrapped in an object so that Text can convert
                    // it in the same way.
                    id = item.is_object() ? Text(item, "id") : Text(json{{"id", item}}, "id");
                }
                StandInResponse r;
                // A missing or non-numeric id is answered here as an unknown item, because Route
                // turns the id into a number without checking it. For a create, id has no value
                // and this is skipped.
                if (id && !IsNumber(*id)) {
                    const bool update = action == "update";
                    const bool invalidId = std::string_view(k.invalidId).ends_with("_invalid_id");
                    r = Error(update && invalidId ? 400 : 404, k.invalidId, k.invalidMessage);
                } else {
                    r = Route(one, collection, pattern, k, id);
                }
                json result = json::parse(r.body, nullptr, false);
                if (r.status >= 200 && r.status < 300) {
                    results.push_back(result);
                } else {
                    // Route's error body goes in whole, so its own status remains readable in
                    // error.data.status although the batch answers 200.
                    json error = result.is_object() ? result : json{{"code", "rest_error"}, {"message", r.body}};
                    results.push_back(json{{"id", id ? rtl::TryStrToInt64(*id).value_or(0) : 0}, {"error", error}});
                }
            }
            answer[accion] = std::move(results);
        }
        return Json(200, answer);
    }

    // One request on a collection (held `mutex`); `pending`: the item's id.
    StandInResponse Route(const StandInRequest& req, const std::string& collection, const std::string& pattern,
                          const Kind& k, const std::optional<std::string>& pending) {
        const auto slash = collection.rfind('/');
        // The parent of a nested collection must exist.
        if (pattern == "products/{id}/variations" || pattern == "products/attributes/{id}/terms") {
            // For "products/12/variations" the last slash leaves "products/12", and the next one
            // splits that into the collection "products" and the id 12. For
            // "products/attributes/3/terms" the same two cuts give "products/attributes" and 3.
            const std::string parentPath = collection.substr(0, slash);
            const auto parentSlash = parentPath.rfind('/');
            const std::string parentCollection = parentPath.substr(0, parentSlash);
            const int64_t parentId = std::stoll(parentPath.substr(parentSlash + 1));
            if (!collections[parentCollection].count(parentId)) {
                const Kind& pk = Kinds().at(Pattern(parentCollection));
                return Error(404, pk.invalidId, pk.invalidMessage);
            }
        }
        // Creates an empty entry the first time a collection is asked for, so listing one that was
        // never filled gives an empty array and not an error. The reference stays valid while
        // other collections are added, as std::map does not move its elements.
        auto& items = collections[collection];

        if (!pending) {
            if (req.method == "GET") return List(req, pattern, k, items);
            if (req.method == "POST") return Create(req, collection, pattern, k, items);
            return NoRoute();
        }
        const int64_t id = std::stoll(*pending);
        auto it = items.find(id);
        if (it == items.end()) return UnknownItem(req, k);
        if (req.method == "GET") return Json(200, it->second);
        if (req.method == "PUT" || req.method == "POST" || req.method == "PATCH") {
            json body = json::parse(req.body, nullptr, false);
            if (body.is_discarded() || !body.is_object())
                return Error(400, "rest_invalid_json", "Invalid JSON body passed.");
            // Both checks come before the first change to the stored item, so a refused update
            // leaves it as it was. ResolveImages also rewrites the images in body, which is why it
            // must precede the merge.
            if (auto clash = Clash(pattern, k, items, body, id)) return *clash;
            if (auto refused = ResolveImages(pattern, body)) return *refused;
            // Merges at the top level only: a field that was sent replaces the stored one whole,
            // arrays and objects included, and fields not sent stay. The id is skipped because it
            // has to keep matching the item's key in the map.
            for (const auto& [key, value] : body.items())
                if (key != "id") it->second[key] = value;
            it->second["date_modified"] = NowText();
            return Json(200, it->second);
        }
        if (req.method == "DELETE") {
            // Without force the item stays in the collection with the status "trash": it can still
            // be read by its id and keeps its SKU taken, but a list without a status filter leaves
            // it out.
            if (!ForceParam(req)) {
                if (!k.trash)
                    return Error(501, "woocommerce_rest_trash_not_supported", "Resource does not support trashing.");
                it->second["status"] = "trash";
                return Json(200, it->second);
            }
            // Copied before the erase, which destroys the item that the answer has to show.
            json previous = it->second;
            items.erase(it);
            return Json(200, previous);
        }
        return NoRoute();
    }

    // An id the collection does not hold: 404, but an update of a post
    // (product, variation, order) or of a customer is refused as a bad
    // request, 400, with the same "..._invalid_id" code.
    static StandInResponse UnknownItem(const StandInRequest& req, const Kind& k) {
        const bool update = req.method == "PUT" || req.method == "POST" || req.method == "PATCH";
        const bool invalidId = std::string_view(k.invalidId).ends_with("_invalid_id");
        return Error(update && invalidId ? 400 : 404, k.invalidId, k.invalidMessage);
    }

    // A name or SKU that another item already has.
    std::optional<StandInResponse> Clash(const std::string& pattern, const Kind& k,
                                         const std::map<int64_t, json>& items, const json& body, int64_t self) const {
        // Two terms may share a name under different parents: "Talla" below 5 and "Talla" at the
        // top do not clash. The comparison respects letter case.
        if (k.term && body.contains("name")) {
            for (const auto& [id, item] : items)
                if (id != self && Text(item, "name") == Text(body, "name") && Parent(item) == Parent(body))
                    return Error(400, "term_exists", "A term with the name provided already exists with this parent.",
                                 json{{"resource_id", id}});
        }
        // The shop keeps a SKU unique across its products and their variations.
        if ((pattern == "products" || pattern == "products/{id}/variations") && !Text(body, "sku").empty()) {
            // SKUs are searched across collections, since a variation's must differ from those of
            // products and of other products' variations. The name test keeps out other paths
            // below "products/", such as categories and attribute terms.
            for (const auto& [name, coll] : collections) {
                if (name != "products" && !(name.starts_with("products/") && name.ends_with("/variations"))) continue;
                // The item being updated is recognised by its collection and its id together. A
                // create passes 0 as its own id, which no stored item has, so every item is
                // compared.
                for (const auto& [id, item] : coll)
                    if (!(&coll == &items && id == self) && Text(item, "sku") == Text(body, "sku"))
                        return Error(400, "product_invalid_sku", "Invalid or duplicated SKU.",
                                     json{{"resource_id", id}, {"unique_sku", Text(body, "sku")}});
            }
        }
        return std::nullopt;
    }

    // A product's "images": an entry naming a media item (its id as a number
    // or as text) must name an image of the media library, or the whole
    // write is refused; the product keeps the item as the shop describes
    // it. Entries without an id are kept as sent.
    std::optional<StandInResponse> ResolveImages(const std::string& pattern, json& body) const {
        // Products only. Without an "images" array there is nothing to resolve and the body stays
        // as it was sent.
        if (pattern != "products" || !body.contains("images") || !body["images"].is_array()) return std::nullopt;
        json resolved = json::array();
        for (const json& entry : body["images"]) {
            const std::string idText = entry.is_object() ? Text(entry, "id") : std::string();
            const auto id = rtl::TryStrToInt64(idText);
            // An entry without an id, or with id 0, names no media item. A text that is no number
            // is not caught here: it fails the lookup below and refuses the write.
            if (idText.empty() || (id && *id == 0)) {
                resolved.push_back(entry);
                continue;
            }
            auto it = id ? media.find(*id) : media.end();
            if (it == media.end() || Text(it->second, "media_type") != "image")
                return Error(400, "woocommerce_product_invalid_image_id", "#" + idText + " is an invalid image ID.");
            // The entry is built anew from the media item; of what was sent, only "alt" survives.
            // The title is read with at(), which throws when it is absent, so media seeded for use
            // in products need one.
            resolved.push_back({{"id", *id},
                                {"date_created", Text(it->second, "date")},
                                {"src", Text(it->second, "source_url")},
                                {"name", Text(it->second.at("title"), "rendered")},
                                {"alt", entry.is_object() ? Text(entry, "alt") : ""}});
        }
        // Replaced only after every entry has been resolved, so a refusal halfway leaves the body
        // untouched.
        body["images"] = std::move(resolved);
        return std::nullopt;
    }

    StandInResponse Create(const StandInRequest& req, const std::string& collection, const std::string& pattern,
                           const Kind& k, std::map<int64_t, json>& items) {
        // An empty body counts as an empty object. That is enough to create a product or an order,
        // while terms and attributes are stopped below for want of a name.
        json body = req.body.empty() ? json::object() : json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return Error(400, "rest_invalid_json", "Invalid JSON body passed.");
        if ((k.term || pattern == "products/attributes") && Text(body, "name").empty())
            return Error(400, "rest_missing_callback_param", "Missing parameter(s): name",
                         json{{"params", json::array({"name"})}});
        // Everything that can refuse the request comes before PutLocked, so a refused create
        // stores nothing and uses up no id.
        if (auto clash = Clash(pattern, k, items, body, 0)) return *clash;
        if (auto refused = ResolveImages(pattern, body)) return *refused;
        if (pattern == "products/attributes") {
            // The attribute's taxonomy is "pa_" + its slug (from the name
            // when none is sent); a slug in use is refused.
            const std::string slug = Slug(Text(body, "slug").empty() ? Text(body, "name") : Text(body, "slug"));
            // Stored slugs carry the "pa_" prefix, so it is added before comparing. "Color" sent
            // as a name gives "pa_color", and a second attribute named "COLOR" meets the same slug
            // and is refused.
            for (const auto& [id, item] : items)
                if (Text(item, "slug") == "pa_" + slug)
                    return Error(400, "woocommerce_rest_cannot_create",
                                 "Slug \"" + slug + "\" is already in use. Change it, please.");
            body["slug"] = "pa_" + slug;
        } else if (pattern == "products/attributes/{id}/terms") {
            body["slug"] = Slug(Text(body, "slug").empty() ? Text(body, "name") : Text(body, "slug"));
        }
        // The shop assigns the ids: without this, PutLocked would accept an id sent by the client
        // and could overwrite an existing item.
        body.erase("id");
        const std::string now = NowText();
        if (!body.contains("date_created") && (pattern == "products" || pattern == "orders" ||
                                              pattern == "products/{id}/variations" || pattern == "customers"))
            body["date_created"] = now;
        if (pattern == "products") {
            if (!body.contains("type")) body["type"] = "simple";
            if (!body.contains("status")) body["status"] = "publish";
        }
        const int64_t id = PutLocked(collection, body);
        // Answers with the stored item, not the body, because the id is only set while it is being
        // stored.
        return Json(201, collections[collection][id]);
    }

    StandInResponse List(const StandInRequest& req, const std::string& pattern, const Kind& k,
                         const std::map<int64_t, json>& items) const {
        // The page size and number used when the request names none. Values out of range are
        // refused, not adjusted: per_page=101 answers 400.
        int perPage = 10, page = 1;
        if (req.HasQuery("per_page")) {
            const auto v = rtl::TryStrToInt(req.QueryValue("per_page"));
            if (!v || *v < 1 || *v > 100)
                return InvalidParam("per_page", "per_page must be between 1 (inclusive) and 100 (inclusive)");
            perPage = *v;
        }
        if (req.HasQuery("page")) {
            const auto v = rtl::TryStrToInt(req.QueryValue("page"));
            if (!v || *v < 1) return InvalidParam("page", "page must be greater than or equal to 1");
            page = *v;
        }
        for (const char* p : {"after", "before"})
            if (req.HasQuery(p) && !IsDateTime(req.QueryValue(p)))
                return InvalidParam(p, "Invalid date.");

        // The rows point into the stored items, so nothing is copied before the page is cut. They
        // are valid only while the mutex is held, which Route's caller sees to.
        std::vector<const json*> rows;
        std::set<int64_t> include;
        if (req.HasQuery("include")) {
            std::stringstream ss(req.QueryValue("include"));
            std::string s;
            while (std::getline(ss, s, ','))
                if (IsNumber(s)) include.insert(std::stoll(s));
        }
        for (const auto& [id, item] : items) {
            // An empty set means no restriction by id. The filters are combined: an item must pass
            // each one that was sent.
            if (!include.empty() && !include.count(id)) continue;
            if (req.HasQuery("sku") && Text(item, "sku") != req.QueryValue("sku")) continue;
            if (req.HasQuery("search") &&
                rtl::LowerCase(Text(item, "name")).find(rtl::LowerCase(req.QueryValue("search"))) == std::string::npos)
                continue;
            if (req.HasQuery("status") && req.QueryValue("status") != "any" &&
                Text(item, "status") != req.QueryValue("status"))
                continue;
            if (!req.HasQuery("status") && Text(item, "status") == "trash") continue;
            // Both bounds are exclusive, so an item dated exactly at "after" is left out.
            // Comparing text works because dates of this fixed form sort in time order.
            if (req.HasQuery("after") && !(Text(item, "date_created") > req.QueryValue("after"))) continue;
            if (req.HasQuery("before") && !(Text(item, "date_created") < req.QueryValue("before"))) continue;
            if (req.HasQuery("parent") && Text(item, "parent") != req.QueryValue("parent")) continue;
            // The value asked for is turned into a slug first, so "Azul Marino" finds the term
            // whose slug is "azul-marino". Kinds that are not terms ignore this parameter.
            if (k.term && req.HasQuery("slug") && Text(item, "slug") != Slug(req.QueryValue("slug"))) continue;
            if (req.HasQuery("product")) {
                // Keeps orders in which at least one line names the product. An item without
                // line_items never matches.
                bool found = false;
                if (item.contains("line_items"))
                    for (const auto& line : item["line_items"])
                        found = found || Text(line, "product_id") == req.QueryValue("product");
                if (!found) continue;
            }
            rows.push_back(&item);
        }

        const std::string orderBy = req.HasQuery("orderby") ? req.QueryValue("orderby") : k.defaultOrderBy;
        const std::string order = req.HasQuery("order") ? req.QueryValue("order") : k.defaultOrder;
        if (order != "asc" && order != "desc") return InvalidParam("order", "order is not one of asc, desc.");
        // The sort key is a text and, for equal texts, the id, which makes the order complete and
        // paging repeatable. Customers have no "name" in this data model's lookup order first, so
        // first and last name stand in when it is empty. An orderby not listed here sorts by id
        // alone.
        auto key = [&](const json& item) -> std::pair<std::string, int64_t> {
            const int64_t id = item.value("id", int64_t{0});
            if (orderBy == "date") return {Text(item, "date_created"), id};
            if (orderBy == "name" || orderBy == "title") {
                std::string n = Text(item, "name");
                if (n.empty()) n = Text(item, "first_name") + " " + Text(item, "last_name");
                return {rtl::LowerCase(n), id};
            }
            if (orderBy == "slug") return {Text(item, "slug"), id};
            return {std::string(), id};
        };
        // Descending swaps the two sides instead of reversing the result, so the ids of rows with
        // equal texts descend as well.
        std::stable_sort(rows.begin(), rows.end(), [&](const json* a, const json* b) {
            const auto ka = key(*a), kb = key(*b);
            return order == "desc" ? kb < ka : ka < kb;
        });

        // The attribute list is not paged: the real shop answers every
        // attribute in one array and sends no paging headers.
        if (pattern == "products/attributes") {
            json all = json::array();
            for (const json* row : rows) all.push_back(*row);
            return Json(200, all);
        }
        const int total = static_cast<int>(rows.size());
        // Rounds up: 23 rows at 10 a page give (23 + 9) / 10 = 3 pages, and no rows give 0.
        const int pages = (total + perPage - 1) / perPage;
        json out = json::array();
        // Page 3 of 23 rows runs from 20 up to min(23, 30), which is 3 rows. A page past the end
        // starts beyond the total and answers an empty array with status 200; the headers still
        // give the real totals.
        for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) out.push_back(*rows[i]);
        StandInResponse r = Json(200, out);
        r.headers.Set("X-WP-Total", std::to_string(total));
        r.headers.Set("X-WP-TotalPages", std::to_string(pages));
        (void)pattern;
        return r;
    }

    // --- media library ------------------------------------------------------------
    StandInResponse Media(const StandInRequest& req, const std::vector<std::string>& segs) {
        // The path may hold at most one segment after "media", and it must be a number.
        if (segs.size() > 1 || (segs.size() == 1 && !IsNumber(segs[0]))) return NoRoute();
        // Reading the library is open to anyone; only writes need the WordPress login. The
        // consumer keys are of no use here.
        if (req.method != "GET")
            if (auto denied = CheckWp(req)) return *denied;
        std::lock_guard lock(mutex);
        if (segs.empty()) {
            if (req.method == "POST") return Upload(req);
            if (req.method == "GET") {
                json out = json::array();
                // The whole library is sent as a single page, whatever paging the request asks
                // for, and the headers say the same.
                for (const auto& [id, item] : media) out.push_back(item);
                StandInResponse r = Json(200, out);
                r.headers.Set("X-WP-Total", std::to_string(media.size()));
                r.headers.Set("X-WP-TotalPages", media.empty() ? "0" : "1");
                return r;
            }
            return NoRoute();
        }
        const int64_t id = std::stoll(segs[0]);
        auto it = media.find(id);
        if (it == media.end()) return Error(404, "rest_post_invalid_id", "Invalid post ID.");
        if (req.method == "GET") return Json(200, it->second);
        if (req.method == "DELETE") {
            // Media have no trash, so a delete without force is refused and changes nothing.
            if (!ForceParam(req))
                return Error(501, "rest_trash_not_supported",
                             "The post does not support trashing. Set 'force=true' to delete.");
            json previous = it->second;
            media.erase(it);
            mediaBytes.erase(id);
            return Json(200, json{{"deleted", true}, {"previous", previous}});
        }
        return NoRoute();
    }

    // The file name of a Content-Disposition value as the site reads it: the
    // parameters split at every ";" (inside quotes too), "filename" trimmed
    // and its surrounding quotes dropped, nothing unescaped.
    static std::string FilenameFrom(const std::string& disposition) {
        std::string filename;
        std::stringstream ss(disposition);
        std::string part;
        std::getline(ss, part, ';');  // the disposition type
        // A name with a semicolon is cut: filename="a;b.png" splits into filename="a and b.png",
        // and the second part has no "=" and is skipped. What remains is "a with a lone leading
        // quote, which stays because quotes are removed only in pairs. If several parts are named
        // filename, the last one counts.
        while (std::getline(ss, part, ';')) {
            const auto eq = part.find('=');
            if (eq == std::string::npos || rtl::Trim(part.substr(0, eq)) != "filename") continue;
            filename = rtl::Trim(part.substr(eq + 1));
        }
        if (filename.size() >= 2 && filename.front() == '"' && filename.back() == '"')
            filename = filename.substr(1, filename.size() - 2);
        return filename;
    }

    // The extensions the site takes (its allowed file types, in part).
    static bool AllowedType(const std::string& filename) {
        // Only what follows the last dot counts, in any letter case: "foto.PNG" is accepted,
        // "foto.png.zip" is not, nor is a name without a dot.
        const auto dot = filename.rfind('.');
        if (dot == std::string::npos) return false;
        static const std::set<std::string> allowed = {"jpg", "jpeg", "jpe", "png", "gif", "webp", "pdf"};
        return allowed.count(rtl::LowerCase(filename.substr(dot + 1))) > 0;
    }

    StandInResponse Upload(const StandInRequest& req) {
        // The checks run in a fixed order and the first failure answers, so a request lacking
        // several things is told of one. No id is taken until all have passed.
        if (req.body.empty()) return Error(400, "rest_upload_no_data", "No data supplied.");
        const std::string type = req.headers.Get("Content-Type");
        if (type.empty()) return Error(400, "rest_upload_no_content_type", "No Content-Type supplied.");
        const std::string disposition = req.headers.Get("Content-Disposition");
        if (disposition.empty())
            return Error(400, "rest_upload_no_content_disposition", "No Content-Disposition supplied.");
        const std::string filename = FilenameFrom(disposition);
        if (filename.empty())
            return Error(400, "rest_upload_invalid_disposition",
                         "Invalid Content-Disposition supplied. Content-Disposition needs to be formatted as "
                         "`attachment; filename=\"image.png\"` or similar.");
        if (!AllowedType(filename))
            return Error(500, "rest_upload_sideload_error", "Sorry, you are not allowed to upload this file type.");
        const int64_t id = nextPost++;
        const auto dot = filename.rfind('.');
        const std::string title = dot == std::string::npos ? filename : filename.substr(0, dot);
        const std::string url = SiteUrl() + "/wp-content/uploads/2024/03/" + filename;
        // The media type follows the Content-Type that was sent, not the file's extension. A
        // "foto.png" sent with a type outside image/ is stored as "file", and ResolveImages will
        // then refuse it in a product.
        json item = {{"id", id},
                     {"date", NowText()},
                     {"slug", rtl::LowerCase(title)},
                     {"status", "inherit"},
                     {"type", "attachment"},
                     {"link", SiteUrl() + "/" + rtl::LowerCase(title) + "/"},
                     {"title", {{"rendered", title}}},
                     {"guid", {{"rendered", url}}},
                     {"media_type", type.starts_with("image/") ? "image" : "file"},
                     {"mime_type", type},
                     {"source_url", url}};
        media[id] = item;
        mediaBytes[id] = req.body;
        return Json(201, item);
    }
};

// The folder comes from a macro set at build time. Init loads seed documents only when the options
// name a folder.
std::string WooCommerceStandIn::DefaultFixturesDir() {
#ifdef SHOPBRIDGE_FIXTURES_DIR
    return std::string(SHOPBRIDGE_FIXTURES_DIR) + "/woocommerce";
#else
    return {};
#endif
}

WooCommerceStandIn::WooCommerceStandIn() : WooCommerceStandIn(Options{}) {}

net::HttpServer::Options WooCommerceStandIn::WithCertificate(const Options& options, net::HttpServer::Options server,
                                                             std::unique_ptr<TestPki>& pki) {
    // Makes a certificate only when https is wanted and the caller brought none. It runs while
    // ownServer_ is being built and fills pki_, so pki_ must be declared before ownServer_ in the
    // class, or its own initialisation would come afterwards and discard it.
    if (options.https && server.certFile.empty()) {
        pki = std::make_unique<TestPki>();
        server.certFile = pki->serverCert;
        server.keyFile = pki->serverKey;
    }
    return server;
}

WooCommerceStandIn::WooCommerceStandIn(Options options, net::HttpServer::Options server)
    : ownServer_(std::make_unique<StandInServer>(WithCertificate(options, std::move(server), pki_))),
      server_(ownServer_.get()) {
    // The handler is mounted in here, before the server starts, so the first request already finds
    // the shop complete.
    Init(std::move(options));
    server_->Start();
}

WooCommerceStandIn::WooCommerceStandIn(StandInServer& server, Options options) : server_(&server) {
    Init(std::move(options));
}

void WooCommerceStandIn::Init(Options options) {
    impl_ = std::make_unique<Impl>();
    impl_->options = std::move(options);
    impl_->server = server_;
    if (!impl_->options.fixturesDir.empty()) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(impl_->options.fixturesDir))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // The order of a directory listing is unspecified. Sorting makes items without an id of
        // their own get the same one on every run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const json doc = json::parse(ReadFile(f), nullptr, false);
            if (doc.is_discarded()) throw std::runtime_error("stand-in seed document is not JSON: " + f.string());
            impl_->SeedFile(f.stem().string(), doc);
        }
    }
    // Mounted last, when the data is complete, since a shared server may already be running. The
    // handler keeps a pointer to this object, which must therefore outlive the requests sent to
    // this path.
    server_->Mount(impl_->options.basePath + "/wp-json", [this](const StandInRequest& r) { return impl_->Handle(r); });
}

WooCommerceStandIn::~WooCommerceStandIn() {
    // Stopped while impl_ still exists, because the handler works on it. A borrowed server is left
    // alone.
    if (ownServer_) ownServer_->Stop();
}

std::string WooCommerceStandIn::SiteUrl() const { return impl_->SiteUrl(); }
// Empty unless the certificate was made here: for plain http, for a shared server and for a
// certificate supplied by the caller there is no CA file to give.
std::string WooCommerceStandIn::CaFile() const { return pki_ ? pki_->caCert : std::string(); }
const WooCommerceStandIn::Options& WooCommerceStandIn::GetOptions() const { return impl_->options; }

// Takes a concrete path, such as "products/12/variations", and replaces all it held. The items
// skip the checks a request would meet, so a test can set up states the API refuses. The id
// counters are not set back, so fresh ids keep rising.
void WooCommerceStandIn::SetCollection(const std::string& collection, const json& items) {
    std::lock_guard lock(impl_->mutex);
    impl_->collections[collection].clear();
    for (const auto& item : items) impl_->PutLocked(collection, item);
}

// An item with a known id replaces the stored one whole, unlike a PUT request, which merges
// fields. Returns the id, which is the way to learn one that was assigned here.
int64_t WooCommerceStandIn::Put(const std::string& collection, json item) {
    std::lock_guard lock(impl_->mutex);
    return impl_->PutLocked(collection, std::move(item));
}

// Returns a copy, which stays usable after the lock is released and does not follow later changes.
// The lookup uses find so that asking for an unknown collection does not create it.
std::optional<json> WooCommerceStandIn::Item(const std::string& collection, int64_t id) const {
    std::lock_guard lock(impl_->mutex);
    auto c = impl_->collections.find(collection);
    if (c == impl_->collections.end()) return std::nullopt;
    auto it = c->second.find(id);
    if (it == c->second.end()) return std::nullopt;
    return it->second;
}

// In ascending order, as the map keeps them, and with trashed items included, since those remain
// in the collection.
std::vector<int64_t> WooCommerceStandIn::Ids(const std::string& collection) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<int64_t> ids;
    auto c = impl_->collections.find(collection);
    if (c != impl_->collections.end())
        for (const auto& [id, item] : c->second) ids.push_back(id);
    return ids;
}

std::optional<json> WooCommerceStandIn::Media(int64_t id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->media.find(id);
    if (it == impl_->media.end()) return std::nullopt;
    return it->second;
}

std::vector<int64_t> WooCommerceStandIn::MediaIds() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<int64_t> ids;
    for (const auto& [id, item] : impl_->media) ids.push_back(id);
    return ids;
}

// The body of the upload exactly as received. An unknown id and a seeded media item both give an
// empty text; Media tells the two apart.
std::string WooCommerceStandIn::MediaBytes(int64_t id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->mediaBytes.find(id);
    return it == impl_->mediaBytes.end() ? std::string() : it->second;
}

}  // namespace testsupport
