/*
 * Drives net::HttpClient against servers started in the same process and checks both ends: what
 * the caller gets back or has thrown at it, and which requests arrived, in what order and with
 * which headers. A handler given to RecordingServer produces the answer while the server keeps the
 * request for later inspection. Handlers run on other threads than the test, so state that changes
 * under them is atomic or guarded by a mutex, and what they capture by reference is declared
 * before the server. Tests about shared connections hold one answer back, act from the progress
 * observer meanwhile, and then release it.
 */
#include "NetTestSupport.h"
#include "platform/net/ConnectionShare.h"
#include "platform/net/HttpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using namespace nettest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A server that answers 401 with a Basic challenge until the request
// carries exactly `expected` as its Authorization.
std::function<Response(const Request&)> Challenge(std::string expected, std::string challenge = "Basic realm=\"Shop\"") {
    // Both strings are captured by value because the returned function outlives the parameters.
    return [expected, challenge](const Request& r) {
        if (r.headers.Get("Authorization") == expected) return Reply(200, "dentro");
        net::Headers h;
        // An empty challenge gives a 401 without the header, which leaves the client nothing to
        // answer.
        if (!challenge.empty()) h.Add("WWW-Authenticate", challenge);
        return Reply(401, "fuera", h);
    };
}

// --- Preemptive credentials (the reading behaviour) -------------------------

TEST(HttpClientPreemptive, SendsKeyWithEmptyPasswordOnFirstRequest) {
    RecordingServer server;
    net::HttpClient client;
    client.SetCredentials("ABC123", "", net::AuthMode::Preemptive);
    const auto resp = client.Get(server.Url("/api/orders/?display=full"));
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "ok");
    const auto reqs = server.Requests();
    // One request is the point of this mode: the key goes out at once, with no round trip for a
    // 401.
    ASSERT_EQ(reqs.size(), 1u);
    // Base64 of "ABC123:". The colon stays although the password is empty, since Basic
    // authentication separates the two parts with it.
    EXPECT_EQ(reqs[0].headers.Get("Authorization"), "Basic QUJDMTIzOg==");
}

TEST(HttpClientPreemptive, ErrorStatusRaisesWithStatusBodyAndReason) {
    struct Case {
        int status;
        std::string reason;
        std::string message;
    };
    // Where the server is given no reason of its own the standard phrase of the status is
    // expected; in the last case its own text takes the place of "Not Found".
    const Case cases[] = {
        {400, "", "Error HTTP 400: Bad Request"},
        {401, "", "Error HTTP 401: Unauthorized"},
        {404, "", "Error HTTP 404: Not Found"},
        {500, "", "Error HTTP 500: Internal Server Error"},
        {404, "Producto no encontrado", "Error HTTP 404: Producto no encontrado"},
    };
    for (const auto& c : cases) {
        RecordingServer server([&](const Request&) {
            Response r = Reply(c.status, "<error>" + std::to_string(c.status) + "</error>");
            r.reason = c.reason;
            return r;
        });
        net::HttpClient client;
        client.SetCredentials("KEY", "", net::AuthMode::Preemptive);
        try {
            // The failure is raised because of the preemptive credentials; no setting asks for it
            // here.
            client.Get(server.Url("/api/x"));
            ADD_FAILURE() << "no exception for " << c.status;
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.Status(), c.status);
            // The body travels with the exception, because a caller that gets no response object
            // has no other way to read the server's explanation.
            EXPECT_EQ(e.Body(), "<error>" + std::to_string(c.status) + "</error>");
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(server.Count(), 1u) << "a preemptive client answers no challenge";
    }
}

TEST(HttpClientPreemptive, SuccessStatusesAreReturned) {
    // 204 has no body by definition, and must still come back as a success.
    for (int status : {200, 201, 204}) {
        RecordingServer server([&](const Request&) { return Reply(status); });
        net::HttpClient client;
        client.SetCredentials("KEY", "", net::AuthMode::Preemptive);
        EXPECT_EQ(client.Get(server.Url("/")).status, status);
    }
}

// The steps build on one client: what is set in one still holds in the next unless it is changed.
TEST(HttpClientErrors, RaisingFollowsModeUnlessOverridden) {
    RecordingServer server([](const Request&) { return Reply(500, "boom"); });
    net::HttpClient client;
    EXPECT_EQ(client.Get(server.Url("/")).status, 500);  // no credentials: returned

    client.SetCredentials("KEY", "", net::AuthMode::Preemptive);
    // An explicit choice wins over what the mode implies: with the same credentials a 500 would
    // otherwise be raised.
    client.SetRaiseOnErrorStatus(false);
    EXPECT_EQ(client.Get(server.Url("/")).status, 500);

    client.ClearCredentials();
    client.SetRaiseOnErrorStatus(true);
    // The choice also survives without credentials, where the first call of this test returned the
    // same 500.
    EXPECT_THROW(client.Get(server.Url("/")), net::HttpError);
}

// --- Credentials on challenge (the writing behaviour) -----------------------

TEST(HttpClientOnChallenge, RepeatsOnceWithCredentialsAfterBasicChallenge) {
    RecordingServer server(Challenge(net::BasicAuthHeader("KEY", "KEY")));
    net::HttpClient client;
    client.SetCredentials("KEY", "KEY", net::AuthMode::OnChallenge);
    const auto resp = client.Put(server.Url("/api/stock_availables/7"), "<prestashop/>", "text/xml");
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "dentro");

    const auto reqs = server.Requests();
    // Exactly two: the bare request that draws the 401, and its repetition with credentials.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_FALSE(reqs[0].headers.Has("Authorization"));
    // Base64 of "KEY:KEY".
    EXPECT_EQ(reqs[1].headers.Get("Authorization"), "Basic S0VZOktFWQ==");
    // The repetition must be complete. A body used up by the first attempt would reach the server
    // empty the second time, and the write would be lost or wrong.
    for (const auto& r : reqs) {
        EXPECT_EQ(r.method, "PUT");
        EXPECT_EQ(r.body, "<prestashop/>");
        EXPECT_EQ(r.headers.Get("Content-Type"), "text/xml");
    }
}

TEST(HttpClientOnChallenge, AnswersOnlyBasicChallenges) {
    struct Case {
        std::string challenge;
        std::size_t requests;
        int status;
    };
    // The scheme is matched without regard to case, and text inside quotes does not count. In the
    // third case the first "Basic" belongs to the Digest realm and the second is a real challenge,
    // so the request is repeated; in the Bearer case the word is just a realm, so one request is
    // made and the 401 stands.
    const Case cases[] = {
        {"Basic realm=\"Shop\"", 2, 200},
        {"basic", 2, 200},
        {"Digest realm=\"a, Basic\", nonce=\"n\", Basic realm=\"s\"", 2, 200},
        {"Digest realm=\"x\", nonce=\"n\"", 1, 401},
        {"Bearer realm=\"Basic\"", 1, 401},
        {"", 1, 401},
    };
    for (const auto& c : cases) {
        RecordingServer server(Challenge(net::BasicAuthHeader("u", "p"), c.challenge));
        net::HttpClient client;
        client.SetCredentials("u", "p", net::AuthMode::OnChallenge);
        EXPECT_EQ(client.Get(server.Url("/")).status, c.status) << c.challenge;
        EXPECT_EQ(server.Count(), c.requests) << c.challenge;
    }
}

TEST(HttpClientOnChallenge, RefusedCredentialsAreNotRetriedAgain) {
    // No Authorization value that the client builds can equal this text, so the server refuses the
    // repetition too.
    RecordingServer server(Challenge("never matches"));
    net::HttpClient client;
    client.SetCredentials("KEY", "KEY", net::AuthMode::OnChallenge);
    const auto resp = client.Delete(server.Url("/api/products/3"));
    EXPECT_EQ(resp.status, 401);
    EXPECT_EQ(resp.body, "fuera");
    // The second 401 is handed to the caller instead of starting another round, which would go on
    // for as long as the server refuses.
    EXPECT_EQ(server.Count(), 2u);
}

TEST(HttpClientOnChallenge, ErrorStatusesAreReturnedNotRaised) {
    for (int status : {201, 204, 404, 500}) {
        RecordingServer server([&](const Request&) { return Reply(status, "b"); });
        net::HttpClient client;
        client.SetCredentials("KEY", "KEY", net::AuthMode::OnChallenge);
        const auto resp = client.Delete(server.Url("/api/products/3"));
        EXPECT_EQ(resp.status, status);
        EXPECT_EQ(server.Count(), 1u);
        // Without a challenge the credentials stay unused, even when the status is an error.
        EXPECT_FALSE(server.Requests()[0].headers.Has("Authorization"));
    }
}

// --- Requests, answers, encoding ---------------------------------------------

TEST(HttpClientRequest, SendsEachMethodWithBodyAndContentType) {
    struct Case {
        net::Method method;
        std::string body;
        std::string contentType;
    };
    // PUT appears with an empty body and DELETE with one, the two combinations in which a body is
    // most easily dropped or invented.
    const Case cases[] = {
        {net::Method::Get, "", ""},
        {net::Method::Head, "", ""},
        {net::Method::Post, "<a>ñ</a>", "text/xml"},
        {net::Method::Put, "{\"x\":1}", "application/json"},
        {net::Method::Put, "", "text/xml"},
        {net::Method::Delete, "", ""},
        {net::Method::Delete, "{\"force\":true}", "application/json"},
    };
    // The answer names the method, so its length varies with it and the HEAD check below has a
    // definite number to expect.
    RecordingServer server([](const Request& r) { return Reply(200, "answer to " + r.method); });
    net::HttpClient client;
    for (const auto& c : cases) {
        net::HttpRequest req;
        req.method = c.method;
        req.url = server.Url("/api/x");
        req.body = c.body;
        req.contentType = c.contentType;
        req.headers.Add("Accept", "text/html,*/*");
        const auto resp = client.Send(req);
        const std::string name = net::MethodName(c.method);
        EXPECT_EQ(resp.status, 200);
        if (c.method == net::Method::Head) {
            EXPECT_EQ(resp.body, "");
            // For HEAD the header still tells the size the body would have had: "answer to HEAD"
            // makes 14.
            EXPECT_EQ(resp.headers.Get("Content-Length"), std::to_string(("answer to " + name).size()));
        } else {
            EXPECT_EQ(resp.body, "answer to " + name);
        }
        // One client sends these one after another, so the last request recorded is the one just
        // made.
        const auto got = server.Requests().back();
        EXPECT_EQ(got.method, name);
        EXPECT_EQ(got.body, c.body) << name;
        // The type is checked only where the case gives one; for the others the test demands
        // nothing.
        if (!c.contentType.empty()) {
            EXPECT_EQ(got.headers.Get("Content-Type"), c.contentType) << name;
        }
        EXPECT_EQ(got.headers.Get("Accept"), "text/html,*/*");
        EXPECT_EQ(got.headers.Get("User-Agent"), net::HttpClient::kDefaultUserAgent);
        // libcurl can add "Expect: 100-continue" to an upload by itself, which makes it wait for
        // the server's consent before it sends the body.
        EXPECT_FALSE(got.headers.Has("Expect"));
    }
}

TEST(HttpClientRequest, UserAgentCanBeSetOrLeftOut) {
    RecordingServer server;
    net::HttpClient client;
    client.SetUserAgent("Agente/2.0 (pruebas)");
    client.Get(server.Url("/"));
    // An empty name removes the header altogether; it is not sent with an empty value. Both
    // settings act on the next request of a client already in use.
    client.SetUserAgent("");
    client.Get(server.Url("/"));
    const auto reqs = server.Requests();
    EXPECT_EQ(reqs[0].headers.Get("User-Agent"), "Agente/2.0 (pruebas)");
    EXPECT_FALSE(reqs[1].headers.Has("User-Agent"));
}

TEST(HttpClientRequest, QueryValuesArriveIntactWhateverTheyHold) {
    RecordingServer server;
    net::HttpClient client;
    // Each sign here would do harm unescaped: & starts another pair, + can be read as a space, %
    // begins an escape and # cuts the rest off as a fragment.
    const std::string tricky = "a&b=c d ñ[1,2]%+/?#é";
    client.Get(net::Url(server.Url(), "/api/products/")
                   .Query("filter[reference]", tricky)
                   .Query("display", "full")
                   .Query("filter[reference]", "[x]"));
    const auto r = server.Requests().at(0);
    EXPECT_EQ(r.path, "/api/products/");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"filter[reference]", tricky}, {"display", "full"}, {"filter[reference]", "[x]"}};
    // Compared as a list and not as a map, because the order and the repeated name must survive as
    // well.
    EXPECT_EQ(r.query, expected);
}

TEST(HttpClientRequest, ResponseHeadersAreCaseInsensitiveAndRepeatable) {
    RecordingServer server([](const Request&) {
        net::Headers h;
        h.Add("X-WP-TotalPages", "3");
        h.Add("X-Multi", "uno");
        h.Add("x-multi", "dos");
        return Reply(200, "[]", h);
    });
    net::HttpClient client;
    const auto resp = client.Get(server.Url("/wp-json/wc/v3/orders"));
    EXPECT_EQ(resp.reason, "OK");
    EXPECT_EQ(resp.headers.Get("x-wp-totalpages"), "3");
    // The two spellings count as one name, and the values keep the order in which they were sent.
    EXPECT_EQ(resp.headers.GetAll("X-MULTI"), (std::vector<std::string>{"uno", "dos"}));
}

TEST(HttpClientRequest, ConnectionIsReused) {
    RecordingServer server;
    net::HttpClient client;
    client.Get(server.Url("/a"));
    client.Get(server.Url("/b"));
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    // The peer port is the client's end of the connection. A new connection would normally come
    // from another port, so equal ports mean that the first one was used again.
    EXPECT_EQ(reqs[0].peerPort, reqs[1].peerPort);
}

// A progress observer (a window processing its messages) hears from the
// transfer while the server prepares its answer, and with an observer the
// connection is still kept for the next request.
TEST(HttpClientRequest, AProgressObserverIsCalledWhileTheServerIsSilentAndTheConnectionIsKept) {
    RecordingServer server([](const Request&) {
        // Long enough to tell frequent calls from libcurl's own slow rhythm: six calls in 800 ms
        // is one about every 130 ms or faster.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return Reply(200, "tarde");
    });
    net::HttpClient client;
    int llamadas = 0;
    client.SetProgress([&](std::uint64_t, std::uint64_t) { ++llamadas; });
    EXPECT_EQ(client.Get(server.Url("/a")).body, "tarde");
    // libcurl alone calls it about once a second: once or twice here.
    EXPECT_GE(llamadas, 6);
    client.Get(server.Url("/b"));
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    // An observer must not cost the client its connection: the second request comes from the same
    // port.
    EXPECT_EQ(reqs[0].peerPort, reqs[1].peerPort);
}

// A server whose "/lenta" waits until the test lets it answer; every other
// path answers at once with its own path.
class ServidorConLenta {
public:
    ServidorConLenta()
        : server([this](const Request& r) {
              if (r.path == "/lenta") {
                  std::unique_lock lock(m_);
                  // Only this path waits. Once released the flag stays set, so a later "/lenta" is
                  // answered at once.
                  cv_.wait(lock, [&] { return soltar_; });
              }
              return Reply(200, r.path);
          }) {}
    // Releases a handler that is still waiting when a test leaves early; otherwise the server
    // could not finish while it is being destroyed.
    ~ServidorConLenta() { Soltar(); }
    void Soltar() {
        {
            std::lock_guard lock(m_);
            soltar_ = true;
        }
        // Called after the lock is given up, so a woken handler does not run straight into a mutex
        // that is still held.
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool soltar_ = false;

public:
    // Declared last on purpose: its handler uses the mutex, the condition and the flag, so they
    // must be constructed before it and destroyed after it.
    RecordingServer server;
};

// A request sent from inside another's progress observer, on the thread
// that waits for the other's answer (a window that processes its messages
// meanwhile), cannot take the connections the other holds: on a client of
// the same share, or on the same client, it fails at once and never reaches
// the server, a client of the share made and freed there does no harm, and
// a client off the share is served. The request under way then ends as it
// would have, and the share serves its clients again.
TEST(HttpClientRequest, ARequestFromInsideAnotherOnTheSameShareFailsAtOnce) {
    ServidorConLenta lenta;
    RecordingServer& server = lenta.server;
    auto share = std::make_shared<net::ConnectionShare>();
    // The third client gets no share and so serves as the comparison.
    net::HttpClient primero, segundo, suelto;
    primero.SetConnectionShare(share);
    segundo.SetConnectionShare(share);
    // Both have been on the share's connection before.
    EXPECT_EQ(segundo.Get(server.Url("/antes")).body, "/antes");

    struct Dentro {
        std::string nombre;
        std::string mensaje;  // of the failure; empty: answered
        std::string cuerpo;
    };
    std::vector<Dentro> dentro;
    bool hecho = false;
    primero.SetProgress([&](std::uint64_t, std::uint64_t) {
        // Two requests are "/antes" and "/lenta". The check relies on a request being counted
        // while its handler still waits; before that, the requests sent from here could come ahead
        // of it.
        if (hecho || server.Count() < 2) return;  // "/lenta" not there yet
        // Set before the attempts, not after, so that a further call of the observer in the
        // meantime returns at once instead of starting them again.
        hecho = true;
        // Catches the failure and notes it down, because an exception that left the observer would
        // end "/lenta" as well.
        auto intentar = [&](const std::string& nombre, net::HttpClient& cliente) {
            Dentro d{nombre, "", ""};
            try {
                d.cuerpo = cliente.Get(server.Url("/dentro-" + nombre)).body;
            } catch (const net::HttpError& e) {
                d.mensaje = e.what();
                EXPECT_EQ(e.Status(), 0);
            }
            dentro.push_back(d);
        };
        intentar("segundo", segundo);
        intentar("primero", primero);
        {
            // The inner scope destroys this client while the share is still busy with the other
            // transfer, which must not disturb it.
            net::HttpClient nuevo;
            nuevo.SetConnectionShare(share);
            intentar("nuevo", nuevo);
        }
        intentar("suelto", suelto);
        // Comes last: until here "/lenta" has to stay unanswered, or the attempts would no longer
        // fall inside a running request.
        lenta.Soltar();
    });
    EXPECT_EQ(primero.Get(server.Url("/lenta")).body, "/lenta");
    ASSERT_TRUE(hecho);
    // The text after the last colon of the server's address is its port, so the expected message
    // is exact down to the number.
    const std::string refusal = "Petición a 127.0.0.1:" + server.Url().substr(server.Url().rfind(':') + 1) +
                                " no enviada: otra petición por la misma conexión espera todavía su respuesta";
    ASSERT_EQ(dentro.size(), 4u);
    for (const auto& d : dentro) {
        SCOPED_TRACE(d.nombre);
        if (d.nombre == "suelto") {
            EXPECT_EQ(d.mensaje, "");
            EXPECT_EQ(d.cuerpo, "/dentro-suelto");
        } else {
            EXPECT_EQ(d.mensaje, refusal);
        }
    }
    std::vector<std::string> rutas;
    for (const auto& r : server.Requests()) rutas.push_back(r.path);
    // The three refused requests are missing from the list, so they failed without touching the
    // server, and the unshared one was served before "/lenta" had its answer.
    EXPECT_EQ(rutas, (std::vector<std::string>{"/antes", "/lenta", "/dentro-suelto"}));
    // Afterwards both clients of the share send as before.
    EXPECT_EQ(segundo.Get(server.Url("/despues")).body, "/despues");
    EXPECT_EQ(primero.Get(server.Url("/otra")).body, "/otra");
}

// Whether thread `tid` of this process sleeps in a futex (waits for a lock):
// the system call it is in, as the kernel shows it.
bool DuermeEnUnCerrojo(pid_t tid) {
    // The first field of this Linux file is the number of the system call in which the thread is
    // blocked. For a running thread it holds a word instead, so the read fails and the answer is
    // false, as it also is when the file cannot be opened.
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long numero = -1;
    return static_cast<bool>(f >> numero) && numero == SYS_futex;
}

// A client of the share whose request on another thread waits for the
// share's connection (holding the client while it waits) must not make a
// request through it from inside the share's transfer wait for that client:
// the two would wait for each other for ever. It fails at once, as on a
// free client of the share, and both requests are answered afterwards.
TEST(HttpClientRequest, ARequestFromInsideTheShareOnAClientBusyElsewhereFailsAtOnce) {
    ServidorConLenta lenta;
    RecordingServer& server = lenta.server;
    auto share = std::make_shared<net::ConnectionShare>();
    net::HttpClient primero, segundo;
    primero.SetConnectionShare(share);
    segundo.SetConnectionShare(share);

    // Zero stands for "not started yet"; no thread has that id.
    std::atomic<pid_t> tidOtro{0};
    std::string cuerpoOtro;
    // Declared out here because the thread outlives the observer's call: it gets its turn after
    // "/lenta" ends and is joined at the end of the test.
    std::thread otro;
    std::string mensaje;
    bool dormido = false;
    std::atomic<bool> vuelto{false};
    bool hecho = false;
    primero.SetProgress([&](std::uint64_t, std::uint64_t) {
        if (hecho || server.Count() < 1) return;  // "/lenta" not there yet
        hecho = true;
        otro = std::thread([&] {
            // The kernel's own id is needed to find the thread under /proc; std::thread::id does
            // not promise that number.
            tidOtro = static_cast<pid_t>(syscall(SYS_gettid));
            cuerpoOtro = segundo.Get(server.Url("/otro-hilo")).body;
        });
        // The other request sleeps once it waits for the share (seen on
        // several polls in a row, so a passing wait elsewhere does not count).
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Five sightings in a row, 10 ms apart, are required and one miss sets the count back:
        // after 3 sightings and a miss it starts again from 0. The time limit keeps a client that
        // never waits from holding the loop for ever.
        for (int seguidas = 0; seguidas < 5 && std::chrono::steady_clock::now() < limite;) {
            seguidas = tidOtro != 0 && DuermeEnUnCerrojo(tidOtro) ? seguidas + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Looked at once more and kept for a check after the request, so a failed expectation does
        // not prevent the release further down.
        dormido = tidOtro != 0 && DuermeEnUnCerrojo(tidOtro);
        // Were the request below to wait, nothing could end it: the test ends.
        std::thread vigia([&] {
            const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!vuelto && std::chrono::steady_clock::now() < fin)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!vuelto) {
                std::fprintf(stderr, "the request from inside the share's transfer never returned\n");
                // Ends the process without destructors or joins, which would themselves wait for
                // the request that is stuck.
                std::_Exit(1);
            }
        });
        try {
            // This client is held by the other thread, so taking its lock in the ordinary way
            // would block here, inside the very transfer that the other thread is waiting for.
            segundo.Get(server.Url("/dentro"));
        } catch (const net::HttpError& e) {
            mensaje = e.what();
        }
        // Lets the watching thread finish at its next look, within about 50 ms, so the join is
        // short.
        vuelto = true;
        vigia.join();
        // Frees the answer, then the share, and with it the request of the other thread.
        lenta.Soltar();
    });
    EXPECT_EQ(primero.Get(server.Url("/lenta")).body, "/lenta");
    ASSERT_TRUE(hecho);
    // Safe to join only after the assertion above: if the observer never got that far the thread
    // was not started, and joining it would throw. The join also makes its result readable here.
    otro.join();
    EXPECT_TRUE(dormido) << "the other request was never seen waiting for the share";
    EXPECT_THAT(mensaje, HasSubstr("no enviada: otra petición por la misma conexión"));
    EXPECT_EQ(cuerpoOtro, "/otro-hilo");
    std::vector<std::string> rutas;
    for (const auto& r : server.Requests()) rutas.push_back(r.path);
    // "/dentro" is absent, and the other thread's request arrived after the slow one, as it had to
    // wait for the connection.
    EXPECT_EQ(rutas, (std::vector<std::string>{"/lenta", "/otro-hilo"}));
}

// What a progress observer raises (here the refusal of a request it sent
// on the same share and did not catch) ends the request under way with it,
// out of libcurl's way; the client sends again afterwards.
TEST(HttpClientRequest, WhatAProgressObserverRaisesEndsTheRequest) {
    ServidorConLenta lenta;
    RecordingServer& server = lenta.server;
    auto share = std::make_shared<net::ConnectionShare>();
    net::HttpClient primero, segundo;
    primero.SetConnectionShare(share);
    segundo.SetConnectionShare(share);
    primero.SetProgress([&](std::uint64_t, std::uint64_t) {
        // Waits until "/lenta" has arrived, then lets the refusal escape. Throwing through
        // libcurl's C code is not allowed, so the client has to carry the exception past it and
        // raise it from Get.
        if (server.Count() >= 1) segundo.Get(server.Url("/dentro"));
    });
    try {
        primero.Get(server.Url("/lenta"));
        ADD_FAILURE() << "the request ended without the observer's failure";
    } catch (const net::HttpError& e) {
        // The text is that of the inner refusal, so the caller learns the observer's reason and
        // not a general message about an aborted transfer.
        EXPECT_THAT(e.what(), HasSubstr("no enviada: otra petición por la misma conexión"));
    }
    lenta.Soltar();
    // Without this the observer would act again on the next request, since the count is already at
    // least one, and end that one too.
    primero.SetProgress({});
    EXPECT_EQ(primero.Get(server.Url("/otra")).body, "/otra");
    EXPECT_EQ(segundo.Get(server.Url("/despues")).body, "/despues");
}

TEST(HttpClientRequest, ConcurrentCallsOnOneClientDoNotMix) {
    // Echoing the path gives each request an answer of its own, so an answer handed to the wrong
    // caller shows at once.
    RecordingServer server([](const Request& r) { return Reply(200, r.path); });
    net::HttpClient client;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                // Mismatches are counted and judged after the join; the counter is atomic because
                // four threads may raise it.
                if (client.Get(server.Url(path)).body != path) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
    // Four threads with ten requests each: none was lost and none was sent twice.
    EXPECT_EQ(server.Count(), 40u);
}

// --- Redirects -----------------------------------------------------------------

TEST(HttpClientRedirect, CredentialsStayWithTheOriginalOrigin) {
    RecordingServer other;
    const std::string otherUrl = other.Url("/elsewhere");
    // One handler plays three parts: "/cross" leads to the other server, "/same" to a path of this
    // one, and any other path is the landing place.
    RecordingServer origin([&](const Request& r) {
        net::Headers h;
        if (r.path == "/cross") h.Add("Location", otherUrl);
        else if (r.path == "/same") h.Add("Location", "/landed");
        else return Reply(200, "landed");
        return Reply(302, "", h);
    });
    net::HttpClient client;
    client.SetCredentials("KEY", "", net::AuthMode::Preemptive);

    client.Get(origin.Url("/same"));
    auto reqs = origin.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].path, "/landed");
    // Base64 of "KEY:", the key with an empty password.
    EXPECT_EQ(reqs[1].headers.Get("Authorization"), "Basic S0VZOg==") << "same origin keeps credentials";

    const auto resp = client.Get(origin.Url("/cross"));
    EXPECT_EQ(resp.status, 200);
    // The response carries the address that finally answered, not the one asked for.
    EXPECT_EQ(resp.url, otherUrl);
    EXPECT_EQ(origin.Requests().back().headers.Get("Authorization"), "Basic S0VZOg==");
    ASSERT_EQ(other.Count(), 1u);
    EXPECT_FALSE(other.Requests()[0].headers.Has("Authorization")) << "another port is another origin";
}

TEST(HttpClientRedirect, AnotherHostNameOnTheSamePortGetsNoCredentials) {
    // The handler needs the port of the server it belongs to, which is known only once that server
    // exists. It is therefore filled in afterwards and read when a request comes in.
    std::atomic<std::uint16_t> port{0};
    RecordingServer server([&](const Request& r) {
        if (r.path == "/landed") return Reply(200, "ok");
        net::Headers h;
        // The same machine and port under another name, so nothing but the host name can make the
        // client hold back its credentials.
        h.Add("Location", "http://localhost:" + std::to_string(port.load()) + "/landed");
        return Reply(301, "", h);
    });
    port = server.Server().Port();

    net::HttpClient client;
    client.SetCredentials("KEY", "", net::AuthMode::Preemptive);
    EXPECT_EQ(client.Get(server.Url("/start")).status, 200);

    // A header the caller wrote goes no further than the origin either.
    net::HttpRequest req;
    req.url = server.Url("/start");
    req.headers.Add("Authorization", "Bearer caller-token");
    // This client has no credentials set, so the Authorization seen on its first request can be
    // none but the caller's own.
    net::HttpClient plain;
    EXPECT_EQ(plain.Send(req).status, 200);

    const auto reqs = server.Requests();
    // Two clients with two requests each: the start and the landing.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].headers.Get("Authorization"), "Basic S0VZOg==");
    EXPECT_FALSE(reqs[1].headers.Has("Authorization"));
    EXPECT_EQ(reqs[2].headers.Get("Authorization"), "Bearer caller-token");
    EXPECT_FALSE(reqs[3].headers.Has("Authorization"));
    // Shows that the last request really went out under the new name, so the missing header is not
    // owed to a redirect that was resolved otherwise.
    EXPECT_EQ(reqs[3].headers.Get("Host"), "localhost:" + std::to_string(port.load()));
}

TEST(HttpClientRedirect, NoChallengeAnsweredForAnotherOrigin) {
    // It would accept exactly the credentials that the client holds, so the 401 below comes from
    // the client's restraint and not from a mismatch.
    RecordingServer other(Challenge(net::BasicAuthHeader("KEY", "KEY")));
    RecordingServer origin(RedirectTo(other.Url("/api/x"), 307));
    net::HttpClient client;
    client.SetCredentials("KEY", "KEY", net::AuthMode::OnChallenge);
    const auto resp = client.Put(origin.Url("/api/x"), "<x/>", "text/xml");
    EXPECT_EQ(resp.status, 401);
    // One request at the target: its challenge was not answered, although the same challenge from
    // the first origin would have been.
    ASSERT_EQ(other.Count(), 1u);
    EXPECT_FALSE(other.Requests()[0].headers.Has("Authorization"));
}

TEST(HttpClientRedirect, MethodAndBodyFollowTheStatus) {
    struct Case {
        net::Method method;
        int status;
        std::string landedMethod;
        std::string landedBody;
    };
    // 303 turns the request into a GET without a body whatever it was. 301 and 302 do so for POST
    // but leave PUT as it is, while 307 and 308 keep both method and body. Dropping the body of a
    // PUT by mistake would turn a write into something else.
    const Case cases[] = {
        {net::Method::Post, 303, "GET", ""},     {net::Method::Post, 302, "GET", ""},
        {net::Method::Post, 301, "GET", ""},     {net::Method::Post, 307, "POST", "cuerpo"},
        {net::Method::Put, 308, "PUT", "cuerpo"}, {net::Method::Put, 302, "PUT", "cuerpo"},
        {net::Method::Put, 303, "GET", ""},
    };
    for (const auto& c : cases) {
        RecordingServer server([&](const Request& r) {
            if (r.path == "/api/landed") return Reply(200, "ok");
            net::Headers h;
            // Resolved against the directory of the current address: "/api/start" gives
            // "/api/landed", not "/landed".
            h.Add("Location", "landed");  // relative to /api/start
            return Reply(c.status, "", h);
        });
        net::HttpClient client;
        client.Send({c.method, server.Url("/api/start"), {}, "cuerpo", "text/plain"});
        const auto reqs = server.Requests();
        // Asserted, not expected, because the lines below read the second request.
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_EQ(reqs[1].path, "/api/landed");
        EXPECT_EQ(reqs[1].method, c.landedMethod) << c.status;
        EXPECT_EQ(reqs[1].body, c.landedBody) << c.status;
    }
}

TEST(HttpClientRedirect, LimitIsEnforcedAndZeroReturnsTheRedirect) {
    RecordingServer loop([](const Request&) {
        net::Headers h;
        h.Add("Location", "/again");
        return Reply(302, "", h);
    });
    net::HttpClient client;
    client.SetMaxRedirects(3);
    try {
        client.Get(loop.Url("/"));
        ADD_FAILURE() << "redirect loop not stopped";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_THAT(e.Message(), HasSubstr("127.0.0.1:" + std::to_string(loop.Server().Port())));
    }
    // The limit counts redirects followed, not requests: the first request plus three more makes
    // four, and the fourth 302 raises.
    EXPECT_EQ(loop.Count(), 4u);

    client.SetMaxRedirects(0);
    const auto resp = client.Get(loop.Url("/"));
    // With zero the redirect is an ordinary answer: no failure, and the Location is left for the
    // caller to handle.
    EXPECT_EQ(resp.status, 302);
    EXPECT_EQ(resp.headers.Get("Location"), "/again");
}

// --- Failures without an answer ------------------------------------------------

std::uint16_t ClosedPort() {
    // The handler exists because the server wants one; no request is ever sent to it.
    net::HttpServer s([](const Request&) { return Response{}; });
    s.Start();
    // Read between start and stop, while the server holds the port.
    const auto port = s.Port();
    s.Stop();
    return port;
}

TEST(HttpClientFailure, RefusedConnectionNamesHostAndHidesCredentials) {
    const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
    net::HttpClient client;
    // Secrets reach the client by three ways: the credentials set here, the user part of the
    // address and its query. The message may show none of them.
    client.SetCredentials("secret-user-key", "secret-password", net::AuthMode::Preemptive);
    try {
        client.Get("http://url-user:url-password@" + host + "/api/orders?ws_key=secret-query-key");
        ADD_FAILURE() << "no exception";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        // Host and port must remain readable, so the client cannot protect the secrets by leaving
        // out the address altogether.
        EXPECT_THAT(e.Message(), HasSubstr("No se puede conectar con " + host));
        for (const char* secret : {"secret-user-key", "secret-password", "url-user", "url-password", "secret-query-key"})
            EXPECT_THAT(e.Message(), Not(HasSubstr(secret)));
    }
}

TEST(HttpClientFailure, TimeOutNamesHost) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    RecordingServer server([&](const Request&) {
        std::unique_lock lock(m);
        // The wait ends by itself after 20 seconds, far beyond the client's one second, so a
        // client without a working limit makes the test fail instead of hang.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        return Reply(200);
    });
    net::HttpClient client;
    client.SetTimeout(1);
    try {
        client.Get(server.Url("/slow"));
        ADD_FAILURE() << "no time-out";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_THAT(e.Message(), HasSubstr("127.0.0.1:" + std::to_string(server.Server().Port())));
        // A time-out has its own wording, different from that of a refused connection.
        EXPECT_THAT(e.Message(), HasSubstr("Tiempo de espera"));
    }
    {
        std::lock_guard lock(m);
        // Frees the handler right away, so the server does not have to sit out the rest of the 20
        // seconds before it can close.
        release = true;
    }
    cv.notify_all();
}

TEST(HttpClientFailure, UnusableAddressIsReportedWithoutSecrets) {
    net::HttpClient client;
    // One address for each way to be unusable: empty, without scheme and host, with a scheme that
    // is not HTTP, and with a scheme but no host.
    for (const std::string url : {"", "/api/orders?ws_key=K", "ftp://u:secret@h/x", "http://"}) {
        try {
            client.Get(url);
            ADD_FAILURE() << url;
        } catch (const net::HttpError& e) {
            // The client has no credentials and would return an error status, but here there is no
            // answer to return, so it raises, with status 0.
            EXPECT_EQ(e.Status(), 0) << url;
            EXPECT_THAT(e.Message(), Not(HasSubstr("secret")));
            EXPECT_THAT(e.Message(), Not(HasSubstr("ws_key")));
        }
    }
}

}  // namespace
