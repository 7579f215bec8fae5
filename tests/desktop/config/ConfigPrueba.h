/*
 * Lets a test drive the settings controller with neither a real window nor a real installation.
 * The fake window answers questions and pickers with replies the test sets beforehand, and keeps
 * the texts and states it is given for checking afterwards. TEmpresa fills the database, then sets
 * up settings that point to it, and last builds the data module on top; Config() reads the stored
 * options back. The two free functions work from a setting's type, so tests can loop over a
 * settings table without naming keys.
 */
#pragma once
// What the settings-window tests share: a fake window that records what the
// controller asks and answers the pickers from queues, and an installation
// whose settings point at an ERP database with the connector schema.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/config/InterfazConfig.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TablaAjustes.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/EsquemaPrueba.h"

namespace configprueba {

inline bool EsCredencial(const TAjuste& a) {
    return a.tipo == TTipoAjuste::Protegido || a.tipo == TTipoAjuste::ProtegidoUU;
}

// A value unlike the window's default for a key of the settings table.
inline std::string ValorDistinto(const TAjuste& a) {
    switch (a.tipo) {
        case TTipoAjuste::Numero: return "7";
        case TTipoAjuste::NumeroTexto: return "42";
        // Picks the last option: three options give "2", and an empty list gives "1". The empty
        // case must be tested first, since size() is unsigned and 0 - 1 would wrap to a huge
        // index.
        case TTipoAjuste::Indice: return std::to_string(a.opciones.empty() ? 1 : a.opciones.size() - 1);
        case TTipoAjuste::Flag:
        case TTipoAjuste::Booleano: return a.defecto == "1" ? "0" : "1";
        default: return "valor " + a.clave;
    }
}

class TUIConfigFalsa : public TInterfazConfig {
public:
    std::vector<std::string> errores, mensajes, informacion, preguntas, logTest, logUtilidades;
    // Only the last state per name is kept. A missing name means the controller never set it;
    // reading with operator[] would insert false and hide that.
    std::map<std::string, bool> visibles, activos;
    std::map<std::string, std::string> etiquetas;
    bool respuesta = true;
    int refrescos = 0;
    // A queued nullopt acts as a cancelled pick, and so does an empty queue; queue one to cancel a
    // first pick and answer the next.
    std::deque<std::optional<std::string>> clientes, conceptos, tiposVenta, grupos;
    std::deque<std::optional<std::pair<std::string, std::string>>> estados;

    void Informacion(const std::string& t) override { informacion.push_back(t); }
    bool Pregunta(const std::string& t) override {
        preguntas.push_back(t);
        return respuesta;
    }
    void Error(const std::string& t) override { errores.push_back(t); }
    void Mensaje(const std::string& t) override { mensajes.push_back(t); }
    void Progreso(int, int) override {}
    void Habilitar(const std::string& g, bool h) override { activos[g] = h; }
    void Mostrar(const std::string& c, bool v) override { visibles[c] = v; }
    void Etiqueta(const std::string& c, const std::string& t) override { etiquetas[c] = t; }
    void Refrescar() override { ++refrescos; }
    // Called with each line of the test log (a test changes the shop there).
    std::function<void(const std::string&)> alLogTest;
    void LogTest(const std::string& l, bool vaciar) override {
        // A clearing call drops its text too and returns before alLogTest, so the callback sees
        // added lines only.
        if (vaciar) {
            logTest.clear();
            return;
        }
        logTest.push_back(l);
        if (alLogTest) alLogTest(l);
    }
    void LogUtilidades(const std::string& l) override { logUtilidades.push_back(l); }

    template <typename Q>
    static auto Sacar(Q& q) -> typename Q::value_type {
        if (q.empty()) return {};
        auto v = q.front();
        q.pop_front();
        return v;
    }
    std::optional<std::string> ElegirCliente(const std::string&) override { return Sacar(clientes); }
    std::optional<std::string> ElegirConcepto(const std::string&) override { return Sacar(conceptos); }
    std::optional<std::string> ElegirTipoVenta(const std::string&) override { return Sacar(tiposVenta); }
    std::optional<std::string> ElegirGrupo(const std::string&) override { return Sacar(grupos); }
    std::optional<std::pair<std::string, std::string>> ElegirEstado() override { return Sacar(estados); }
};

// The ERP database with the connector schema at `version` ("" no
// PS_APP_VERSION row is touched), warehouses "01", "02", "03" and series
// 1 and 2, and an installation whose settings reach it.
struct TEmpresa {
    explicit TEmpresa(const std::string& version = "2.4.1.1", const std::string& extra = "") {
        bd.Exec("INSERT INTO ALMACEN (ALMACEN_) VALUES ('01');");
        bd.Exec("INSERT INTO ALMACEN (ALMACEN_) VALUES ('02');");
        bd.Exec("INSERT INTO ALMACEN (ALMACEN_) VALUES ('03');");
        bd.Exec("INSERT INTO SERIE (SERIE_) VALUES (1);");
        bd.Exec("INSERT INTO SERIE (SERIE_) VALUES (2);");
        Version(version);
        inst.Ini(instalacion::IniConBases(bd.Path(), sistema.carpeta, extra));
        dm = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
    }
    void Version(const std::string& version) {
        if (version.empty()) return;
        // Parts absent from the text stay 0: "2.4" is stored as 2, 4, 0, 0.
        int p[4] = {0, 0, 0, 0};
        sscanf(version.c_str(), "%d.%d.%d.%d", &p[0], &p[1], &p[2], &p[3]);
        bd.Exec("DELETE FROM PS_APP_VERSION;");
        bd.Exec("INSERT INTO PS_APP_VERSION (V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION) VALUES (" +
                std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                std::to_string(p[3]) + ");");
    }
    std::vector<std::string> Config() {
        // Starts the query in a new transaction, so that it can see rows the controller committed
        // since the last read; a long-lived snapshot would still show the old ones.
        bd.Tr().Commit();
        return esquemaprueba::Filas(bd.Db(), bd.Tr(),
                                    "SELECT OPTION_NAME, OPTION_VALUE FROM PS_CONFIG ORDER BY 1, 2");
    }

    instalacion::TInstalacion inst;
    instalacion::TBDSistema sistema;
    esquemaprueba::BaseConEsquema bd;
    // Declared last so that it is destroyed first, while the database and the installation it uses
    // still exist.
    std::unique_ptr<TPrestaShopServerData> dm;
};

}  // namespace configprueba
