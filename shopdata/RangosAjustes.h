#pragma once
// The ranges of the settings that the service checks at its start, in one
// table read by both programs: the service refuses to start with a value
// outside its range (TAjustesServicio), and the settings window refuses to
// store one, in the same words, so that "Aceptar" never writes what the
// service would then refuse.
//
// A range may count only while another key holds a value (the interval of
// a timer that is switched on, the port of the protocol in use, the repeat
// of notice mails that are sent); that key is read as TablaAjustes::Leer
// gives it ("1"/"0" for a switch, the decimal position of a list).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TRangoAjuste {
    std::string seccion;
    std::string clave;
    long long minimo = 0;
    long long maximo = 0;
    std::string esperado;  // what the line says a valid value is ("minutos, 1 o más")
    // The range counts only while `claveSi` (section `seccionSi`) holds
    // `valorSi`; empty: always.
    std::string seccionSi;
    std::string claveSi;
    std::string valorSi;
    // Outside its range the value is no error: the service starts and says
    // so (the shop kind, which then runs no job).
    bool soloAviso = false;
};

namespace RangosAjustes {

const std::vector<TRangoAjuste>& Tabla();
// The ranges of a key (section and key without regard to case); a key may
// have one per condition (none: empty).
std::vector<const TRangoAjuste*> De(std::string_view seccion, std::string_view clave);

// Whether the range counts, `valor` giving the value of another key (as
// TablaAjustes::Leer gives it).
bool Cuenta(const TRangoAjuste& r, const std::function<std::string(const std::string& seccion,
                                                                   const std::string& clave)>& valor);
// The line for the text stored under the key when it is not a whole number
// inside the range; empty when it is.
std::string Comprobar(const TRangoAjuste& r, const std::string& texto);

}  // namespace RangosAjustes
