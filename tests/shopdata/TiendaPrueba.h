#pragma once
// The ground of the shop-operation tests: a data module on an installation
// of its own whose settings point at a stand-in shop (WooCommerce over
// HTTPS with the test CA, as the program requires), an ERP database with
// the connector schema, and the records of the log read back.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include "platform/rtl/Encoding.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/TestPki.h"
#include "tests/support/WooCommerceStandIn.h"

namespace tiendaprueba {

struct TRegistro {
    int nivel = 0;
    std::string usuario;
    std::string mensaje;
};

// The records of a log file (500 bytes each: time, level, user, database,
// message).
inline std::vector<TRegistro> Registros(const std::string& log) {
    std::vector<TRegistro> r;
    for (size_t i = 0; i + 500 <= log.size(); i += 500) {
        std::string reg = rtl::Win1252ToUtf8(log.substr(i, 498));
        std::vector<std::string> campos;
        size_t pos = 0;
        for (int campo = 0; campo < 4; ++campo) {
            const size_t fin = reg.find(", ", pos);
            campos.push_back(reg.substr(pos, fin - pos));
            pos = fin + 2;
        }
        TRegistro t;
        t.nivel = std::stoi(campos[1]);
        t.usuario = campos[2];
        t.mensaje = reg.substr(pos);
        t.mensaje.erase(t.mensaje.find_last_not_of(' ') + 1);
        r.push_back(t);
    }
    return r;
}

// An HTTPS WooCommerce stand-in signed by a test CA of its own.
struct TiendaWC {
    TiendaWC() : TiendaWC(testsupport::WooCommerceStandIn::Options{}) {}
    explicit TiendaWC(testsupport::WooCommerceStandIn::Options opciones)
        : pki(std::make_unique<testsupport::TestPki>()),
          shop(std::make_unique<testsupport::WooCommerceStandIn>(std::move(opciones), Tls(*pki))) {}
    static net::HttpServer::Options Tls(const testsupport::TestPki& pki) {
        net::HttpServer::Options o;
        o.certFile = pki.serverCert;
        o.keyFile = pki.serverKey;
        return o;
    }
    std::unique_ptr<testsupport::TestPki> pki;
    std::unique_ptr<testsupport::WooCommerceStandIn> shop;
};

class TiendaPrueba : public ::testing::Test {
protected:
    // A data module whose settings point at the PrestaShop stand-in.
    void CrearPS(testsupport::PrestaShopStandIn& shop, const std::string& extra = "") {
        Reiniciar();
        inst_ = std::make_unique<instalacion::TInstalacion>();
        inst_->Ini("[PrestaShop]\nURL PrestaShop=" + shop.ShopUrl() + "\nWebservice API Key=" + shop.Key() + "\n" +
                   extra);
        Arrancar();
    }
    // The same for the WooCommerce stand-in, trusting its CA.
    void CrearWC(TiendaWC& tienda, const std::string& extra = "") {
        const auto& o = tienda.shop->GetOptions();
        Reiniciar();
        inst_ = std::make_unique<instalacion::TInstalacion>();
        inst_->Ini("[PrestaShop]\nURL PrestaShop=" + tienda.shop->SiteUrl() + "\nWebservice API Key=" +
                   o.consumerKey + "\nFichero CA=" + tienda.pki->caCert + "\n" + extra +
                   "\n[Woocommerce]\nClient secret=" + o.consumerSecret + "\nUser Wordpress=" + o.wpUser +
                   "\nPass Wordpress=" + o.wpPassword + "\n");
        Arrancar();
    }
    // A test may make several installations: the previous one goes first
    // (it clears the program folder of the environment when it goes).
    void Reiniciar() {
        dm_.reset();
        inst_.reset();
    }
    // The module's creation logs on its own (no system database here): the
    // tests read the records written after it.
    void Arrancar() {
        dm_ = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
        inicioLog_ = Registros(inst_->Log()).size();
        inicioLogUsuario_ = Registros(inst_->LogUsuario()).size();
    }
    void Ajuste(const std::string& seccion, const std::string& clave, const std::string& valor) {
        dm_->Ini()->WriteString(seccion, clave, valor);
    }
    std::vector<TRegistro> Log() const { return Desde(Registros(inst_->Log()), inicioLog_); }
    std::vector<TRegistro> LogUsuario() const { return Desde(Registros(inst_->LogUsuario()), inicioLogUsuario_); }
    static std::vector<TRegistro> Desde(std::vector<TRegistro> r, size_t inicio) {
        r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(std::min(inicio, r.size())));
        return r;
    }
    std::vector<std::string> Mensajes() const {
        std::vector<std::string> m;
        for (const auto& r : Log()) m.push_back(r.mensaje);
        return m;
    }

    // The ERP database with the connector schema and a query on it.
    void CrearBase(const std::string& filas = "") {
        query_.reset();
        bd_.reset();
        bd_ = std::make_unique<esquemaprueba::BaseConEsquema>();
        if (!filas.empty()) bd_->Exec(filas);
        query_ = std::make_unique<db::Query>(bd_->Db(), bd_->Tr());
    }
    // Rows of a query, as esquemaprueba::Filas writes them (on a
    // transaction of its own: what the caller committed).
    std::vector<std::string> Filas(const std::string& sql) {
        db::Transaction tr(bd_->Db());
        auto f = esquemaprueba::Filas(bd_->Db(), tr, sql);
        tr.Commit();
        return f;
    }

    std::unique_ptr<instalacion::TInstalacion> inst_;
    std::unique_ptr<TPrestaShopServerData> dm_;
    std::unique_ptr<esquemaprueba::BaseConEsquema> bd_;
    std::unique_ptr<db::Query> query_;
    size_t inicioLog_ = 0;
    size_t inicioLogUsuario_ = 0;
};

}  // namespace tiendaprueba
