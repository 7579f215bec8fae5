/*
 * Holds a purchase document with its lines and advances in memory and writes the lines as database
 * rows. FLineas owns the lines, while FGuardadas maps a line's address to the row it was loaded
 * from or last saved under, so the two must change together. A first save goes through
 * GuardarLineas and a later one through EliminarLineasBorradas; both end in MarcarLineasGuardadas,
 * whose snapshot FilasComoSeLeyeron compares with the database. Rows are addressed by kind, series
 * and number, so these must be settled before lines or advances are written.
 */
#include "business/purchases/EntradaAlmacen.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/DocumentoCartera.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

namespace {

// 0 when every value is 0 (or there is none), 1 when every value is 1,
// else 2.
int32_t EstadoTodos(const std::vector<int32_t>& valores) {
    // Both flags survive an empty list, so the test for 0 has to come first. {1, 1} gives 1; {0,
    // 1} gives 2, and so does {2, 2}, because a partial value matches neither flag.
    bool todos0 = true, todos1 = true;
    for (int32_t v : valores) {
        todos0 = todos0 && v == 0;
        todos1 = todos1 && v == 1;
    }
    if (todos0) return 0;
    if (todos1) return 1;
    return 2;
}

}  // namespace

TEntradaAlmacen::TEntradaAlmacen()
    : FAlmacen(std::make_unique<TAlmacen>()),
      FProveedor(std::make_unique<TProveedor>()),
      FVendedor(std::make_unique<TVendedor>()),
      FIvaPortes(std::make_unique<TIva>()),
      FIvaImpEspecial(std::make_unique<TIva>()),
      FFormaPago(std::make_unique<TFormaPago>()),
      FAnticipos(std::make_unique<TAnticiposDocumento>(false)),
      FFecha(rtl::Now()) {
    SetAfectaStock(true);
    SetEsAlbaran(true);
    SetCobrado(false);
    FNombreClase = "TEntradaAlmacen";
}

TEntradaAlmacen::~TEntradaAlmacen() {
    FAnticipos->Limpiar();
    LimpiarLineas();
}

void TEntradaAlmacen::LimpiarLineas() {
    FLineas.clear();
    // The keys are raw addresses of the lines just destroyed; a new line allocated at the same
    // address would otherwise pass for a stored one.
    FGuardadas.clear();
}

std::string TEntradaAlmacen::Titulo() {
    char texto[64];
    // Pads with zeros: series 1, number 8 ends in "0001/0000008".
    std::snprintf(texto, sizeof texto, "Albarán de Compra : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

// ---------------------------------------------------------------- lines

TLineaAlmacen& TEntradaAlmacen::AgregarLinea(std::unique_ptr<TLineaAlmacen> linea) {
    return InsertarLinea(GetNumLineas(), std::move(linea));
}

// Takes ownership of a non-null line; indice runs from 0 to the line count, the latter appending.
// The line is tied to this document alone and loses any row mark, so the next save treats it as
// new. The reference returned survives later insertions, since the list moves only the pointers
// and not the lines.
TLineaAlmacen& TEntradaAlmacen::InsertarLinea(int indice, std::unique_ptr<TLineaAlmacen> linea) {
    linea->DocumentoEntrada = this;
    linea->DocumentoSalida = nullptr;
    FGuardadas.erase(linea.get());
    auto it = FLineas.insert(FLineas.begin() + indice, std::move(linea));
    return **it;
}

void TEntradaAlmacen::EliminarLinea(int indice) {
    // at() throws on a bad index, a negative one included, before either container is touched. The
    // mark goes first, while the line's address can still be read from the list.
    FGuardadas.erase(FLineas.at(static_cast<size_t>(indice)).get());
    FLineas.erase(FLineas.begin() + indice);
}

void TEntradaAlmacen::MarcarLineasGuardadas(db::Command& c, bool porPosicion,
                                            const Usentencias::TOrigenesFilas* origenes) {
    FGuardadas.clear();
    FHuellas.clear();
    for (size_t i = 0; i < FLineas.size(); ++i) {
        const TLineaAlmacen* l = FLineas[i].get();
        // After a save the row number is the position just written; otherwise it is the NUM_LIN
        // the line carries, which must still be the stored one.
        FGuardadas[l] = porPosicion ? static_cast<int32_t>(i) : l->GetNumLin();
        FHuellas[l] = {l->GetArticulo().GetCodigo(), l->GetCantidad(), {}, l->GetPrecio()};
    }
    db::Query q(c.GetDatabase(), c.GetTransaction());
    const Usentencias::TLineasDocumento d{false, GetTipo(), FSerie->GetCodigo(), FNumero};
    Usentencias::LeerOrigenes(q, d, FGuardadas, FHuellas, origenes);
    // The snapshot is read through the caller's transaction, so it includes the rows that a save
    // has just written and the document's own changes do not later count as a difference.
    FEstadoLeido = Usentencias::EstadoGuardado(q, d);
    FOrigenesLeidos = Usentencias::SinVacios(Usentencias::OrigenesSabidos(FGuardadas, FHuellas));
}

bool TEntradaAlmacen::FilasComoSeLeyeron(db::Query& q) const {
    // With no snapshot there is nothing to compare, and the rows pass as unchanged; the same holds
    // below when the database returns no state now. Otherwise both the state and the non-empty
    // origins must match, and the origins are queried only if the state does.
    if (FEstadoLeido.empty()) return true;
    const Usentencias::TLineasDocumento d{false, GetTipo(), FSerie->GetCodigo(), FNumero};
    const std::string ahora = Usentencias::EstadoGuardado(q, d);
    if (ahora.empty()) return true;
    return ahora == FEstadoLeido && Usentencias::SinVacios(Usentencias::OrigenesGuardados(q, d)) == FOrigenesLeidos;
}

int TEntradaAlmacen::GuardarLineas(db::Statement& s) {
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        // NUM_LIN is the zero-based position, and the document's warehouse replaces whatever the
        // line had. Both must be set before the insert writes them.
        l.SetNumLin(static_cast<int32_t>(i));
        l.GetAlmacen().Asignar(*FAlmacen);
        l.Insertar(s);
    }
    // The header was inserted just now: the lines' origins are the links
    // written for them, not read back from the reference rows.
    Usentencias::TOrigenesFilas origenes;
    const Usentencias::TLineasDocumento documento{false, GetTipo(), FSerie->GetCodigo(), FNumero};
    for (size_t i = 0; i < FLineas.size(); ++i) {
        auto o = FLineas[i]->OrigenesEscritos(documento, static_cast<int32_t>(i));
        if (!o.empty()) origenes[static_cast<int32_t>(i)] = std::move(o);
    }
    MarcarLineasGuardadas(s, true, &origenes);
    return GetNumLineas();
}

// Indexes the lines by stored row. Lines not yet saved are left out, and if two lines claimed one
// row the first in document order would keep it. The pointers stay owned by FLineas.
std::map<int32_t, TLineaAlmacen*> TEntradaAlmacen::LineasPorFilaGuardada() const {
    std::map<int32_t, TLineaAlmacen*> filas;
    for (const auto& l : FLineas) {
        const auto it = FGuardadas.find(l.get());
        if (it != FGuardadas.end()) filas.emplace(it->second, l.get());
    }
    return filas;
}

int TEntradaAlmacen::EliminarLineasBorradas(db::Statement& s) {
    // A line is known by the row it was loaded from or last saved under,
    // not by the NUM_LIN it carries now (the totals renumber the lines by
    // position): so a removed line deletes its own row and no other, and no
    // row is left behind above the new line count.
    const Usentencias::TLineasDocumento documento{false, GetTipo(), FSerie->GetCodigo(), FNumero};
    // One entry per line in document order, -1 for a line without a row. With rows 0, 1 and 2
    // loaded, the middle line removed and a new one appended, numeros is {0, 2, -1} and conservar
    // {0, 2}, so only row 1 is deleted; the line from row 2 is then saved as number 1 and the new
    // one as number 2.
    std::vector<int32_t> numeros;
    std::vector<int32_t> conservar;
    for (const auto& l : FLineas) {
        auto it = FGuardadas.find(l.get());
        numeros.push_back(it == FGuardadas.end() ? -1 : it->second);
        if (numeros.back() >= 0) conservar.push_back(numeros.back());
    }
    Usentencias::BorrarReferenciasAusentes(s, documento, conservar);
    Usentencias::BorrarLineasAusentes(s, documento, conservar);
    const std::vector<bool> guardadas = Usentencias::OrdenarLineas(s, documento, numeros);

    db::Query q(s.GetDatabase(), s.GetTransaction());
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        l.SetNumLin(static_cast<int32_t>(i));
        l.GetAlmacen().Asignar(*FAlmacen);
        // A marked line whose row is no longer there is inserted, as an update would find nothing
        // to change and the line would be lost.
        if (guardadas[i] && l.Existe(q)) l.Actualizar(s);
        else l.Insertar(s);
    }
    MarcarLineasGuardadas(s, true);
    return GetNumLineas();
}

int TEntradaAlmacen::EliminarLineas(db::Statement& s) {
    int filas = 0;
    for (const char* sql : {"DELETE FROM INTST_DECLARACION WHERE ES = 'E' AND NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ "
                            "AND TIPO_ = :TIPO_",
                            "DELETE FROM LINEAENTRADA WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_"}) {
        Preparar(s, {sql});
        s.ParamByName("NUMERO_").SetInteger(FNumero);
        s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
        s.ParamByName("TIPO_").SetInteger(GetTipo());
        // Overwritten on each pass, so the result is the count of LINEAENTRADA rows, not of the
        // Intrastat rows deleted before them.
        filas = Ejecutar(s);
    }
    // The property values of the deleted lines go with them.
    Preparar(s, {"DELETE FROM VAL_PROP_LIN_ENT WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_"});
    s.ParamByName("NUMERO_").SetInteger(FNumero);
    s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    s.ParamByName("TIPO_").SetInteger(GetTipo());
    Ejecutar(s);
    // The lines stay in memory but no longer count as stored, so a later save inserts them again.
    FGuardadas.clear();
    return filas;
}

// ---------------------------------------------------------------- copy, numbering, states

TEntradaAlmacen& TEntradaAlmacen::Asignar(const TEntradaAlmacen& o) {
    // Copying onto itself would empty the source's lines in LimpiarLineas before they were read.
    // The copy takes over kind, series and number, and so addresses the same stored document; the
    // advances in FAnticipos are not copied.
    if (&o == this) return *this;
    FAlmacen->Asignar(*o.FAlmacen);
    FProveedor->Asignar(*o.FProveedor);
    FSerie->Asignar(*o.FSerie);
    FIvaPortes->Asignar(*o.FIvaPortes);
    FVendedor->Asignar(*o.FVendedor);
    FBases = o.FBases;
    FBaseExenta = o.FBaseExenta;
    FCodVendedor = o.FCodVendedor;
    FTotalBase = o.FTotalBase;
    FTotalIva = o.FTotalIva;
    FTotalRecargo = o.FTotalRecargo;
    FFecha = o.FFecha;
    FImporteDto = o.FImporteDto;
    FImporteRecFinanciero = o.FImporteRecFinanciero;
    FIvas = o.FIvas;
    FTotal = o.FTotal;
    FNomProveedor = o.FNomProveedor;
    FNumBultos = o.FNumBultos;
    FTipo = o.FTipo;
    FNumero = o.FNumero;
    FNumLineas = o.FNumLineas;
    FPorDto = o.FPorDto;
    FPorRecFinanciero = o.FPorRecFinanciero;
    FPortes = o.FPortes;
    FIvaPortesImporte = o.FIvaPortesImporte;
    FRecPortes = o.FRecPortes;
    FRecargos = o.FRecargos;
    FReferencia = o.FReferencia;
    FSubtotal = o.FSubtotal;
    FFacturado = o.FFacturado;
    FFinalizado = o.FFinalizado;
    FStock = o.FStock;
    FCobrado = o.FCobrado;
    FOnCambio = o.FOnCambio;
    FOnAntesTotales = o.FOnAntesTotales;
    LimpiarLineas();
    for (const auto& l : o.FLineas) {
        // Each line is cloned, so neither document shares lines with the other. The clones carry
        // no row mark, even where the source's lines were stored.
        auto copia = std::make_unique<TLineaAlmacen>();
        copia->Asignar(*l);
        AgregarLinea(std::move(copia));
    }
    FFormaPago->Asignar(*o.FFormaPago);
    FPorRetencion = o.FPorRetencion;
    FImpRetencion = o.FImpRetencion;
    FTotalTasas = o.FTotalTasas;
    FTotalIvaTasas = o.FTotalIvaTasas;
    FTotalRecargoTasas = o.FTotalRecargoTasas;
    FIvaImpEspecial->Asignar(*o.FIvaImpEspecial);
    FTotalImpEspecial = o.FTotalImpEspecial;
    FImpIvaImpEspecial = o.FImpIvaImpEspecial;
    FRecImpEspecial = o.FRecImpEspecial;
    return *this;
}

int32_t TEntradaAlmacen::SiguienteNumero(db::Query& q) {
    // Kinds without a counter below search from 1.
    int64_t inicio = 1;
    switch (GetTipo()) {
        case TipoPropuesta: inicio = FSerie->GetContador("SIGPRESUPUESTOCOMPRA"); break;
        case TipoPedido: inicio = FSerie->GetContador("SIGPEDIDOCOMPRA"); break;
        case TipoAlbaran:
            // The higher counter wins: with 12 and 100 the search starts at 100.
            inicio = std::max(FSerie->GetContador("SIGALBARANCOMPRA"), FSerie->GetContador("INIALBARANCOMPRA"));
            break;
        case 20: inicio = FSerie->GetContador("SIGPARTETRANSFERENCIA"); break;
        case 21: inicio = FSerie->GetContador("SIGPARTEINVENTARIO"); break;
        case 22: inicio = FSerie->GetContador("SIGPARTEFABRICACION"); break;
        default: break;
    }
    // The search for a gap needs the numbers in ascending order and none below the start. From 5,
    // with 5, 6 and 8 stored, the free number is 7. The header table calls its number
    // numeroentrada_, unlike the NUMERO_ of the line tables.
    Preparar(q, {"SELECT numeroentrada_ FROM entradaalmacen WHERE tipo_=:tipo_ and serie_=:serie_ AND "
                 "numeroentrada_ >= :entradaIni ORDER BY numeroentrada_ ASC;"});
    q.ParamByName("tipo_").SetInteger(GetTipo());
    q.ParamByName("serie_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("entradaIni").SetInteger(inicio);
    // Only this object takes the number; nothing is reserved in the database and the series'
    // counter is not moved here.
    FNumero = static_cast<int32_t>(Usentencias::PrimerHueco(q, inicio));
    return FNumero;
}

// 0 when no line is served or there are no lines, 1 when all are served, 2 for a mixture or a
// partly served line. EstadoPedido applies the same rule to the ordered state.
int32_t TEntradaAlmacen::EstadoServido() const {
    std::vector<int32_t> v;
    for (const auto& l : FLineas) v.push_back(l->GetServido());
    return EstadoTodos(v);
}

int32_t TEntradaAlmacen::EstadoPedido() const {
    std::vector<int32_t> v;
    for (const auto& l : FLineas) v.push_back(l->GetPedido());
    return EstadoTodos(v);
}

// ---------------------------------------------------------------- advance payments

std::unique_ptr<TDocumentoCartera> TEntradaAlmacen::DocumentoCartera() const {
    // Built afresh on each call from the current fields, so the advances follow a changed number,
    // supplier or total. The total must therefore be calculated before the advances are saved.
    auto d = std::make_unique<TDocumentoCartera>(TClaseDocumento::EntradaAlmacen);
    d->Tipo = GetTipo();
    d->Serie = FSerie->GetCodigo();
    d->Numero = FNumero;
    d->Fecha = FFecha;
    d->Proveedor = FProveedor->GetCodigo();
    d->NombreTercero = FProveedor->GetNombre();
    d->CuentaAnticipos = FProveedor->GetCtaConAnticipos();
    d->Total = FTotal;
    return d;
}

// The temporary document lives only until the call ends, here and in the two methods below.
int TEntradaAlmacen::CargarAnticipos(db::Query& q) { return FAnticipos->Cargar(q, *DocumentoCartera(), true); }

void TEntradaAlmacen::GuardarAnticipos(db::Statement& s) { FAnticipos->Guardar(s, *DocumentoCartera()); }

void TEntradaAlmacen::EliminarAnticipos(db::Statement& s) { FAnticipos->Eliminar(s, *DocumentoCartera()); }

void TEntradaAlmacen::LimpiarAnticipos() { FAnticipos->Limpiar(); }
