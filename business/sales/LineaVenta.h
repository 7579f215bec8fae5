#pragma once
// A sales document line. So far what the variant allocation reads of it:
// its article (with the variant chosen in the article's variant set) and
// its quantity. The line creates the article with its own subfamily,
// family, unit, VAT and supplier objects and frees them with it.
#include <memory>

class TArticulo;
class TSubFamilia;
class TFamilia;
class TMagnitud;
class TIva;
class TProveedor;

class TLineaVenta {
public:
    TLineaVenta();
    virtual ~TLineaVenta();
    TLineaVenta(const TLineaVenta&) = delete;
    TLineaVenta& operator=(const TLineaVenta&) = delete;

    TArticulo& GetArticulo() { return *FArticulo; }
    const TArticulo& GetArticulo() const { return *FArticulo; }
    void SetCantidad(double cantidad) { FCantidad = cantidad; }
    double GetCantidad() const { return FCantidad; }  // CANTIDAD

private:
    std::unique_ptr<TArticulo> FArticulo;
    std::unique_ptr<TFamilia> FFamiliaSubFamilia;
    std::unique_ptr<TSubFamilia> FSubFamilia;
    std::unique_ptr<TFamilia> FFamilia;
    std::unique_ptr<TMagnitud> FMagnitud;
    std::unique_ptr<TIva> FIva;
    std::unique_ptr<TProveedor> FProveedor;
    double FCantidad = 0;
};
