/*
 * Sends one plain-text mail through an SMTP server with libcurl and turns a failure into an
 * SmtpError. The setters only store settings in Impl, so they come before Send, which checks them,
 * composes the whole message in memory and runs one blocking transfer. During it libcurl calls
 * Debug, which feeds the exchange to a Conversation, and ReadUpload, which hands out the text. The
 * Conversation is what they share: the login offer noted in it decides whether the body may leave,
 * and the last refusal kept in it becomes the error's text.
 */
#include "platform/net/SmtpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

#include "platform/net/CaCertificates.h"
#include "platform/rtl/Encoding.h"

namespace net {

namespace {

// If the initialisation throws, call_once leaves the flag unset, so the next Send tries again
// instead of going on with a library that never started.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
            throw SmtpError("No se puede inicializar la biblioteca de comunicaciones SMTP");
    });
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// less than 0x80. Empty text counts as ASCII.
bool IsAscii7(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Header values never carry a line break of their own: it would start a
// header of the text's choosing.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One blank per character: "a\r\nb" comes out with two blanks, and the length stays that of
    // the input.
    for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// Callers run OneLine first and come here only for text with bytes outside ASCII; the B announces
// Base64.
std::string EncodedWord(const std::string& text) {
    return "=?UTF-8?B?" + rtl::Base64Encode(text) + "?=";
}

// A display name as a header wants it: plain, quoted or an encoded word.
std::string DisplayName(const std::string& name) {
    const std::string n = OneLine(name);
    if (!IsAscii7(n)) return EncodedWord(n);
    std::string quoted = "\"";
    for (char c : n) {
        // Inside a quoted string a quote would end the name early and a backslash would swallow
        // the next character, so both get a backslash before them.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// An address as it goes into the envelope and the header; text that could
// change the command or the header is refused.
std::string CheckedAddress(const std::string& address) {
    // A blank, comma, semicolon or angle bracket would end the address or begin another one. Bytes
    // from 0x80 up pass the second test, because the cast keeps them from looking negative.
    const bool bad = address.empty() || address.find_first_of("\r\n<> \t,;\"") != std::string::npos ||
                     std::any_of(address.begin(), address.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (bad) throw SmtpError("Dirección de correo no válida: \"" + OneLine(address) + "\"");
    return address;
}

std::string Mailbox(const MailAddress& a) {
    const std::string address = CheckedAddress(a.address);
    if (a.name.empty()) return "<" + address + ">";
    return DisplayName(a.name) + " <" + address + ">";
}

std::string Subject(const std::string& subject) {
    const std::string s = OneLine(subject);
    return IsAscii7(s) ? s : EncodedWord(s);
}

// The body's lines, each without its end.
std::vector<std::string_view> Lines(std::string_view body) {
    // The views point into `body`, which must outlive them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Stops once `start` reaches the size, so a final line end adds no empty line: "a\r\n\r\nb\n"
    // gives "a", "" and "b", and an empty body gives no lines at all.
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Quoted-printable of one line (RFC 2045): soft breaks keep every encoded
// line within 76 characters; a blank at the end of a line is encoded.
void QuotedPrintableLine(std::string& out, std::string_view line) {
    static const char* hex = "0123456789ABCDEF";
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece;
        // '=' begins an escape, so it is itself written "=3D". A blank that ends the line becomes
        // "=20", since blanks at a line's end may be dropped on the way.
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
            piece = static_cast<char>(c);
        else
            piece = {'=', hex[c >> 4], hex[c & 15]};
        // The 76th column is kept for the '=' of the soft break. At width 72 an escape of three
        // still fits (75); at 73 it would make 76, so the break comes first. A piece is added
        // whole, so an escape is never split across lines.
        if (width + piece.size() > 75) {
            out += "=\r\n";
            width = 0;
        }
        out += piece;
        width += piece.size();
    }
    out += "\r\n";
}

std::string RandomHex(size_t bytes) {
    static const char* hex = "0123456789abcdef";
    std::random_device rd;
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        // Only the low eight bits of each draw are used, giving two digits per byte: 16 bytes make
        // 32 digits.
        const unsigned v = rd() & 0xff;
        out += hex[v >> 4];
        out += hex[v & 15];
    }
    return out;
}

std::string NewMessageId(const std::string& from) {
    // The domain is what follows the last '@'; an address without one gets "localhost".
    const auto at = from.rfind('@');
    const std::string domain = at == std::string::npos ? "localhost" : from.substr(at + 1);
    return "<" + RandomHex(16) + "@" + domain + ">";
}

// Follows the server's replies (never our commands: the login travels in
// them) to keep the last complete reply and what the last EHLO offered.
struct Conversation {
    // The last refusal (code 400 or more): libcurl ends a refused exchange
    // with QUIT, whose answer comes after it. Its lines are joined by blanks.
    int code = 0;
    // Starts with the three digits, as in "550 Mailbox unavailable"; stays empty while nothing has
    // been refused.
    std::string reply;
    std::string pending;    // lines of the reply being received
    std::string partial;    // a line not yet ended
    // True from an EHLO until the last line of its answer, so that an "AUTH" in some other reply
    // is not taken for an offer.
    bool ehloExpected = false;
    // Each EHLO clears it: after STARTTLS the client greets again, and only the offer made over
    // the secured connection counts.
    bool loginOffered = false;

    void Command(std::string_view data) {
        // Only the verb is looked at.
        if (data.size() >= 4 && std::equal(data.begin(), data.begin() + 4, "EHLO", [](char a, char b) {
                // Clearing bit 0x20 turns a small letter into its capital ('e' 0x65 into 0x45), so
                // the verb matches in either case.
                return (a & ~0x20) == b;
            })) {
            ehloExpected = true;
            loginOffered = false;
        }
    }

    // The data may end in the middle of a line; the rest waits in `partial` for the next call.
    void Reply(std::string_view data) {
        partial.append(data);
        size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos) {
            std::string line = partial.substr(0, nl);
            partial.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Line(line);
        }
    }

    void Line(const std::string& line) {
        if (line.size() < 3) return;
        // Skips the code and the separator after it: "250-AUTH PLAIN LOGIN" leaves "AUTH PLAIN
        // LOGIN".
        const std::string text = line.size() > 4 ? line.substr(4) : std::string();
        if (ehloExpected) {
            std::string upper = text;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The blanks put around the list make LOGIN match as a whole word, be it first, last
            // or alone; a mechanism called XLOGIN does not match.
            if ((upper.rfind("AUTH ", 0) == 0 || upper.rfind("AUTH=", 0) == 0) &&
                (" " + upper.substr(5) + " ").find(" LOGIN ") != std::string::npos)
                loginOffered = true;
        }
        if (!pending.empty() && !text.empty()) pending += ' ';
        pending += text;
        // A hyphen after the code means that more lines follow. "550-Mailbox" and then "550
        // unavailable" are gathered in `pending` and end as "550 Mailbox unavailable".
        if (line.size() == 3 || line[3] != '-') {
            const int c = std::atoi(line.substr(0, 3).c_str());
            // Lower codes leave the stored refusal alone, so the 221 that answers QUIT does not
            // wipe it out. A line that does not start with digits gives 0 and counts as no
            // refusal.
            if (c >= 400) {
                code = c;
                reply = line.substr(0, 3) + (pending.empty() ? "" : " " + pending);
            }
            pending.clear();
            ehloExpected = false;
        }
    }
};

struct Upload {
    std::string data;
    size_t pos = 0;
    // Belongs to Send, which keeps it alive throughout the transfer.
    const Conversation* conversation = nullptr;
    bool requireLogin = false;
    // Lets Send tell this deliberate stop from other failed transfers.
    bool refusedForLogin = false;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* userdata) {
    auto* up = static_cast<Upload*>(userdata);
    // The body is asked for only after the server has taken the envelope:
    // the last moment to keep a message from a server that did not offer
    // the login asked for (libcurl itself goes on without logging in).
    if (up->pos == 0 && up->requireLogin && !up->conversation->loginOffered) {
        up->refusedForLogin = true;
        return CURL_READFUNC_ABORT;
    }
    // Gives what fits in libcurl's buffer; once the text is used up this is 0, which libcurl reads
    // as the end of the data.
    const size_t n = std::min(size * count, up->data.size() - up->pos);
    std::copy_n(up->data.data() + up->pos, n, buffer);
    up->pos += n;
    return n;
}

// Runs only while CURLOPT_VERBOSE is on. The data has no closing zero, hence the explicit size.
// The message text and TLS records come under other types and are passed over.
int Debug(CURL*, curl_infotype type, char* data, size_t size, void* userdata) {
    auto* conv = static_cast<Conversation*>(userdata);
    if (type == CURLINFO_HEADER_IN) conv->Reply(std::string_view(data, size));
    else if (type == CURLINFO_HEADER_OUT) conv->Command(std::string_view(data, size));
    return 0;
}

std::string Scrub(std::string text, const std::string& secret) {
    // An empty secret would be found at every position, so there is nothing to replace.
    if (secret.empty()) return text;
    // The search resumes after the three asterisks just written; otherwise a password of "*" would
    // be found in its own replacement for ever.
    for (auto p = text.find(secret); p != std::string::npos; p = text.find(secret, p + 3))
        text.replace(p, secret.size(), "***");
    return text;
}

}  // namespace

struct SmtpClient::Impl {
    std::string host;
    // 0 or less lets Send choose the port by the kind of security.
    int port = 0;
    std::string user;
    std::string password;
    SmtpSecurity security = SmtpSecurity::None;
    bool requireLogin = false;
    std::string caFile;
    TlsVersion minTls = TlsVersion::Default;
    int connectTimeout = 30;
    int timeout = 120;
};

SmtpClient::SmtpClient() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it.
SmtpClient::~SmtpClient() = default;

void SmtpClient::SetHost(std::string host) { impl_->host = std::move(host); }
void SmtpClient::SetPort(int port) { impl_->port = port; }
void SmtpClient::SetCredentials(std::string user, std::string password) {
    impl_->user = std::move(user);
    impl_->password = std::move(password);
}
void SmtpClient::SetSecurity(SmtpSecurity security) { impl_->security = security; }
// Has an effect only when a user is set too; Send ignores it otherwise.
void SmtpClient::SetRequireLoginAuth(bool require) { impl_->requireLogin = require; }
void SmtpClient::SetCaFile(std::string path) { impl_->caFile = std::move(path); }
void SmtpClient::SetConnectTimeout(int seconds) { impl_->connectTimeout = seconds; }
void SmtpClient::SetTimeout(int seconds) { impl_->timeout = seconds; }

TlsVersion SmtpClient::SetMinTlsVersion(TlsVersion version) {
    TlsVersion used = version;
    const TlsVersion lowest = LowestTlsVersion();
    // The comparison relies on the enumerators growing with the version. Default is let through as
    // it is, and the caller learns from the result whether its choice was raised.
    if (version == TlsVersion::Ssl2 || version == TlsVersion::Ssl3 ||
        (version != TlsVersion::Default && static_cast<int>(version) < static_cast<int>(lowest)))
        used = lowest;
    impl_->minTls = used;
    return used;
}

std::string SmtpClient::DateHeader(long long unixSeconds) {
    // Fixed English names, as mail headers require; the locale has no say in them.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // The time is UTC, hence the fixed +0000: 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string SmtpClient::Compose(const MailMessage& message, const std::string& date, const std::string& messageId) {
    std::string to;
    // Each further recipient goes on a line of its own that begins with a blank, which marks it as
    // a continuation of the To header.
    for (const auto& r : message.to) to += (to.empty() ? "" : ",\r\n ") + Mailbox(r);
    const auto lines = Lines(message.body);
    // 998 is the longest line a mail may carry, without its CRLF. A single longer line, or a
    // single byte outside ASCII, puts the whole body in quoted-printable, whose soft breaks
    // shorten the lines.
    const bool plain = IsAscii7(message.body) &&
                       std::all_of(lines.begin(), lines.end(), [](std::string_view l) { return l.size() <= 998; });

    std::string out;
    out += "From: " + Mailbox(message.from) + "\r\n";
    out += "To: " + to + "\r\n";
    out += "Subject: " + Subject(message.subject) + "\r\n";
    out += "Date: " + OneLine(date) + "\r\n";
    out += "Message-ID: " + OneLine(messageId) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n";
    out += "\r\n";
    // A line that begins with a dot needs no care here: libcurl doubles the dot as SMTP asks.
    for (std::string_view line : lines) {
        if (plain) {
            out.append(line);
            out += "\r\n";
        } else {
            QuotedPrintableLine(out, line);
        }
    }
    return out;
}

void SmtpClient::Send(const MailMessage& message) {
    GlobalInit();
    const Impl& s = *impl_;
    if (s.host.empty()) throw SmtpError("No se ha indicado el servidor SMTP");
    // These characters would change the meaning of the URL built below. A colon is allowed, for
    // IPv6 addresses.
    if (s.host.find_first_of("/?#@ \r\n") != std::string::npos)
        throw SmtpError("Servidor SMTP no válido: \"" + OneLine(s.host) + "\"");
    if (message.to.empty()) throw SmtpError("El mensaje no tiene destinatarios");
    const std::string from = CheckedAddress(message.from.address);

    const bool implicitTls = s.security == SmtpSecurity::ImplicitTls;
    const int port = s.port > 0 ? s.port : (implicitTls ? 465 : 25);
    const std::string where = s.host + ":" + std::to_string(port);
    std::string hostPart = s.host.find(':') != std::string::npos ? "[" + s.host + "]" : s.host;
    const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + hostPart + ":" + std::to_string(port);

    const auto ca = CaCertificates::For(s.caFile);
    if (!ca)
        throw SmtpError("No se puede establecer una conexión segura con el servidor SMTP " + where +
                        ": no se pueden leer los certificados de " + s.caFile);

    Conversation conversation;
    Upload upload;
    upload.data = Compose(message, DateHeader(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count()),
                          NewMessageId(from));
    upload.conversation = &conversation;
    // Without a user there is no login to insist on.
    upload.requireLogin = s.requireLogin && !s.user.empty();

    CURL* curl = curl_easy_init();
    if (!curl) throw SmtpError("No se puede inicializar la biblioteca de comunicaciones SMTP");
    curl_slist* rcpt = nullptr;
    char error[CURL_ERROR_SIZE] = {0};
    CURLcode rc;
    // The list and the handle are C resources that no destructor frees, so an exception here has
    // to release them by hand.
    try {
        for (const auto& r : message.to) rcpt = curl_slist_append(rcpt, ("<" + CheckedAddress(r.address) + ">").c_str());
    } catch (...) {
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(curl);
        throw;
    }
    const std::string mailFrom = "<" + from + ">";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(s.timeout));
    // With CURLUSESSL_ALL a server that offers no STARTTLS ends the transfer with
    // CURLE_USE_SSL_FAILED rather than going on in the clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, s.security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    switch (s.minTls) {
    case TlsVersion::Tls1_2: curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2); break;
    case TlsVersion::Tls1_3: curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_3); break;
    default: break;
    }
    ca->Install(curl);
    if (!s.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, s.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
        // Limits libcurl to the LOGIN mechanism; it would otherwise choose among those the server
        // offers.
        if (upload.requireLogin) curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
    // libcurl keeps the pointer and does not copy the list, so it is freed only after the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // only to follow the replies; nothing is printed
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &conversation);
    rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return;

    // The missing offer shows in two ways: ReadUpload stopped the body, or libcurl gave up on the
    // login itself. In both the body was never sent.
    if (upload.refusedForLogin || (rc == CURLE_LOGIN_DENIED && upload.requireLogin && !conversation.loginOffered))
        throw SmtpError("El servidor SMTP " + where + " no ofrece la autenticación LOGIN; el mensaje no se ha enviado");
    // The buffer stays empty when libcurl has no details, and then its general text for the code
    // serves. The password is masked in case a message repeats it.
    const std::string detail = Scrub(error[0] ? error : curl_easy_strerror(rc), s.password);
    const std::string reply = Scrub(conversation.reply, s.password);
    const bool serverRefused = conversation.code >= 400;
    std::string msg;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        msg = "No se puede conectar con el servidor SMTP " + where + ": " + detail;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        msg = "Tiempo de espera agotado en la comunicación con el servidor SMTP " + where;
        break;
    case CURLE_USE_SSL_FAILED:
        msg = "El servidor SMTP " + where + " no admite conexiones seguras (STARTTLS)";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        msg = "No se puede establecer una conexión segura con el servidor SMTP " + where + ": " + detail;
        break;
    case CURLE_LOGIN_DENIED:
        msg = "El servidor SMTP " + where + " ha rechazado el inicio de sesión" +
              (serverRefused ? ": " + reply : std::string(": ") + detail);
        break;
    // A refused sender or recipient ends here, and the server's own words tell more than libcurl's
    // text.
    default:
        msg = "Error enviando el mensaje al servidor SMTP " + where + ": " + (serverRefused ? reply : detail);
        break;
    }
    // The code and reply go along only when the server refused something, for instance 550 with
    // its text; a failed connection gives 0 and an empty reply.
    throw SmtpError(msg, serverRefused ? conversation.code : 0, serverRefused ? reply : std::string());
}

}  // namespace net
