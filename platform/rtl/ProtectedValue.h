#pragma once
// Credentials kept in the settings file (web-service keys, secrets, mail,
// dynamic-DNS and database passwords) are stored protected: AES-256-GCM
// under a key file that only the service account and the administrators'
// group can read, the result marked by a prefix. Values written by earlier
// versions, plain or UU-encoded, are still read.
#include <mutex>
#include <string>
#include <string_view>

namespace rtl {

class ValueProtector {
public:
    // keyFile: the key (32 random bytes), created by the first Protect when
    // missing, with mode 0640 so that the folder's group can read it.
    explicit ValueProtector(std::string keyFile);
    ValueProtector(const ValueProtector&) = delete;
    ValueProtector& operator=(const ValueProtector&) = delete;

    const std::string& KeyFile() const { return keyFile_; }

    // Mark of a protected value: the prefix followed by Base64 of nonce,
    // cipher text and tag.
    static constexpr const char* kPrefix = "{AES256GCM}";
    static bool IsProtected(std::string_view stored);

    // Throws rtl::Exception when the key file can be neither read nor
    // created.
    std::string Protect(std::string_view plain);

    // How a value that is not protected was written by earlier versions.
    enum class Legacy {
        Plain,      // as it stands
        UUEncoded,  // uuencoded (mail and dynamic-DNS passwords); a value that
                    // does not decode is taken as it stands
    };
    // A protected value is decrypted; it throws rtl::Exception when the key
    // file is missing or unreadable, or the value was not made with this key
    // or has been altered. Other values are read as `legacy` says.
    std::string Unprotect(std::string_view stored, Legacy legacy = Legacy::Plain);

private:
    const std::string& Key(bool create);

    const std::string keyFile_;
    std::mutex mutex_;
    std::string key_;
};

}  // namespace rtl
