#pragma once
// Addresses: percent-encoding, building a request address from a base, a
// path and query pairs, Basic credentials, and an address fit for messages.
#include <string>
#include <string_view>

namespace net {

// Percent-encodes every byte except the unreserved characters of RFC 3986
// (letters, digits, '-', '.', '_', '~'); UTF-8 text is encoded byte by byte
// with upper-case hex digits ("ñ" -> "%C3%B1", " " -> "%20").
std::string UrlEncode(std::string_view value);

// Undoes percent-encoding; a '%' not followed by two hex digits stays as it
// is. With plusIsSpace (query strings of HTML forms) '+' becomes a blank.
std::string UrlDecode(std::string_view text, bool plusIsSpace = false);

// Builds an address: the base exactly as given (no slash added or removed),
// then the path exactly as given, then the query pairs with name and value
// percent-encoded, joined with '?' or '&' as the address already has a
// query or not.
//   net::Url(base, "/api/products").Query("filter[reference]", ref).Str()
class Url {
public:
    explicit Url(std::string base, std::string_view path = {});

    Url& Path(std::string_view path);
    Url& Query(std::string_view name, std::string_view value);

    const std::string& Str() const { return text_; }
    operator const std::string&() const { return text_; }

private:
    std::string text_;
};

// Value of an "Authorization" header with Basic credentials:
// "Basic " + base64(user ":" password). The password may be empty.
std::string BasicAuthHeader(std::string_view user, std::string_view password);

// The address without credentials and without its query and fragment
// (which may carry keys): "https://u:p@host:81/a/b?ws_key=K" ->
// "https://host:81/a/b". For messages and logs.
std::string RedactUrl(std::string_view url);

}  // namespace net
