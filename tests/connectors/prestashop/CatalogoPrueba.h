#pragma once
// The ground of the catalogue mapping tests: a data module pointed at the
// PrestaShop stand-in, an ERP database with the connector schema and the
// master data the mappings link (VAT 21 as tax group 3, subfamily S1 as
// category 12, brand M1 as manufacturer 7, properties COLOR and TALLA as
// options 5 and 4 with their values), templates fetched from the shop and
// documents sent to it.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Marca.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/net/HttpClient.h"
#include "shopdata/WebServicePS.h"
#include "tests/shopdata/TiendaPrueba.h"

namespace catalogoprueba {

inline const char* const kMaestros = R"(
INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4);
INSERT INTO PS_IVA (COD_IVA, IVA_) VALUES ('3', 1);
INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('F1', 'Ropa');
INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S1', 'F1', 'Camisetas');
INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (12, 'S1');
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Marca Sur');
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (7, 'M1');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'A', 'Azul', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'B', 'Blanco', 2);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 2);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'L', 'Grande', 3);
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (5, 'COLOR', 'S');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (4, 'TALLA', 'S');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (40, 'COLOR', 'A');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (41, 'COLOR', 'B');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (25, 'TALLA', 'S');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (26, 'TALLA', 'M');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (27, 'TALLA', 'L');
)";

inline const char* const kIvaIncluido =
    "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', 'TRUE');";

// An article built in memory with its attached objects, freed with it.
struct ArticuloPrueba {
    ArticuloPrueba() : a(TArticulo::CrearConAdjuntos()) {}
    ~ArticuloPrueba() { TArticulo::LiberarAdjuntos(*a); }
    TArticulo* operator->() { return a.get(); }
    TArticulo& operator*() { return *a; }
    std::unique_ptr<TArticulo> a;
};

class CatalogoPrueba : public tiendaprueba::TiendaPrueba {
protected:
    void Preparar(const std::string& ajustes = "", const std::string& filas = "") {
        CrearPS(shop_, ajustes);
        // The query of an earlier database goes before its database.
        query_.reset();
        bd_.reset();
        CrearBase(std::string(kMaestros) + filas);
    }

    // The shop's document: a template ("products?schema=blank") or a record
    // ("products/7").
    pugi::xml_node Documento(pugi::xml_document& doc, const std::string& ruta) {
        const net::HttpResponse r = Pedir(net::Method::Get, ruta, "");
        EXPECT_EQ(r.status, 200) << ruta << " " << r.body;
        WebServicePS::CargarXml(doc, r.body);
        return doc.child("prestashop");
    }

    // Sends the document as the callers do; the shop's answer.
    net::HttpResponse Enviar(net::Method metodo, const std::string& ruta, pugi::xml_node raiz) {
        return Pedir(metodo, ruta, WebServicePS::TextoXml(raiz));
    }

    net::HttpResponse Pedir(net::Method metodo, const std::string& ruta, const std::string& cuerpo) {
        net::HttpClient cliente;
        cliente.SetRaiseOnErrorStatus(false);
        cliente.SetCredentials(shop_.Key(), "", net::AuthMode::Preemptive);
        net::HttpRequest r;
        r.method = metodo;
        r.url = shop_.ShopUrl() + "/api/" + ruta;
        r.body = cuerpo;
        r.headers.Set("Content-Type", "text/xml");
        return cliente.Send(r);
    }

    // An article of subfamily S1, VAT 21 and brand M1.
    static void Rellenar(TArticulo& a, const std::string& codigo) {
        a.SetCodigo(codigo);
        a.SetNombre("Camiseta nueva");
        a.SetTexto("Corta");
        a.SetTextoAmpliado("Larga");
        a.SetPeso(0.3);
        a.Iva->SetCodigo(1);
        a.Iva->SetIva(21);
        a.SubFamilia->SetCodigo("S1");
        a.GetMarca().SetCodigo("M1");
    }

    std::string Fila(const std::string& sql) {
        auto f = Filas(sql);
        return f.empty() ? "<ninguna>" : f.front();
    }

    testsupport::PrestaShopStandIn shop_;
    net::HttpClient cliente_;
};

// The text of a field of a record element.
inline std::string Campo(pugi::xml_node registro, const char* campo) { return registro.child(campo).text().get(); }
inline std::string Idioma(pugi::xml_node registro, const char* campo, const char* idioma) {
    return registro.child(campo).find_child_by_attribute("language", "id", idioma).text().get();
}

}  // namespace catalogoprueba
