// Random and mutated request bytes against the real server: valid requests
// in every framing (content length, chunked with extensions and trailers,
// pipelined), cut, spliced, repeated, with oversized fields and garbage.
// Each connection is answered or closed, never left hanging, and the server
// answers a plain request after every seed. A few seeds run by default;
// HTTP_FUZZ_SEEDS=N runs N. A failing case prints its seed and the recipe
// of its bytes.
#include "NetTestSupport.h"
#include "RawPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace nettest;

namespace fuzz_test {

using namespace std::chrono_literals;

// Bytes of one connection and how they were made.
struct Sample {
    std::string bytes;
    // Steps follow the order of creation, with one quirk: the notes Head adds for large fields,
    // "close" or "expect 100-continue" come after the line of their request, except for a chunked
    // one, whose own line is pushed last.
    std::vector<std::string> recipe;
};

// Builds the bytes of one connection after another from a single random engine, noting each choice
// in the sample's recipe. Every helper draws from that engine, so one draw added, removed or moved
// changes all that follows it, and a seed noted earlier then stands for other bytes.
class Maker {
public:
    explicit Maker(std::uint64_t seed) : random_(seed) {}

    Sample Connection() {
        Sample s;
        const int pieces = Pick(1, 4);
        for (int i = 0; i < pieces; ++i) Append(s, Request(s.recipe));
        // The change is made to the joined bytes of all pieces, so a cut or splice can cross from
        // one request into the next. The other 40 % go out as built.
        if (Chance(60)) Mutate(s);
        return s;
    }

private:
    // Both ends are included, and low must not exceed high.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // Pick gives 1 to 100, so Chance(5) holds for 1 to 5, five values in a hundred.
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    std::string Token(int low, int high) {
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789-";
        std::string t;
        // The 37 characters have the indexes 0 to 36; a higher bound would reach the string's
        // closing NUL.
        for (int n = Pick(low, high); n > 0; --n) t += kChars[Pick(0, 36)];
        return t;
    }
    std::string Bytes(int n) {
        std::string b;
        for (; n > 0; --n) b += static_cast<char>(Pick(0, 255));
        return b;
    }
    // A size: mostly small, now and then beyond the server's limits.
    int Size(int small, int large) { return Chance(85) ? Pick(0, small) : Pick(small, large); }
    static void Append(Sample& s, const std::string& bytes) { s.bytes += bytes; }

    // Returns the request line and fields without the blank line that ends a head, so that the
    // caller can still add its framing fields.
    std::string Head(const std::string& method, std::vector<std::string>& recipe) {
        std::string head = method + " /" + Token(0, 12) + (Chance(30) ? "?" + Token(1, 8) + "=" + Token(0, 8) : "") +
                           " HTTP/1." + (Chance(90) ? "1" : "0") + "\r\nHost: a\r\n";
        const int fields = Pick(0, 5);
        for (int i = 0; i < fields; ++i) {
            const int size = Size(40, 70000);
            head += "X-" + Token(1, 10) + ": " + std::string(static_cast<std::size_t>(size), 'v') + "\r\n";
            if (size > 40) recipe.push_back("field of " + std::to_string(size));
        }
        if (Chance(10)) {
            head += "Connection: close\r\n";
            recipe.push_back("close");
        }
        if (Chance(5)) {
            head += "Expect: 100-continue\r\n";
            recipe.push_back("expect 100-continue");
        }
        return head;
    }

    // Makes one piece of a connection, each of the five kinds equally likely. Pieces are simply
    // joined, so whatever one leaves unread stands where the next request should begin.
    std::string Request(std::vector<std::string>& recipe) {
        switch (Pick(0, 4)) {
        case 0: {
            recipe.push_back("GET");
            return Head("GET", recipe) + "\r\n";
        }
        case 1: {
            const int size = Size(2000, 20000);
            // One time in ten the length is drawn anew. Announcing more than the body makes the
            // server count following pieces as body or run out of bytes; announcing less leaves
            // the rest of the body in the next request's place.
            const int announced = Chance(90) ? size : Size(2000, 100000000);
            recipe.push_back("POST content-length " + std::to_string(announced) + " body " + std::to_string(size));
            return Head("POST", recipe) + "Content-Length: " + std::to_string(announced) + "\r\n\r\n" +
                   std::string(static_cast<std::size_t>(size), 'b');
        }
        case 2: {
            std::ostringstream r;
            std::string text = Head("POST", recipe) + "Transfer-Encoding: chunked\r\n\r\n";
            const int chunks = Pick(0, 6);
            r << "POST chunked:";
            for (int i = 0; i < chunks; ++i) {
                // A size of 0 is possible: its line is then the last chunk and the empty line
                // after it ends the request, so the chunks that follow are read as a new request.
                const int size = Size(500, 12000);
                std::string ext;
                if (Chance(30)) ext = ";" + Token(1, 6) + (Chance(50) ? "=" + Token(1, 6) : "");
                // This and the next line replace an extension chosen before them, so a chunk
                // carries one at most.
                if (Chance(5)) ext = ";e=" + std::string(static_cast<std::size_t>(Pick(1000, 200000)), 'e');
                if (Chance(5)) ext = ";q=\"" + Token(0, 20) + "\"";
                r << " " << size << (ext.empty() ? "" : " ext " + std::to_string(ext.size()));
                std::ostringstream hex;
                // Chunk sizes travel in hexadecimal while the recipe shows decimal: 500 is sent as
                // 1f4.
                hex << std::hex << size;
                text += hex.str() + ext + "\r\n" + std::string(static_cast<std::size_t>(size), 'c') + "\r\n";
            }
            // The last chunk may be written 0, 00 or 000, all of them a size of zero.
            text += std::string(static_cast<std::size_t>(Pick(1, 3)), '0') + "\r\n";
            const int trailers = Chance(60) ? 0 : Pick(1, 4);
            for (int i = 0; i < trailers; ++i) {
                const int size = Chance(90) ? Pick(0, 40) : Pick(60000, 70000);
                r << " trailer " << size;
                text += "T-" + Token(1, 6) + ": " + std::string(static_cast<std::size_t>(size), 't') + "\r\n";
            }
            if (Chance(5)) {
                // At five bytes a line this makes 5,000 to 200,000 bytes of trailers, large by
                // their number and not by any single field.
                const int tiny = Pick(1000, 40000);
                r << " tiny trailers " << tiny;
                for (int i = 0; i < tiny; ++i) text += "a:b\r\n";
            }
            recipe.push_back(r.str());
            return text + "\r\n";
        }
        case 3: {
            const int n = Pick(1, 300);
            recipe.push_back("garbage " + std::to_string(n));
            return Bytes(n);
        }
        default: {
            // A valid request with a line whose form is wrong.
            const char* const kBroken[] = {"Content-Length: -1\r\n", "Content-Length: 1x\r\n",
                                           "Transfer-Encoding: gzip, chunked, x\r\n", "NoColonHere\r\n",
                                           "Content-Length: 2\r\nContent-Length: 3\r\n", " folded\r\n"};
            const int which = Pick(0, 5);
            recipe.push_back(std::string("broken: ") + kBroken[which]);
            // The two bytes at the end are a body that fits the first of the two conflicting
            // lengths; under a line that gives no length they are stray bytes after the head.
            return Head("POST", recipe) + kBroken[which] + "\r\nab";
        }
        }
    }

    // Applies exactly one of five changes and records its positions, which refer to the bytes as
    // they were before it.
    void Mutate(Sample& s) {
        if (s.bytes.empty()) return;
        // The position may equal the size, meaning the end: resize, substr and insert accept that,
        // and only the flips below, which index a byte, have to clamp it.
        const auto at = [&] { return static_cast<std::size_t>(Pick(0, static_cast<int>(s.bytes.size()))); };
        switch (Pick(0, 4)) {
        case 0: {
            const auto cut = at();
            s.recipe.push_back("cut at " + std::to_string(cut));
            s.bytes.resize(cut);
            break;
        }
        case 1: {
            const auto from = at();
            const auto to = at();
            s.recipe.push_back("splice " + std::to_string(from) + " onto " + std::to_string(to));
            // With "abcdef", from 2 and to 4 give "abcdcdef", a part repeated; from 4 and to 2
            // give "abef", a part lost.
            s.bytes = s.bytes.substr(0, to) + s.bytes.substr(from);
            break;
        }
        case 2: {
            const int times = Pick(2, 5);
            s.recipe.push_back("repeat x" + std::to_string(times));
            const std::string once = s.bytes;
            for (int i = 1; i < times; ++i) s.bytes += once;
            break;
        }
        case 3: {
            const int flips = Pick(1, 8);
            s.recipe.push_back("flip " + std::to_string(flips) + " bytes");
            for (int i = 0; i < flips; ++i)
                s.bytes[std::min(at(), s.bytes.size() - 1)] = static_cast<char>(Pick(0, 255));
            break;
        }
        default: {
            const auto where = at();
            const int n = Pick(1, 40);
            s.recipe.push_back("insert " + std::to_string(n) + " garbage at " + std::to_string(where));
            s.bytes.insert(where, Bytes(n));
            break;
        }
        }
    }

    std::mt19937_64 random_;
};

std::string Recipe(const Sample& s) {
    std::string r;
    for (const auto& step : s.recipe) r += "  " + step + "\n";
    return r;
}

// Unset, zero, negative or non-numeric values all give the default of 4.
int Seeds() {
    const char* v = std::getenv("HTTP_FUZZ_SEEDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 4;
}

TEST(HttpServerFuzz, EveryConnectionIsAnsweredOrClosed) {
    net::HttpServer::Options o;
    // Bodies reach 20,000 bytes and single chunks 12,000, so this limit puts some requests within
    // it and others beyond.
    o.bodyLimit = 8192;
    // This time and the head's are far below the 30 s each connection is given to end, so running
    // into one of them does not count as hanging.
    o.idleTimeoutSeconds = 5;
    o.headTimeout = 3s;
    RecordingServer server([](const Request& r) { return Reply(200, std::to_string(r.body.size())); }, o);
    const auto port = server.Server().Port();
    const int seeds = Seeds();
    for (int seed = 1; seed <= seeds; ++seed) {
        // A fresh Maker for each seed makes its bytes independent of how many seeds run. Within a
        // seed the 16 connections share it, so connection 7 comes out the same only after 0 to 6
        // have been made.
        Maker maker(static_cast<std::uint64_t>(seed));
        for (int c = 0; c < 16; ++c) {
            const Sample sample = maker.Connection();
            RawPeer peer(port, false);
            // The server may close before taking it all: what is left is not sent.
            peer.Send(sample.bytes);
            peer.EndSending();
            bool closed = false;
            const std::string answer = peer.ReadAll(&closed, 30s);
            // No answer at all is accepted as long as the connection closes, since a sample may be
            // cut to nothing. Only the start of what came back is checked, not the later answers
            // to pipelined requests.
            const bool answeredOrNothing = answer.empty() || answer.rfind("HTTP/1.", 0) == 0;
            if (!closed || !answeredOrNothing) {
                ADD_FAILURE() << "seed " << seed << ", connection " << c << ": "
                              << (closed ? "an answer that is not HTTP" : "neither answered nor closed") << "\n"
                              << Recipe(sample) << "answer: " << answer.substr(0, 200);
                // Stops at the first failure, so the recipe printed is that of the first bad
                // connection.
                return;
            }
        }
        RawPeer plain(port, false);
        // Asking for the close lets ReadAll end with the answer instead of waiting on a kept
        // connection.
        plain.Send("GET /alive HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        const std::string alive = plain.ReadAll();
        ASSERT_EQ(alive.rfind("HTTP/1.1 200 ", 0), 0u) << "seed " << seed << ": the server no longer answers";
    }
}

}  // namespace fuzz_test
