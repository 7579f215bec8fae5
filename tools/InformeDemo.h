#pragma once
// What a pass of the service left in a demo ERP database, in plain words:
// the shop's orders with the ERP order and delivery note each became, the
// customers created for them, and the articles and sizes sent to the shop
// with the price and stock the ERP holds for them.
#include <iosfwd>
#include <string>
#include <vector>

struct TPedidoDemo {
    std::string idTienda;
    std::string pedido;   // "0001/0000001"
    std::string albaran;  // empty when the order was not served
    std::string cliente;  // "<code> <name>"
    double total = 0;
};

struct TArticuloDemo {
    std::string idTienda;
    std::string articulo;  // code, with the size for a variant ("CAM-001 talla S")
    std::string nombre;
    double precio = 0;
    double stock = 0;
    bool sincronizado = false;
};

struct TResumenDemo {
    std::vector<TPedidoDemo> pedidos;
    std::vector<std::string> clientes;  // "<code> <name> (<shop id>)"
    std::vector<TArticuloDemo> articulos;
};

class TInformeDemo {
public:
    // Reads the ERP database (nobody else may hold it open: the embedded
    // engine opens a database for one process).
    static TResumenDemo Leer(const std::string& rutaERP);
    static void Escribir(const TResumenDemo& resumen, std::ostream& salida);
};
