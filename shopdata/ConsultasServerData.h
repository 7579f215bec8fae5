#pragma once
// The data module's read-only questions: between an ERP key and a shop id
// (the connector's link tables PS_*), and on the ERP's own tables and
// settings that the imports and exports need. TPrestaShopServerData derives
// from this class, so every look-up is called on the module
// (PrestaShopServerData->ObtenerIdProducto(query, articulo)).
//
// Common rules:
// - Each look-up takes a query of the caller, bound to the ERP database and
//   a transaction of the caller's choice, closes it, replaces its statement,
//   binds every value as a parameter and opens it; the query is left open on
//   the look-up's result. Nothing is written, committed or kept here.
// - Finding nothing is never an error: the answer is false, -1, 0 or the
//   empty text as each look-up says. A NULL column of a row found reads as
//   0 or the empty text.
// - Text keys are compared as the database compares them (case-sensitive);
//   nothing given is trimmed or case-changed unless a look-up says so.
// - Codes read from CHAR columns are returned without their blank padding.
// - Where the tables allow several rows for one question, the answer comes
//   from a fixed order (stated with each look-up), never from the order in
//   which the database happens to deliver the rows.
// - Database errors reach the caller unchanged and are not logged, except
//   for the four look-ups of the last group, which log them and answer their
//   default.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TPrestaShopServerData;

class TConsultasServerData {
public:
    // --- link tables --------------------------------------------------------------
    // Shop order already imported (PS_PEDIDO.ID_ORDER).
    bool ExistePedido(db::Query& query, const std::string& idPedido);
    // Those of the shop orders given that are already imported, in the order
    // given: one read for a page of orders. An id that is not a whole number
    // cannot be in the table and is left out.
    std::vector<std::string> PedidosImportados(db::Query& query, const std::vector<std::string>& ids);
    // Shop customer linked (PS_CLIENTE.ID_CLIENT).
    bool ExisteIdCliente(db::Query& query, const std::string& idCliente);
    // ERP customer of a shop customer; 0 when not linked.
    int32_t ObtenerCliente(db::Query& query, const std::string& idCliente);
    // Both above in one read of the link row: whether it exists and its ERP
    // customer (0 when there is none).
    struct TEnlaceCliente {
        bool enlazado = false;
        int32_t cliente = 0;
    };
    TEnlaceCliente EnlaceCliente(db::Query& query, const std::string& idCliente);
    // Shop product linked (PS_ARTICULO.ID_PRODUCT).
    bool ExisteIdProducto(db::Query& query, const std::string& idProducto);
    // Whether the product's link row got its shop id (FECHA) before `fecha`
    // cut to whole seconds; a row without FECHA does not count.
    bool ProductoDesactualizado(db::Query& query, const std::string& idProducto, rtl::TDateTime fecha);
    // ERP article of a shop product; "" when not linked.
    std::string ObtenerArticulo(db::Query& query, const std::string& idProducto);
    // The three above for one order line in one read of the product's link
    // row (ID_PRODUCT is unique): linked, linked before `fecha` (as
    // ProductoDesactualizado) and its ERP article.
    struct TEnlaceProducto {
        bool enlazado = false;
        bool anterior = false;
        std::string articulo;
    };
    TEnlaceProducto EnlaceProducto(db::Query& query, const std::string& idProducto, rtl::TDateTime fecha);
    // Shop product id of an ERP article as text; "" when not linked (or the
    // link row has no id). Should the table ever hold several rows for the
    // article, the highest id wins (rows ordered by ID_PRODUCT, unlinked
    // first, the last one read).
    std::string ObtenerIdProducto(db::Query& query, const std::string& articulo);
    // Shop combination linked (PS_COMBINACION.ID_COMBINACION).
    bool ExisteIdCombinacion(db::Query& query, const std::string& idCombinacion);
    // ERP variant number of a shop combination of the article; -1 when none.
    int32_t ObtenerDesglose(db::Query& query, int32_t idCombinacion, const std::string& articulo);
    // Both of the above in one read of the combination's row
    // (ID_COMBINACION is unique): linked at all, and the ERP variant number
    // when it is linked to `articulo` (-1 otherwise).
    struct TEnlaceCombinacion {
        bool enlazada = false;
        int32_t desglose = -1;
    };
    TEnlaceCombinacion EnlaceCombinacion(db::Query& query, int32_t idCombinacion, const std::string& articulo);
    // Shop combination id of an ERP variant; -1 when none or without an id.
    int32_t ObtenerIdCombinacion(db::Query& query, int32_t desglose, const std::string& articulo);
    // Shop option (attribute) linked (PS_PROPIEDAD.ID_PRODUCT_OPTION).
    bool ExisteIdPropiedad(db::Query& query, const std::string& idOpcion);
    // ERP property code of a shop option; "" when not linked.
    std::string ObtenerPropiedad(db::Query& query, const std::string& idOpcion);
    // Shop option id of an ERP property; -1 without a link row, 0 when the
    // row holds no id.
    int32_t ObtenerIdPropiedad(db::Query& query, const std::string& propiedad);
    // Shop option value linked (PS_VALOR_PROP.ID_PRODUCT_OPTION_VALUE).
    bool ExisteIdValorPropiedad(db::Query& query, const std::string& idValor);
    // ERP value text of a shop option value; "" when not linked.
    std::string ObtenerValorPropiedad(db::Query& query, const std::string& idValor);
    // Shop option-value id of an ERP property value; -1 without a link row,
    // 0 when the row holds no id.
    int32_t ObtenerIdValorPropiedad(db::Query& query, const std::string& propiedad, const std::string& valor);
    // Whether the shop option holds a linked value equal to `valor` or to
    // `valor` with every blank written as "_".
    bool ObtenerIdValorPropiedadPorNombre(db::Query& query, const std::string& valor, const std::string& idOpcion);
    // ERP VAT code linked to a shop tax (PS_IVA with a COD_IVA).
    bool IvaEnlazado(db::Query& query, int32_t iva);
    // PrestaShop tax-rules group of an ERP VAT code; 0 when none. A stored
    // tax that is not a whole number (a WooCommerce class) raises
    // rtl::ConvertError.
    int32_t ObtenerGrupoImpuestos(db::Query& query, int32_t iva);
    // WooCommerce tax class of an ERP VAT code; "" when none.
    std::string ObtenerClaseImpuesto(db::Query& query, int32_t iva);
    // Shop tax (group id or class) linked to some ERP VAT code.
    bool ExisteCodIva(db::Query& query, const std::string& codIva);
    // ERP VAT code of a PrestaShop tax-rules group; 0 when none; the lowest
    // code when several are linked to it.
    int32_t ObtenerIvaDeGrupoImpuestos(db::Query& query, int32_t grupo);
    // ERP VAT code of a WooCommerce tax class; 0 when none; the lowest code
    // when several are linked to it.
    int32_t ObtenerIvaDeClaseImpuesto(db::Query& query, const std::string& clase);
    // ERP brand of a shop manufacturer; ""; the lowest code when several.
    std::string ObtenerMarca(db::Query& query, const std::string& idFabricante);
    // ERP subfamily of a shop category; ""; the lowest code when several.
    std::string ObtenerSubfamilia(db::Query& query, int32_t idCategoria);
    // Shop image id of a picture of the article, compared by the file name
    // of `rutaImagen` (after the last "/" or "\", extension included); -1
    // when none; the lowest id when the name was uploaded twice. More than
    // one PS_ARTICULO row for the article is a database error.
    int32_t ObtenerIdImagen(db::Query& query, const std::string& rutaImagen, const std::string& articulo);
    // Shop specific-price id of an ERP offer line; -1 when none or without id.
    int32_t ObtenerIdPrecioEspecifico(db::Query& query, int32_t oferta, const std::string& articulo);
    // ERP payment method of a shop payment module (case-sensitive); 0 when
    // none; the lowest code when several.
    int32_t ObtenerFormaPago(db::Query& query, const std::string& modulo);
    // ERP shipping method of a PrestaShop carrier; ""; the lowest code when
    // several.
    std::string ObtenerFormaEnvio(db::Query& query, int32_t idTransportista);
    // ERP shipping method of a WooCommerce shipping-method id; ""; the
    // lowest code when several.
    std::string ObtenerFormaEnvioWC(db::Query& query, const std::string& idMetodoEnvio);

    // --- ERP tables ----------------------------------------------------------------
    // VAT code whose rate is nearest to the percentage; among equally near
    // rates the lowest code; rates that are NULL come last. -1 only when IVA
    // has no rows.
    int32_t ObtenerIvaMasCercano(db::Query& query, float porcentaje);
    // VAT code whose rate, rounded to 2 decimals, equals the percentage
    // rounded to 2 decimals (half away from zero); the lowest such code; -1.
    int32_t ObtenerIvaPorPorcentaje(db::Query& query, float porcentaje);
    // The same for rate plus surcharge, among the codes with a surcharge
    // other than 0 (NULL does not qualify); -1.
    int32_t ObtenerIvaConRecargo(db::Query& query, float porcentaje);
    // Sales VAT code of an article; 0 when none.
    int32_t ObtenerIvaArticulo(db::Query& query, const std::string& articulo);
    // Rate of a VAT code; 0 when none.
    double ObtenerPorcentajeIva(db::Query& query, int32_t iva);
    // ERP country code (as text, "724") of an ISO 3166-1 alpha-2 code; "";
    // the lowest code when several countries carry it.
    std::string ObtenerPaisPorIso(const std::string& iso, db::Query& query);
    // Province code of a postcode: its first two characters (the whole code
    // when shorter), which must be digits ("08" and "8" give province 8); 0
    // when they are not or no province has that code.
    int32_t ObtenerProvinciaDeCodigoPostal(const std::string& codigoPostal, db::Query& query);
    // Family of a subfamily; "".
    std::string ObtenerFamiliaDeSubfamilia(db::Query& query, const std::string& subfamilia);
    // Family named exactly "Prestashop" / "Ecommerce" (the categories
    // imported from each kind of shop); ""; the lowest code when several.
    std::string ObtenerFamiliaPrestashop(db::Query& query);
    std::string ObtenerFamiliaEcommerce(db::Query& query);
    // Special tax with this amount that is included in the price; -1; the
    // lowest code when several.
    int32_t ObtenerTasaPorImporte(db::Query& query, double importe);

    // --- ERP settings ----------------------------------------------------------------
    // A CONFIG row "IvaIncPrecios" = "TRUE" (exactly) in any section.
    bool IvaIncluidoEnPrecios(db::Query& query);
    // "A3\LongCtaCon" and "Compras\IVAAltaArticulo" of CONFIG as whole
    // numbers; 0 without a row or a value. A value that is not a whole
    // number raises rtl::ConvertError.
    int32_t ObtenerLongitudCuenta(db::Query& query);
    int32_t ObtenerIvaAltaArticulo(db::Query& query);
    // Whether a shop order state is accepted: some PS_CONFIG row
    // "ESTADOSPEDIDOS" whose value, up to its first "*", is the PrestaShop
    // state id written in decimal (no sign, leading zeros or blanks), or the
    // WooCommerce status exactly (letter case included).
    bool EstadoPedidoImportable(db::Query& query, int32_t idEstado);
    bool EstadoPedidoImportableWC(db::Query& query, const std::string& estado);
    // Number mask of the store settings' decimals: ",0.00;-,0.00" for two,
    // ",0.;-,0." for none.
    std::string MascaraDecimales() const;

    // --- look-ups that log their errors ------------------------------------------------
    // Each catches every error, writes "<prefix><message>" at level 0 to both
    // logs (user "Sistema", database "-") and answers its default.
    //
    // The export warehouse codes (PS_CONFIG rows "ALMACEN_EXP"), in code
    // order; none on error. Callers bind each code as a parameter of its own
    // (ParametrosLista / AsignarParametrosLista).
    std::vector<std::string> ObtenerAlmacenesExportacion(db::Query& query);
    // Whether the payment method gives an advance payment (ANTICIPO "S").
    bool FormaPagoEsAnticipo(int32_t formaPago, db::Query& query);
    // Whether `concepto` (a whole number) is a collection concept ("C").
    bool ExisteConceptoCobro(const std::string& concepto, db::Query& query);
    // Active customer (ACTIVO other than "N" and not NULL) whose e-mail
    // equals `email` regardless of letter case; failing that, when `nif` is
    // not empty, whose stored NIF equals `nif` in upper case; the lowest code
    // when several; 0 when none.
    int32_t BuscarCliente(const std::string& nif, const std::string& email, db::Query& query);

    // --- helpers for the warehouse list -----------------------------------------------
    // The warehouses as windows show them: each code in single quotes,
    // separated by commas ('1','3'); "" for none.
    static std::string TextoAlmacenesExportacion(const std::vector<std::string>& almacenes);
    // The placeholders of an IN list of n values: "(:ALMACEN0, :ALMACEN1)"
    // for the name "ALMACEN" and n = 2. With n = 0 it is "(NULL)", which
    // matches nothing.
    static std::string ParametrosLista(const std::string& nombre, size_t n);
    // Binds the values to the placeholders that ParametrosLista wrote (the
    // query's SQL must already hold them).
    static void AsignarParametrosLista(db::Command& comando, const std::string& nombre,
                                       const std::vector<std::string>& valores);

private:
    // Only the data module derives from this class.
    friend class TPrestaShopServerData;
    TConsultasServerData() = default;
    ~TConsultasServerData() = default;
    TConsultasServerData(const TConsultasServerData&) = default;
    TConsultasServerData& operator=(const TConsultasServerData&) = default;

    TPrestaShopServerData& Modulo();
    const TPrestaShopServerData& Modulo() const;
    // Level-0 record in both logs, user "Sistema", database "-".
    void RegistrarError(const std::string& mensaje) noexcept;
};
