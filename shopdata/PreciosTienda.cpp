/*
 * Maps a tariff number to the matching getter or setter of an article or a variant, and moves
 * prices between their forms with and without VAT. Two private templates hold the column mapping
 * once for both types, and the public overloads only forward to them.
 */
#include "shopdata/PreciosTienda.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/core/Ustringsutils.h"

namespace {

// The six columns in the settings' order, for either kind of owner.
template <class T>
std::optional<double> Columna(const T& o, int columna) {
    switch (columna) {
        case 0: return o.GetTarifa1();
        case 1: return o.GetTarifa1S();
        case 2: return o.GetTarifa2();
        case 3: return o.GetTarifa2S();
        case 4: return o.GetTarifa3();
        case 5: return o.GetTarifa3S();
        default: return std::nullopt;
    }
}

template <class T>
bool Asignar(T& o, int columna, double precio) {
    // Must keep the same numbering as Columna, or a price would be written to one column and read
    // back from another.
    switch (columna) {
        case 0: o.SetTarifa1(precio); return true;
        case 1: o.SetTarifa1S(precio); return true;
        case 2: o.SetTarifa2(precio); return true;
        case 3: o.SetTarifa2S(precio); return true;
        case 4: o.SetTarifa3(precio); return true;
        case 5: o.SetTarifa3S(precio); return true;
        default: return false;
    }
}

}  // namespace

namespace PreciosTienda {

std::optional<double> Tarifa(const TArticulo& articulo, int columna) { return Columna(articulo, columna); }
std::optional<double> Tarifa(const TDesglose& desglose, int columna) { return Columna(desglose, columna); }
// Columna answers nothing outside 0 to 5, and value_or then takes TARIFA1: column 7 gives the same
// price as column 0.
double TarifaOPrimera(const TArticulo& articulo, int columna) {
    return Columna(articulo, columna).value_or(articulo.GetTarifa1());
}
double TarifaOPrimera(const TDesglose& desglose, int columna) {
    return Columna(desglose, columna).value_or(desglose.GetTarifa1());
}
bool AsignarTarifa(TArticulo& articulo, int columna, double precio) { return Asignar(articulo, columna, precio); }
bool AsignarTarifa(TDesglose& desglose, int columna, double precio) { return Asignar(desglose, columna, precio); }

// With 12.10, 21 and 2 decimals: 12.10 / 1.21 = 10.00.
double SinIva(double precio, double iva, int decimales) {
    return Ustringsutils::Redondear(precio / (1 + iva / 100), decimales);
}

// A price of 10 kept without VAT, for a shop that includes 21 %, becomes 10 * 1.21 = 12.1.
double HaciaTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double iva) {
    if (ivaIncluidoERP && !ivaIncluidoTienda) return precio / (1 + iva / 100);
    if (!ivaIncluidoERP && ivaIncluidoTienda) return precio * (1 + iva / 100);
    return precio;
}

// The flags keep the meaning they have in HaciaTienda and only the operation is swapped, so the
// 12.1 of that example comes back as 10.
double DesdeTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double iva) {
    if (ivaIncluidoERP && !ivaIncluidoTienda) return precio * (1 + iva / 100);
    if (!ivaIncluidoERP && ivaIncluidoTienda) return precio / (1 + iva / 100);
    return precio;
}

}  // namespace PreciosTienda
