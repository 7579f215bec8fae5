#include "shopdata/PreciosTienda.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"

namespace {

template <typename T>
double LeerTarifa(const T& o, int indice) {
    switch (indice) {
        case 1: return o.GetTarifa1S();
        case 2: return o.GetTarifa2();
        case 3: return o.GetTarifa2S();
        case 4: return o.GetTarifa3();
        case 5: return o.GetTarifa3S();
        default: return o.GetTarifa1();
    }
}

template <typename T>
bool EscribirTarifa(T& o, int indice, double precio) {
    switch (indice) {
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

bool TPreciosTienda::IndiceValido(int indice) { return indice >= 0 && indice <= 5; }

double TPreciosTienda::Tarifa(const TArticulo& articulo, int indice) { return LeerTarifa(articulo, indice); }
double TPreciosTienda::Tarifa(const TDesglose& desglose, int indice) { return LeerTarifa(desglose, indice); }

bool TPreciosTienda::AsignarTarifa(TArticulo& articulo, int indice, double precio) {
    return EscribirTarifa(articulo, indice, precio);
}
bool TPreciosTienda::AsignarTarifa(TDesglose& desglose, int indice, double precio) {
    return EscribirTarifa(desglose, indice, precio);
}

double TPreciosTienda::HaciaTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double porcentajeIva) {
    if (ivaIncluidoERP && !ivaIncluidoTienda) return precio / (1 + porcentajeIva / 100);
    if (!ivaIncluidoERP && ivaIncluidoTienda) return precio * (1 + porcentajeIva / 100);
    return precio;
}

double TPreciosTienda::DesdeTienda(double precio, bool ivaIncluidoERP, bool ivaIncluidoTienda, double porcentajeIva) {
    if (ivaIncluidoERP && !ivaIncluidoTienda) return precio * (1 + porcentajeIva / 100);
    if (!ivaIncluidoERP && ivaIncluidoTienda) return precio / (1 + porcentajeIva / 100);
    return precio;
}
