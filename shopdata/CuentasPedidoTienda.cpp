#include "shopdata/CuentasPedidoTienda.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/Number.h"

namespace {

// A figure as the message shows it: short however large, with "." as the
// decimal separator whatever the process's locale.
std::string Corto(double v) {
    char texto[40];
    const auto r = std::to_chars(texto, texto + sizeof texto, v, std::chars_format::general, 10);
    return std::string(texto, r.ptr);
}

// Why an amount cannot be taken, or empty.
std::string ImporteInvalido(const std::string& nombre, double v) {
    if (!std::isfinite(v)) return nombre + " no es un número válido.";
    if (std::fabs(v) > TCuentasPedidoTienda::kMaximo)
        return nombre + " (" + Corto(v) + ") supera el máximo que admite Quilto ERP.";
    return {};
}

}  // namespace

std::string TCuentasPedidoTienda::Descuadre() const {
    if (lineas.empty()) return "el pedido no tiene líneas de artículos.";
    double suma = 0;
    for (size_t i = 0; i < lineas.size(); ++i) {
        const TLinea& l = lineas[i];
        const std::string numero = std::to_string(i + 1);
        if (!std::isfinite(l.cantidad) || !(l.cantidad > 0))
            return "la cantidad de la línea " + numero + " no es positiva (" + Corto(l.cantidad) + ").";
        if (l.cantidad > kMaximo)
            return "la cantidad de la línea " + numero + " (" + Corto(l.cantidad) +
                   ") supera el máximo que admite Quilto ERP.";
        if (std::string e = ImporteInvalido("el importe de la línea " + numero, l.importe); !e.empty()) return e;
        suma += l.importe;
    }
    for (const TCargo& c : cargos) {
        if (std::string e = ImporteInvalido(c.nombre, c.importe); !e.empty()) return e;
        suma += c.importe;
    }
    if (std::string e = ImporteInvalido(nombreDescuentos, descuentos); !e.empty()) return e;
    if (std::string e = ImporteInvalido(nombreTotal, total); !e.empty()) return e;
    suma -= descuentos;
    // Each line and charge is rounded to the cent on its own by the shop.
    const double margen = 0.01 * static_cast<double>(lineas.size() + cargos.size()) + 1e-6;
    if (std::fabs(suma - total) > margen)
        return "sus líneas y cargos menos los descuentos suman " + rtl::FloatToStrF(suma, 2) +
               " y la tienda indica un total de " + rtl::FloatToStrF(total, 2) + ".";
    return {};
}
