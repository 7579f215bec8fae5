// What the client does with the answer itself: its size limit, a server
// that stays silent, compressed bodies, declared character sets, and the
// messages of failures.
#include "NetTestSupport.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TransferStop.h"
#include "tests/support/Compression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

using namespace nettest;
using testsupport::Compress;
using testsupport::Encoding;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// --- size limit ------------------------------------------------------------------

TEST(HttpAnswerSize, AnAnswerOverTheLimitEndsTheRequest) {
    // The body is 65,537 bytes, one over the limit, so the first two cases fail on the smallest
    // excess there can be.
    constexpr std::uint64_t kLimit = 64 * 1024;
    const std::string big(kLimit + 1, 'x');
    struct Case {
        const char* name;
        std::function<Response(const Request&)> reply;
    };
    // The replies capture big by reference, so it has to outlive the server that each round of the
    // loop builds from them.
    const Case cases[] = {
        {"declared length", [&](const Request&) { return Reply(200, big); }},
        {"error answer", [&](const Request&) { return Reply(500, big); }},
        {"compressed, small on the wire",
         [&](const Request&) {
             net::Headers h;
             h.Add("Content-Encoding", "gzip");
             // 655,360 equal letters shrink to a small fraction under gzip, so the length on the
             // wire stays below the limit. The case passes only if the limit is applied to the
             // decoded bytes; counting received bytes would let a small answer fill memory.
             return Reply(200, Compress(std::string(10 * kLimit, 'a'), Encoding::Gzip), h);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServer server(c.reply);
        net::HttpClient client;
        client.SetMaxResponseSize(kLimit);
        // The client has no credentials here, and the test below on modes shows that such a client
        // returns error statuses. The size failure is raised all the same, whatever the status of
        // the answer.
        try {
            client.Get(server.Url("/api/products?display=full&ws_key=SECRETA"));
            ADD_FAILURE() << "no failure";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.GetCause(), net::HttpError::Cause::TooLarge);
            // Zero also holds for the case that answers 500: an answer given up for its size is
            // not reported under the status it came with.
            EXPECT_EQ(e.Status(), 0);
            EXPECT_THAT(e.Message(), HasSubstr("supera el tamaño máximo"));
            // The message must name the host and port for whoever reads the log, but leave out the
            // key that stands in the query of the same address.
            EXPECT_THAT(e.Message(), HasSubstr("127.0.0.1:"));
            EXPECT_THAT(e.Message(), Not(HasSubstr("SECRETA")));
        }
    }
    // Up to the limit it reads; a HEAD only hears of a larger body.
    RecordingServer server([&](const Request& r) { return Reply(200, std::string(r.path == "/big" ? 2 * kLimit : kLimit, 'y')); });
    net::HttpClient client;
    client.SetMaxResponseSize(kLimit);
    // The limit is inclusive: a body of exactly 65,536 bytes is read whole.
    EXPECT_EQ(client.Get(server.Url("/")).body.size(), kLimit);
    // The answer to a HEAD declares 131,072 bytes but carries none, so the declared length must
    // reach the caller as a header and not count as an excess.
    EXPECT_EQ(client.Head(server.Url("/big")).headers.Get("Content-Length"), std::to_string(2 * kLimit));
}

// The raw server writes its own bytes because the answer needed here has no end, which a reply
// built as a finished string cannot express.
TEST(HttpAnswerSize, AnEndlessAnswerEndsAtTheLimit) {
    RawServer server([](int s, const RawServer& self) {
        RawServer::ReadHead(s);
        if (!RawServer::Write(s, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"))
            return;
        // Chunk sizes are hexadecimal: "1000" announces 0x1000, that is 4096 bytes, which is the
        // length of the string that follows.
        const std::string chunk = "1000\r\n" + std::string(0x1000, '<') + "\r\n";
        // The closing chunk of size zero is never sent, so the answer cannot end by itself. The
        // loop ends when a write fails, as it does once the client has dropped the connection, or
        // when the server is being stopped.
        while (!self.Stopping() && RawServer::Write(s, chunk)) {
        }
    });
    // A chunked body declares no length: the limit is counted as it arrives,
    // the one set and the default alike (well below the 500 MB at which the
    // service's memory watchdog restarts it).
    const std::pair<std::uint64_t, const char*> cases[] = {{1024 * 1024, "(1 MB)"}, {0, "(64 MB)"}};
    // A limit of 0 in the table means that the setter is not called and the client keeps its
    // default. The second text is the limit as the message must print it: 1,048,576 bytes read as
    // "(1 MB)".
    for (const auto& [limit, named] : cases) {
        SCOPED_TRACE(named);
        net::HttpClient client;
        if (limit > 0) client.SetMaxResponseSize(limit);
        try {
            client.Get(server.Url("/api/orders"));
            ADD_FAILURE() << "no failure";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.GetCause(), net::HttpError::Cause::TooLarge);
            EXPECT_THAT(e.Message(), HasSubstr(named));
        }
    }
    EXPECT_EQ(net::HttpClient::kDefaultMaxResponseSize, 64ull * 1024 * 1024);
}

// --- a server that does not answer ---------------------------------------------------

TEST(HttpAnswerTimeout, ASilentServerEndsTheRequestAndIsReported) {
    // The lock, the condition and the flag are declared before the server because its handler uses
    // them by reference: locals are destroyed in reverse order, so the server goes first.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    RecordingServer server([&](const Request&) {
        std::unique_lock lock(m);
        // The wait has no time limit of its own, so the client's one second is what ends the
        // request.
        cv.wait(lock, [&] { return release; });
        return Reply(200);
    });
    net::HttpClient client;
    client.SetCredentials("CLAVE", "", net::AuthMode::Preemptive);
    client.SetAnswerTimeout(1);
    std::vector<std::string> reported;
    client.SetOnAnswerTimeout([&](const std::string& message) { reported.push_back(message); });
    // The port differs from run to run, so the expected texts are built from the server's own.
    const std::string host = "127.0.0.1:" + std::to_string(server.Server().Port());
    try {
        client.Get(server.Url("/api/orders/?display=full&ws_key=CLAVE"));
        ADD_FAILURE() << "no time-out";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.GetCause(), net::HttpError::Cause::Timeout);
        // The whole text is compared, so the number in it must be the one given to
        // SetAnswerTimeout.
        EXPECT_EQ(e.Message(), "Tiempo de espera agotado en la comunicación con " + host + ": sin respuesta en 1 segundos");
    }
    ASSERT_EQ(reported.size(), 1u);
    // The report tells more than the exception: it adds the method and the path. CLAVE is both the
    // user name and the value of ws_key, so its absence covers both places.
    EXPECT_THAT(reported[0], HasSubstr("GET http://" + host + "/api/orders/"));
    EXPECT_THAT(reported[0], Not(HasSubstr("CLAVE")));
    {
        std::lock_guard lock(m);
        // The flag changes under the mutex the handler waits with; otherwise the change could fall
        // between its check and its sleep, and the wake-up would be lost.
        release = true;
    }
    cv.notify_all();

    // Once the server answers again the same client reads.
    EXPECT_EQ(client.Get(server.Url("/")).status, 200);
    // An answered request adds no report, and the one that timed out is not reported a second
    // time.
    EXPECT_EQ(reported.size(), 1u);
}

// --- the program stops while a request is under way ---------------------------------

TEST(HttpAnswerStop, RaisingTheStopEndsARequestInFlight) {
    struct Case {
        const char* name;
        const char* answered;  // what the server sends before it falls silent
    };
    // The second answer promises 1000 bytes and sends 8, so the client has a status and headers
    // but must go on waiting for the other 992. The stop has to work in both phases of a transfer.
    const Case cases[] = {
        {"no answer", ""},
        {"answer stalled in the middle",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n[{\"id\":1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written by the server's thread and read by the stopper's, hence atomic.
        std::atomic<bool> received{false};
        RawServer server([&](int s, const RawServer& self) {
            RawServer::ReadHead(s);
            RawServer::Write(s, c.answered);
            // Set after the write, so the stop cannot be raised before the partial answer has been
            // sent.
            received = true;
            while (!self.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        auto stop = std::make_shared<net::TransferStop>();
        net::HttpClient client;
        client.SetStop(stop);
        // Only so that a client deaf to the stop fails instead of hanging.
        client.SetAnswerTimeout(60);
        std::thread stopper([&] {
            while (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Gives the client time to take in what was sent and settle into waiting, so that the
            // stop meets a transfer in progress.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop->Raise();
        });
        const auto start = std::chrono::steady_clock::now();
        try {
            client.Put(server.Url("/wp-json/wc/v3/products/7"), "{}", "application/json");
            ADD_FAILURE() << "no failure";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.GetCause(), net::HttpError::Cause::Stopped);
            // Zero even where the line "200 OK" had already arrived: a cut answer does not count
            // as an answer.
            EXPECT_EQ(e.Status(), 0);
            EXPECT_THAT(e.Message(), HasSubstr("interrumpida: el programa se está deteniendo"));
        }
        // The thread uses this round's locals by reference and must end before they go out of
        // scope.
        stopper.join();
        // Far below the 60 seconds of the answer time-out, so a pass within this bound comes from
        // the stop.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

TEST(HttpAnswerStop, ARaisedStopSendsNothingUntilLowered) {
    RecordingServer server;
    auto stop = std::make_shared<net::TransferStop>();
    // Raised before the client receives it: the stop is a lasting state that the client looks at,
    // not a signal that is missed when nothing is running.
    stop->Raise();
    net::HttpClient client;
    client.SetStop(stop);
    try {
        client.Post(server.Url("/api/orders"), "<prestashop/>", "text/xml");
        ADD_FAILURE() << "sent";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.GetCause(), net::HttpError::Cause::Stopped);
    }
    // The refusal comes before any request reaches the server, so a POST is not left half done
    // there.
    EXPECT_EQ(server.Count(), 0u);
    stop->Lower();
    // Lowering the shared object is enough; the client needs no new SetStop.
    EXPECT_EQ(client.Get(server.Url("/")).status, 200);
    // Another client, without the stop, is not concerned.
    stop->Raise();
    net::HttpClient other;
    EXPECT_EQ(other.Get(server.Url("/")).status, 200);
}

// --- compression and character sets ---------------------------------------------------

TEST(HttpAnswerBody, CompressedAnswersAreAskedForAndDecoded) {
    // The letter outside ASCII shows that decoding leaves the UTF-8 bytes as they were.
    const std::string xml = "<prestashop>" + std::string(5000, ' ') + "<ok>Logroño</ok></prestashop>";
    const std::pair<const char*, Encoding> cases[] = {{"gzip", Encoding::Gzip}, {"deflate", Encoding::Deflate}};
    for (const auto& [name, encoding] : cases) {
        SCOPED_TRACE(name);
        // The init-captures copy the two names because a lambda could not capture structured
        // bindings directly before C++20.
        RecordingServer server([&, encoding = encoding, name = name](const Request&) {
            net::Headers h;
            h.Add("Content-Encoding", name);
            return Reply(200, Compress(xml, encoding), h);
        });
        net::HttpClient client;
        EXPECT_EQ(client.Get(server.Url("/api/products?display=full")).body, xml);
        // A server compresses only for a client that offers it, so the request must name both
        // encodings that the client can decode.
        const std::string accepted = server.Requests().at(0).headers.Get("Accept-Encoding");
        EXPECT_THAT(accepted, HasSubstr("gzip"));
        EXPECT_THAT(accepted, HasSubstr("deflate"));
    }
}

TEST(HttpAnswerBody, TextInADeclaredCharacterSetArrivesAsUtf8) {
    struct Case {
        std::string contentType;
        std::string body;
        std::string expected;
    };
    // The same sign has different bytes in different sets: the euro is 0x80 in windows-1252 and
    // 0xA4 in ISO-8859-15. The "e" of "Ibáñez" is written \x65 because a plain e after \xF1 would
    // be read as one more hexadecimal digit. Without a declared set, or with an unknown one, the
    // bytes pass unchanged, as the image must.
    const Case cases[] = {
        {"text/xml; charset=ISO-8859-1", "<city>Logro\xF1o</city>", "<city>Logroño</city>"},
        {"application/json;charset=\"iso-8859-1\"", "{\"n\":\"Ib\xE1\xF1\x65z\"}", "{\"n\":\"Ibáñez\"}"},
        {"text/html; charset=windows-1252", "\x80 10", "€ 10"},
        {"text/plain; charset=ISO-8859-15", "\xA4 10", "€ 10"},
        {"text/xml; charset=utf-8", "Logroño", "Logroño"},
        {"text/xml", "Logroño", "Logroño"},
        {"image/jpeg", "\xFF\xD8\xFF\xE0", "\xFF\xD8\xFF\xE0"},
        {"text/plain; charset=x-desconocido", "a\xF1", "a\xF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        RecordingServer server([&](const Request&) {
            Response r = Reply(200, c.body);
            r.contentType = c.contentType;
            return r;
        });
        net::HttpClient client;
        EXPECT_EQ(client.Get(server.Url("/")).body, c.expected);
    }
}

// --- redirects to HTTPS ---------------------------------------------------------------

TEST(HttpAnswerRedirect, CredentialsFollowTheSameOriginAndItsUpgradeOnly) {
    struct Case {
        const char* from;
        const char* to;
        bool follow;
    };
    // An upgrade counts as the same origin when the host is equal, ignoring case, and the ports
    // are either the default pair or the same number. So 8080 to 443 fails, and so does 80 to
    // 8443; a subdomain is another host.
    const Case cases[] = {
        {"http://shop.example/api/", "http://shop.example/api/x", true},
        {"http://shop.example/api/", "https://shop.example/api/", true},      // 80 -> 443
        {"http://shop.example:80/a", "https://shop.example:443/a", true},
        {"http://shop.example:8080/a", "https://shop.example:8080/a", true},  // same port number
        {"http://SHOP.example/a", "https://shop.example/a", true},
        {"http://shop.example:8080/a", "https://shop.example/a", false},
        {"http://shop.example/a", "https://shop.example:8443/a", false},
        {"http://shop.example/a", "https://www.shop.example/a", false},
        {"https://shop.example/a", "http://shop.example/a", false},           // never downwards
        {"http://shop.example/a", "http://shop.example:8080/a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::HttpClient::SameOriginOrUpgrade(c.from, c.to), c.follow) << c.from << " -> " << c.to;
}

TEST(HttpAnswerRedirect, AnUpgradeOnAnotherPortPairGetsNoCredentials) {
    // Two servers cannot share a port here, so the upgrade lands on another
    // port: not the same origin, no credentials.
    TestPki pki;
    net::HttpServer::Options tls;
    tls.certFile = pki.serverCert;
    tls.keyFile = pki.serverKey;
    RecordingServer secure({}, tls);
    RecordingServer plain(RedirectTo(secure.Url("/api/x"), 301));
    net::HttpClient client;
    // The certificate is signed by the test's own authority, which the client has to be told about
    // before it can verify the server.
    client.SetCaFile(pki.caCert);
    client.SetCredentials("CLAVE", "", net::AuthMode::Preemptive);
    EXPECT_EQ(client.Get(plain.Url("/api/x")).status, 200);
    ASSERT_EQ(secure.Count(), 1u);
    // Preemptive credentials go out without being asked for, so their absence here means that the
    // client dropped them on the way.
    EXPECT_FALSE(secure.Requests()[0].headers.Has("Authorization"));
}

TEST(HttpAnswerRedirect, AnHttpsRequestIsNeverRedirectedToPlainHttp) {
    TestPki pki;
    net::HttpServer::Options tls;
    tls.certFile = pki.serverCert;
    tls.keyFile = pki.serverKey;
    struct Case {
        int status;
        net::Method method;
    };
    // The table mixes statuses that keep the method with ones that may change it; the refusal must
    // not depend on either.
    const Case cases[] = {{301, net::Method::Get}, {302, net::Method::Get}, {307, net::Method::Post},
                          {308, net::Method::Put}, {302, net::Method::Delete}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + net::MethodName(c.method));
        // Built first because the secure server needs its address for the redirect.
        RecordingServer plain;
        RecordingServer secure(RedirectTo(plain.Url("/wp-json/wc/v3/orders/7"), c.status), tls);
        net::HttpClient client;
        client.SetCaFile(pki.caCert);
        client.SetCredentials("ck_CLAVE", "cs_SECRETO", net::AuthMode::Preemptive);
        try {
            client.Send({c.method, secure.Url("/wp-json/wc/v3/orders/7?consumer_key=ck_CLAVE"), {}, "{\"status\":\"completed\"}",
                         "application/json"});
            ADD_FAILURE() << "followed";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.Status(), 0);
            EXPECT_THAT(e.Message(), HasSubstr("redirige de https a una dirección sin cifrar"));
            // CLAVE is part of the user name and of the query, so neither may show in the message.
            EXPECT_THAT(e.Message(), Not(HasSubstr("CLAVE")));
        }
        EXPECT_EQ(secure.Count(), 1u);
        // The redirect is refused before anything is sent, so neither the address nor the body
        // travels unencrypted.
        EXPECT_EQ(plain.Count(), 0u);
    }
    // Within https a redirect is still followed.
    RecordingServer target({}, tls);
    RecordingServer secure(RedirectTo(target.Url("/api/x"), 301), tls);
    net::HttpClient client;
    client.SetCaFile(pki.caCert);
    // The refusal concerns the loss of encryption alone: another https port is still a permitted
    // target.
    EXPECT_EQ(client.Get(secure.Url("/api/x")).status, 200);
    EXPECT_EQ(target.Count(), 1u);
}

// --- messages ---------------------------------------------------------------------------

TEST(HttpAnswerMessages, CredentialsAreMaskedAsWholeWordsOnly) {
    // Starting and stopping a server yields an address on which nothing listens any more, so that
    // the connection is refused.
    net::HttpServer closed([](const Request&) { return Response{}; });
    closed.Start();
    const std::string url = closed.BaseUrl() + "/api/orders";
    closed.Stop();
    net::HttpClient client;
    // A user of one letter and a password that is a letter too: the words of
    // the message stay whole.
    client.SetCredentials("u", "o", net::AuthMode::Preemptive);
    try {
        client.Get(url);
        ADD_FAILURE() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("No se puede conectar con"));
        EXPECT_THAT(e.Message(), HasSubstr("connect"));
        // Masking single letters wherever they occur would turn "conectar" into "c***nectar" and
        // spoil the message without hiding anything.
        EXPECT_THAT(e.Message(), Not(HasSubstr("***")));
    }
}

}  // namespace
