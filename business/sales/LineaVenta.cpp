#include "business/sales/LineaVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/Proveedor.h"
#include "business/catalogue/SubFamilia.h"

TLineaVenta::TLineaVenta()
    : FArticulo(std::make_unique<TArticulo>()),
      FFamiliaSubFamilia(std::make_unique<TFamilia>()),
      FSubFamilia(std::make_unique<TSubFamilia>()),
      FFamilia(std::make_unique<TFamilia>()),
      FMagnitud(std::make_unique<TMagnitud>()),
      FIva(std::make_unique<TIva>()),
      FProveedor(std::make_unique<TProveedor>()) {
    FSubFamilia->Familia = FFamiliaSubFamilia.get();
    FArticulo->SubFamilia = FSubFamilia.get();
    FArticulo->Familia = FFamilia.get();
    FArticulo->Magnitud = FMagnitud.get();
    FArticulo->Iva = FIva.get();
    FArticulo->Proveedor = FProveedor.get();
}

TLineaVenta::~TLineaVenta() {
    // The article lets go of what the line attached before anything is
    // freed.
    FArticulo->SubFamilia = nullptr;
    FArticulo->Familia = nullptr;
    FArticulo->Magnitud = nullptr;
    FArticulo->Iva = nullptr;
    FArticulo->Proveedor = nullptr;
}
