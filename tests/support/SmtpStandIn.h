#pragma once
// A stand-in SMTP server on 127.0.0.1 for the notice e-mail: plain text,
// STARTTLS or implicit TLS, with or without authentication (PLAIN and
// LOGIN), and able to refuse what a real server refuses: a wrong login (or
// any login, with a reply of the test's choosing), a recipient, a message.
// Like a real server that insists on TLS it takes no login and no mail
// before STARTTLS. It keeps every message it accepts and can hold its
// answer to a message until the test lets it go.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class SmtpStandIn {
public:
    enum class Security { Plain, StartTls, ImplicitTls };

    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;  // 0: a free port
        Security security = Security::Plain;
        std::string certFile;    // PEM; needed for the two TLS kinds
        std::string keyFile;
        // A user name: AUTH is offered (after STARTTLS when that is asked
        // for) and mail is taken only after a successful login.
        std::string user;
        std::string password;
        std::vector<std::string> mechanisms{"PLAIN", "LOGIN"};
        // Not empty: the reply to every login attempt, as sent (each line
        // ended by CR LF), e.g. a multi-line "534-5.7.14 ..." refusal.
        std::string loginRefusal;
        std::set<std::string> refusedRecipients;  // answered "550 5.1.1"
        bool refuseMessage = false;               // the message is answered "554 5.6.0"
        std::string domain = "smtp.prueba.invalid";
    };
    struct Message;
    // Called on the server's thread for every message it accepts (the demo
    // prints them).
    using Listener = std::function<void(const Message&)>;

    struct Message {
        std::string from;                 // envelope
        std::vector<std::string> to;
        std::string data;                 // as received, dot-stuffing removed
        bool overTls = false;
        std::string user;                 // who logged in ("" without login)
        std::string mechanism;

        // A header field's value ("" when absent); names without regard to case.
        std::string Header(const std::string& name) const;
        // The body, its transfer encoding (7bit or quoted-printable) undone.
        std::string Body() const;
    };

    explicit SmtpStandIn(Options options, Listener listener = {});
    ~SmtpStandIn();
    SmtpStandIn(const SmtpStandIn&) = delete;
    SmtpStandIn& operator=(const SmtpStandIn&) = delete;

    void Start();
    void Stop();
    std::uint16_t Port() const { return port_; }

    std::vector<Message> Messages() const;
    std::size_t Connections() const;
    // Logins tried, successful or not.
    std::size_t LoginAttempts() const;

    // While held, a received message is kept unanswered (the client waits
    // in the middle of its send) until Release.
    void Hold();
    void Release();
    // Waits until a message is being held.
    void WaitUntilHolding();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
};

}  // namespace testsupport
