#pragma once
// A throw-away certificate authority made at test time, for HTTPS servers
// of the tests (the stand-in shops included).
#include <string>

namespace testsupport {

// A CA and certificates it signed, written as PEM files to a fresh folder
// that is removed again when the object goes.
struct TestPki {
    TestPki();
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;
    std::string dir;
    std::string caCert;          // the CA's certificate
    std::string serverCert;      // for 127.0.0.1 and localhost
    std::string serverKey;
    std::string otherHostCert;   // for "other.invalid" only
    std::string otherHostKey;
};

}  // namespace testsupport
