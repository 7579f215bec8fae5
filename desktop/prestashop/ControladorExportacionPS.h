#pragma once
// The PrestaShop export window without widgets: the administrator chooses
// an element kind, the window lists the ERP's elements of that kind with
// their link and synchronisation state, the administrator marks rows and
// the run creates in the shop what is not linked yet and updates what is.
//
// The lists, marks, locks and link-row writing are the export windows'
// shared part (TControladorExportacion); this class adds the special-price
// kind, its own writing HTTP client and the export of each kind. What it
// shares with the service's export jobs (stock rule, pending-order guard,
// stock, additional tariff, picture walk) it calls from sync/ and shopdata/.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "desktop/shop/ControladorExportacion.h"
#include "platform/net/HttpClient.h"
#include "shopdata/WebServicePS.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorExportacionPS : public TControladorExportacion {
public:
    // The kind beyond the shared four.
    static constexpr int PreciosEspecificos = 4;

    TControladorExportacionPS(TPrestaShopServerData& dm, TInterfazVentana& ui);

    // The items of the kind box, "-- SELECCIONAR --" first (kind -1).
    static const std::vector<std::string>& Tipos();

    // --- run ---------------------------------------------------------------
    // "Exportar elementos seleccionados": the template of the kind, then each
    // marked row the filter shows; the list is loaded again at the end.
    void Exportar() override;

protected:
    void ConfigurarColumnas(TControladorRejilla& r) override;
    std::string SentenciaLista(int tipo) override;
    bool MarcaLibre(int tipo) const override { return tipo == Valores || tipo == PreciosEspecificos; }

private:
    // The answer to a creation, as the element's export reads it.
    struct TCreacion {
        bool creado = false;   // the shop holds the new record
        std::string id;        // its id ("" when the answer gave none)
        int status = 0;
        std::string texto;     // the answer's text (without a leading tab)
    };

    // --- requests (ControladorExportacionPSPeticiones.cpp) ---
    WebServicePS::TAjustes Ajustes();
    // "resource/..." after "/api/"; the key as the setting asks.
    std::string Url(const WebServicePS::TAjustes& a, const std::string& ruta,
                    WebServicePS::TFormaClave forma = WebServicePS::TFormaClave::BarraTrasId) const;
    net::HttpResponse Pedir(net::Method metodo, const std::string& url, const std::string& cuerpo = {});
    // POST of the filled document to "resource"; a 200 instead of 201 is
    // checked in the shop (the id it answered read back) before it counts as
    // a failure, so that a rerun does not create the record twice.
    TCreacion Crear(const std::string& recurso, const char* elemento, int tipoDebug, pugi::xml_node raiz);
    // GET of "resource/id" into `doc`; the answer (status other than 200: nothing loaded).
    net::HttpResponse Leer(const std::string& ruta, pugi::xml_document& doc);
    // PUT of the document to "resource/id".
    net::HttpResponse Escribir(const std::string& ruta, int tipoDebug, pugi::xml_node raiz);
    static std::string SinTabulador(std::string texto);

    // --- kinds ---
    void ExportarFila(std::size_t fila, pugi::xml_node raiz);
    void ExportarFilaProducto(std::size_t fila, pugi::xml_node raiz);
    void CrearProducto(std::size_t fila, class TArticulo& articulo, pugi::xml_node raiz);
    void EnlazarProducto(const std::string& articulo, const std::string& id);
    void ActualizarProducto(std::size_t fila, const std::string& id);
    void EnviarStockProducto(std::size_t fila, const std::string& id);
    void ExportarFilaPropiedad(std::size_t fila, pugi::xml_node raiz);
    void ExportarValoresDePropiedad(const std::string& propiedad);
    void ExportarFilaValorPropiedad(std::size_t fila, pugi::xml_node raiz);
    void CrearValorPropiedad(pugi::xml_node raiz, const std::string& propiedad, const std::string& valor);
    void ExportarFilaCombinacion(std::size_t fila, pugi::xml_node raiz);
    void ActualizarCombinacion(std::size_t fila, const std::string& id);
    void EnviarStockCombinacion(std::size_t fila, const std::string& id);
    void ExportarFilaPrecioEspecifico(std::size_t fila, pugi::xml_node raiz);
    void ExportarImagenes(const std::string& articulo);

    // Connection settings of section "PrestaShop", read when the window is made.
    std::string FUrlPrestaShop;
    std::string FApiKey;

    net::HttpClient FCliente;
};
