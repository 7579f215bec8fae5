#pragma once
// What the WooCommerce import window tests share: the order ground of the
// WooCommerce mapping tests (an ERP database with the connector schema and
// the master data an order needs, a data module pointed at the HTTPS
// stand-in shop) with the window's controller on it, and readers of the
// list, the memo and the log.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/receivables/AnticipoVentaCobro.h"
#include "desktop/InterfazVentana.h"
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"
#include "tests/connectors/woocommerce/PedidosWC.h"

namespace comunimportacionwc {

class TVentanaImportacionWC : public TInterfazVentana {
public:
    std::map<std::string, bool> habilitados;
    std::vector<std::pair<int, int>> progreso;
    void Informacion(const std::string&) override {}
    bool Pregunta(const std::string&) override { return true; }
    void Error(const std::string&) override {}
    void Mensaje(const std::string&) override {}
    void Progreso(int p, int t) override { progreso.emplace_back(p, t); }
    void Habilitar(const std::string& g, bool h) override { habilitados[g] = h; }
};

class ImportacionWC : public pedidoswc::PedidosWC {
protected:
    using C = TControladorWooCommerceImportacion;

    // The advances of paid orders go to the receivables, as in the service.
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override {
        ventana_.reset();
        TAnticipoVenta::InstalarFabrica(nullptr);
    }
    // The ERP ground, the shop's settings ("[PrestaShop]" lines) and the
    // window opened on them.
    void Abrir(const std::string& ajustes = "", const std::string& filas = "") {
        ventana_.reset();  // its query goes before the data module it uses
        Preparar(ajustes, filas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        Ventana();
    }
    void Ventana() {
        ventana_.reset();
        ventana_ = std::make_unique<C>(*dm_, &ui_);
    }
    C& V() { return *ventana_; }
    testsupport::WooCommerceStandIn& Shop() { return *tienda_.shop; }

    // `n` products with ids desde, desde+1, ...
    void Productos(int desde, int n) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (int i = 0; i < n; ++i)
            items.push_back({{"id", desde + i},
                             {"name", "Producto " + std::to_string(desde + i)},
                             {"regular_price", "12.456"},
                             {"weight", ""},
                             {"description", ""},
                             {"short_description", ""},
                             {"variations", nlohmann::ordered_json::array()}});
        Shop().SetCollection("products", items);
    }

    // The values of a field in the rows the list shows, in its order.
    std::vector<std::string> Columna(const std::string& campo) {
        const TModeloRejilla& l = V().Rejilla().Lista();
        std::vector<std::string> r;
        for (std::size_t p = 0; p < l.NumVisibles(); ++p) r.push_back(l.Valor(l.FilaVisible(p), campo));
        return r;
    }
    std::string Valor(const std::string& id, const std::string& campo) {
        const TModeloRejilla& l = V().Rejilla().Lista();
        for (std::size_t f = 0; f < l.NumFilas(); ++f)
            if (l.Valor(f, "id") == id) return l.Valor(f, campo);
        return "<sin fila>";
    }
    void Marcar(const std::string& id) {
        const TModeloRejilla& l = V().Rejilla().Lista();
        for (std::size_t f = 0; f < l.NumFilas(); ++f)
            if (l.Valor(f, "id") == id) return V().ClickCelda(f, "importar");
        ADD_FAILURE() << "no row " << id;
    }
    // The memo's texts, oldest first, without their time.
    std::vector<std::string> Memo() {
        std::vector<std::string> lineas;
        const std::string info = V().Rejilla().Info();
        std::size_t inicio = 0;
        while (inicio < info.size()) {
            std::size_t fin = info.find("\r\n", inicio);
            if (fin == std::string::npos) fin = info.size();
            lineas.insert(lineas.begin(), info.substr(inicio + 11, fin - inicio - 11));
            inicio = fin + 2;
        }
        return lineas;
    }
    std::vector<std::pair<int, std::string>> Registros() {
        std::vector<std::pair<int, std::string>> r;
        for (const auto& t : Log()) r.emplace_back(t.nivel, t.mensaje);
        return r;
    }
    // The GET requests to a path of the shop's REST interface, in order.
    std::vector<net::HttpServer::Request> Peticiones(const std::string& ruta) {
        std::vector<net::HttpServer::Request> r;
        for (const auto& p : Shop().Requests())
            if (p.method == "GET" && p.path == "/wp-json/wc/v3/" + ruta) r.push_back(p);
        return r;
    }

    TVentanaImportacionWC ui_;
    std::unique_ptr<C> ventana_;
};

}  // namespace comunimportacionwc
