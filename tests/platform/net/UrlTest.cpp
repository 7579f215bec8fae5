#include "platform/net/Headers.h"
#include "platform/net/Url.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    std::string in;
    std::string out;
};

TEST(UrlEncode, EncodesEveryReservedByte) {
    const EncodeCase cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b"},
        {"a&b=c", "a%26b%3Dc"},
        {"[1,50000000]", "%5B1%2C50000000%5D"},
        {"ñ", "%C3%B1"},
        {"+/?#%@:;", "%2B%2F%3F%23%25%40%3A%3B"},
        {std::string("\x00\xff", 2), "%00%FF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(net::UrlEncode(c.in), c.out) << c.in;
}

TEST(UrlDecode, UndoesEncodingAndLeavesBadEscapes) {
    EXPECT_EQ(net::UrlDecode("%5Bid%5d%C3%B1"), "[id]ñ");
    EXPECT_EQ(net::UrlDecode("100%"), "100%");
    EXPECT_EQ(net::UrlDecode("%4"), "%4");
    EXPECT_EQ(net::UrlDecode("%zz%41"), "%zzA");
    EXPECT_EQ(net::UrlDecode("a+b"), "a+b");
    EXPECT_EQ(net::UrlDecode("a+b%2B", true), "a b+");
    const std::string all = "a&b=c d ñ[1,2]%+/?#";
    EXPECT_EQ(net::UrlDecode(net::UrlEncode(all)), all);
}

TEST(Url, KeepsBaseAndPathAndEncodesQuery) {
    EXPECT_EQ(net::Url("https://shop.test", "/api/orders/").Query("display", "full").Str(),
              "https://shop.test/api/orders/?display=full");
    EXPECT_EQ(net::Url("", "/api/").Str(), "/api/");  // empty base stays empty
    EXPECT_EQ(net::Url("http://h/").Path("/api").Str(), "http://h//api");
    EXPECT_EQ(net::Url("http://h/a?x=1").Query("y", "a b").Str(), "http://h/a?x=1&y=a%20b");
    EXPECT_EQ(net::Url("http://h/a?").Query("y", "2").Str(), "http://h/a?y=2");
    EXPECT_EQ(net::Url("http://h/a?x=1&").Query("y", "2").Str(), "http://h/a?x=1&y=2");
    EXPECT_EQ(net::Url("http://h/p").Query("filter[id]", "[1,5]").Query("k", "&=").Str(),
              "http://h/p?filter%5Bid%5D=%5B1%2C5%5D&k=%26%3D");
}

TEST(BasicAuthHeader, EncodesUserColonPassword) {
    EXPECT_EQ(net::BasicAuthHeader("ABC123", ""), "Basic QUJDMTIzOg==");
    EXPECT_EQ(net::BasicAuthHeader("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(net::BasicAuthHeader("", ""), "Basic Og==");
}

TEST(RedactUrl, DropsCredentialsQueryAndFragment) {
    const EncodeCase cases[] = {
        {"https://user:pass@shop.test:8443/api/x?ws_key=K", "https://shop.test:8443/api/x"},
        {"http://key@shop.test/api", "http://shop.test/api"},
        {"http://shop.test/api/a@b", "http://shop.test/api/a@b"},
        {"http://shop.test/api?mail=a@b.c", "http://shop.test/api"},
        {"http://u:p@h", "http://h"},
        {"/api/orders?ws_key=K#f", "/api/orders"},
    };
    for (const auto& c : cases) EXPECT_EQ(net::RedactUrl(c.in), c.out) << c.in;
}

TEST(Headers, LooksUpWithoutCaseAndKeepsRepeatedFields) {
    net::Headers h;
    h.Add("Set-Cookie", "a=1");
    h.Add("X-WP-TotalPages", "3");
    h.Add("set-cookie", "b=2");
    EXPECT_EQ(h.Get("x-wp-totalpages"), "3");
    EXPECT_EQ(h.Get("SET-COOKIE"), "a=1");
    EXPECT_EQ(h.GetAll("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_TRUE(h.Has("x-WP-totalPAGES"));
    EXPECT_EQ(h.Get("Missing"), "");
    EXPECT_TRUE(h.GetAll("Missing").empty());

    h.Set("SET-COOKIE", "c=3");
    EXPECT_EQ(h.GetAll("set-cookie"), (std::vector<std::string>{"c=3"}));
    h.Remove("x-wp-totalpages");
    EXPECT_FALSE(h.Has("X-WP-TotalPages"));
    EXPECT_EQ(h.Size(), 1u);
}

}  // namespace

TEST(QuotedString, QuotesAndEscapesAParameterValue) {
    const EncodeCase cases[] = {
        {"foto.jpg", "\"foto.jpg\""},
        {"foto 1;a.jpg", "\"foto 1;a.jpg\""},
        {"di \"hola\".png", "\"di \\\"hola\\\".png\""},
        {"a\\b.jpg", "\"a\\\\b.jpg\""},
        {"a\r\nX-Otra: 1.jpg", "\"a  X-Otra: 1.jpg\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(net::QuotedString(c.in), c.out) << c.in;
}
