#pragma once
// Test helpers for the sales lines and documents: a business context with
// the decimals and store settings a test asks for, installed for the
// test's scope, a variant builder and the message a call fails with.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/core/ContextoNegocio.h"
#include "business/masterdata/ConfigAlmacen.h"
#include "business/sales/DocumentoVenta.h"
#include "platform/rtl/Exception.h"

namespace ventasprueba {

// A point-of-sale document (a ticket) whose stored operations do nothing.
class TTicketVacio : public TDocumentoVenta {
public:
    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }
    int Insertar(db::Statement&) override { return 0; }
    int Cargar(db::Query&) override { return 0; }
    void LimpiarLineas() override {}
    std::string Titulo() override { return ""; }
    void LeerDeDataSet(db::Query&) override {}
    bool Existe(db::Query&) override { return false; }
    int CargarLineas(db::Query&) override { return 0; }
    int EliminarLineas(db::Statement&) override { return 0; }
};

// Installs itself as the business context while it lives.
class ContextoVentas : public TContextoNegocio {
public:
    ContextoVentas(int nDecimales = 2, bool redondearLineas = false, bool redondearTotales = false,
                   int nDecimalesGeneral = 2)
        : decimales_(nDecimales), config_(std::make_unique<TConfigAlmacen>("/nonexistent/erp.ini")) {
        config_->FRedondearLineasVentas = redondearLineas;
        config_->FRedondearTotalesVentas = redondearTotales;
        config_->FNDecimales = static_cast<uint16_t>(nDecimalesGeneral);
        anterior_ = ContextoNegocio::Instalar(this);
    }
    ~ContextoVentas() override { ContextoNegocio::Instalar(anterior_); }
    ContextoVentas(const ContextoVentas&) = delete;
    ContextoVentas& operator=(const ContextoVentas&) = delete;

    int NDecimales() const override { return decimales_; }
    TConfigAlmacen* ConfigAlmacen() const override { return config_.get(); }
    std::string LeerAjuste(const std::string&, const std::string&, const std::string& defecto) const override {
        return defecto;
    }

private:
    int decimales_;
    std::unique_ptr<TConfigAlmacen> config_;
    const TContextoNegocio* anterior_ = nullptr;
};

// Adds to the article a variant numbered `numero` with one value per
// (property, value, description), marks it selected when asked and returns
// it.
inline TDesglose& AgregarVariante(TArticulo& articulo, int numero,
                                  const std::vector<std::vector<std::string>>& valores, bool seleccionada,
                                  bool variables = false) {
    auto d = std::make_unique<TDesglose>();
    d->SetDesglose(numero);
    for (const auto& v : valores) {
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->SetCodigo(v.at(0));
        propiedad->SetValoresVariables(variables);
        auto valor = std::make_unique<TValorPropiedad>();
        valor->SetValor(v.at(1));
        valor->SetDescripcion(v.at(2));
        d->AgregarValor(std::move(valor), std::move(propiedad));
    }
    d->Seleccionado = seleccionada;
    return articulo.GetDesgloses().Agregar(std::move(d));
}

// The message a call fails with, or "" when it succeeds.
inline std::string Fallo(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& ex) {
        return ex.what();
    }
    return "";
}

}  // namespace ventasprueba
