#pragma once
// Text that came from outside (a shop's or a server's answer, an exception
// that carries it) on its way to a box, a memo line or the log: the
// credentials taken out wherever they appear, and a bounded length for what
// a person is shown (the log keeps the whole text).
#include <string>
#include <vector>

class TPrestaShopServerData;

namespace TextoRespuesta {

// The most bytes of an answer a box or a memo line shows.
constexpr std::size_t kLargoMostrado = 2000;

// The values of `claves` (as they are, percent-encoded and with '/'
// escaped as "\/"), the longest first, each replaced whole by "***", and
// so is each one that a run of the text reads as once its percent-escapes
// and '+' blanks are decoded, whichever characters the encoder kept (the
// original bytes of the value go, not more), then
// the value of any "Authorization" field and the credentials of any
// address within (see WebServicePS::OcultarCredenciales). Values shorter
// than 3 characters are left alone: they would blank ordinary words.
std::string SinClaves(std::string texto, const std::vector<std::string>& claves);
// The credential values and the Basic forms the requests carry them in
// ("key:", "key:key", "key:secret", "user:password"), each Basic form as
// sent, without its padding and in the URL-safe alphabet. Empty values are
// left out.
std::vector<std::string> Claves(const std::string& clave, const std::string& secreto, const std::string& usuarioWP,
                                const std::string& passwordWP);
// Claves of the settings: the shop key, the WooCommerce secret, the
// WordPress user and password.
std::vector<std::string> Claves(TPrestaShopServerData& dm);
// At most `largo` bytes (never a UTF-8 sequence cut in two), with a note
// of the whole length when something was cut.
std::string Recortado(const std::string& texto, std::size_t largo = kLargoMostrado);
// SinClaves and then Recortado: the form of an answer shown to a person.
std::string ParaMostrar(const std::string& texto, const std::vector<std::string>& claves);

}  // namespace TextoRespuesta
