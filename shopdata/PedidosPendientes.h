#pragma once
// The shop's orders that the ERP has not imported yet, as the readiness
// checks of one job pass (or of the service's catalogue cycle: its product
// and its combination pass) see them. The first check reads them from the
// shop; every later check is answered from this list, so a cycle costs one
// reading of the orders however many products and combinations it exports.
// Each pass or cycle starts with a new object (or Reiniciar) so that orders
// imported in between are seen.
#include <set>
#include <string>

class TPedidosPendientes {
public:
    enum class TTienda { PrestaShop, WooCommerce };

    // Forgets what was read: the next check reads the orders again.
    void Reiniciar();

    // Whether the list holds the orders of that kind of shop (read, or
    // failed to read).
    bool Leidos(TTienda tienda) const { return FLeidos && FTienda == tienda; }
    // The orders could not be read: no element is ready in this pass.
    bool Fallido() const { return FFallido; }
    // Number of readings of the shop's orders since the object was made.
    int Lecturas() const { return FLecturas; }

    // Filling, by the data module's reading.
    void Empezar(TTienda tienda);
    void AgregarProducto(const std::string& idProducto);
    void AgregarCombinacion(const std::string& idCombinacion);
    void MarcarFallido();

    // Whether some pending order contains the product / combination
    // (variation); ids compared as exact text.
    bool ContieneProducto(const std::string& idProducto) const;
    bool ContieneCombinacion(const std::string& idCombinacion) const;

private:
    bool FLeidos = false;
    bool FFallido = false;
    int FLecturas = 0;
    TTienda FTienda = TTienda::PrestaShop;
    std::set<std::string> FProductos;
    std::set<std::string> FCombinaciones;
};
