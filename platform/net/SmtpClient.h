#pragma once
// SMTP client over libcurl: each Send opens a connection of its own,
// delivers one message and closes it.
//
// TLS is either asked for after the greeting (STARTTLS, which the server
// must then offer: the client never falls back to plain text) or spoken
// from the first byte (implicit TLS). Certificates are always verified;
// SetCaFile adds the CA of a server with its own certificate. The password
// never appears in a message of SmtpError.
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"

namespace net {

enum class SmtpSecurity {
    None,         // plain text throughout
    StartTls,     // plain greeting, then STARTTLS before anything else
    ImplicitTls,  // TLS from the start (usually port 465)
};

struct MailAddress {
    std::string name;     // display name, UTF-8; may be empty
    std::string address;
};

struct MailMessage {
    MailAddress from;
    std::vector<MailAddress> to;
    std::string subject;  // UTF-8
    std::string body;     // UTF-8 plain text; lines end in CR LF or LF
};

// A send that failed: no connection, TLS refused, login refused, sender or
// recipient refused, message refused. ReplyCode and Reply are the server's
// last reply (code 0 and empty when there was none); the message already
// carries that reply's text.
class SmtpError : public rtl::Exception {
public:
    SmtpError(const std::string& message, int replyCode = 0, std::string reply = {})
        : rtl::Exception(message), replyCode_(replyCode), reply_(std::move(reply)) {}
    int ReplyCode() const { return replyCode_; }
    const std::string& Reply() const { return reply_; }

private:
    int replyCode_;
    std::string reply_;
};

class SmtpClient {
public:
    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    void SetHost(std::string host);
    // 0: the default port of the security chosen (25, or 465 for implicit TLS).
    void SetPort(int port);
    // An empty user name: the client does not authenticate.
    void SetCredentials(std::string user, std::string password);
    void SetSecurity(SmtpSecurity security);
    // The server must offer the LOGIN mechanism, which is then used; a
    // server that does not offer it gets no message. Only with a user name.
    void SetRequireLoginAuth(bool require);
    // An extra PEM file of trusted CA certificates, in addition to the
    // system's; empty removes it.
    void SetCaFile(std::string path);
    // As HttpClient::SetMinTlsVersion: returns the version actually used.
    TlsVersion SetMinTlsVersion(TlsVersion version);
    // Seconds to connect (default 30) and for the whole send (default 120).
    void SetConnectTimeout(int seconds);
    void SetTimeout(int seconds);

    // Delivers the message to every recipient. Raises SmtpError.
    void Send(const MailMessage& message);

    // The message as it travels: header (From, To, Subject, Date,
    // Message-ID, MIME) and body with CR LF line ends; a body that is not
    // plain 7-bit text goes quoted-printable. Display names and a subject
    // outside ASCII are encoded words; line breaks in them become blanks.
    static std::string Compose(const MailMessage& message, const std::string& date, const std::string& messageId);
    // "Thu, 17 Dec 2026 11:08:02 +0000" for a time in seconds since 1970.
    static std::string DateHeader(long long unixSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace net
