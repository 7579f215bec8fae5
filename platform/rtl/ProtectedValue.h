#pragma once
// Credentials kept in the settings file (web-service keys, secrets, mail,
// dynamic-DNS and database passwords) are stored protected: AES-256-GCM
// under a key file that only the service account and the administrators'
// group can read, the result marked by a prefix. Values written by earlier
// versions, plain or UU-encoded, are still read.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace rtl {

class IniFile;

class ValueProtector {
public:
    // keyFile: the key (32 random bytes), created by the first Protect when
    // missing, with mode 0640 so that the folder's group can read it. A key
    // file that others may write or read (group- or world-writable,
    // world-readable) is refused.
    //
    // valuesStored: tells whether the settings already hold protected
    // values. A missing key is then never replaced by a new one (the stored
    // values could never be read again): Protect throws instead.
    using ValuesStored = std::function<bool()>;
    explicit ValueProtector(std::string keyFile, ValuesStored valuesStored = {});
    ValueProtector(const ValueProtector&) = delete;
    ValueProtector& operator=(const ValueProtector&) = delete;

    const std::string& KeyFile() const { return keyFile_; }

    // Mark of a protected value: the prefix followed by Base64 of nonce,
    // cipher text and tag.
    static constexpr const char* kPrefix = "{AES256GCM}";
    static bool IsProtected(std::string_view stored);
    // Whether any value of the settings file is a protected one.
    static bool HoldsProtectedValues(const IniFile& settings);

    // Throws rtl::Exception when the key file can be neither read nor
    // created, is refused, or is missing while protected values are stored.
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
    const ValuesStored valuesStored_;
    std::mutex mutex_;
    std::string key_;
};

}  // namespace rtl
