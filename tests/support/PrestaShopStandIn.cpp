/*
 * Plays a PrestaShop web service in memory, so that client code can be tested against it over
 * HTTP. Init seeds records from XML documents and mounts a handler under the base path plus
 * "/api"; Handle checks the key, takes the mutex and passes the request on to listing, reading,
 * writing, deleting or pictures. XML answers are built by Xml, which works on copies, so the
 * stored records keep their plain text and seed links. The first record seeded for a resource
 * becomes its template, which later decides the fields and languages that requests may name. The
 * public methods read and change the same maps under the same mutex, so a test can change the shop
 * between two requests.
 */
#include "tests/support/PrestaShopStandIn.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// pugixml does not resolve namespaces: the code looks for the literal attribute name "xlink:href",
// and this address only declares the prefix on the root of each answer.
const char* const kXlink = "http://www.w3.org/1999/xlink";
const char* const kRealm =
    "Basic realm=\"Welcome to PrestaShop Webservice, please enter the authentication key as the login. No "
    "password required.\"";

using Doc = std::shared_ptr<pugi::xml_document>;

// The singular name and the template come from the first record seeded and outlast the records, so
// field checks and creations still work once every record is deleted. The map is ordered by id,
// which gives lists their default order and lets Write find the highest id at the end.
struct Resource {
    std::string singular;
    std::map<int, Doc> records;  // each document holds the record element alone
    Doc blank;
    // Ids by the value of a field, built when a list is first filtered on
    // that field, so that a filter on a few values does not read every
    // record of a large shop. Writes only add entries: a stale one is
    // dropped when its record is checked against the filter.
    mutable std::map<std::string, std::multimap<std::string, int>> index;

    // Const because List, which builds the index, only has a const Resource; the index is mutable
    // for the same reason. Callers hold the shop's mutex.
    void Indexed(int id, pugi::xml_node record) const;
};

// Binary mode hands the bytes to the XML parser unchanged. A file that cannot be opened gives an
// empty string, which the parser rejects, so Seed throws instead of leaving the shop without those
// records.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A node is only a handle into its document. The deep copy gives the record a document of its own,
// which stays valid after the seed document or request body it came from is gone.
Doc CopyOf(pugi::xml_node record) {
    auto doc = std::make_shared<pugi::xml_document>();
    doc->append_copy(record);
    return doc;
}

// The template of a new record: the first record with every value emptied,
// the links removed and each association list left with one empty entry.
void ClearValues(pugi::xml_node n) {
    // Runs for every element, as the function calls itself on the children, so links inside the
    // associations go too.
    n.remove_attribute("xlink:href");
    // True when the node is one list within the associations, such as the categories of a product.
    // With three entries the first is kept and emptied and the other two are removed, so the
    // template still shows the shape of an entry.
    const bool associationList = std::string(n.parent().name()) == "associations";
    bool firstEntry = true;
    for (pugi::xml_node c = n.first_child(); c;) {
        // The next sibling is taken before the node may be removed, since a removed node can no
        // longer lead to it.
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            n.remove_child(c);
        } else if (c.type() == pugi::node_element) {
            if (associationList && !firstEntry)
                n.remove_child(c);
            else
                ClearValues(c);
            // Set only after an element, so text standing before the first entry does not make
            // that entry count as a later one.
            firstEntry = false;
        }
        c = next;
    }
}

Doc BlankOf(pugi::xml_node record) {
    Doc doc = CopyOf(record);
    ClearValues(doc->first_child());
    return doc;
}

// The value of a field for filters and sorting: its text, or the text of
// its first language.
std::string FieldValue(pugi::xml_node record, const std::string& field) {
    // A missing field gives a null node, whose text pugixml reads as "". Filters and sorting
    // therefore treat a field the record lacks like an empty one.
    pugi::xml_node f = record.child(field.c_str());
    if (pugi::xml_node lang = f.child("language")) return lang.text().get();
    return f.text().get();
}

// Adds the record under its present values to the fields already indexed; a field not indexed yet
// is read from all records when List first needs it. If record 7 changes its id_product from 3 to
// 5, both values lead to 7 afterwards, and the check in List drops it from a filter on 3.
void Resource::Indexed(int id, pugi::xml_node record) const {
    for (auto& [field, ids] : index) ids.emplace(FieldValue(record, field), id);
}

// The values of an exact filter ("[7]", "[3|5|9]") when they are plain
// whole numbers, which the index answers; none for any other filter.
std::optional<std::vector<std::string>> ExactValues(const std::string& patron) {
    if (patron.size() < 3 || patron.front() != '[' || patron.back() != ']') return std::nullopt;
    std::vector<std::string> values;
    std::stringstream ss(patron.substr(1, patron.size() - 2));
    for (std::string item; std::getline(ss, item, '|');) {
        // The index looks values up as text, so "07" is left to the full check, where a list of
        // values is compared as numbers. At most nine digits keep the std::stoi of an id filter in
        // List within the range of int.
        const bool plain = !item.empty() && item.size() <= 9 && item.find_first_not_of("0123456789") == std::string::npos &&
                           (item == "0" || item[0] != '0');
        // One value that is not plain sends the whole filter to the full check; using only the
        // others would lose records.
        if (!plain) return std::nullopt;
        values.push_back(item);
    }
    if (values.empty()) return std::nullopt;
    return values;
}

// Numbers are compared as numbers when both sides are numeric, so "10" comes after "9", which as
// text it would not. In any other case both are compared as lower-case text, which also puts dates
// written year first in order of time.
int Compare(const std::string& a, const std::string& b) {
    const auto x = rtl::TryStrToFloat(a);
    const auto y = rtl::TryStrToFloat(b);
    if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
    const std::string la = rtl::LowerCase(a), lb = rtl::LowerCase(b);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// One filter of the web service's syntax against a value.
bool Matches(const std::string& value, std::string patron) {
    const std::string v = rtl::LowerCase(value);
    // The text before the first bracket and after the last one chooses the kind of filter:
    // "%[sho]%" gives "%", "%" and "sho", a search anywhere in the value. A pattern without a pair
    // of brackets must equal the whole value, ignoring case.
    const auto open = patron.find('[');
    const auto close = patron.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return v == rtl::LowerCase(patron);
    const std::string before = patron.substr(0, open);
    const std::string after = patron.substr(close + 1);
    const std::string inner = patron.substr(open + 1, close - open - 1);
    const std::string li = rtl::LowerCase(inner);
    if (before == "%" && after == "%") return v.find(li) != std::string::npos;
    if (before.empty() && after == "%") return v.starts_with(li);
    if (before == "%" && after.empty()) return v.ends_with(li);
    if (before == ">") return Compare(value, inner) > 0;
    if (before == "<") return Compare(value, inner) < 0;
    if (before == "!") return Compare(value, inner) != 0;
    // Tested before the comma, so text holding both signs is a list of values, not a range. Each
    // item goes through Compare, numerically where it can.
    if (inner.find('|') != std::string::npos) {
        std::stringstream ss(inner);
        std::string item;
        while (std::getline(ss, item, '|'))
            if (Compare(value, item) == 0) return true;
        return false;
    }
    // A range includes both ends: "[2,5]" accepts 2 and 5. A single value without comma falls
    // through to the last line and is compared as text, not as a number.
    const auto comma = inner.find(',');
    if (comma != std::string::npos) {
        const std::string from = inner.substr(0, comma), to = inner.substr(comma + 1);
        return Compare(value, from) >= 0 && Compare(value, to) <= 0;
    }
    return v == li;
}

// Values in CDATA, as the real service writes them.
void ToCdata(pugi::xml_node n) {
    for (pugi::xml_node c = n.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata) {
            // The CDATA node goes in at the place of the text before the text is removed, which
            // keeps the order of mixed content. An element without text gets no CDATA section.
            pugi::xml_node cdata = n.insert_child_before(pugi::node_cdata, c);
            cdata.set_value(c.value());
            n.remove_child(c);
        } else if (c.type() == pugi::node_element) {
            ToCdata(c);
        }
        c = next;
    }
}

// Links point at this shop, whatever address the seed documents carry.
void Relink(pugi::xml_node n, const std::string& shopUrl) {
    if (pugi::xml_attribute href = n.attribute("xlink:href")) {
        // Only the part from "/api/" on is kept and put behind the shop's own address. The same
        // step makes absolute the short links that List, ApiIndex and Images write, such as
        // "/api/products/3". A link without that part stays as it is.
        const std::string value = href.value();
        const auto api = value.find("/api/");
        if (api != std::string::npos) href.set_value((shopUrl + value.substr(api)).c_str());
    }
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element) Relink(c, shopUrl);
}

// Accepts ASCII digits only: the empty string, a sign or a space makes it false, so "-1" in a path
// is refused as an id.
bool IsNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// --- what the web service refuses ----------------------------------------------------
// Per resource, as the shop's object definitions say: the fields it shows
// but will not take (a PUT or POST carrying one is refused with code 93),
// the plain (not multilingual) fields a PUT or POST must carry (code 41),
// and the methods the resource does not have (405, code 101). A resource
// missing here refuses nothing of the kind.
struct WriteRules {
    // Used in three places that must agree: RefuseFields rejects these fields in a body, Blank
    // leaves them out of the template it sends, and KeepReadOnlyFields puts them back into the
    // stored record.
    std::vector<std::string> readOnly;
    // Only the presence of the element is checked, so an empty one passes.
    std::vector<std::string> required;
    std::vector<std::string> forbiddenMethods;
};

const std::map<std::string, WriteRules>& Rules() {
    // The three lists of an entry follow the order of the members of WriteRules: read-only,
    // required, forbidden methods. They share one type, so the compiler does not notice a field
    // put in the wrong list. The key is the resource name as it stands in the path.
    static const std::map<std::string, WriteRules> rules = {
        {"products", {{"manufacturer_name", "quantity"}, {"price"}, {}}},
        {"combinations", {{}, {"id_product", "minimal_quantity"}, {}}},
        {"stock_availables",
         {{}, {"id_product", "id_product_attribute", "quantity", "depends_on_stock", "out_of_stock"}, {"POST", "DELETE"}}},
        {"manufacturers", {{"link_rewrite"}, {"name"}, {}}},
        {"categories", {{"level_depth", "nb_products_recursive"}, {"active"}, {}}},
        {"customers", {{}, {"lastname", "firstname", "email", "passwd"}, {}}},
        {"addresses", {{}, {"id_country", "alias", "lastname", "firstname", "address1", "city"}, {}}},
        {"countries", {{}, {"id_zone", "iso_code", "contains_states", "need_identification_number", "display_tax_label"}, {}}},
        {"orders",
         {{},
          {"id_address_delivery", "id_address_invoice", "id_cart", "id_currency", "id_lang", "id_customer", "id_carrier",
           "module", "payment", "total_paid", "total_paid_real", "total_products", "total_products_wt",
           "conversion_rate"},
          {}}},
        {"product_options", {{}, {"group_type"}, {}}},
        {"product_option_values", {{}, {"id_attribute_group"}, {}}},
        {"specific_prices",
         {{},
          {"id_shop", "id_cart", "id_product", "id_currency", "id_country", "id_group", "id_customer", "price",
           "from_quantity", "reduction", "reduction_tax", "reduction_type", "from", "to"},
          {}}},
    };
    return rules;
}

// Multilingual fields a record cannot be written without: the shop's
// validation wants their text in its default language (1).
const std::map<std::string, std::vector<std::string>>& RequiredLanguageFields() {
    static const std::map<std::string, std::vector<std::string>> fields = {
        {"products", {"name"}},
        {"product_options", {"name", "public_name"}},
        {"product_option_values", {"name"}},
        {"categories", {"name", "link_rewrite"}},
    };
    return fields;
}

const WriteRules& RulesOf(const std::string& resource) {
    // A resource without an entry gets this shared empty set of rules, so callers can hold the
    // returned reference without checking whether there are rules.
    static const WriteRules none;
    auto it = Rules().find(resource);
    return it == Rules().end() ? none : it->second;
}

// The date fields answer filters and sorts only with "date=1".
bool IsDateField(const std::string& field) {
    return field == "date_add" || field == "date_upd";
}

}  // namespace

// Holds all the state of the shop. Handle locks the mutex once and the methods it calls rely on
// that; std::mutex is not recursive, so they must not lock it again. References to resources and
// XML nodes taken from the maps are used only while the lock is held.
struct PrestaShopStandIn::Impl {
    Options options;
    StandInServer* server = nullptr;
    mutable std::mutex mutex;
    std::map<std::string, Resource> resources;
    std::map<int, std::map<int, std::string>> images;  // product -> picture -> bytes
    // One counter for all products, so a picture id is unique in the shop, and an id given by it
    // is not given again after its picture is deleted.
    int nextImage = 1;

    // Asked of the server on each call and not kept by Init, which runs before the shop's own
    // server is started.
    std::string ShopUrl() const { return server->BaseUrl() + options.basePath; }

    // The caller holds the mutex. An element with an "id" child is taken as a single record, any
    // other as a list. An empty list still creates its resource, so a request for it is answered
    // with an empty list instead of the error for an unknown resource.
    void SeedLocked(pugi::xml_node root) {
        for (pugi::xml_node list : root.children()) {
            if (list.type() != pugi::node_element) continue;
            // A list element holds records; a record directly under the root
            // belongs to the resource of that record name (a new one is named
            // with the plural the web service uses).
            std::vector<pugi::xml_node> records;
            std::string name = list.name();
            if (list.child("id")) {
                records.push_back(list);
                // "product" becomes "products" and "address" becomes "addresses". A resource that
                // already has this singular wins over the built name, which is how a lone
                // "category" reaches "categories" once that list has been seeded.
                const std::string singular = name;
                name = singular.ends_with("s") ? singular + "es" : singular + "s";
                for (const auto& [resource, res] : resources)
                    if (res.singular == singular) name = resource;
            } else {
                for (pugi::xml_node r : list.children())
                    if (r.type() == pugi::node_element) records.push_back(r);
            }
            Resource& res = resources[name];
            for (pugi::xml_node r : records) {
                // Only the first record sets the name and the template; later ones change neither.
                // Fields or languages that only a later record has are therefore unknown to the
                // checks.
                if (res.singular.empty()) res.singular = r.name();
                if (!res.blank) res.blank = BlankOf(r);
                const int id = rtl::StrToIntDef(r.child("id").text().get(), 0);
                // A record without a positive id can still serve as the template but is not
                // stored. One whose id is already there replaces the earlier record, so a test can
                // seed over the fixtures.
                if (id > 0) res.records[id] = CopyOf(r);
            }
            // Seeding stores records without calling Indexed, so an index built earlier would miss
            // them. Emptied here, it is built again from all records at the next filter that needs
            // it.
            res.index.clear();
        }
    }

    // --- answers -----------------------------------------------------------------
    StandInResponse Xml(int status, const std::function<void(pugi::xml_node)>& fill) const {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        pugi::xml_node root = doc.append_child("prestashop");
        root.append_attribute("xmlns:xlink") = kXlink;
        // The caller adds its content first; only then can the values be turned into CDATA and the
        // links be rewritten for everything in the answer. All this happens in a document local to
        // the call.
        fill(root);
        ToCdata(root);
        Relink(root, ShopUrl());
        std::ostringstream out;
        // Without the flag for empty tags, an element with no value would be written as one
        // self-closing tag instead of an opening and a closing one.
        doc.save(out, "\t", pugi::format_indent | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
        StandInResponse r;
        r.status = status;
        r.body = out.str();
        r.contentType = "text/xml;charset=utf-8";
        r.headers.Set("PSWS-Version", "8.1.2");
        return r;
    }

    StandInResponse Error(int status, int code, const std::string& message) const {
        StandInResponse r = Xml(status, [&](pugi::xml_node root) {
            pugi::xml_node e = root.append_child("errors").append_child("error");
            e.append_child("code").text().set(code);
            e.append_child("message").text().set(message.c_str());
        });
        // A client that sends its credentials only when asked needs this header on the 401 to try
        // again with them.
        if (status == 401) r.headers.Set("WWW-Authenticate", kRealm);
        return r;
    }

    bool Authorised(const StandInRequest& req) const {
        // With the challenge switched off, requests pass whether or not they carry a key.
        if (!options.challenge) return true;
        std::string user, password;
        // A key in the query decides alone: if it is wrong the request is refused even when the
        // Basic credentials are right. With Basic credentials the key is the user name and the
        // password is not looked at.
        if (req.HasQuery("ws_key")) return req.QueryValue("ws_key") == options.key;
        return BasicCredentials(req, user, password) && user == options.key;
    }

    StandInResponse Handle(const StandInRequest& req) {
        const std::string prefix = options.basePath + "/api";
        // Relies on the path starting with the prefix, the same one Init mounts the handler under.
        // "/api/products/7" leaves the segments "products" and "7"; empty segments are dropped, so
        // a closing slash changes nothing.
        std::string rest = req.path.substr(prefix.size());
        std::vector<std::string> segs;
        {
            std::stringstream ss(rest);
            std::string s;
            while (std::getline(ss, s, '/'))
                if (!s.empty()) segs.push_back(s);
        }
        if (!Authorised(req)) {
            std::string user, password;
            // Tells a wrong key (code 18) from none at all (code 17). This runs before the lock,
            // as it reads only the request and the options set by Init.
            const bool any = req.HasQuery("ws_key") || BasicCredentials(req, user, password);
            return any ? Error(401, 18, "Invalid authentication key") : Error(401, 17, "Authentication key is empty");
        }
        // Held until the answer is complete, because the answers are built from nodes that point
        // into the stored records.
        std::lock_guard lock(mutex);
        if (segs.empty()) return ApiIndex();
        if (segs[0] == "images") return Images(req, segs);
        auto it = resources.find(segs[0]);
        if (it == resources.end())
            return Error(400, 20, "Resource of type \"" + segs[0] + "\" does not exists.");
        Resource& res = it->second;
        if (segs.size() > 2) return Error(400, 20, "Method not allowed on this path");
        if (segs.size() == 2 && !IsNumber(segs[1])) return Error(400, 20, "Id(s) not valid: " + segs[1]);
        // 0 stands for a path without an id, so "/api/products/0" is answered as the list.
        const int id = segs.size() == 2 ? std::stoi(segs[1]) : 0;

        // Comes before the search for the record: a DELETE on stock_availables gets 405 whether or
        // not the id exists. The Refuse methods all return an answer to send, or nothing when the
        // request may go on.
        if (auto refused = RefuseMethod(req, segs[0])) return *refused;
        if (req.method == "GET" || req.method == "HEAD") {
            // Any request with "schema" gets the empty template, whatever its value and even with
            // an id in the path.
            if (req.HasQuery("schema")) return Blank(segs[0], res);
            if (id == 0) return List(req, segs[0], res);
            auto r = res.records.find(id);
            if (r == res.records.end()) return MissingRecord();
            return Xml(200, [&](pugi::xml_node root) { root.append_copy(r->second->first_child()); });
        }
        if (req.method == "PUT" || req.method == "POST") return Write(req, segs[0], res, id);
        if (req.method == "DELETE") {
            if (id == 0) return Error(400, 90, "id is required when deleting a resource");
            // Index entries of the deleted record stay behind; List skips ids it no longer finds.
            // Unlike a GET, which gets a bare 404, a missing id is answered here with an error
            // document.
            if (res.records.erase(id) == 0) return UnknownId(id);
            StandInResponse r;
            r.status = 200;
            r.contentType = "text/xml;charset=utf-8";
            return r;
        }
        return Error(405, 4, "Method not allowed: " + req.method);
    }

    // --- refusals (see Rules) -------------------------------------------------------
    // A record that is not there: 404 with no body at all.
    static StandInResponse MissingRecord() {
        StandInResponse r;
        r.status = 404;
        return r;
    }

    StandInResponse UnknownId(int id) const { return Error(404, 87, "Id(s) not exists: " + std::to_string(id)); }

    std::optional<StandInResponse> RefuseMethod(const StandInRequest& req, const std::string& name) const {
        const auto& forbidden = RulesOf(name).forbiddenMethods;
        if (std::find(forbidden.begin(), forbidden.end(), req.method) == forbidden.end()) return std::nullopt;
        return Error(405, 101, "Method " + req.method + " is not allowed for the resource " + name);
    }

    std::optional<StandInResponse> RefuseFields(const std::string& name, pugi::xml_node record) const {
        const WriteRules& rules = RulesOf(name);
        // The first field that breaks a rule ends the check, so a body with several mistakes gets
        // one error, with read-only fields reported before missing ones.
        for (const auto& field : rules.readOnly)
            if (record.child(field.c_str()))
                return Error(400, 93,
                             "parameter \"" + field + "\" not writable. Please remove this attribute of this XML");
        for (const auto& field : rules.required)
            if (!record.child(field.c_str())) return Error(400, 41, "parameter \"" + field + "\" required");
        return std::nullopt;
    }

    // A field the resource does not have (the shop would not keep it: a
    // misspelt field would lose its value), a language the shop does not
    // have, or a required multilingual field without text in the default
    // language. The resource's template says which fields and languages
    // the shop has.
    std::optional<StandInResponse> RefuseContent(const std::string& name, const Resource& res,
                                                 pugi::xml_node record) const {
        // Without a template nothing is known about the fields, so the content is accepted as it
        // comes, and the default language is not checked either.
        if (!res.blank) return std::nullopt;
        pugi::xml_node blank = res.blank->first_child();
        // Languages are gathered over all fields of the template, so one that appears in a single
        // field is accepted in every field.
        std::vector<std::string> languages;
        for (pugi::xml_node f : blank.children())
            for (pugi::xml_node l : f.children("language"))
                if (std::find(languages.begin(), languages.end(), l.attribute("id").value()) == languages.end())
                    languages.push_back(l.attribute("id").value());
        // Only the direct children of the record are checked: "associations" must exist in the
        // template, but its entries are not compared.
        for (pugi::xml_node f : record.children()) {
            if (f.type() != pugi::node_element) continue;
            if (!blank.child(f.name()))
                return Error(400, 40, "parameter \"" + std::string(f.name()) + "\" does not exist in the resource " + name);
            for (pugi::xml_node l : f.children("language"))
                if (std::find(languages.begin(), languages.end(), l.attribute("id").value()) == languages.end())
                    return Error(400, 84, "Validation error: \"language id " + std::string(l.attribute("id").value()) +
                                              " of " + f.name() + " does not exist\"");
        }
        auto required = RequiredLanguageFields().find(name);
        if (required != RequiredLanguageFields().end())
            for (const auto& field : required->second) {
                // A missing field, a missing language 1 and an empty text all read as "" through
                // pugixml's null nodes, so the three cases share one error. It applies to a PUT as
                // much as to a POST.
                const std::string text =
                    record.child(field.c_str()).find_child_by_attribute("language", "id", "1").text().get();
                if (text.empty())
                    return Error(400, 84, "Validation error: \"Property " + res.singular + "->" + field + " is empty.\"");
            }
        return std::nullopt;
    }

    // The fields the shop computes stay in the record after a write, as a
    // later GET shows them: from the record before (PUT) or the template.
    static void KeepReadOnlyFields(const std::string& name, const Doc& before, pugi::xml_node record) {
        // On a creation this is the template, whose values are empty, so the computed fields then
        // appear as empty elements. The record has passed RefuseFields and carries none of them
        // yet, so none is added twice.
        if (!before) return;
        pugi::xml_node old = before->first_child();
        for (const auto& field : RulesOf(name).readOnly)
            if (pugi::xml_node f = old.child(field.c_str())) {
                // Placed before the associations when there are any, so that these stay after the
                // plain fields.
                pugi::xml_node anchor = record.child("associations");
                if (anchor)
                    record.insert_copy_before(f, anchor);
                else
                    record.append_copy(f);
            }
    }

    static bool DatesEnabled(const StandInRequest& req) {
        // "date=0" counts as switched off, like a missing parameter; any other value switches the
        // dates on.
        const std::string date = req.QueryValue("date");
        return !date.empty() && date != "0";
    }

    // A filter (code 32) or sort (code 38) on a field the list does not
    // have, or on a date without "date=1".
    std::optional<StandInResponse> RefuseListField(const StandInRequest& req, const Resource& res,
                                                   const std::string& field, bool sort) const {
        // A resource without a template lets every field pass, except the date fields while dates
        // are off. Asking for date_upd without "date=1" gives code 32 as a filter and code 38 as a
        // sort.
        const bool known = !res.blank || res.blank->first_child().child(field.c_str());
        if (known && !(IsDateField(field) && !DatesEnabled(req))) return std::nullopt;
        return sort ? Error(400, 38, "Unable to filter by this field: " + field)
                    : Error(400, 32, "This filter does not exist: " + field);
    }

    StandInResponse ApiIndex() const {
        return Xml(200, [&](pugi::xml_node root) {
            pugi::xml_node api = root.append_child("api");
            api.append_attribute("shopName") = "Stand-in shop";
            for (const auto& [name, res] : resources) {
                pugi::xml_node n = api.append_child(name.c_str());
                // Written without the host; Relink puts the shop's address in front when Xml
                // finishes the answer.
                n.append_attribute("xlink:href") = ("/api/" + name).c_str();
                n.append_attribute("get") = "true";
                n.append_attribute("put") = "true";
                n.append_attribute("post") = "true";
                n.append_attribute("delete") = "true";
                n.append_attribute("head") = "true";
            }
        });
    }

    // The template leaves out the fields the shop computes, so that a
    // creation from it is accepted.
    StandInResponse Blank(const std::string& name, const Resource& res) const {
        return Xml(200, [&](pugi::xml_node root) {
            if (!res.blank) return;
            pugi::xml_node record = root.append_copy(res.blank->first_child());
            // Taken out of the copy only. The kept template must still have these fields, or List
            // would refuse to filter, sort or display by them.
            for (const auto& field : RulesOf(name).readOnly) record.remove_child(field.c_str());
        });
    }

    // The steps depend on their order: filters choose the rows, sorting orders them, and the limit
    // then cuts a page out of the ordered rows. Errors in filters, sort and display return before
    // the answer is built, so a refused list never sends a part of its rows.
    StandInResponse List(const StandInRequest& req, const std::string& name, const Resource& res) const {
        // Filters
        std::vector<std::pair<std::string, std::string>> filters;
        for (const auto& [key, value] : req.query) {
            if (!key.starts_with("filter[") || !key.ends_with("]")) continue;
            // Takes what stands between "filter[" (7 characters) and the closing bracket:
            // "filter[id_product]" has 18 characters, so 10 are taken from position 7, which is
            // "id_product".
            const std::string field = key.substr(7, key.size() - 8);
            if (auto refused = RefuseListField(req, res, field, false)) return *refused;
            filters.emplace_back(field, value);
        }
        // An exact filter on whole numbers narrows the records to check.
        std::optional<std::set<int>> candidates;
        for (const auto& [field, patron] : filters) {
            const auto values = ExactValues(patron);
            if (!values) continue;
            // A set drops the duplicates that repeated writes leave in the index and gives the ids
            // in ascending order, the order in which a full pass over the records finds them.
            std::set<int> ids;
            if (field == "id") {
                for (const auto& v : *values) ids.insert(std::stoi(v));
            } else {
                auto it = res.index.find(field);
                // Built once per field, from all records, and then kept up to date by Indexed.
                // Changing it while answering a GET is sound because Handle holds the mutex.
                if (it == res.index.end()) {
                    it = res.index.emplace(field, std::multimap<std::string, int>{}).first;
                    for (const auto& [id, doc] : res.records) it->second.emplace(FieldValue(doc->first_child(), field), id);
                }
                for (const auto& v : *values) {
                    const auto [from, to] = it->second.equal_range(v);
                    for (auto e = from; e != to; ++e) ids.insert(e->second);
                }
            }
            candidates = std::move(ids);
            break;
        }
        std::vector<pugi::xml_node> rows;
        auto check = [&](const Doc& doc) {
            pugi::xml_node r = doc->first_child();
            bool ok = true;
            // Every filter is tested again, also the one that gave the candidates, since an index
            // entry may hold a value the record no longer has.
            for (const auto& [field, patron] : filters) ok = ok && Matches(FieldValue(r, field), patron);
            if (ok) rows.push_back(r);
        };
        if (candidates) {
            // The index can still name records that a DELETE, Remove or Clear took away, so an id
            // without a record is passed over.
            for (int id : *candidates)
                if (const auto found = res.records.find(id); found != res.records.end()) check(found->second);
        } else {
            for (const auto& [id, doc] : res.records) check(doc);
        }
        // Sorting
        if (req.HasQuery("sort")) {
            std::string patron = req.QueryValue("sort");
            if (patron.starts_with("[") && patron.ends_with("]")) patron = patron.substr(1, patron.size() - 2);
            std::vector<std::pair<std::string, bool>> keys;
            std::stringstream ss(patron);
            std::string item;
            while (std::getline(ss, item, ',')) {
                // Split at the last underscore, because field names have them too: "date_upd_DESC"
                // gives "date_upd" and "DESC".
                const auto us = item.rfind('_');
                if (us == std::string::npos) return Error(400, 37, "Sort parameter not valid: " + item);
                const std::string dir = item.substr(us + 1);
                if (dir != "ASC" && dir != "DESC") return Error(400, 37, "Sort direction not valid: " + dir);
                if (auto refused = RefuseListField(req, res, item.substr(0, us), true)) return *refused;
                keys.emplace_back(item.substr(0, us), dir == "DESC");
            }
            // The keys are tried in turn until one differs. The stable sort leaves rows that are
            // equal in all keys in ascending order of id, so pages cut by the limit fit together
            // from one request to the next.
            std::stable_sort(rows.begin(), rows.end(), [&](pugi::xml_node a, pugi::xml_node b) {
                for (const auto& [field, desc] : keys) {
                    const int c = Compare(FieldValue(a, field), FieldValue(b, field));
                    if (c != 0) return desc ? c > 0 : c < 0;
                }
                return false;
            });
        }
        // Limit
        if (req.HasQuery("limit")) {
            const std::string patron = req.QueryValue("limit");
            const auto comma = patron.find(',');
            // "5" means the first five rows and "10,5" five rows after skipping ten, so rows 10 to
            // 14 counted from 0. Text that is not a number counts as 0.
            const int offset = comma == std::string::npos ? 0 : rtl::StrToIntDef(patron.substr(0, comma), 0);
            const int count = rtl::StrToIntDef(comma == std::string::npos ? patron : patron.substr(comma + 1), 0);
            // An offset at or past the end gives an empty list, not an error, which lets a client
            // read pages until one comes back empty. A last page that is not full is cut at the
            // number of rows.
            if (offset >= static_cast<int>(rows.size()))
                rows.clear();
            else
                rows = std::vector<pugi::xml_node>(rows.begin() + offset,
                                                   rows.begin() + std::min<size_t>(rows.size(), offset + count));
        }
        // Display
        const std::string display = req.QueryValue("display");
        // Stays empty without "display", which lists only ids and links, and for "full", which
        // copies whole records. Otherwise it holds the names of a list such as "[id,name]", each
        // of which must be in the template if there is one.
        std::vector<std::string> fields;
        if (!display.empty() && display != "full") {
            std::string inner = display;
            if (inner.starts_with("[") && inner.ends_with("]")) inner = inner.substr(1, inner.size() - 2);
            std::stringstream ss(inner);
            std::string f;
            while (std::getline(ss, f, ','))
                if (!f.empty()) fields.push_back(rtl::Trim(f));
            for (const auto& f2 : fields)
                if (res.blank && !res.blank->first_child().child(f2.c_str()))
                    return Error(400, 35, "Unable to display this field: " + f2);
        }
        return Xml(200, [&](pugi::xml_node root) {
            pugi::xml_node list = root.append_child(name.c_str());
            for (pugi::xml_node r : rows) {
                if (display.empty()) {
                    pugi::xml_node item = list.append_child(res.singular.c_str());
                    const std::string id = r.child("id").text().get();
                    item.append_attribute("id") = id.c_str();
                    item.append_attribute("xlink:href") = ("/api/" + name + "/" + id).c_str();
                } else if (display == "full") {
                    list.append_copy(r);
                } else {
                    pugi::xml_node item = list.append_child(res.singular.c_str());
                    // Goes through the record and not through the names asked for, so the fields
                    // come out in the record's order whatever order the request gave.
                    for (pugi::xml_node f : r.children())
                        if (std::find(fields.begin(), fields.end(), f.name()) != fields.end()) item.append_copy(f);
                }
            }
        });
    }

    // All checks come before the first change, so a refused write leaves the shop as it was. A PUT
    // replaces the whole record: fields left out of the body are gone afterwards, except the
    // read-only ones, which are carried over.
    StandInResponse Write(const StandInRequest& req, const std::string& name, Resource& res, int id) {
        pugi::xml_document body;
        if (!body.load_buffer(req.body.data(), req.body.size(), pugi::parse_default, pugi::encoding_utf8))
            return Error(400, 95, "HTTP XML response is not parsable");
        pugi::xml_node record = body.child("prestashop").child(res.singular.c_str());
        if (!record) return Error(400, 96, "XML error: the element " + res.singular + " is missing");
        int newId = id;
        if (req.method == "PUT") {
            if (id == 0) return Error(400, 90, "id is required when modifying a resource");
            // Compared as text with the id of the path, so the body must spell it in plain digits:
            // "07" does not match 7.
            const std::string bodyId = record.child("id").text().get();
            if (bodyId.empty()) return Error(400, 90, "id is required when modifying a resource");
            if (bodyId != std::to_string(id)) return Error(400, 89, "id does not match the address: " + bodyId);
            if (!res.records.count(id)) return Error(404, 92, "Invalid ID");
        } else {
            // An empty id element is allowed, as the template sent for a new record has one.
            if (id != 0 || !std::string(record.child("id").text().get()).empty())
                return Error(400, 91, "id is forbidden when adding a new resource");
        }
        if (auto refused = RefuseFields(name, record)) return *refused;
        if (auto refused = RefuseContent(name, res, record)) return *refused;
        if (req.method == "POST") {
            // One above the highest id present, or 1 in an empty resource. With ids 1 to 5 the
            // next is 6, but if record 5 is deleted first, 5 is given again.
            newId = res.records.empty() ? 1 : res.records.rbegin()->first + 1;
            // The id is written into the body before the copy is made, so both the stored record
            // and the answer carry it.
            pugi::xml_node idNode = record.child("id");
            if (!idNode) idNode = record.prepend_child("id");
            idNode.text().set(newId);
        }
        Doc stored = CopyOf(record);
        // Must run before the next statement: on a PUT it reads the computed fields from the
        // record that is about to be replaced.
        KeepReadOnlyFields(name, req.method == "PUT" ? res.records[newId] : res.blank, stored->first_child());
        res.records[newId] = stored;
        // Comes after the read-only fields are back, so that filters on those find the record as
        // well.
        res.Indexed(newId, stored->first_child());
        return Xml(req.method == "POST" ? 201 : 200,
                   [&](pugi::xml_node root) { root.append_copy(stored->first_child()); });
    }

    StandInResponse Images(const StandInRequest& req, const std::vector<std::string>& segs) {
        if (segs.size() < 3 || segs[1] != "products" || !IsNumber(segs[2]))
            return Error(400, 20, "Image type not supported here");
        const int product = std::stoi(segs[2]);
        // Checked only when products have been seeded; a shop without that resource takes pictures
        // for any product number.
        auto products = resources.find("products");
        if (products != resources.end() && !products->second.records.count(product))
            return Error(404, 67, "Product #" + segs[2] + " does not exist");
        if (segs.size() == 3 && req.method == "POST") {
            // The body is searched for the form field's name and not parsed as multipart, and it
            // is kept whole.
            if (req.body.find("name=\"image\"") == std::string::npos)
                return Error(400, 64, "Please set an \"image\" parameter with image data for value");
            const int image = nextImage++;
            images[product][image] = req.body;
            return Xml(200, [&](pugi::xml_node root) {
                pugi::xml_node i = root.append_child("image");
                i.append_child("id").text().set(image);
                i.append_child("id_product").text().set(product);
                // Counted after the picture is added: the first gets position 1 and is the cover,
                // later ones get an empty cover value.
                i.append_child("position").text().set(static_cast<int>(images[product].size()));
                i.append_child("cover").text().set(images[product].size() == 1 ? "1" : "");
            });
        }
        if (segs.size() == 3 && req.method == "GET") {
            return Xml(200, [&](pugi::xml_node root) {
                pugi::xml_node i = root.append_child("image");
                i.append_attribute("id") = product;
                i.append_attribute("xlink:href") = ("/api/images/products/" + segs[2]).c_str();
                // A product without pictures gets an image element with no declinations instead of
                // an error.
                for (const auto& [image, bytes] : images[product]) {
                    pugi::xml_node d = i.append_child("declination");
                    d.append_attribute("id") = image;
                    d.append_attribute("xlink:href") =
                        ("/api/images/products/" + segs[2] + "/" + std::to_string(image)).c_str();
                }
            });
        }
        if (segs.size() == 4 && IsNumber(segs[3])) {
            const int image = std::stoi(segs[3]);
            auto& list = images[product];
            auto it = list.find(image);
            // Comes before the method is looked at, so an unknown picture gives 404 for any
            // method.
            if (it == list.end()) return Error(404, 66, "This image id does not exist");
            if (req.method == "DELETE") {
                list.erase(it);
                StandInResponse r;
                r.status = 200;
                return r;
            }
            if (req.method == "GET") {
                StandInResponse r;
                r.status = 200;
                r.contentType = "image/jpeg";
                r.body = it->second;
                return r;
            }
        }
        return Error(405, 4, "Method not allowed: " + req.method);
    }
};

std::string PrestaShopStandIn::DefaultFixturesDir() {
#ifdef SHOPBRIDGE_FIXTURES_DIR
    return std::string(SHOPBRIDGE_FIXTURES_DIR) + "/prestashop";
#else
    // An empty directory name is what Init takes as no documents to seed.
    return {};
#endif
}

PrestaShopStandIn::PrestaShopStandIn() : PrestaShopStandIn(Options{}) {}

PrestaShopStandIn::PrestaShopStandIn(Options options, net::HttpServer::Options server)
    : ownServer_(std::make_unique<StandInServer>(std::move(server))), server_(ownServer_.get()) {
    // The records are seeded and the handler mounted before the server starts, so the first
    // request already finds the complete shop.
    Init(std::move(options));
    server_->Start();
}

// The caller keeps ownership of this server: it is neither started here nor stopped by the
// destructor, and it can carry other handlers beside this one.
PrestaShopStandIn::PrestaShopStandIn(StandInServer& server, Options options) : server_(&server) {
    Init(std::move(options));
}

void PrestaShopStandIn::Init(Options options) {
    impl_ = std::make_unique<Impl>();
    impl_->options = std::move(options);
    impl_->server = server_;
    if (!impl_->options.fixturesDir.empty()) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(impl_->options.fixturesDir))
            if (e.path().extension() == ".xml") files.push_back(e.path());
        // The order of a directory listing is not specified, while the first record of a resource
        // sets its template and a later one with the same id replaces the earlier. Sorting gives
        // the same shop on every run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) Seed(ReadFile(f));
    }
    // The handler keeps the address of this object, so the object must live for as long as the
    // server passes requests to it.
    server_->Mount(impl_->options.basePath + "/api", [this](const StandInRequest& r) { return impl_->Handle(r); });
}

PrestaShopStandIn::~PrestaShopStandIn() {
    // The members are destroyed after this body, so the own server stops while the state its
    // handler uses still exists.
    if (ownServer_) ownServer_->Stop();
}

std::string PrestaShopStandIn::ShopUrl() const { return impl_->ShopUrl(); }
const std::string& PrestaShopStandIn::Key() const { return impl_->options.key; }

void PrestaShopStandIn::Seed(const std::string& xml) {
    pugi::xml_document doc;
    const auto r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    // Thrown before the lock is taken and before any record changes, so a malformed document
    // leaves the shop as it was.
    if (!r) throw std::runtime_error(std::string("stand-in seed document: ") + r.description());
    std::lock_guard lock(impl_->mutex);
    impl_->SeedLocked(doc.child("prestashop"));
}

std::optional<std::string> PrestaShopStandIn::Record(const std::string& resource, int id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->resources.find(resource);
    if (it == impl_->resources.end()) return std::nullopt;
    auto r = it->second.records.find(id);
    if (r == it->second.records.end()) return std::nullopt;
    std::ostringstream out;
    // Prints the record as stored, without the CDATA sections and rewritten links of an answer.
    // The text is a copy and can be used after the lock is released.
    r->second->first_child().print(out, "", pugi::format_raw);
    return out.str();
}

std::string PrestaShopStandIn::Field(const std::string& resource, int id, const std::string& field,
                                     const std::string& language) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->resources.find(resource);
    if (it == impl_->resources.end()) return {};
    auto r = it->second.records.find(id);
    if (r == it->second.records.end()) return {};
    pugi::xml_node f = r->second->first_child().child(field.c_str());
    // The language matters only for a multilingual field and is ignored for a plain one. An
    // unknown resource, record, field or language gives "", the same as an empty value; Record can
    // tell whether the record exists.
    if (f.child("language")) return f.find_child_by_attribute("language", "id", language.c_str()).text().get();
    return f.text().get();
}

std::vector<int> PrestaShopStandIn::Ids(const std::string& resource) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<int> ids;
    auto it = impl_->resources.find(resource);
    if (it != impl_->resources.end())
        for (const auto& [id, doc] : it->second.records) ids.push_back(id);
    return ids;
}

// Works on the map directly, so it also removes records of resources whose DELETE the web service
// refuses. An unknown resource or id does nothing.
void PrestaShopStandIn::Remove(const std::string& resource, int id) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->resources.find(resource);
    if (it != impl_->resources.end()) it->second.records.erase(id);
}

// The resource stays with its name and template: a list of it is then empty instead of an error,
// and the next record created gets id 1.
void PrestaShopStandIn::Clear(const std::string& resource) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->resources.find(resource);
    if (it != impl_->resources.end()) it->second.records.clear();
}

std::vector<int> PrestaShopStandIn::Images(int productId) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<int> ids;
    auto it = impl_->images.find(productId);
    if (it != impl_->images.end())
        for (const auto& [id, bytes] : it->second) ids.push_back(id);
    return ids;
}

void PrestaShopStandIn::AddImage(int productId, int imageId) {
    std::lock_guard lock(impl_->mutex);
    impl_->images[productId][imageId] = "\xFF\xD8\xFF";
    // Keeps the counter above every id set by hand: from 1, adding picture 7 moves it to 8, and
    // adding picture 3 afterwards leaves it there. Otherwise a later upload could overwrite a
    // picture.
    impl_->nextImage = std::max(impl_->nextImage, imageId + 1);
}

}  // namespace testsupport
