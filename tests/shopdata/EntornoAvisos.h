#pragma once
// An installation with its data module for the background tasks of the
// data module (notice e-mail, public address): the settings file, the
// records each log received since the module was created, and a task pool
// of its own so that a test can wait until the tasks it started are done.
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/TaskPool.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/shopdata/Instalacion.h"

namespace avisos {

struct TRegistro {
    int nivel = -1;
    std::string usuario;
    std::string bbdd;
    std::string mensaje;
    bool operator==(const TRegistro&) const = default;
};

// The records of a log file (500 bytes each), fields split and trimmed.
inline std::vector<TRegistro> Registros(const std::string& log) {
    std::vector<TRegistro> r;
    for (size_t i = 0; i + 500 <= log.size(); i += 500) {
        std::string reg = rtl::Win1252ToUtf8(log.substr(i, 498));
        reg.erase(reg.find_last_not_of(' ') + 1);
        std::vector<std::string> campos;
        size_t pos = 0;
        for (int campo = 0; campo < 4; ++campo) {
            const size_t coma = reg.find(", ", pos);
            campos.push_back(reg.substr(pos, coma - pos));
            pos = coma + 2;
        }
        r.push_back({std::stoi(campos[1]), campos[2], campos[3], reg.substr(pos)});
    }
    return r;
}

inline std::vector<std::string> Mensajes(const std::vector<TRegistro>& registros) {
    std::vector<std::string> m;
    for (const auto& r : registros) m.push_back(r.mensaje);
    return m;
}

class TEntorno {
public:
    explicit TEntorno(const std::string& ini, TTipoPrograma tipo = TTipoPrograma::Escritorio) {
        inst.Ini(ini);
        dm = std::make_unique<TPrestaShopServerData>(tipo);
        FBase = Registros(inst.Log()).size();
        FBaseUsuario = Registros(inst.LogUsuario()).size();
    }
    ~TEntorno() { pool.WaitIdle(); }

    // Records written since the module was created.
    std::vector<TRegistro> Nuevos() const { return Desde(Registros(inst.Log()), FBase); }
    std::vector<TRegistro> NuevosUsuario() const { return Desde(Registros(inst.LogUsuario()), FBaseUsuario); }
    std::vector<std::string> MensajesNuevos() const { return Mensajes(Nuevos()); }
    // Forgets the records so far.
    void Marcar() {
        FBase = Registros(inst.Log()).size();
        FBaseUsuario = Registros(inst.LogUsuario()).size();
    }
    void Ajuste(const std::string& seccion, const std::string& clave, const std::string& valor) {
        dm->Ini()->WriteString(seccion, clave, valor);
    }

    instalacion::TInstalacion inst;
    std::unique_ptr<TPrestaShopServerData> dm;
    rtl::TaskPool pool{2};

private:
    static std::vector<TRegistro> Desde(std::vector<TRegistro> r, size_t base) {
        r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(std::min(base, r.size())));
        return r;
    }
    size_t FBase = 0;
    size_t FBaseUsuario = 0;
};

}  // namespace avisos
