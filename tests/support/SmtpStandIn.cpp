/*
 * Answers SMTP clients from one background thread, one connection at a time. Start binds the port
 * and launches Impl::Serve, which accepts a client and runs Session until that client leaves;
 * Session reads each command through a Channel, which hides whether TLS is on, and assembles a
 * Message from MAIL, RCPT and DATA. The caller's threads and the server thread share counters,
 * messages and the hold flags under one mutex, with a condition variable for holding and
 * releasing. Stop must wake whatever the server thread is blocked on before it joins it.
 */
#include "tests/support/SmtpStandIn.h"

#include <sys/socket.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <cctype>
#include <istream>
#include <stdexcept>

#include "platform/rtl/Encoding.h"

namespace testsupport {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "<a@b>" (with or without the brackets, parameters after a blank ignored).
std::string PathAddress(std::string arg) {
    const auto lt = arg.find('<');
    const auto gt = arg.find('>');
    if (lt != std::string::npos && gt != std::string::npos && gt > lt) return arg.substr(lt + 1, gt - lt - 1);
    const auto sp = arg.find(' ');
    return sp == std::string::npos ? arg : arg.substr(0, sp);
}

// One connection, plain or (after STARTTLS or from the start) TLS.
class Channel {
public:
    // Keeps only a reference, so the socket must outlive the Channel; Serve's local socket
    // outlives the Session call that builds it.
    explicit Channel(tcp::socket& socket) : socket_(socket) {}

    // The TLS stream wraps the same socket, and later reads and writes go through it. Tls() turns
    // true even when the handshake fails, so callers must end the session on false, as both do.
    bool StartTls(asio::ssl::context& context) {
        tls_ = std::make_unique<asio::ssl::stream<tcp::socket&>>(socket_, context);
        boost::system::error_code ec;
        tls_->handshake(asio::ssl::stream_base::server, ec);
        return !ec;
    }
    bool Tls() const { return tls_ != nullptr; }

    // read_until may take in more than one line; the surplus stays in buffer_ for the next call,
    // which is why the buffer is a member and not a local. Returns false on any read error,
    // including a connection closed in the middle of a line.
    bool ReadLine(std::string& line) {
        boost::system::error_code ec;
        if (tls_) asio::read_until(*tls_, buffer_, "\n", ec);
        else asio::read_until(socket_, buffer_, "\n", ec);
        if (ec) return false;
        std::istream in(&buffer_);
        std::getline(in, line);
        // Strips the CR so that commands and the lone "." that ends a message compare equal,
        // whether the client ends lines with CR LF or a bare LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    // Write errors are dropped instead of thrown: the session loop ends on a failed read, not on a
    // failed write.
    void Write(const std::string& text) {
        boost::system::error_code ec;
        if (tls_) asio::write(*tls_, asio::buffer(text), ec);
        else asio::write(socket_, asio::buffer(text), ec);
    }
    void Reply(const std::string& line) { Write(line + "\r\n"); }

private:
    tcp::socket& socket_;
    std::unique_ptr<asio::ssl::stream<tcp::socket&>> tls_;
    asio::streambuf buffer_;
};

// Undoes "=XX" escapes and soft line breaks in one pass. For example "a=3Db=", CR LF, "c" gives
// "a=bc": =3D becomes "=", and the "=" before the line end vanishes together with it.
std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        // i + 1 is at most text.size(), which compare accepts, so a "=" as the last character
        // simply fails to match here.
        if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
            continue;
        }
        if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        // A "=" that starts neither a soft break nor two hex digits is kept literally, and the
        // scan goes on with the next character.
        out += '=';
    }
    return out;
}

}  // namespace

// Scans the lines before the first blank line, or all the data when there is none. Folded lines
// are joined with their leading blank kept: "Subject: a" followed by " b" gives "a b".
std::string SmtpStandIn::Message::Header(const std::string& name) const {
    const auto end = data.find("\r\n\r\n");
    const std::string head = data.substr(0, end);
    std::string value;
    bool inField = false;
    size_t pos = 0;
    while (pos < head.size()) {
        auto nl = head.find("\r\n", pos);
        if (nl == std::string::npos) nl = head.size();
        const std::string line = head.substr(pos, nl - pos);
        pos = nl + 2;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (inField) value += line;
            continue;
        }
        // The first line that is not a continuation ends the field, so when a name occurs twice
        // the first one wins.
        if (inField) return value;
        const auto colon = line.find(':');
        if (colon != std::string::npos && Upper(line.substr(0, colon)) == Upper(name)) {
            inField = true;
            value = line.substr(colon + 1);
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        }
    }
    return value;
}

// Without a blank line after the headers the body is empty. Only quoted-printable is decoded; with
// any other encoding the text comes back as received.
std::string SmtpStandIn::Message::Body() const {
    const auto end = data.find("\r\n\r\n");
    const std::string body = end == std::string::npos ? std::string() : data.substr(end + 4);
    if (Upper(Header("Content-Transfer-Encoding")) == "QUOTED-PRINTABLE") return DecodeQuotedPrintable(body);
    return body;
}

struct SmtpStandIn::Impl {
    Impl(Options o, Listener l) : options(std::move(o)), listener(std::move(l)) {}

    Options options;
    Listener listener;
    asio::io_context io;
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread thread;

    // Guards the fields from messages down to currentFd. The options and the listener are set in
    // the constructor and only read afterwards, so the server thread uses them without the lock.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
    std::size_t connections = 0;
    std::size_t logins = 0;
    bool hold = false;
    bool holding = false;
    bool stopping = false;
    // Descriptor of the session being served, or -1 between sessions; Stop uses it to break a
    // blocked read.
    int currentFd = -1;

    void Serve() {
        for (;;) {
            tcp::socket socket(io);
            boost::system::error_code ec;
            acceptor->accept(socket, ec);
            {
                std::lock_guard lock(mutex);
                // Tested before ec, because the accept that Stop wakes may well fail, and
                // continuing on that error would loop instead of ending the thread. As both sides
                // hold the mutex, either this sees stopping or Stop sees currentFd.
                if (stopping) return;
                if (ec) continue;
                ++connections;
                currentFd = socket.native_handle();
            }
            Session(socket);
            // The lock is declared after the socket, so currentFd goes back to -1 before the
            // socket's destructor closes the descriptor. Stop therefore can't shut down a number
            // that the system has already given to something else.
            std::lock_guard lock(mutex);
            currentFd = -1;
        }
    }

    // An empty user name turns logins off altogether. Under StartTls they open up only once the
    // channel is encrypted; under Plain they are offered in the clear.
    bool AuthAvailable(const Channel& ch) const {
        return !options.user.empty() && (options.security != Security::StartTls || ch.Tls());
    }

    // One login exchange; true when the client is in.
    bool Login(Channel& ch, const std::string& arg, std::string& mechanism, std::string& who) {
        {
            std::lock_guard lock(mutex);
            // Counted before any check, so unknown mechanisms and cancelled exchanges count too.
            // An AUTH that Session itself turns down never gets here.
            ++logins;
        }
        const auto sp = arg.find(' ');
        // Written to the caller's variable even if the login then fails; Session copies it into a
        // message only when someone is logged in.
        mechanism = Upper(arg.substr(0, sp));
        std::string initial = sp == std::string::npos ? "" : arg.substr(sp + 1);
        if (std::find(options.mechanisms.begin(), options.mechanisms.end(), mechanism) == options.mechanisms.end()) {
            ch.Reply("504 5.5.4 Unrecognized authentication type");
            return false;
        }
        // Sends a challenge and reads the answer. It gives false both for "*", with which a client
        // cancels, and for a lost connection.
        auto ask = [&](const std::string& prompt, std::string& answer) {
            ch.Reply("334 " + prompt);
            return ch.ReadLine(answer) && answer != "*";
        };
        std::string user, password;
        if (mechanism == "PLAIN") {
            if (initial.empty() && !ask("", initial)) return Cancelled(ch);
            // The decoded form is identity NUL user NUL password, and the identity is ignored. For
            // NUL a NUL b the zeros sit at 0 and 2, giving user "a" and password "b". Bad Base64
            // becomes an empty string, has no NUL and ends in the 501.
            const auto decoded = rtl::TryBase64Decode(initial).value_or("");
            const auto a = decoded.find('\0');
            const auto b = a == std::string::npos ? a : decoded.find('\0', a + 1);
            if (b == std::string::npos) {
                ch.Reply("501 5.5.2 Cannot decode response");
                return false;
            }
            user = decoded.substr(a + 1, b - a - 1);
            password = decoded.substr(b + 1);
        } else {  // LOGIN
            std::string u = initial, p;
            if (u.empty() && !ask("VXNlcm5hbWU6", u)) return Cancelled(ch);
            if (!ask("UGFzc3dvcmQ6", p)) return Cancelled(ch);
            // An undecodable name turns into "", which can't match: Session calls Login only when
            // options.user is not empty.
            user = rtl::TryBase64Decode(u).value_or("");
            password = rtl::TryBase64Decode(p).value_or("");
        }
        // Comes before the credentials are compared, so a correct login is refused as well. Write
        // is used instead of Reply because the text brings its own line ends.
        if (!options.loginRefusal.empty()) {
            ch.Write(options.loginRefusal);
            return false;
        }
        if (user != options.user || password != options.password) {
            ch.Reply("535 5.7.8 Username and Password not accepted");
            return false;
        }
        who = user;
        ch.Reply("235 2.7.0 Authentication successful");
        return true;
    }

    static bool Cancelled(Channel& ch) {
        ch.Reply("501 5.0.0 Authentication cancelled");
        return false;
    }

    // Runs until QUIT, a lost connection or a failed handshake. A non-empty who means logged in;
    // from, haveFrom and to describe the message being prepared.
    void Session(tcp::socket& socket) {
        Channel ch(socket);
        if (options.security == Security::ImplicitTls && !ch.StartTls(ssl)) return;
        ch.Reply("220 " + options.domain + " ESMTP ready");
        bool greeted = false;
        std::string who, mechanism, from;
        bool haveFrom = false;
        std::vector<std::string> to;
        std::string line;
        while (ch.ReadLine(line)) {
            const auto sp = line.find(' ');
            const std::string verb = Upper(line.substr(0, sp));
            const std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
            // Worked out anew for each command, since a successful STARTTLS changes it in the
            // middle of the session.
            const bool tlsFirst = options.security == Security::StartTls && !ch.Tls();
            if (verb == "EHLO") {
                greeted = true;
                std::vector<std::string> ext{options.domain, "SIZE 10485760", "8BITMIME"};
                if (tlsFirst) ext.push_back("STARTTLS");
                if (AuthAvailable(ch)) {
                    std::string auth = "AUTH";
                    for (const auto& m : options.mechanisms) auth += " " + m;
                    ext.push_back(auth);
                }
                // Every line but the last has "-" after the code, which tells the client that more
                // follow. A plain server with a login ends with "250 AUTH PLAIN LOGIN".
                for (size_t i = 0; i < ext.size(); ++i) ch.Reply("250" + std::string(i + 1 < ext.size() ? "-" : " ") + ext[i]);
            } else if (verb == "HELO") {
                greeted = true;
                ch.Reply("250 " + options.domain);
            } else if (verb == "STARTTLS") {
                if (!tlsFirst) {
                    ch.Reply(ch.Tls() ? "554 5.5.1 Error: TLS already active" : "502 5.5.1 Unrecognized command");
                    continue;
                }
                // Has to go out in plain text before the handshake, as the client starts TLS only
                // after reading it.
                ch.Reply("220 2.0.0 Ready to start TLS");
                if (!ch.StartTls(ssl)) return;
                // The session begins afresh under TLS: the client must greet again before AUTH is
                // taken.
                greeted = false;
                who.clear();
                haveFrom = false;
                to.clear();
            } else if (verb == "AUTH") {
                if (tlsFirst) ch.Reply("530 5.7.0 Must issue a STARTTLS command first");
                else if (!AuthAvailable(ch)) ch.Reply("502 5.5.1 Unrecognized command");
                else if (!greeted) ch.Reply("503 5.5.1 EHLO first");
                else if (!who.empty()) ch.Reply("503 5.5.1 Already authenticated");
                else Login(ch, arg, mechanism, who);
            } else if (verb == "MAIL") {
                if (tlsFirst) ch.Reply("530 5.7.0 Must issue a STARTTLS command first");
                else if (!options.user.empty() && who.empty()) ch.Reply("530 5.7.0 Authentication required");
                else {
                    // "FROM:<a@b> SIZE=99" is cut after the colon, leaving "<a@b> SIZE=99" and
                    // then "a@b". With no colon, npos + 1 wraps to 0 and the whole argument is
                    // used.
                    from = PathAddress(arg.substr(std::min(arg.size(), arg.find(':') + 1)));
                    haveFrom = true;
                    to.clear();
                    ch.Reply("250 2.1.0 OK");
                }
            } else if (verb == "RCPT") {
                const std::string rcpt = PathAddress(arg.substr(std::min(arg.size(), arg.find(':') + 1)));
                // No TLS or login check is needed here: haveFrom is set only by a MAIL that passed
                // both.
                if (!haveFrom) ch.Reply("503 5.5.1 Error: need MAIL command");
                else if (options.refusedRecipients.count(rcpt))
                    ch.Reply("550 5.1.1 <" + rcpt + ">: Recipient address rejected: User unknown");
                else {
                    to.push_back(rcpt);
                    ch.Reply("250 2.1.5 OK");
                }
            } else if (verb == "DATA") {
                if (to.empty()) {
                    ch.Reply("503 5.5.1 Error: need RCPT command");
                    continue;
                }
                ch.Reply("354 End data with <CR><LF>.<CR><LF>");
                Message m;
                bool ended = false;
                while (ch.ReadLine(line)) {
                    if (line == ".") {
                        ended = true;
                        break;
                    }
                    // Clients double a leading dot so that a text line can't look like the end
                    // mark; "..x" is stored as ".x". The end mark must be tested first.
                    if (!line.empty() && line[0] == '.') line.erase(0, 1);
                    // ReadLine removed the line end; Header and Body rely on finding CR LF here.
                    m.data += line + "\r\n";
                }
                // The connection broke before the end mark, so the partial message is neither
                // stored nor answered.
                if (!ended) return;
                m.from = from;
                m.to = to;
                m.overTls = ch.Tls();
                m.user = who;
                m.mechanism = who.empty() ? "" : mechanism;
                {
                    std::unique_lock lock(mutex);
                    if (hold) {
                        holding = true;
                        changed.notify_all();
                        // Waiting releases the mutex, so Release and Stop can get in. Without
                        // stopping in the condition, Stop would hang in its join while a message
                        // is held.
                        changed.wait(lock, [this] { return !hold || stopping; });
                        holding = false;
                    }
                    if (!options.refuseMessage) messages.push_back(m);
                }
                // Called without the lock, so a listener may itself call Messages() or the
                // counters. The message is stored before the reply, so a client that has its 250
                // can already find it there.
                if (!options.refuseMessage && listener) listener(m);
                ch.Reply(options.refuseMessage ? "554 5.6.0 Message rejected" : "250 2.0.0 OK queued");
                // Only the envelope is cleared; the login stays valid for further messages on this
                // connection.
                haveFrom = false;
                to.clear();
            } else if (verb == "RSET") {
                haveFrom = false;
                to.clear();
                ch.Reply("250 2.0.0 OK");
            } else if (verb == "NOOP") {
                ch.Reply("250 2.0.0 OK");
            } else if (verb == "QUIT") {
                ch.Reply("221 2.0.0 Bye");
                return;
            } else {
                ch.Reply("502 5.5.2 Error: command not recognized");
            }
        }
    }
};

SmtpStandIn::SmtpStandIn(Options options, Listener listener)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(listener))) {}

SmtpStandIn::~SmtpStandIn() { Stop(); }

void SmtpStandIn::Start() {
    Impl& s = *impl_;
    if (s.options.security != Security::Plain || !s.options.certFile.empty()) {
        s.ssl.use_certificate_chain_file(s.options.certFile);
        s.ssl.use_private_key_file(s.options.keyFile, asio::ssl::context::pem);
    }
    const auto address = asio::ip::make_address(s.options.address);
    s.acceptor = std::make_unique<tcp::acceptor>(s.io, tcp::endpoint(address, s.options.port));
    // With port 0 the system picks a free one, so the real number is read back. The acceptor is
    // already listening here, so clients can connect as soon as Start returns.
    port_ = s.acceptor->local_endpoint().port();
    s.thread = std::thread([&s] { s.Serve(); });
}

// Does nothing if the thread never started or was already joined, so the destructor may call it
// again. stopping is never cleared, so an object serves for one Start.
void SmtpStandIn::Stop() {
    Impl& s = *impl_;
    if (!s.thread.joinable()) return;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        // Wakes the blocked accept and the blocked read of the session.
        ::shutdown(s.acceptor->native_handle(), SHUT_RDWR);
        if (s.currentFd >= 0) ::shutdown(s.currentFd, SHUT_RDWR);
    }
    // Wakes a held session as well as a test blocked in WaitUntilHolding.
    s.changed.notify_all();
    s.thread.join();
    boost::system::error_code ec;
    // Closed only after the join, because the server thread uses the acceptor until then.
    s.acceptor->close(ec);
}

std::vector<SmtpStandIn::Message> SmtpStandIn::Messages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

std::size_t SmtpStandIn::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::size_t SmtpStandIn::LoginAttempts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->logins;
}

// Takes effect when a message has been received in full; one already past that check is answered
// normally.
void SmtpStandIn::Hold() {
    std::lock_guard lock(impl_->mutex);
    impl_->hold = true;
}

void SmtpStandIn::Release() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->hold = false;
    }
    impl_->changed.notify_all();
}

void SmtpStandIn::WaitUntilHolding() {
    std::unique_lock lock(impl_->mutex);
    // Also returns when the server is stopping, so coming back doesn't prove that a message is
    // held.
    impl_->changed.wait(lock, [this] { return impl_->holding || impl_->stopping; });
}

}  // namespace testsupport
