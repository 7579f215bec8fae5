#pragma once
// The working record of one PrestaShop order import, shared by its three
// phases (entry, customer and header; lines; totals, advance and save).
// Owned by TXmlTransform::ImportarPedido for the length of the call.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"

class TPedidoCliente;

struct TImportacionPedidoPS {
    TImportacionPedidoPS(pugi::xml_node pedidoShop, db::Query& q, TPedidoCliente& p)
        : pedidoXml(pedidoShop), query(q), pedido(p), sentencia(q.GetDatabase(), q.GetTransaction()) {}

    pugi::xml_node pedidoXml;
    db::Query& query;
    TPedidoCliente& pedido;

    // Settings of section "PrestaShop", read once when the import starts.
    std::string serie;
    std::string almacen;
    bool noServir = false;
    bool litrosObservaciones = false;
    bool aplicarTarifaCliente = false;
    bool aplicarFormaPago = false;
    std::string dtoFamilia;
    bool calcularIvaPedidos = false;
    bool calcularPortesIva = false;
    bool actualizarDatosCliente = false;
    std::string conceptoCobro;
    bool verificarClientes = false;

    // For the addresses of a customer new to the ERP; the other look-ups go
    // on the module's shared reading client.
    net::HttpClient cliente;
    db::Statement sentencia;

    std::string idPedido;
    rtl::TDateTime fecha = 0;
    double totalPagado = 0;       // total_paid_tax_incl
    double portesSinIva = 0;      // total_shipping_tax_excl
    double portesConIva = 0;      // total_shipping_tax_incl
    double ivaTransportista = 0;  // carrier_tax_rate
    double descuentos = 0;        // total_discounts_tax_incl
    bool amazon = false;
    bool anticipo = false;
    bool clienteEncontrado = false;
    // The customer's link row as the customer step read it, when it was
    // already there (no step writes it afterwards).
    bool clienteEnlazado = false;
    int32_t codigoClienteEnlazado = 0;

    int lineasEsperadas = 0;
    double litros = 0;

    // Information records (level, message) that stand only once the order
    // is committed: they are written after the save.
    std::vector<std::pair<int, std::string>> registros;
};
