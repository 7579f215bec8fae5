#pragma once
// Prices as both shops take and give them: the tariff column a setting
// names ("Tarifa exportar", "Tarifa importar", "TarifaAdicional": 0 TARIFA1,
// 1 TARIFA1S, 2 TARIFA2, 3 TARIFA2S, 4 TARIFA3, 5 TARIFA3S) of an article
// or a variant, and a price taken out of its VAT.
#include <optional>

class TArticulo;
class TDesglose;

namespace PreciosTienda {

// The column the setting names; nothing for any other value.
std::optional<double> Tarifa(const TArticulo& articulo, int columna);
std::optional<double> Tarifa(const TDesglose& desglose, int columna);
// The column the setting names, TARIFA1 for any other value.
double TarifaOPrimera(const TArticulo& articulo, int columna);
double TarifaOPrimera(const TDesglose& desglose, int columna);
// Writes the column the setting names; false (nothing written) for any
// other value.
bool AsignarTarifa(TArticulo& articulo, int columna, double precio);
bool AsignarTarifa(TDesglose& desglose, int columna, double precio);

// The price without its VAT (percentage iva), rounded half away from zero
// to the decimals.
double SinIva(double precio, double iva, int decimales);

// An ERP price as the shop takes it, when the ERP ("IvaIncPrecios") and the
// shop may differ on whether prices include VAT: divided by (1 + iva / 100)
// when only the ERP's include it, multiplied when only the shop's do,
// unchanged otherwise. Not rounded.
double HaciaTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double iva);
// A shop price as the ERP keeps it: the reverse move.
double DesdeTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double iva);

}  // namespace PreciosTienda
