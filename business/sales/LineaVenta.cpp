/*
 * Builds, copies and prices a sales line. The constructor wires the article to objects the line
 * owns, and the destructor undoes that wiring. Asignar rebuilds the parts whose concrete type
 * varies through CopiarCompuesto and CrearOferta, and copies plain fields and references directly.
 * CalcularImportes works out the base and taxes, and CalcularComision reads that base, so it has
 * to run afterwards.
 */
#include "business/sales/LineaVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/MenuTPV.h"
#include "business/catalogue/Pack.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaVol.h"
#include "business/promotions/OfertaXY.h"
#include "business/sales/DocumentoVenta.h"
#include "business/staff/Vendedor.h"

namespace {

// A new composite of the same concrete kind as `origen`, filled by that
// kind's copy. A voucher is a pack too, so it is tested before the pack.
std::unique_ptr<TKit> CopiarCompuesto(const TKit& origen) {
    if (auto* c = dynamic_cast<const TCombinado*>(&origen)) {
        auto copia = std::make_unique<TCombinado>();
        copia->Asignar(*c);
        return copia;
    }
    if (auto* b = dynamic_cast<const TBono*>(&origen)) {
        auto copia = std::make_unique<TBono>();
        copia->Asignar(*b);
        return copia;
    }
    if (auto* p = dynamic_cast<const TPack*>(&origen)) {
        auto copia = std::make_unique<TPack>();
        copia->Asignar(*p);
        return copia;
    }
    // A composite of another kind gives null, and Asignar then leaves the copy without one.
    return nullptr;
}

}  // namespace

// The article holds plain pointers to objects owned here. There are two families: one hangs from
// the subfamily, the other from the article itself, so loading one does not overwrite the other.
TLineaVenta::TLineaVenta()
    : FArticulo(std::make_unique<TArticulo>()),
      FFamiliaSubFamilia(std::make_unique<TFamilia>()),
      FSubFamilia(std::make_unique<TSubFamilia>()),
      FFamilia(std::make_unique<TFamilia>()),
      FMagnitud(std::make_unique<TMagnitud>()),
      FIvaArticulo(std::make_unique<TIva>()),
      FProveedor(std::make_unique<TProveedor>()),
      FVendedor(std::make_unique<TVendedor>()) {
    FSubFamilia->Familia = FFamiliaSubFamilia.get();
    FArticulo->SubFamilia = FSubFamilia.get();
    FArticulo->Familia = FFamilia.get();
    FArticulo->Magnitud = FMagnitud.get();
    FArticulo->Iva = FIvaArticulo.get();
    FArticulo->Proveedor = FProveedor.get();
}

// Members are destroyed in reverse order of declaration, so FArticulo, declared first among these
// objects, goes last and would otherwise outlive what it points to.
TLineaVenta::~TLineaVenta() {
    // The article lets go of what the line attached before anything is
    // freed.
    FArticulo->SubFamilia = nullptr;
    FArticulo->Familia = nullptr;
    FArticulo->Magnitud = nullptr;
    FArticulo->Iva = nullptr;
    FArticulo->Proveedor = nullptr;
}

std::unique_ptr<TOferta> TLineaVenta::CrearOferta(int32_t tipo, int32_t codigo, const std::string& codigoPromocion) {
    std::unique_ptr<TOferta> oferta;
    switch (tipo) {
        case TOferta::TipoDto: oferta = std::make_unique<TOfertaDto>(); break;
        case TOferta::TipoXY: oferta = std::make_unique<TOfertaXY>(); break;
        case TOferta::TipoVol: oferta = std::make_unique<TOfertaVol>(); break;
        default: return nullptr;
    }
    // Only the two codes are filled in, so an offer copied by Asignar carries its kind and codes
    // and nothing else from the source.
    oferta->SetCodigo(codigo);
    oferta->SetCodigoPromocion(codigoPromocion);
    return oferta;
}

TLineaVenta& TLineaVenta::Asignar(const TLineaVenta& o) {
    // Copying onto itself would reset the menu, composite and offer before they could be read.
    if (&o == this) return *this;
    FArticulo->Asignar(*o.FArticulo);
    FNumLin = o.FNumLin;
    Menu.reset();
    if (o.Menu) {
        Menu = std::make_unique<TMenuTPV>();
        Menu->Asignar(*o.Menu);
    }
    // Derived from the menu itself rather than from the source's flag, so it agrees with Menu
    // after a copy.
    ConMenu = o.Menu != nullptr;
    ParteDeMenu = o.ParteDeMenu;
    Compuesto.reset();
    if (o.Compuesto) Compuesto = CopiarCompuesto(*o.Compuesto);
    CompuestoCargado = o.CompuestoCargado;
    FVendedor->Asignar(*o.FVendedor);

    FConcepto = o.FConcepto;
    FCantidad = o.FCantidad;
    FPrecio = o.FPrecio;
    FBase = o.FBase;
    FComentario = o.FComentario;
    FImporteTotal = o.FImporteTotal;
    FDto = o.FDto;
    FImpDto = o.FImpDto;
    FImporteDto = o.FImporteDto;
    FHora = o.FHora;
    FIva = o.FIva;
    FImporteIva = o.FImporteIva;
    FRecargo = o.FRecargo;
    FImporteRecargo = o.FImporteRecargo;
    FEnOferta = o.FEnOferta;
    FInvitacion = o.FInvitacion;
    FPorComi = o.FPorComi;
    Comision = o.Comision;
    FBultosLin = o.FBultosLin;
    FComandaImpresa = o.FComandaImpresa;
    FUdsComanda = o.FUdsComanda;
    Documento = o.Documento;
    DocumentoAlmacen = o.DocumentoAlmacen;
    FCodBarras = o.FCodBarras;
    FCajas = o.FCajas;
    SerieTicket = o.SerieTicket;
    NumTicket = o.NumTicket;
    DesdeTicket = o.DesdeTicket;
    FOrdEnviado = o.FOrdEnviado;
    GuardadaAparcado = o.GuardadaAparcado;
    FLinAnulada = o.FLinAnulada;
    LineaAnulada = o.LineaAnulada;
    FIdTerminalLin = o.FIdTerminalLin;

    Oferta.reset();
    if (o.Oferta) Oferta = CrearOferta(o.Oferta->GetTipoOferta(), o.Oferta->GetCodigo(), o.Oferta->GetCodigoPromocion());

    FPuntosCanjeados = o.FPuntosCanjeados;
    Cita = o.Cita;
    FArtCargAuto = o.FArtCargAuto;
    EstadoArt = o.EstadoArt;
    FCodTarifa = o.FCodTarifa;
    // FNumLinGuardada is not copied, so this line keeps the number of its own stored row.
    return *this;
}

void TLineaVenta::CalcularImportes() {
    if (FArticulo->GetCodigo().empty()) return;
    const TIva* iva = FArticulo->Iva;
    FIva = iva ? iva->GetIva() : 0;
    FRecargo = iva ? iva->GetRecargo() : 0;

    const TDesglose* variante = FArticulo->GetDesgloses().GetSeleccionado();
    const double formula = variante ? variante->CalcularFormulaStock() : 1.0;
    double unidades = FCantidad;
    // For an article sold by boxes, price and discount apply per unit. 2 boxes of factor 6 make 12
    // units; at price 5, discount 0.5 and formula 1 the base is 60 - 6 = 54.
    if (FArticulo->Magnitud && FArticulo->Magnitud->GetPorCajas())
        unidades = FCantidad * (variante ? variante->GetFactor() : FArticulo->GetFactor());

    FBase = formula * unidades * FPrecio;
    // The formula scales the price part but not the discount: with formula 2 the same line gives
    // 120 - 6 = 114.
    FImporteDto = unidades * FImpDto;
    FBase -= FImporteDto;
    FImporteIva = 0;
    FImporteRecargo = 0;
    // The customer decides the taxes, so without a document the calculation ends here, with the
    // article's rates still in FIva and FRecargo.
    if (!Documento) return;

    const TCliente& cliente = Documento->GetCliente();
    if (cliente.GetExentoIva()) {
        // The rates are cleared along with the amounts, so an exempt line does not show a rate
        // that was not charged.
        FIva = 0;
        FRecargo = 0;
    } else {
        FImporteIva = FBase * FIva / 100;
        // The surcharge is worked out on the base, not on the base plus VAT. A base of 54 at 21
        // gives 11.34 of VAT.
        if (cliente.GetConRecargo()) FImporteRecargo = FBase * FRecargo / 100;
        else FRecargo = 0;
    }
    // The total leaves out VAT and surcharge, which stay in their own fields.
    FImporteTotal = FBase;
}

double TLineaVenta::CalcularComision() {
    // FPorComi is a percentage: a base of 54 at 5 gives 2.7.
    Comision = FBase * FPorComi / 100;
    return Comision;
}

void TLineaVenta::SetComandaImpresa(bool v) {
    FComandaImpresa = v;
    // The quantity is taken at this moment, so it must be set first. Marked at 3 and later raised
    // to 5, the line still records 3 units.
    FUdsComanda = v ? FCantidad : 0;
}
