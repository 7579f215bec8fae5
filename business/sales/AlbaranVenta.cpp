#include "business/sales/AlbaranVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/core/ContextoNegocio.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/ConfigAlmacen.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Uimportes.h"
#include "platform/rtl/RoundingDirectionGuard.h"

using rtl::RoundingDirectionGuard;

TAlbaranVenta::TAlbaranVenta() {
    FTipo = TipoAlbaran;
    FNombreClase = "TAlbaranVenta";
}

double TAlbaranVenta::CantidadEfectiva(const TLineaAlmacen& l) {
    const TArticulo& a = l.GetArticulo();
    if (!a.Magnitud || !a.Magnitud->GetPorCajas()) return l.GetCantidad();
    const TDesglose* v = a.GetDesgloses().GetSeleccionado();
    return l.GetCantidad() * (v ? v->GetFactor() : a.GetFactor());
}

void TAlbaranVenta::CalcularTotales() {
    RoundingDirectionGuard redondeo(RoundingDirectionGuard::Direction::Upward);
    NotificarAntesTotales();
    const int decimales = ContextoNegocio::Actual().NDecimales();
    const TConfigAlmacen* config = ContextoNegocio::Actual().ConfigAlmacen();
    const bool redondearTotales = config && config->FRedondearTotalesVentas;
    auto r = [decimales](double x) { return Uimportes::RedondeoSimple(x, decimales); };

    FTotalBase = FTotalIva = FTotalRecargo = FTotalIvaTasas = FTotalRecargoTasas = 0;
    double coste = 0, retencion = 0, tasas = 0;
    int64_t bultos = 0;
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        l.SetNumLin(static_cast<int32_t>(i));
        l.CalcularImportes();
        bultos += l.GetBultosLin();
        const double q = CantidadEfectiva(l);
        redondeo.Set(q < 0 ? RoundingDirectionGuard::Direction::Downward : RoundingDirectionGuard::Direction::Upward);
        FTotalBase += r(l.GetImporteTotal());
        coste += r(l.GetArticulo().GetPrecioCoste() * q);
        if (redondearTotales) {
            FTotalIva += r(l.GetImporteIva());
            FTotalRecargo += r(l.GetImporteRecargo());
            FTotalIvaTasas += r(l.GetImpIvaTasas());
            FTotalRecargoTasas += r(l.GetImpRecargoTasas());
        } else {
            FTotalIva += l.GetImporteIva();
            FTotalRecargo += l.GetImporteRecargo();
            FTotalIvaTasas += l.GetImpIvaTasas();
            FTotalRecargoTasas += l.GetImpRecargoTasas();
        }
        retencion += l.GetImpRetencion();
        tasas += l.GetImporteTasas();
    }
    if (bultos > 0) FNumBultos = static_cast<int32_t>(bultos);

    FTotalBase = FTotalBase + retencion - tasas;
    FSubtotal = FTotalBase;
    FImporteDto = FSubtotal * FPorDto / 100;
    FSubtotal -= FImporteDto;
    FImporteRecFinanciero = FSubtotal * FPorRecFinanciero / 100;
    FTotalBase -= FTotalBase * FPorDto / 100;
    FTotalIva -= FTotalIva * FPorDto / 100;
    FTotalRecargo -= FTotalRecargo * FPorDto / 100;

    FMargen = FSubtotal - coste;
    FPorMargen = coste != 0 ? (FSubtotal - coste) * 100 / coste : 100;

    FIvaPortesImporte = FRecPortes = 0;
    if (!FCliente->GetExentoIva()) {
        FIvaPortesImporte = FPortes * FIvaPortes->GetIva() / 100;
        if (FCliente->GetConRecargo()) FRecPortes = FPortes * FIvaPortes->GetRecargo() / 100;
    }
    FTotalBase += FPortes;
    FTotalIva += FIvaPortesImporte;
    FTotalRecargo += FRecPortes;
    FImpRetencion = retencion;
    FTotalTasas = tasas;

    FSubtotal = Uimportes::RedondeoSimple(FSubtotal, 2);
    FTotalBase = Uimportes::RedondeoSimple(FTotalBase, 2);
    FTotalIva = Uimportes::RedondeoSimple(FTotalIva, 2);
    FTotalRecargo = Uimportes::RedondeoSimple(FTotalRecargo, 2);
    FImporteRecFinanciero = Uimportes::RedondeoSimple(FImporteRecFinanciero, 2);
    FImporteDto = Uimportes::RedondeoSimple(FImporteDto, 2);
    FTotal = FTotalBase + FTotalIva + FTotalRecargo + FImporteRecFinanciero + FTotalTasas + FTotalIvaTasas +
             FTotalRecargoTasas;
    NotificarCambio();
}

void TAlbaranVenta::CalcularDescuentosLinea(TLineaAlmacen& l) {
    const double bruto = l.GetPrecio() * l.GetCantidad();
    l.SetImpDto(bruto * l.GetDto() / 100);
    l.SetImpDto2((bruto - l.GetImpDto()) * l.GetDto2() / 100);
    l.SetImpDto3((bruto - l.GetImpDto() - l.GetImpDto2()) * l.GetDto3() / 100);
    l.SetImpDto4((bruto - l.GetImpDto() - l.GetImpDto2() - l.GetImpDto3()) * l.GetDto4() / 100);
}
