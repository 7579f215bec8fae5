#pragma once
// The figures of a shop order as the shop's own document states them, read
// by each shop's import, and the check that they make sense before anything
// of the order is written: every product line with a positive quantity,
// every amount a number the ERP can hold, and the lines, charges and
// discounts adding up to the total the shop says it charged. A document
// that fails it is refused whole: storing it would book a wrong sale and
// move the stock by whatever the shop sent.
#include <string>
#include <vector>

class TCuentasPedidoTienda {
public:
    // The largest amount or quantity taken: far above any real sale and
    // well inside what the ERP's amounts and quantities keep exactly.
    static constexpr double kMaximo = 1e9;

    struct TLinea {
        double cantidad = 0;
        double importe = 0;  // tax included, after the line's own discounts
    };

    // A charge that adds to the order (carriage, gift wrapping, a fee),
    // tax included, named for the message ("los portes (campo)").
    struct TCargo {
        std::string nombre;
        double importe = 0;
    };

    std::vector<TLinea> lineas;
    std::vector<TCargo> cargos;
    double descuentos = 0;  // order discounts, tax included, taken off
    double total = 0;       // what the shop says the order totals
    // The two named for the message, with the shop's field.
    std::string nombreDescuentos = "los descuentos";
    std::string nombreTotal = "el total";

    // Empty when the document holds together; otherwise why not, in plain
    // words, to follow "Error al importar el pedido <id>: ".
    std::string Descuadre() const;
};
