#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <iconv.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/net/CaCertificates.h"
#include "platform/net/ConnectionShare.h"
#include "platform/net/TransferStop.h"
#include "platform/rtl/Encoding.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

namespace net {

const char* const HttpClient::kDefaultUserAgent = "ShopBridge/1.0";

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
            throw HttpError("No se puede inicializar la biblioteca de comunicaciones HTTP", 0);
    });
}

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

struct CurlUrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlFree>;

std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* out = nullptr;
    if (curl_url_get(u, part, &out, flags) != CURLUE_OK || !out) return {};
    std::string s(out);
    curl_free(out);
    return s;
}

// What the client needs to know of an address: its origin, for the
// credentials rule, and the host as messages name it.
struct Address {
    std::string url;      // normalised by libcurl
    std::string scheme;   // lower case
    std::string host;     // lower case
    std::string port;     // always present
    std::string origin;   // scheme://host:port
    std::string display;  // host, or host:port when the address names a port
};

std::optional<Address> ParseAddress(const std::string& url, const std::string* base = nullptr) {
    CurlUrlPtr u(curl_url());
    if (!u) return std::nullopt;
    if (base && curl_url_set(u.get(), CURLUPART_URL, base->c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    Address a;
    a.url = UrlPart(u.get(), CURLUPART_URL);
    const std::string scheme = Lower(UrlPart(u.get(), CURLUPART_SCHEME));
    const std::string host = Lower(UrlPart(u.get(), CURLUPART_HOST));
    const std::string port = UrlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const std::string explicitPort = UrlPart(u.get(), CURLUPART_PORT);
    if (a.url.empty() || scheme.empty() || host.empty()) return std::nullopt;
    a.scheme = scheme;
    a.host = host;
    a.port = port;
    a.origin = scheme + "://" + host + ":" + port;
    a.display = explicitPort.empty() ? host : host + ":" + explicitPort;
    return a;
}

// True when one of the challenges of a WWW-Authenticate field is "Basic".
// A challenge is a scheme name at the start of the field or after a comma,
// not followed by '=' (which would make it a parameter).
bool HasBasicChallenge(const Headers& headers) {
    for (const auto& value : headers.GetAll("WWW-Authenticate")) {
        bool quoted = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= value.size(); ++i) {
            if (i < value.size() && value[i] == '"') quoted = !quoted;
            if (i == value.size() || (value[i] == ',' && !quoted)) {
                const std::string part = Trim(std::string_view(value).substr(start, i - start));
                const auto end = part.find_first_of(" \t=");
                const bool isScheme = end == std::string::npos || part[end] != '=';
                if (isScheme && EqualsNoCase(part.substr(0, end), "Basic")) return true;
                start = i + 1;
            }
        }
    }
    return false;
}

// The same origin, or the same host moved from http to https on the same
// port number or from the standard port of one to that of the other.
bool CredentialsMayFollow(const Address& from, const Address& to) {
    if (from.origin == to.origin) return true;
    if (from.scheme != "http" || to.scheme != "https" || from.host != to.host) return false;
    return from.port == to.port || (from.port == "80" && to.port == "443");
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string NetworkMessage(CURLcode rc, const std::string& host, const char* detail) {
    std::string d = (detail && *detail) ? Trim(detail) : curl_easy_strerror(rc);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return "No se puede conectar con " + host + ": " + d;
    case CURLE_OPERATION_TIMEDOUT:
        return "Tiempo de espera agotado en la comunicación con " + host + ": " + d;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "No se puede establecer una conexión segura con " + host + ": " + d;
    default:
        return "Error de comunicación con " + host + ": " + d;
    }
}

bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces each occurrence of the secrets in a text that came from outside
// our control (libcurl's error text) with "***". Only an occurrence that
// stands on its own counts: a secret of one letter must not eat the letters
// of the words around it.
std::string Scrub(std::string text, const std::string& user, const std::string& password) {
    for (const std::string* secret : {&password, &user}) {
        if (secret->empty()) continue;
        for (auto p = text.find(*secret); p != std::string::npos;) {
            const std::size_t end = p + secret->size();
            const bool alone = (p == 0 || !IsWordChar(text[p - 1]) || !IsWordChar((*secret)[0])) &&
                               (end == text.size() || !IsWordChar(text[end]) || !IsWordChar(secret->back()));
            if (alone) {
                text.replace(p, secret->size(), "***");
                p = text.find(*secret, p + 3);
            } else {
                p = text.find(*secret, p + 1);
            }
        }
    }
    return text;
}

// Where the body of an answer goes, and its limit.
struct BodySink {
    std::string* body;
    std::uint64_t limit;
    bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<BodySink*>(userdata);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->limit) {
        sink->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;  // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

// libcurl calls it at least once a second during a transfer, also while
// it connects or waits for a silent server; non-zero ends the transfer.
struct TransferWatch {
    const TransferStop* stop = nullptr;
    const HttpClient::Progress* progress = nullptr;
    // The last figures libcurl gave, for the calls between its own.
    std::uint64_t total = 0;
    std::uint64_t now = 0;
    // What the observer raised: it ends the transfer, and Send raises it
    // once libcurl is out of the way (it must not cross libcurl's frames).
    std::exception_ptr raised;

    bool Tell() {
        if (!progress || !*progress) return true;
        try {
            (*progress)(total, now);
            return true;
        } catch (...) {
            raised = std::current_exception();
            return false;
        }
    }
};

int CheckStop(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* watch = static_cast<TransferWatch*>(userdata);
    watch->total = static_cast<std::uint64_t>(dltotal > 0 ? dltotal : 0);
    watch->now = static_cast<std::uint64_t>(dlnow > 0 ? dlnow : 0);
    if (!watch->Tell()) return 1;
    return watch->stop && watch->stop->Raised() ? 1 : 0;
}

// How often a progress observer hears from a transfer at the least, also
// while the server prepares its answer: libcurl alone calls it about once a
// second then, which leaves a window that processes its messages there
// without painting for that long.
constexpr int kIntervaloProgresoMs = 50;

// A request refused because it was sent from inside another that holds
// the connections it would take.
std::string NestedMessage(const std::string& url) {
    const auto address = ParseAddress(url);
    return "Petición a " + (address ? address->display : RedactUrl(url)) +
           " no enviada: otra petición por la misma conexión espera todavía su respuesta";
}

std::string StoppedMessage(const std::string& host) {
    return "Petición a " + host + " interrumpida: el programa se está deteniendo";
}

// The "charset" parameter of a Content-Type value, lower case; "" when none.
std::string CharsetOf(const std::string& contentType) {
    std::size_t pos = contentType.find(';');
    while (pos != std::string::npos) {
        const std::size_t next = contentType.find(';', pos + 1);
        const std::string param = Trim(std::string_view(contentType).substr(pos + 1, next == std::string::npos
                                                                                        ? std::string::npos
                                                                                        : next - pos - 1));
        const auto eq = param.find('=');
        if (eq != std::string::npos && EqualsNoCase(Trim(std::string_view(param).substr(0, eq)), "charset")) {
            std::string value = Trim(std::string_view(param).substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return Lower(value);
        }
        pos = next;
    }
    return {};
}

// Text in the named character set as UTF-8; a byte sequence the set does
// not hold becomes U+FFFD. A set the system does not know leaves the text
// as it is.
std::string ToUtf8(const std::string& text, const std::string& charset) {
    if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii" || charset == "ascii")
        return text;
    // Labels of Latin-1 are read as windows-1252, its superset, as browsers do.
    for (const char* latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "windows-1252", "cp1252",
                               "x-cp1252"})
        if (charset == latin1) return rtl::Win1252ToUtf8(text);
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out;
    std::vector<char> buffer(4096);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer.data(), buffer.size() - oLeft);
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            out += "\xEF\xBF\xBD";  // EILSEQ or EINVAL: skip the byte
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

std::string MegaBytes(std::uint64_t bytes) {
    const std::uint64_t mb = bytes / (1024 * 1024);
    return mb > 0 ? std::to_string(mb) + " MB" : std::to_string(bytes) + " bytes";
}

// Collects the header block of the last answer; an interim answer (100
// Continue) is replaced by the one that follows it.
size_t WriteHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* resp = static_cast<HttpResponse*>(userdata);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        resp->headers.Clear();
        resp->reason.clear();
        // "HTTP/1.1 404 Not Found"
        const auto sp1 = line.find(' ');
        if (sp1 != std::string_view::npos) {
            const auto sp2 = line.find(' ', sp1 + 1);
            if (sp2 != std::string_view::npos) resp->reason = Trim(line.substr(sp2 + 1));
        }
        return size * count;
    }
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) return size * count;
    // Obsolete line folding is not used by any server we talk to: ignored.
    if (line[0] == ' ' || line[0] == '\t') return size * count;
    const auto colon = trimmed.find(':');
    if (colon == std::string::npos) return size * count;
    resp->headers.Add(Trim(std::string_view(trimmed).substr(0, colon)),
                      Trim(std::string_view(trimmed).substr(colon + 1)));
    return size * count;
}

long CurlSslVersion(TlsVersion v) {
    switch (v) {
    case TlsVersion::Tls1_0: return CURL_SSLVERSION_TLSv1_0;
    case TlsVersion::Tls1_1: return CURL_SSLVERSION_TLSv1_1;
    case TlsVersion::Tls1_2: return CURL_SSLVERSION_TLSv1_2;
    case TlsVersion::Tls1_3: return CURL_SSLVERSION_TLSv1_3;
    default: return CURL_SSLVERSION_DEFAULT;
    }
}

const char* StandardReason(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

}  // namespace

const char* MethodName(Method method) {
    switch (method) {
    case Method::Get: return "GET";
    case Method::Post: return "POST";
    case Method::Put: return "PUT";
    case Method::Delete: return "DELETE";
    case Method::Head: return "HEAD";
    }
    return "GET";
}

const char* TlsVersionName(TlsVersion version) {
    switch (version) {
    case TlsVersion::Default: return "predeterminada";
    case TlsVersion::Ssl2: return "SSL 2";
    case TlsVersion::Ssl3: return "SSL 3";
    case TlsVersion::Tls1_0: return "TLS 1.0";
    case TlsVersion::Tls1_1: return "TLS 1.1";
    case TlsVersion::Tls1_2: return "TLS 1.2";
    case TlsVersion::Tls1_3: return "TLS 1.3";
    }
    return "";
}

TlsVersion LowestTlsVersion() {
    static const TlsVersion lowest = [] {
        int version = TLS1_VERSION;
        if (SSL_CTX* ctx = SSL_CTX_new(TLS_client_method())) {
            // The system configuration may set a floor of its own.
            version = std::max(version, static_cast<int>(SSL_CTX_get_min_proto_version(ctx)));
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
            // OpenSSL 3 refuses TLS 1.0 and 1.1 from security level 1 up.
            if (SSL_CTX_get_security_level(ctx) >= 1) version = std::max(version, TLS1_2_VERSION);
#endif
            SSL_CTX_free(ctx);
        }
        switch (version) {
        case TLS1_VERSION: return TlsVersion::Tls1_0;
        case TLS1_1_VERSION: return TlsVersion::Tls1_1;
        case TLS1_2_VERSION: return TlsVersion::Tls1_2;
        default: return TlsVersion::Tls1_3;
        }
    }();
    return lowest;
}

struct HttpClient::Impl {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;  // made by the first transfer with a progress observer
    int connectTimeout = 30;
    int timeout = 0;
    int answerTimeout = 0;
    std::function<void(const std::string&)> onAnswerTimeout;
    std::uint64_t maxResponseSize = kDefaultMaxResponseSize;
    std::string userAgent = kDefaultUserAgent;
    std::string caFile;
    std::shared_ptr<const CaCertificates> caCerts;  // the process's store for caFile
    std::shared_ptr<ConnectionShare> share;
    std::shared_ptr<const TransferStop> stop;
    HttpClient::Progress progress;
    // The trusted certificates changed: neither an open connection nor a TLS
    // session that was verified under the old ones may be resumed, and
    // libcurl cannot tell, so the next request starts on a new handle.
    bool newHandle = false;
    TlsVersion minTls = TlsVersion::Default;
    int maxRedirects = 5;
    std::string user;
    std::string password;
    AuthMode mode = AuthMode::None;
    std::optional<bool> raise;

    void LoadCaFile(const std::string& host) {
        auto store = CaCertificates::For(caFile);
        if (!store)
            throw HttpError("No se puede establecer una conexión segura con " + host +
                                ": no se pueden leer los certificados de " + caFile,
                            0);
        // The file was replaced: what was verified under the old one goes.
        if (caCerts && store != caCerts) newHandle = true;
        caCerts = std::move(store);
    }

    // One exchange with the server, without following redirects.
    HttpResponse Exchange(Method method, const Address& address, const Headers& headers,
                          const std::string& body, const std::string& contentType, bool withCredentials,
                          bool sameOrigin, CURLSH* shared) {
        curl_easy_reset(curl);
        char error[CURL_ERROR_SIZE] = {0};
        HttpResponse resp;
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_URL, address.url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by Send, never by libcurl; should that change,
        // an https request still never goes down to http.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, address.scheme == "https" ? "https" : "http,https");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
        if (answerTimeout > 0) {
            // Less than one byte a second over that time: the server is silent.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(answerTimeout));
        }
        // Compressed answers are asked for and decoded.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        // A declared length over the limit ends the request before the body
        // (a HEAD only reports a length); WriteBody counts the rest.
        if (method != Method::Head)
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseSize));
        if (!userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, CurlSslVersion(minTls));
        caCerts->Install(curl);
        curl_easy_setopt(curl, CURLOPT_SHARE, shared);

        curl_slist* list = nullptr;
        auto append = [&list](const std::string& line) {
            if (curl_slist* l = curl_slist_append(list, line.c_str())) list = l;
        };
        const bool sendAuthorization = sameOrigin && !withCredentials;
        for (const auto& [name, value] : headers) {
            if (name.empty()) continue;
            if (EqualsNoCase(name, "Authorization") && !sendAuthorization) continue;
            // "Name;" is libcurl's way to send a field with an empty value.
            append(value.empty() ? name + ";" : name + ": " + value);
        }
        if (!contentType.empty() && !headers.Has("Content-Type")) append("Content-Type: " + contentType);
        // No "Expect: 100-continue" round trip before a body.
        if (!headers.Has("Expect")) append("Expect:");
        if (withCredentials) append("Authorization: " + BasicAuthHeader(user, password));
        SlistPtr slist(list);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

        switch (method) {
        case Method::Get:
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            break;
        case Method::Head:
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        case Method::Delete:
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
            if (body.empty()) break;
            [[fallthrough]];
        case Method::Post:
        case Method::Put:
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            if (method != Method::Post) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, MethodName(method));
            break;
        }

        BodySink sink{&resp.body, maxResponseSize};
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &resp);
        TransferWatch watch;
        watch.stop = stop.get();
        watch.progress = &progress;
        if (stop && stop->Raised()) throw HttpError(StoppedMessage(address.display), HttpError::Cause::Stopped);
        if (stop || progress) {
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckStop);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
        }

        const CURLcode rc = progress ? PerformPolled(watch) : curl_easy_perform(curl);
        if (watch.raised) std::rethrow_exception(watch.raised);
        if (rc == CURLE_ABORTED_BY_CALLBACK && stop && stop->Raised())
            throw HttpError(StoppedMessage(address.display), HttpError::Cause::Stopped);
        if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw HttpError("La respuesta de " + address.display + " supera el tamaño máximo admitido (" +
                                MegaBytes(maxResponseSize) + ")",
                            HttpError::Cause::TooLarge);
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            // Which limit struck: the whole request's, or the server's silence.
            double total = 0;
            curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &total);
            const bool silent = answerTimeout > 0 && (timeout == 0 || total < timeout) && connected();
            if (silent) {
                const std::string message = "Tiempo de espera agotado en la comunicación con " + address.display +
                                            ": sin respuesta en " + std::to_string(answerTimeout) + " segundos";
                if (onAnswerTimeout) onAnswerTimeout(message + " (" + MethodName(method) + " " + RedactUrl(address.url) + ")");
                throw HttpError(message, HttpError::Cause::Timeout);
            }
            throw HttpError(NetworkMessage(rc, address.display, Scrub(error, user, password).c_str()),
                            HttpError::Cause::Timeout);
        }
        if (rc != CURLE_OK)
            throw HttpError(NetworkMessage(rc, address.display, Scrub(error, user, password).c_str()), 0);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        resp.status = static_cast<int>(status);
        if (resp.reason.empty()) resp.reason = StandardReason(resp.status);
        resp.url = address.url;
        resp.body = ToUtf8(resp.body, CharsetOf(resp.headers.Get("Content-Type")));
        return resp;
    }

    // The transfer on the client's multi handle (its connections kept there
    // from one request to the next), polled every kIntervaloProgresoMs, the
    // progress observer told at each poll.
    CURLcode PerformPolled(TransferWatch& watch) {
        if (!multi) multi = curl_multi_init();
        if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) return curl_easy_perform(curl);
        CURLcode rc = CURLE_OK;
        for (;;) {
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            bool done = false;
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &queued))
                if (m->msg == CURLMSG_DONE && m->easy_handle == curl) {
                    rc = m->data.result;
                    done = true;
                }
            if (mc != CURLM_OK) rc = CURLE_RECV_ERROR;
            if (done || running == 0 || mc != CURLM_OK) break;
            mc = curl_multi_poll(multi, nullptr, 0, kIntervaloProgresoMs, nullptr);
            if (mc != CURLM_OK) {
                rc = CURLE_RECV_ERROR;
                break;
            }
            if (!watch.Tell() || (watch.stop && watch.stop->Raised())) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
        }
        curl_multi_remove_handle(multi, curl);
        return rc;
    }

    // Whether the last transfer got as far as a connection.
    bool connected() const {
        double connect = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME, &connect);
        return connect > 0;
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->curl = curl_easy_init();
    if (!impl_->curl) throw HttpError("No se puede crear el cliente HTTP", 0);
}

HttpClient::~HttpClient() {
    if (!impl_->curl) return;
    // A handle that used a share leaves it under the share's transfer lock.
    std::optional<ConnectionShare::Hold> transfer;
    if (impl_->share) transfer.emplace(*impl_->share);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
    curl_easy_cleanup(impl_->curl);
}

void HttpClient::SetConnectTimeout(int seconds) {
    std::lock_guard lock(mutex_);
    impl_->connectTimeout = std::max(0, seconds);
}

void HttpClient::SetTimeout(int seconds) {
    std::lock_guard lock(mutex_);
    impl_->timeout = std::max(0, seconds);
}

void HttpClient::SetAnswerTimeout(int seconds) {
    std::lock_guard lock(mutex_);
    impl_->answerTimeout = std::max(0, seconds);
}

void HttpClient::SetOnAnswerTimeout(std::function<void(const std::string& message)> observer) {
    std::lock_guard lock(mutex_);
    impl_->onAnswerTimeout = std::move(observer);
}

void HttpClient::SetMaxResponseSize(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    impl_->maxResponseSize = bytes == 0 ? kDefaultMaxResponseSize : bytes;
}

void HttpClient::SetUserAgent(std::string userAgent) {
    std::lock_guard lock(mutex_);
    impl_->userAgent = std::move(userAgent);
}

void HttpClient::SetCaFile(std::string path) {
    std::lock_guard lock(mutex_);
    if (path != impl_->caFile) impl_->newHandle = true;
    impl_->caFile = std::move(path);
}

TlsVersion HttpClient::SetMinTlsVersion(TlsVersion version) {
    TlsVersion used = version;
    const TlsVersion lowest = LowestTlsVersion();
    if (version == TlsVersion::Ssl2 || version == TlsVersion::Ssl3)
        used = lowest;
    else if (version != TlsVersion::Default && static_cast<int>(version) < static_cast<int>(lowest))
        used = lowest;
    std::lock_guard lock(mutex_);
    impl_->minTls = used;
    return used;
}

void HttpClient::SetConnectionShare(std::shared_ptr<ConnectionShare> share) {
    std::lock_guard lock(mutex_);
    if (impl_->share == share) return;
    if (impl_->share) {
        // The handle leaves the old share before that may go away.
        const ConnectionShare::Hold transfer(*impl_->share);
        curl_easy_setopt(impl_->curl, CURLOPT_SHARE, nullptr);
    }
    impl_->share = share;
    std::lock_guard seen(shareMutex_);
    shareSeen_ = std::move(share);
}

bool HttpClient::SharedTransferHeldHere() const {
    std::shared_ptr<ConnectionShare> share;
    {
        std::lock_guard seen(shareMutex_);
        share = shareSeen_;
    }
    return share && share->TransferHeldHere();
}

void HttpClient::SetStop(std::shared_ptr<const TransferStop> stop) {
    std::lock_guard lock(mutex_);
    impl_->stop = std::move(stop);
}

void HttpClient::SetProgress(Progress observer) {
    std::lock_guard lock(mutex_);
    impl_->progress = std::move(observer);
}

void HttpClient::SetMaxRedirects(int count) {
    std::lock_guard lock(mutex_);
    impl_->maxRedirects = std::max(0, count);
}

void HttpClient::SetCredentials(std::string user, std::string password, AuthMode mode) {
    std::lock_guard lock(mutex_);
    impl_->user = std::move(user);
    impl_->password = std::move(password);
    impl_->mode = mode;
}

void HttpClient::ClearCredentials() {
    std::lock_guard lock(mutex_);
    impl_->user.clear();
    impl_->password.clear();
    impl_->mode = AuthMode::None;
}

AuthMode HttpClient::GetAuthMode() const {
    std::lock_guard lock(mutex_);
    return impl_->mode;
}

void HttpClient::SetRaiseOnErrorStatus(std::optional<bool> raise) {
    std::lock_guard lock(mutex_);
    impl_->raise = raise;
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
    // A request sent from inside this client's own (from its progress
    // observer) would wait for itself for ever.
    if (sending_.load() == std::this_thread::get_id()) throw HttpError(NestedMessage(request.url), 0);
    // So would one on a client of a share whose transfer this thread is in
    // the middle of; checked before mutex_, which this client's request on
    // another thread may hold while it waits for that transfer to end.
    if (SharedTransferHeldHere()) throw HttpError(NestedMessage(request.url), 0);
    std::lock_guard lock(mutex_);
    Impl& d = *impl_;
    sending_ = std::this_thread::get_id();
    struct Sent {
        std::atomic<std::thread::id>& sending;
        ~Sent() { sending = std::thread::id(); }
    } sent{sending_};

    const auto first = ParseAddress(request.url);
    if (!first) throw HttpError("Dirección no válida: " + RedactUrl(request.url), 0);
    d.LoadCaFile(first->display);
    // The clients of a share send one at a time, on the connections of
    // their trust store (see ConnectionShare); on the thread of a transfer
    // of the share that is still under way, not at all.
    if (d.share && d.share->TransferHeldHere()) throw HttpError(NestedMessage(request.url), 0);
    CURLSH* const shared = d.share ? d.share->Handle(d.caCerts) : nullptr;
    std::optional<ConnectionShare::Hold> transfer;
    if (d.share) transfer.emplace(*d.share);
    if (d.newHandle) {
        CURL* fresh = curl_easy_init();
        if (!fresh) throw HttpError("No se puede crear el cliente HTTP", 0);
        curl_easy_cleanup(d.curl);
        d.curl = fresh;
        // Its connections were verified under the old certificates too.
        if (d.multi) curl_multi_cleanup(d.multi);
        d.multi = nullptr;
        d.newHandle = false;
    }

    Address address = *first;
    Method method = request.method;
    std::string body = request.body;
    std::string contentType = request.contentType;
    Headers headers = request.headers;
    HttpResponse resp;
    for (int hop = 0;; ++hop) {
        const bool sameOrigin = CredentialsMayFollow(*first, address);
        const bool preemptive = sameOrigin && d.mode == AuthMode::Preemptive;
        resp = d.Exchange(method, address, headers, body, contentType, preemptive, sameOrigin, shared);
        if (resp.status == 401 && sameOrigin && d.mode == AuthMode::OnChallenge && HasBasicChallenge(resp.headers))
            resp = d.Exchange(method, address, headers, body, contentType, true, sameOrigin, shared);

        const std::string location = resp.headers.Get("Location");
        if (!IsRedirect(resp.status) || location.empty() || d.maxRedirects == 0) break;
        if (hop >= d.maxRedirects)
            throw HttpError("Demasiadas redirecciones en la comunicación con " + first->display, 0);
        const auto next = ParseAddress(location, &address.url);
        if (!next)
            throw HttpError("Redirección no válida desde " + address.display + ": " + RedactUrl(location), 0);
        // Once on https, never back to plain http: the request (a write with
        // its body and credentials included) would travel in the clear.
        if (address.scheme == "https" && next->scheme != "https")
            throw HttpError("Redirección rechazada: " + address.display + " redirige de https a una dirección sin cifrar (" +
                                next->display + ")",
                            0);
        // A 303 asks for a GET; so does a 301/302 after a POST, as browsers do.
        if ((resp.status == 303 && method != Method::Head) ||
            ((resp.status == 301 || resp.status == 302) && method == Method::Post)) {
            method = Method::Get;
            body.clear();
            contentType.clear();
            headers.Remove("Content-Type");
        }
        address = *next;
    }

    const bool raise = d.raise.value_or(d.mode == AuthMode::Preemptive);
    if (raise && resp.status >= 400) {
        std::string message = "Error HTTP " + std::to_string(resp.status);
        if (!resp.reason.empty()) message += ": " + resp.reason;
        throw HttpError(message, resp.status, resp.body);
    }
    return resp;
}

bool HttpClient::SameOriginOrUpgrade(const std::string& from, const std::string& to) {
    const auto a = ParseAddress(from);
    const auto b = ParseAddress(to);
    return a && b && CredentialsMayFollow(*a, *b);
}

HttpResponse HttpClient::Get(const std::string& url, const Headers& headers) {
    return Send({Method::Get, url, headers, {}, {}});
}

HttpResponse HttpClient::Head(const std::string& url, const Headers& headers) {
    return Send({Method::Head, url, headers, {}, {}});
}

HttpResponse HttpClient::Delete(const std::string& url, const Headers& headers) {
    return Send({Method::Delete, url, headers, {}, {}});
}

HttpResponse HttpClient::Post(const std::string& url, std::string body, std::string contentType,
                              const Headers& headers) {
    return Send({Method::Post, url, headers, std::move(body), std::move(contentType)});
}

HttpResponse HttpClient::Put(const std::string& url, std::string body, std::string contentType,
                             const Headers& headers) {
    return Send({Method::Put, url, headers, std::move(body), std::move(contentType)});
}

}  // namespace net
