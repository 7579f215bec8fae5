/*
 * Encrypts single setting values with AES-256-GCM and reads them back, under a key kept in a file.
 * Protect and Unprotect both obtain the key through Key, which reads the file once, caches it
 * under the mutex and, for Protect only, may create it. A stored value is the prefix plus Base64
 * of nonce, cipher text and tag, in that order, and Unprotect takes it apart by the same fixed
 * sizes. Failures are reported as Exception, so a value is never returned half processed.
 */
#include "platform/rtl/ProtectedValue.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

namespace rtl {

namespace {

// Sizes in bytes. Changing any of them makes existing key files or stored values unreadable.
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// ctx is null when the allocation fails. Users test it first in their chain of calls, and
// EVP_CIPHER_CTX_free accepts null.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// The key only means something while nobody else can read or replace it.
void CheckKeyFileMode(const std::string& path, int fd) {
    // Checks the open descriptor rather than the path, so the file examined is the same one that
    // is read afterwards.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first because close may change errno.
        const int err = errno;
        ::close(fd);
        throw Exception("No se puede leer el fichero de clave " + path + ": " + std::strerror(err));
    }
    // Group read is left out of the mask on purpose: 0640 passes, while 0644 fails on the last
    // digit and 0660 on group write.
    const mode_t open = st.st_mode & (S_IWGRP | S_IWOTH | S_IROTH);
    if (!S_ISREG(st.st_mode) || open != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw Exception("El fichero de clave " + path + " no es seguro (permisos " + mode +
                        "): solo su dueño puede escribirlo y solo el dueño y su grupo leerlo. Corríjalo con "
                        "\"chmod 640 " + path + "\"");
    }
}

// Returns false only when the file cannot be opened, with the cause in err; a refused mode throws.
// A true result does not promise a valid key: a failed or early end of reading gives a short one,
// which Key rejects by its length.
bool ReadKeyFile(const std::string& path, std::string& key, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    CheckKeyFileMode(path, fd);
    // One byte more than a key, so that a longer file yields 33 bytes and is rejected instead of
    // being silently cut to 32.
    key.assign(kKeySize + 1, '\0');
    size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    key.resize(got);
    err = 0;
    return true;
}

// write may take only part of the data or be interrupted by a signal, so it is repeated from the
// first byte not yet written.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ValueProtector::ValueProtector(std::string keyFile, ValuesStored valuesStored)
    : keyFile_(std::move(keyFile)), valuesStored_(std::move(valuesStored)) {}

// A value shorter than the prefix compares unequal. What follows the prefix is not examined here.
bool ValueProtector::IsProtected(std::string_view stored) {
    const std::string_view prefix(kPrefix);
    return stored.substr(0, prefix.size()) == prefix;
}

bool ValueProtector::HoldsProtectedValues(const IniFile& settings) {
    for (const std::string& section : settings.ReadSections())
        for (const auto& kv : settings.ReadSectionValues(section))
            if (IsProtected(kv.second)) return true;
    return false;
}

// The caller must hold mutex_, which guards key_. valuesStored_ runs under that lock too, so it
// must not call Protect or Unprotect on this object: the mutex is not recursive.
const std::string& ValueProtector::Key(bool create) {
    if (!key_.empty()) return key_;
    std::string key;
    int err = 0;
    if (!ReadKeyFile(keyFile_, key, err)) {
        if (err == ENOENT && !create)
            throw Exception("Falta el fichero de clave " + keyFile_ + ": el valor protegido no se puede leer");
        if (err != ENOENT)
            throw Exception("No se puede leer el fichero de clave " + keyFile_ + ": " + std::strerror(err));
        if (valuesStored_ && valuesStored_())
            throw Exception("Falta el fichero de clave " + keyFile_ +
                            " y los ajustes guardan valores protegidos con ella: no se crea una clave nueva, "
                            "que dejaría esos valores ilegibles para siempre. Restaure el fichero de clave.");
        // A new key goes to a private temporary file that is linked into
        // place only when complete; a program that creates it at the same
        // moment loses the race and reads the winner's key.
        std::string fresh(kKeySize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), static_cast<int>(kKeySize)) != 1)
            throw Exception("No se puede generar la clave de " + keyFile_);
        // Placed beside the key file because link works only within one file system. mkostemp
        // replaces the six X in the string itself.
        std::string tmp = keyFile_ + ".nuevaXXXXXX";
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0)
            throw Exception("No se puede crear el fichero de clave " + keyFile_ + ": " + std::strerror(errno));
        // mkostemp creates the file with mode 0600; fchmod widens it regardless of the umask.
        // fsync comes before the link so that the final name does not appear ahead of its contents
        // on disk.
        const bool written = ::fchmod(fd, 0640) == 0 && WriteAll(fd, fresh) && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            ::unlink(tmp.c_str());
            throw Exception("No se puede crear el fichero de clave " + keyFile_);
        }
        // Unlike rename, link never replaces an existing file; it fails with EEXIST, which here
        // means that another program was first.
        const int linked = ::link(tmp.c_str(), keyFile_.c_str());
        const int linkErr = errno;
        ::unlink(tmp.c_str());
        if (linked != 0 && linkErr != EEXIST)
            throw Exception("No se puede crear el fichero de clave " + keyFile_ + ": " + std::strerror(linkErr));
        // Read back instead of using fresh, which may have lost the race. This also applies the
        // mode check to the file in place.
        if (!ReadKeyFile(keyFile_, key, err))
            throw Exception("No se puede leer el fichero de clave " + keyFile_ + ": " + std::strerror(err));
    }
    if (key.size() != kKeySize) throw Exception("El fichero de clave " + keyFile_ + " no es válido");
    // Cached only once its length is right, so after a failure the next call tries the file again.
    key_ = std::move(key);
    return key_;
}

std::string ValueProtector::Protect(std::string_view plain) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& key = Key(true);
    std::string nonce(kNonceSize, '\0');
    // GCM must not use a nonce twice with one key, so each call draws a new one. Equal texts
    // therefore give different stored values.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<int>(kNonceSize)) != 1)
        throw Exception("No se puede proteger el valor");
    CipherContext c;
    std::string out = nonce;
    // A text of 5 bytes takes 12 + 5 + 16 = 33 bytes before Base64.
    out.resize(kNonceSize + plain.size() + kTagSize);
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kNonceSize;
    int len = 0;
    // The cipher is chosen first, then the nonce length, and only then are key and nonce given,
    // since the length must be known by that time. GCM adds no padding, so the final call writes
    // no bytes and the tag goes right after the text.
    const bool ok =
        c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
        EVP_EncryptUpdate(c.ctx, dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c.ctx, dst + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), dst + plain.size()) == 1;
    if (!ok) throw Exception("No se puede proteger el valor");
    return std::string(kPrefix) + Base64Encode(out);
}

std::string ValueProtector::Unprotect(std::string_view stored, Legacy legacy) {
    // Unprotected values return before the lock and the key, so they can be read even without a
    // key file.
    if (!IsProtected(stored)) {
        if (legacy == Legacy::UUEncoded) {
            if (auto decoded = TryUUDecode(stored)) return *decoded;
        }
        return std::string(stored);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& key = Key(false);
    auto data = TryBase64Decode(stored.substr(std::string_view(kPrefix).size()));
    // 28 bytes is the protected form of an empty text; anything shorter would make the subtraction
    // below wrap.
    if (!data || data->size() < kNonceSize + kTagSize) throw Exception("El valor protegido no es válido");
    const size_t textSize = data->size() - kNonceSize - kTagSize;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data->data());
    std::string plain(textSize, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext c;
    int len = 0;
    std::string tag = data->substr(kNonceSize + textSize);
    // The tag must be set before EVP_DecryptFinal_ex, which compares it. Until that call succeeds
    // the decrypted bytes are unverified, so plain is returned only when the whole chain has
    // passed.
    const bool ok =
        c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), bytes) == 1 &&
        EVP_DecryptUpdate(c.ctx, dst, &len, bytes + kNonceSize, static_cast<int>(textSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(c.ctx, dst + len, &len) == 1;
    if (!ok) throw Exception("El valor protegido no se puede leer con la clave de " + keyFile_);
    return plain;
}

}  // namespace rtl
