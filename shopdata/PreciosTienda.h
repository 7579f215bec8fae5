#pragma once
// Prices between the ERP and a shop, for every shop connector: the tariff
// columns numbered as the settings number them ("Tarifa exportar",
// "Tarifa importar", "TarifaAdicional": 0 TARIFA1, 1 TARIFA1S, 2 TARIFA2,
// 3 TARIFA2S, 4 TARIFA3, 5 TARIFA3S), and the move of a price between
// prices with and without VAT when the ERP and the shop differ.
class TArticulo;
class TDesglose;

class TPreciosTienda {
public:
    // Whether the index names one of the six columns.
    static bool IndiceValido(int indice);
    // The column's price; any other index reads TARIFA1.
    static double Tarifa(const TArticulo& articulo, int indice);
    static double Tarifa(const TDesglose& desglose, int indice);
    // Sets the column's price; any other index sets nothing and answers false.
    static bool AsignarTarifa(TArticulo& articulo, int indice, double precio);
    static bool AsignarTarifa(TDesglose& desglose, int indice, double precio);

    // An ERP price as the shop takes it: divided by (1 + VAT / 100) when
    // only the ERP's prices include VAT, multiplied when only the shop's
    // do, unchanged otherwise. Not rounded.
    static double HaciaTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double porcentajeIva);
    // A shop price as the ERP keeps it: the reverse move.
    static double DesdeTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double porcentajeIva);
};
