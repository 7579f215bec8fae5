#pragma once
// The WooCommerce export window without widgets: the administrator chooses
// an element kind, the window lists the ERP's elements of that kind with
// their link and synchronisation state (the export windows' shared part,
// TControladorExportacion), marks rows, and the run creates in the shop
// what is not linked yet and updates what is: products with their pictures
// and documents, attributes, attribute terms and variations.
//
// Every request carries the consumer key and secret as Basic credentials
// (RestWC's writing client), over HTTPS only; with "Url webservice" not 0
// they travel in the address as well. No message or log line carries an
// address with them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "connectors/woocommerce/JsonTransform.h"
#include "desktop/shop/ControladorExportacion.h"
#include "platform/net/HttpClient.h"
#include "shopdata/RestWC.h"
#include "sync/pictures/ImagenesArticulo.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorExportacionWC : public TControladorExportacion {
public:
    TControladorExportacionWC(TPrestaShopServerData& dm, TInterfazVentana& ui);

    // The items of the kind box, "-- SELECCIONAR --" first (kind -1).
    static const std::vector<std::string>& Tipos();

    // "Exportar elementos seleccionados": each marked row the filter shows,
    // after the category question for products; the list is loaded again
    // at the end.
    void Exportar() override;

    // The debug kinds of the documents sent.
    enum TDebug : int { DebugProducto = 0, DebugAtributo = 1, DebugTermino = 2, DebugVariacion = 3 };

private:
    // The answer to a creation, as the element's export reads it.
    struct TCreacion {
        bool creado = false;  // the shop holds the new record
        int64_t id = 0;       // its id (0 when the answer gave none)
        int status = 0;
        std::string texto;    // the answer's text (without a leading tab)
        bool encontrado = false;  // not created now: found in the shop (see Crear)
    };
    // The id of the record the shop already holds for what a creation was
    // to add (by its slug or name), 0 when it holds none.
    using TBusqueda = std::function<int64_t()>;

    // --- requests (ControladorExportacionWCPeticiones.cpp) ---
    // The settings of this request: address, keys and version as read when
    // the window was made, "Url webservice" now.
    RestWC::TAjustes Ajustes() const;
    net::HttpResponse Enviar(net::Method metodo, const std::string& recurso, const std::string& cuerpo,
                             bool barraAntesDeQuery);
    // POST of the document to `recurso`; a 200 instead of 201 that names an
    // id is read back from the shop and counts as created when the shop has
    // it, so that a rerun does not create the record twice. With `buscar`,
    // a creation that went out but got no answer (time-out, connection
    // lost) or that the shop refuses because the record exists already is
    // looked up: the record found counts as created (encontrado), so a
    // retry never adds a second one. A refusal naming the record that
    // holds the name ("resource_id") gives it without a look-up.
    TCreacion Crear(const std::string& recurso, int tipoDebug, const TJsonTransform::Objeto& doc,
                    bool barraAntesDeQuery = false, const TBusqueda& buscar = {});
    // The shop's attribute whose slug is the property's code (the shop
    // lower-cases it and puts "pa_" before it), or else the only one with
    // the property's name; 0 when none.
    int64_t BuscarAtributo(const std::string& codigo, const std::string& nombre);
    // The attribute's term whose slug is the value's text; 0 when none.
    int64_t BuscarTermino(int32_t atributo, const std::string& valor);
    // PUT of the document to `recurso`.
    net::HttpResponse Actualizar(const std::string& recurso, int tipoDebug, const TJsonTransform::Objeto& doc,
                                 bool barraAntesDeQuery = false);
    // The product's address for messages: never with credentials.
    std::string DireccionSinCredenciales(const std::string& recurso) const;

    // --- products (ControladorExportacionWCProductos.cpp) ---
    void ExportarFila(std::size_t fila);
    void ExportarFilaProducto(std::size_t fila);
    void CrearProducto(std::size_t fila, const TJsonTransform::Objeto& doc);
    // Writes the link row of a created product; false when it could not be
    // written (the shop's id is then kept for the next export).
    bool EnlazarProducto(const std::string& articulo, int64_t id);
    void ActualizarProducto(std::size_t fila, const std::string& id, float stock);
    void MarcarSincronizado(const std::string& id);
    // The article's pictures (the service's WordPress upload), their lines
    // also in the memo; the link rows it writes are committed here.
    void ExportarImagenes(const std::string& articulo);
    std::string LeerIdProducto(const std::string& articulo);

    // --- documents (ControladorExportacionWCDocumentos.cpp) ---
    // The article's PDF documents not sent yet to its product; reports its
    // own failures (log, user "ExportarDocumentos") and never raises.
    void ExportarDocumentos(const std::string& articulo);
    void Documento(const TImagenesArticulo::TFichero& f, int32_t idProducto, const RestWC::TAjustes& ajustes,
                   const std::string& etiqueta);
    // Adds the media id to the product's documents tab (read, then PUT).
    void AgregarAPestanaDocumentos(int32_t idProducto, int32_t idMedio, const std::string& etiqueta);
    void LogDocumentos(uint8_t nivel, const std::string& texto);

    // --- properties, values, variants (ControladorExportacionWCPropiedades.cpp) ---
    void ExportarFilaPropiedad(std::size_t fila);
    bool EnlazarPropiedad(const std::string& codigo, int64_t id);
    // Every value of the property without a term in the shop.
    void ExportarValoresNoEnlazados(const std::string& codigo);
    void ExportarFilaValor(std::size_t fila);
    void CrearValorPropiedad(const TJsonTransform::Objeto& doc, const std::string& codigo, const std::string& valor);
    bool EnlazarValorPropiedad(const std::string& codigo, const std::string& valor, int64_t id);
    void ExportarFilaCombinacion(std::size_t fila);
    bool EnlazarCombinacion(const std::string& articulo, int32_t desglose, int64_t id);
    // Raises on a failure other than the shop's refusal.
    void ActualizarCombinacion(std::size_t fila, const std::string& idProducto, const std::string& id);

    // Connection settings read when the window is made.
    std::string FUrl;
    std::string FClave;
    std::string FSecreto;
    int FVersionWC = 2;

    net::HttpClient FCliente;
};
