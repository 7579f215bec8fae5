/*
 * Loads, copies, prices and saves an article together with its child lists, through queries and
 * statements handed in by the caller. A load finds the ARTICULO row, reads it into the members and
 * then reuses the same query for properties and variants; the other child lists have loaders of
 * their own, called separately. Those loaders leave the article's code in FListas as a mark that
 * the list stands for what is stored. A full update reads these marks to decide whether rows
 * absent from memory may be deleted. Child lists are owned here, while subfamily, family, unit,
 * sale VAT and supplier are plain pointers that the destructor leaves alone.
 */
#include "business/catalogue/Articulo.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "business/catalogue/Almacen.h"
#include "business/core/CamposBD.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Comentario.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/GrupoExtraArticulo.h"
#include "business/catalogue/Impresora.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/masterdata/Marca.h"
#include "business/catalogue/MonitorCocina.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaVol.h"
#include "business/promotions/OfertaXY.h"
#include "business/purchases/Proveedor.h"
#include "business/purchases/RefProveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/Tasa.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

namespace {

// The first n characters of a UTF-8 text (not bytes: a name may hold
// accented letters).
std::string PrimerosCaracteres(const std::string& texto, size_t n) {
    size_t caracteres = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. For
        // "Añil" (five bytes) and n = 2, the count reaches 2 after "ñ" begins, its second byte is
        // skipped, and at "i" the first three bytes, "Añ", are returned. The cut therefore cannot
        // split a character.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {
            if (caracteres == n) return texto.substr(0, i);
            ++caracteres;
        }
    }
    // Reached when the text has n characters or fewer, the empty text included: it goes back
    // whole.
    return texto;
}

// Copies the source's attached object into this article's one, or drops
// this article's reference when the source has none.
template <class T>
void CopiarAdjunto(T*& destino, const T* origen) {
    // The old object is not deleted when the reference is dropped, because it belongs to whoever
    // attached it. When this article has no object of its own, nothing is created and the source's
    // data is not taken over. Two articles sharing one object skip the copy.
    if (!origen) destino = nullptr;
    else if (destino && destino != origen) destino->Asignar(*origen);
}

}  // namespace

// Creates only the parts the article owns. The attached objects (subfamily, family, unit, sale
// VAT, supplier) are put in place by the caller or by CrearConAdjuntos, and the other methods test
// them for null before use.
TArticulo::TArticulo()
    : FFuente(std::make_unique<TFuente>()),
      FFechaAlta(rtl::Now()),
      FDesgloses(std::make_unique<TConjuntoDesgloses>()),
      FIvaCompra(std::make_unique<TIva>()),
      FMarca(std::make_unique<TMarca>()),
      FPropiedades(std::make_unique<TConjuntoPropiedades>()) {
    FCaption = "Artículo";
    FTipo = "ARTIC";
    FTabla = "ARTICULO";
    FCamposClave = "ARTICULO_";
    FCodigoNumerico = false;
    // The same limit that CargarPorCodigo applies when it cuts the code before searching.
    FLongitudCodigo = 14;
    // The variant collection reaches its article through this back pointer, so it has to be set
    // whenever the collection is created or copied; Asignar sets it again for that reason.
    FDesgloses->Articulo = this;
}

// Frees the owned children only. An article built by CrearConAdjuntos has to go through
// LiberarAdjuntos before it is destroyed, or its five attached objects stay allocated.
TArticulo::~TArticulo() {
    LimpiarAlmacenes();
    LimpiarCodigosBarras();
    LimpiarOfertas();
    LimpiarRefsProveedor();
    LimpiarExtras();
    LimpiarGruposExtras();
    LimpiarImpresoras();
    LimpiarMonitores();
    // Destroyed here rather than with the other members, so the variants, which point back to this
    // article, go while the rest of its members still exist.
    FDesgloses.reset();
}

// Builds an article with the five attached objects in place, so that a load has somewhere to put
// their data. Ownership of those five passes to the caller, who gives them back with
// LiberarAdjuntos.
std::unique_ptr<TArticulo> TArticulo::CrearConAdjuntos() {
    auto articulo = std::make_unique<TArticulo>();
    auto subfamilia = std::make_unique<TSubFamilia>();
    // The subfamily receives a family separate from the article's own. LeerDeDataSet then sets the
    // same code in both, and VincularArticulo saves the one held by the subfamily.
    subfamilia->Familia = new TFamilia();
    articulo->SubFamilia = subfamilia.release();
    articulo->Familia = new TFamilia();
    articulo->Magnitud = new TMagnitud();
    articulo->Iva = new TIva();
    articulo->Proveedor = new TProveedor();
    return articulo;
}

// Frees the attached objects and sets each pointer to null, so a second call finds nothing to
// delete. Use it only when the article is the sole holder of these objects.
void TArticulo::LiberarAdjuntos(TArticulo& a) {
    if (a.SubFamilia) {
        // The subfamily may share the article's family, as LeerDeDataSet arranges when the
        // subfamily has none. In that case the family is left for the delete further down, which
        // would otherwise free it a second time.
        if (a.SubFamilia->Familia != a.Familia) delete a.SubFamilia->Familia;
        // Detached before the subfamily is deleted, so that the subfamily holds no reference to a
        // family that is already gone or is about to go.
        a.SubFamilia->Familia = nullptr;
        delete a.SubFamilia;
        a.SubFamilia = nullptr;
    }
    delete a.Familia;
    a.Familia = nullptr;
    delete a.Magnitud;
    a.Magnitud = nullptr;
    delete a.Iva;
    a.Iva = nullptr;
    delete a.Proveedor;
    a.Proveedor = nullptr;
}

// Turns a tariff number from 1 to 3 into an array position from 0 to 2: tariff 3 gives 2. Numbers
// outside that range throw, so 0 cannot wrap round to a huge unsigned index.
size_t TArticulo::Indice(int tarifa) {
    if (tarifa < 1 || tarifa > 3) throw std::out_of_range("tarifa fuera de rango");
    return static_cast<size_t>(tarifa - 1);
}

// ------------------------------------------------------------------- lists

void TArticulo::LimpiarAlmacenes() { FAlmacenes.clear(); }
// Emptying a list destroys its items and leaves references to them dangling, but does not remove
// the mark in FListas. A barcode list that was loaded and then emptied still counts as complete,
// so the next full update deletes the article's stored barcodes.
void TArticulo::LimpiarCodigosBarras() { FCodigosBarras.clear(); }
void TArticulo::LimpiarRefsProveedor() { FRefsProveedor.clear(); }
void TArticulo::LimpiarOfertas() { FOfertas.clear(); }
void TArticulo::LimpiarImpresoras() { FImpresoras.clear(); }
void TArticulo::LimpiarMonitores() { FMonitores.clear(); }
void TArticulo::LimpiarExtras() { FExtras.clear(); }
void TArticulo::LimpiarGruposExtras() { FGruposExtras.clear(); }

// The mark is the code the list was loaded for, not a plain yes or no. If the list was loaded for
// "A1" and the code is then changed to "A2", the answer becomes false, and a save under "A2" does
// not delete rows on the strength of A1's list.
bool TArticulo::ListaCompleta(Lista lista) const { return FListas[lista] && *FListas[lista] == FCodigo; }

// Declares each list complete for the current code. Insertar calls it once the children have been
// written, when memory and database agree.
void TArticulo::MarcarListas() {
    for (size_t i = 0; i < NumListas; ++i) FListas[i] = FCodigo;
}

// Takes ownership and points the warehouse at this article, which its stock-row operations
// require. The returned reference stays valid while the warehouse remains in the list. Adding an
// item does not mark the list as complete.
TAlmacen& TArticulo::AgregarAlmacen(std::unique_ptr<TAlmacen> almacen) {
    almacen->Articulo = this;
    FAlmacenes.push_back(std::move(almacen));
    return *FAlmacenes.back();
}

TCodigoBarras& TArticulo::AgregarCodigoBarras(std::unique_ptr<TCodigoBarras> codigo) {
    codigo->Articulo = this;
    FCodigosBarras.push_back(std::move(codigo));
    return *FCodigosBarras.back();
}

// No link to the article is set here; Insertar and GuardarRefsProveedor fill in the article and
// its code just before writing.
TRefProveedor& TArticulo::AgregarRefProveedor(std::unique_ptr<TRefProveedor> referencia) {
    FRefsProveedor.push_back(std::move(referencia));
    return *FRefsProveedor.back();
}

void TArticulo::AgregarOferta(std::unique_ptr<TObjetoGestion> oferta) { FOfertas.push_back(std::move(oferta)); }

TImpresora& TArticulo::AgregarImpresora(std::unique_ptr<TImpresora> impresora) {
    FImpresoras.push_back(std::move(impresora));
    return *FImpresoras.back();
}

TMonitorCocina& TArticulo::AgregarMonitor(std::unique_ptr<TMonitorCocina> monitor) {
    FMonitores.push_back(std::move(monitor));
    return *FMonitores.back();
}

TGrupoExtraArticulo& TArticulo::AgregarGrupoExtra(std::unique_ptr<TGrupoExtraArticulo> grupo) {
    FGruposExtras.push_back(std::move(grupo));
    return *FGruposExtras.back();
}

// Replaces the special tax and destroys the previous one. Passing null removes it, and the next
// insert or full update then writes the five tax columns as NULL.
void TArticulo::SetTasa(std::unique_ptr<TTasa> tasa) { FTasa = std::move(tasa); }

TDesglose* TArticulo::GetDesglose(int indice) const { return FDesgloses->GetDesglose(indice); }

bool TArticulo::TieneValoresDinamicos() const { return FPropiedades->TieneValoresDinamicos(); }
bool TArticulo::SinValoresVariables() const { return FPropiedades->SinValoresVariables(); }

// Replaces the property list with the stored one for the current code and returns the number of
// rows. The query is closed and its SQL overwritten, so a caller must have finished with its
// previous result.
int TArticulo::CargarPropiedades(db::Query& q) {
    FPropiedades->Limpiar();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESDINAMICOS, "
                "P.VALORESNUMERICOS, P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, P.MASCARA_GA, "
                "P.NUMDIGITCONTADOR");
    q.SQL().Add("FROM ARTICULO A JOIN ART_PROP AP ON A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON "
                "AP.PROPIEDAD_=P.PROPIEDAD_ ");
    q.SQL().Add("WHERE AP.ARTICULO_ = :ARTICULO_");
    q.SQL().Add("ORDER BY P.PROPIEDAD_ ASC;");
    q.ParamByName("ARTICULO_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->LeerDeDataSet(q);
        FPropiedades->Agregar(std::move(propiedad));
    }
    q.Close();
    // Set after the last row has been read. An article without properties is marked too: its empty
    // list is then known to be the whole list, not one still to be loaded.
    MarcarLista(LPropiedades);
    return filas;
}

// Asks the database, not the list in memory, so the answer does not depend on CargarAlmacenes
// having been called. The query is left closed for its next user.
bool TArticulo::ExisteEnAlmacen(db::Query& q, const std::string& codigoAlmacen) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT articulo_ FROM ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND AA.ALMACEN_ = :almacen_");
    q.ParamByName("articulo_").SetString(FCodigo);
    q.ParamByName("almacen_").SetString(codigoAlmacen);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// ------------------------------------------------------------------- clear

void TArticulo::Limpiar() {
    FSincronizado = false;
    FTimeUpdate = rtl::Now();
    FCodigo.clear();
    FNombre.clear();
    FAlias.clear();
    FFechaAlta = rtl::Now();
    // Zero stands for "no end date"; VincularArticulo stores it as NULL.
    FFechaBaja = 0;
    FTarifa1 = FTarifa2 = FTarifa3 = 0;
    FTarifa1S = FTarifa2S = FTarifa3S = 0;
    FPtp = 0;
    FPrecioCoste = 0;
    FPuntoVerde = 0;
    // Both factors go back to 1 rather than 0, the neutral value for a multiplier.
    FFactor = 1.0;
    FFactorCompra = 1.0;
    FTexto.clear();
    FCtaConVen.clear();
    FCtaConCom.clear();
    FRefProveedor.clear();
    FComentario.clear();
    FImagen.clear();
    FGrupo.clear();
    FPosicion = 0;
    FPosicionGAMV = 0;
    FDtoMaterialRep = 0;
    // Attached objects are emptied but stay attached, so the same article can be loaded again
    // without building them anew.
    if (SubFamilia) SubFamilia->Limpiar();
    if (Familia) Familia->Limpiar();
    if (Iva) Iva->Limpiar();
    FIvaCompra->Limpiar();
    if (Magnitud) Magnitud->Limpiar();
    if (Proveedor) Proveedor->Limpiar();
    FMarca->Limpiar();
    LimpiarAlmacenes();
    LimpiarCodigosBarras();
    LimpiarOfertas();
    LimpiarRefsProveedor();
    FPropiedades->Limpiar();
    FDesgloses->Limpiar();
    FFormulaStock.clear();
    FTasa.reset();
    FPorTasa = 0;
    FImpTasa = 0;
    FCtaConTasaVen.clear();
    FCtaConTasaCom.clear();
    FTextoAmpliado.clear();
    FPeso = 0;
    FPortes = 0;
    FFianza = 0;
    FArtAsociado.clear();
    FLitros = 0;
    // -1 means that no maximum discount is set and is stored as NULL. A value of 0 is different:
    // it is saved as a real maximum of zero.
    FPorDtoMaximo = -1;
    FIntstCn8 = 0;
    FDtoCompra = 0;
    FCosteBruto = 0;
    FOrdArt = 1;
    FOrdenEnviado = false;
    FComandaImpresa = false;
    FPosComensal = 0;
    LimpiarExtras();
    LimpiarGruposExtras();
    FIncrementoExtras = 0;
    FExtrasAuto = true;
    LimpiarImpresoras();
    LimpiarMonitores();
    FAfectaStock = true;
    FCanjeable = false;
    FPuntosCanje = 0;
    FUnidadesConsumidas = 0;
    FArtWeb = false;
    FEntero1 = 0;
    FEntero2 = 0;
    FMargenFijo = false;
    for (size_t i = 0; i < 3; ++i) FMargenT[i] = FMargenTS[i] = FMargenComT[i] = FMargenComTS[i] = 0;
    FRegistroMapa.clear();
    FImpParalela = false;
    FDenomComun = false;
    FArtGastoHotel = false;
    FFacturable = 'S';
    // With the marks gone, the emptied lists count as not loaded. If they stayed and the same code
    // were set again, a full update would take the empty lists for the truth and delete the stored
    // child rows.
    FListas.fill(std::nullopt);
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// -------------------------------------------------------------------- copy

TArticulo& TArticulo::Asignar(const TArticulo& otro) {
    // Without this test a self-copy would empty its own child lists a few steps later and then
    // copy from the emptied lists.
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FAlias = otro.FAlias;
    FFechaAlta = otro.FFechaAlta;
    FFechaBaja = otro.FFechaBaja;
    FTarifa1 = otro.FTarifa1;
    FTarifa2 = otro.FTarifa2;
    FTarifa3 = otro.FTarifa3;
    FTarifa1S = otro.FTarifa1S;
    FTarifa2S = otro.FTarifa2S;
    FTarifa3S = otro.FTarifa3S;
    FMargenFijo = otro.FMargenFijo;
    for (size_t i = 0; i < 3; ++i) {
        FMargenT[i] = otro.FMargenT[i];
        FMargenTS[i] = otro.FMargenTS[i];
        FMargenComT[i] = otro.FMargenComT[i];
        FMargenComTS[i] = otro.FMargenComTS[i];
    }
    FPtp = otro.FPtp;
    FPrecioCoste = otro.FPrecioCoste;
    FPuntoVerde = otro.FPuntoVerde;
    FFactor = otro.FFactor;
    FFactorCompra = otro.FFactorCompra;
    FTexto = otro.FTexto;
    FCtaConVen = otro.FCtaConVen;
    FCtaConCom = otro.FCtaConCom;
    FRefProveedor = otro.FRefProveedor;
    FComentario = otro.FComentario;
    FImagen = otro.FImagen;
    FGrupo = otro.FGrupo;
    FPosicion = otro.FPosicion;
    FPosicionGAMV = otro.FPosicionGAMV;
    FColorBoton = otro.FColorBoton;
    FPorTasa = otro.FPorTasa;
    FImpTasa = otro.FImpTasa;
    FCtaConTasaVen = otro.FCtaConTasaVen;
    FCtaConTasaCom = otro.FCtaConTasaCom;
    FDtoMaterialRep = otro.FDtoMaterialRep;
    FTextoAmpliado = otro.FTextoAmpliado;
    FPeso = otro.FPeso;
    FFianza = otro.FFianza;
    FPortes = otro.FPortes;
    FArtAsociado = otro.FArtAsociado;
    FLitros = otro.FLitros;
    FPorDtoMaximo = otro.FPorDtoMaximo;
    FOrdArt = otro.FOrdArt;
    FOrdenEnviado = otro.FOrdenEnviado;
    FComandaImpresa = otro.FComandaImpresa;
    FPosComensal = otro.FPosComensal;
    FSincronizado = otro.FSincronizado;
    FTimeUpdate = otro.FTimeUpdate;

    // From here on the attached objects are copied by content into the objects this article
    // already has; pointers are not taken from the source, so each article keeps its own holder.
    CopiarAdjunto(SubFamilia, otro.SubFamilia);
    CopiarAdjunto(Familia, otro.Familia);
    if (Familia && SubFamilia && !SubFamilia->Familia) {
        // The subfamily gets a family of its own; the article's holder
        // frees it with the subfamily.
        SubFamilia->Familia = new TFamilia();
        // The source's family cannot be null here: if it were, CopiarAdjunto would have set this
        // article's Familia to null and the condition above would have failed.
        SubFamilia->Familia->Asignar(*otro.Familia);
    }
    CopiarAdjunto(Iva, otro.Iva);
    FIvaCompra->Asignar(*otro.FIvaCompra);
    CopiarAdjunto(Magnitud, otro.Magnitud);
    CopiarAdjunto(Proveedor, otro.Proveedor);

    FFormulaStock = otro.FFormulaStock;
    FPropiedades->Asignar(*otro.FPropiedades);
    LimpiarAlmacenes();
    for (const auto& origen : otro.FAlmacenes) {
        auto almacen = std::make_unique<TAlmacen>();
        // The copy runs before AgregarAlmacen attaches this article. TAlmacen::Asignar also copies
        // the attached article when both sides have one, so attaching first would start a second
        // copy of the article from inside this one.
        almacen->Asignar(*origen);
        AgregarAlmacen(std::move(almacen));
    }
    FDesgloses->Asignar(*otro.FDesgloses);
    // The collection and each variant must point to this article after the copy and not to the
    // source, whose lifetime is unrelated.
    FDesgloses->Articulo = this;
    for (int i = 0; i < FDesgloses->GetNumDesgloses(); ++i) FDesgloses->GetDesglose(i)->Articulo = this;
    FIntstCn8 = otro.FIntstCn8;
    FDtoCompra = otro.FDtoCompra;
    FCosteBruto = otro.FCosteBruto;
    // Dropped first so that a source without special tax leaves none here. Its presence decides
    // whether VincularArticulo writes the tax columns or NULL.
    FTasa.reset();
    if (otro.FTasa) {
        FTasa = std::make_unique<TTasa>();
        FTasa->Asignar(*otro.FTasa);
    }
    LimpiarExtras();
    for (const auto& origen : otro.FExtras) {
        auto extra = std::make_unique<TExtraArticulo>();
        extra->Asignar(*origen);
        FExtras.push_back(std::move(extra));
    }
    LimpiarGruposExtras();
    for (const auto& origen : otro.FGruposExtras) {
        auto grupo = std::make_unique<TGrupoExtraArticulo>();
        grupo->Asignar(*origen);
        // The group's place in the article is set on its own after the copy; GuardarGruposExtras
        // stores it as ORDENEXTRA.
        grupo->SetOrden(origen->GetOrden());
        FGruposExtras.push_back(std::move(grupo));
    }
    FExtrasAuto = otro.FExtrasAuto;
    FIncrementoExtras = otro.FIncrementoExtras;
    LimpiarImpresoras();
    for (const auto& origen : otro.FImpresoras) {
        auto impresora = std::make_unique<TImpresora>();
        impresora->Asignar(*origen);
        FImpresoras.push_back(std::move(impresora));
    }
    LimpiarMonitores();
    for (const auto& origen : otro.FMonitores) {
        auto monitor = std::make_unique<TMonitorCocina>();
        monitor->Asignar(*origen);
        FMonitores.push_back(std::move(monitor));
    }
    FMarca->Asignar(*otro.FMarca);
    FAfectaStock = otro.FAfectaStock;
    FCanjeable = otro.FCanjeable;
    FPuntosCanje = otro.FPuntosCanje;
    FUnidadesConsumidas = otro.FUnidadesConsumidas;
    FArtWeb = otro.FArtWeb;
    FRegistroMapa = otro.FRegistroMapa;
    FImpParalela = otro.FImpParalela;
    FDenomComun = otro.FDenomComun;
    FEntero1 = otro.FEntero1;
    FEntero2 = otro.FEntero2;
    FArtGastoHotel = otro.FArtGastoHotel;
    FFacturable = otro.FFacturable;
    // The copied lists stand for what the source's stood for.
    for (Lista l : {LAlmacenes, LGruposExtras, LImpresoras, LMonitores, LPropiedades}) FListas[l] = otro.FListas[l];
    // Barcodes, supplier references and offers are not part of the copy, so the marks of the first
    // two are not taken over either. If the copy changed the code, their old marks no longer match
    // it and a save treats both lists as partial.
    return *this;
}

// --------------------------------------------------------------------- read

void TArticulo::LeerFuente(db::Query& ds) {
    TFuente& f = *FFuente;
    std::string nombre = ds.FieldByName("FONTNAME").AsString();
    // Without a font name the other font columns are not read at all: the button gets the default
    // face, size and bold style, and its colour stays as it was.
    if (nombre.empty()) {
        f.Nombre = "Arial";
        f.Tamano = 7;
        f.SinEstilo();
        f.Negrita = true;
        return;
    }
    f.Nombre = nombre;
    f.Color = ds.FieldByName("FONTCOLOR").AsInteger();
    f.Tamano = ds.FieldByName("FONTSIZE").AsInteger();
    f.SinEstilo();
    // The column holds one style number, so a font read from the database has at most one style.
    // VincularArticulo writes the same numbers: 0 bold, 1 italic, 2 underlined, 3 struck out.
    switch (ds.FieldByName("FONTSTYLE").AsInteger()) {
        case 0: f.Negrita = true; break;
        case 1: f.Cursiva = true; break;
        case 2: f.Subrayada = true; break;
        case 3: f.Tachada = true; break;
        default: break;
    }
}

// Fills the article from the current row without moving the cursor and without touching the child
// lists. Unit and VAT are read from the row in full, whereas subfamily, family, supplier and brand
// receive only their codes. Columns looked up with FindField may be absent, and the member then
// keeps its value.
void TArticulo::LeerDeDataSet(db::Query& ds) {
    // 1. Identity and dates.
    FCodigo = ds.FieldByName("ARTICULO_").AsString();
    FNombre = ds.FieldByName("NOMBRE").AsString();
    CamposBD::LeerTexto(ds, "ARTALIAS", FAlias);
    FFechaAlta = ds.FieldByName("FECHAALTA").AsDateTime();
    FFechaBaja = ds.FieldByName("FECHABAJA").AsDateTime();

    // 2. Unit and both VAT types.
    if (Magnitud) Magnitud->LeerDeDataSet(ds);
    if (Iva) Iva->LeerDeDataSet(ds);
    // The row built by CargarPorCodigo joins the IVA table four times, so its column names repeat.
    // The purchase VAT therefore has a reading method separate from the sale VAT's.
    FIvaCompra->LeerIvaCompra(ds);

    // 3. Subfamily and family codes.
    std::string subfamilia = ds.FieldByName("SUBFAMILIA_").AsString();
    std::string familia = ds.FieldByName("FAMILIA_").AsString();
    if (SubFamilia) SubFamilia->SetCodigo(subfamilia);
    if (Familia) Familia->SetCodigo(familia);
    if (Familia && SubFamilia) {
        // A subfamily without a family borrows the article's, so both pointers name one object
        // from here on. LiberarAdjuntos checks for this sharing before it deletes.
        if (!SubFamilia->Familia) SubFamilia->Familia = Familia;
        else SubFamilia->Familia->SetCodigo(familia);
    }

    // 4. Prices, margins, accounts, supplier, button layout.
    FTarifa1 = ds.FieldByName("TARIFA1").AsFloat();
    FTarifa2 = ds.FieldByName("TARIFA2").AsFloat();
    FTarifa3 = ds.FieldByName("TARIFA3").AsFloat();
    FTarifa1S = ds.FieldByName("TARIFA1S").AsFloat();
    FTarifa2S = ds.FieldByName("TARIFA2S").AsFloat();
    FTarifa3S = ds.FieldByName("TARIFA3S").AsFloat();
    FMargenFijo = ds.FieldByName("MARGENFIJO").AsInteger() != 0;
    for (size_t i = 0; i < 3; ++i) {
        // Builds the column names from the tariff number: i = 0 reads MARGENT1, MARGENT1S,
        // MARGENCOMT1 and MARGENCOMT1S. VincularArticulo builds the same names when writing.
        std::string n = std::to_string(i + 1);
        FMargenT[i] = ds.FieldByName("MARGENT" + n).AsFloat();
        FMargenTS[i] = ds.FieldByName("MARGENT" + n + "S").AsFloat();
        FMargenComT[i] = ds.FieldByName("MARGENCOMT" + n).AsFloat();
        FMargenComTS[i] = ds.FieldByName("MARGENCOMT" + n + "S").AsFloat();
    }
    FPtp = ds.FieldByName("PTP").AsFloat();
    FPrecioCoste = ds.FieldByName("PRECIOCOSTE").AsFloat();
    FPuntoVerde = ds.FieldByName("PUNTOVERDE").AsFloat();
    FFactor = ds.FieldByName("FACTOR").AsFloat();
    FFactorCompra = ds.FieldByName("FACTORCOMPRA").AsFloat();
    FTexto = ds.FieldByName("TEXTO").AsString();
    FCtaConVen = ds.FieldByName("CTACONVEN").AsString();
    FCtaConCom = ds.FieldByName("CTACONCOM").AsString();
    std::string proveedor = ds.FieldByName("ULTPROVEEDOR").AsString();
    if (Proveedor) Proveedor->SetCodigo(proveedor);
    FRefProveedor = ds.FieldByName("REFPROVEEDOR").AsString();
    FImagen = ds.FieldByName("IMAGEN").AsString();
    FGrupo = ds.FieldByName("GRUPO_").AsString();
    FPosicion = ds.FieldByName("POSICION").AsInteger();
    CamposBD::LeerEntero(ds, "PosicionGAMV", FPosicionGAMV);
    CamposBD::LeerReal(ds, "DTO_MATERIALREP", FDtoMaterialRep);

    // 5, 6. Button colour and font.
    db::Field& color = ds.FieldByName("COLORBOTON");
    // A missing colour gets a marker value of its own, because the numbers a colour can take leave
    // no natural "none".
    FColorBoton = color.IsNull() ? ColorBotonNulo : color.AsInteger();
    LeerFuente(ds);

    // 7. Special tax.
    FTasa.reset();
    // The tax object exists only for an article whose TASA_ is filled. Dropping the old one first
    // keeps a reused article from holding on to the tax of the previous row.
    if (!ds.FieldByName("TASA_").IsNull()) {
        FTasa = std::make_unique<TTasa>();
        FTasa->LeerDeDataSet(ds);
    }
    FImpTasa = ds.FieldByName("IMPTASA").AsFloat();
    FPorTasa = ds.FieldByName("PORTASA").AsFloat();
    FCtaConTasaVen = ds.FieldByName("CTACONTASAVEN").AsString();
    FCtaConTasaCom = ds.FieldByName("CTACONTASACOM").AsString();

    // 8. Descriptions, measures, marks.
    FTextoAmpliado = ds.FieldByName("TEXTOAMPLIADO").AsString();
    FPeso = ds.FieldByName("PESO").AsFloat();
    FPortes = ds.FieldByName("PORTES").AsFloat();
    FFianza = ds.FieldByName("FIANZA").AsFloat();
    FArtAsociado = ds.FieldByName("ART_ASOCIADO_").AsString();
    FLitros = ds.FieldByName("LITROS").AsFloat();
    db::Field& dtoMaximo = ds.FieldByName("PORDTO_MAXIMO");
    // NULL becomes -1, and VincularArticulo turns -1 back into NULL, so "no maximum" survives a
    // load and a save without being mixed up with a maximum of 0.
    FPorDtoMaximo = dtoMaximo.IsNull() ? -1 : dtoMaximo.AsFloat();
    if (db::Field* f = ds.FindField("ORDART")) FOrdArt = static_cast<int16_t>(f->AsInteger());
    if (db::Field* f = ds.FindField("EXTRASAUTO")) FExtrasAuto = f->AsInteger() != 0;
    FSincronizado = ds.FieldByName("SINCRONIZADO").AsString() == "S";
    FTimeUpdate = ds.FieldByName("TIMEUPDATE").AsDateTime();
    FIntstCn8 = ds.FieldByName("INTST_CN8").AsInteger();
    FDtoCompra = ds.FieldByName("DTO_COMPRA").AsFloat();
    FCosteBruto = ds.FieldByName("COSTE_BRUTO").AsFloat();

    // 9. Stock and redemption.
    CamposBD::LeerSN(ds, "AFECTA_STOCK", FAfectaStock);
    CamposBD::LeerSN(ds, "CANJEABLE", FCanjeable);
    CamposBD::LeerEntero(ds, "PUNTOS_CANJE", FPuntosCanje);

    // 10. Brand.
    FMarca->SetCodigo(ds.FieldByName("MARCA_").AsString());

    // 11. The rest, each only when the result has it.
    CamposBD::LeerTexto(ds, "FORMULASTOCK", FFormulaStock);
    FArtWeb = ds.FieldByName("ARTWEB").AsInteger() != 0;
    CamposBD::LeerSN(ds, "art_gastohotel", FArtGastoHotel);
    if (db::Field* f = ds.FindField("FACTURABLE")) {
        // A CHAR column comes padded: an empty one reads as blanks.
        std::string texto = rtl::TrimRight(f->AsString());
        // The zero character keeps "stored empty" apart from a real mark such as 'S'; the save
        // writes it back as an empty text.
        FFacturable = texto.empty() ? '\0' : texto[0];
    }
    CamposBD::LeerTexto(ds, "REGISTRO_MAPA", FRegistroMapa);
    CamposBD::LeerSN(ds, "IMPPARALELA", FImpParalela);
    CamposBD::LeerSN(ds, "DENOMCOMUN", FDenomComun);

    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// --------------------------------------------------------------------- load

bool TArticulo::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT articulo_,nombre FROM ARTICULO WHERE articulo_ = :articulo_");
    q.ParamByName("articulo_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    // Code and name are taken from the stored row, so they end up as the database spells them. The
    // rest of the article is left alone, and it does not count as loaded.
    if (existe) {
        q.First();
        FCodigo = q.FieldByName("ARTICULO_").AsString();
        FNombre = q.FieldByName("NOMBRE").AsString();
    }
    q.Close();
    return existe;
}

int TArticulo::Cargar(db::Query& q) { return CargarPorCodigo(q, false); }

// Finds the article by code or, when only a name is set, by name without regard to case. The first
// row found is read; the return value is the number of rows, which can exceed one for a name. With
// no match it returns 0 and the article's members stay as they were.
int TArticulo::CargarPorCodigo(db::Query& q, bool soloExistentes) {
    q.Close();
    q.SQL().Clear();
    // A profile's own group and position win over the article's. If the profile row has position 5
    // and the article 2, the result is 5; without a profile row the joined columns are NULL and
    // the result is 2.
    q.SQL().Add("SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS POSICION, "
                "A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.*");
    q.SQL().Add("FROM ARTICULO A");
    q.SQL().Add("LEFT OUTER JOIN IVA I ON (A.IVA_ = I.IVA_)");
    q.SQL().Add("LEFT OUTER JOIN IVA IC ON (A.IVACOMPRA_ = IC.IVA_)");
    q.SQL().Add("LEFT OUTER JOIN MAGNITUD M ON (A.MAGNITUD_ = M.MAGNITUD_)");
    q.SQL().Add("LEFT OUTER JOIN TASAS T ON (A.TASA_ = T.TASA_)");
    q.SQL().Add("LEFT OUTER JOIN IVA ICT ON (T.IVACOMPRA_TASA_ = ICT.IVA_)");
    q.SQL().Add("LEFT OUTER JOIN IVA IVT ON (T.IVAVENTA_TASA_ = IVT.IVA_)");
    // The profile condition belongs in the join. In the WHERE clause it would drop the articles
    // that have no row for this profile, and they could not be loaded.
    q.SQL().Add("LEFT OUTER JOIN ART_PERFIL AP ON (A.ARTICULO_ = AP.ARTICULO_ AND AP.PERFIL_ = :PERFIL_)");
    // The name is used only when the code is empty and the name is not. With both empty the search
    // goes by the empty code.
    if (!FCodigo.empty() || FNombre.empty()) {
        q.SQL().Add("WHERE A.articulo_ = :articulo_");
        // The value is cut by characters, not bytes, so a code with accented letters keeps its
        // full 14 characters. The name search does the same with 60 and the profile with 10.
        q.ParamByName("articulo_").SetString(PrimerosCaracteres(FCodigo, 14));
    } else {
        q.SQL().Add("WHERE UPPER(nombre) = UPPER(:nombre)");
        q.ParamByName("nombre").SetString(PrimerosCaracteres(FNombre, 60));
    }
    q.ParamByName("PERFIL_").SetString(PrimerosCaracteres(FPerfil, 10));
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        // Properties and variants reuse the query. An article must not pass
        // for loaded with part of its variants: a full save would write that
        // part back as the whole.
        try {
            CargarPropiedades(q);
            FDesgloses->Cargar(q, soloExistentes);
        } catch (...) {
            // LeerDeDataSet has already marked the article as loaded, so that has to be undone
            // here. The columns read so far stay in the members, but the variants are emptied and
            // the error goes on to the caller.
            FDesgloses->Limpiar();
            q.Close();
            SetCargado(false);
            throw;
        }
        SetCargado(true);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// ------------------------------------------------------------- child lists

int TArticulo::Ejecutar(db::Statement& s) {
    // The affected rows are read before the statement is closed. Closing it here lets the next
    // step replace the SQL at once.
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Loads only the article's own barcodes, the rows with DESGLOSE_ 0; barcodes of variants have
// another number there. GuardarCodigosBarras limits its delete in the same way, so the two see the
// same set of rows.
int TArticulo::CargarCodigosBarras(db::Query& q) {
    LimpiarCodigosBarras();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CODIGOBARRAS WHERE ARTICULO_ = :articulo_ and DESGLOSE_=0");
    q.ParamByName("articulo_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto codigo = std::make_unique<TCodigoBarras>();
        codigo->SetCodigo(q.FieldByName("CODIGO_").AsString());
        codigo->SetTipo(q.FieldByName("TIPO").AsString());
        AgregarCodigoBarras(std::move(codigo));
    }
    q.Close();
    // From now on the list stands for the stored barcodes, and a full update may delete those
    // missing from it.
    MarcarLista(LCodigosBarras);
    return filas;
}

// Loads the warehouses that have a stock row for this article; a warehouse without one does not
// appear. The join gives warehouse data and stock fields in one row, and each warehouse is
// attached to this article as it is added.
int TArticulo::CargarAlmacenes(db::Query& q) {
    LimpiarAlmacenes();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM ALMACEN A, ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND A.ALMACEN_ = "
                "AA.ALMACEN_ ORDER BY A.ALMACEN_ ASC;");
    q.ParamByName("articulo_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto a = std::make_unique<TAlmacen>();
        a->SetCodigo(q.FieldByName("ALMACEN_").AsString());
        a->SetNombre(q.FieldByName("NOMBRE").AsString());
        a->SetDireccion(q.FieldByName("DIRECCION").AsString());
        a->SetPoblacion(q.FieldByName("POBLACION").AsString());
        a->SetCPostal(q.FieldByName("CPOSTAL").AsString());
        a->SetProvincia(q.FieldByName("PROVINCIA").AsString());
        a->SetPais(q.FieldByName("PAIS").AsString());
        a->SetTelefono1(q.FieldByName("TELEFONO1").AsString());
        a->SetTelefono2(q.FieldByName("TELEFONO2").AsString());
        a->SetFax(q.FieldByName("FAX").AsString());
        a->SetEmail(q.FieldByName("EMAIL").AsString());
        a->SetStock(q.FieldByName("STOCK").AsFloat());
        a->SetExMin(q.FieldByName("EXMIN").AsFloat());
        a->SetExMax(q.FieldByName("EXMAX").AsFloat());
        a->SetUbicacion(q.FieldByName("ubicart").AsString());
        AgregarAlmacen(std::move(a));
    }
    q.Close();
    MarcarLista(LAlmacenes);
    return filas;
}

void TArticulo::CalcularStockDesdeDesgloses() {
    // An article without variants keeps the stock it has. The rest of the method changes memory
    // only; the sums reach the database when the article is saved.
    if (FDesgloses->GetNumDesgloses() == 0) return;
    struct Total {
        std::string almacen;
        double stock, minimo, maximo;
    };
    std::vector<Total> totales;  // in the order the warehouses are met
    for (int i = 0; i < FDesgloses->GetNumDesgloses(); ++i) {
        TDesglose* d = FDesgloses->GetDesglose(i);
        for (int j = 0; j < d->GetNumStock(); ++j) {
            const TStock* st = d->GetStock(j);
            const std::string& codigo = st->GetAlmacen().GetCodigo();
            auto it = std::find_if(totales.begin(), totales.end(), [&](const Total& t) { return t.almacen == codigo; });
            // The first variant met in a warehouse gives the minimum and maximum, and later ones
            // add only their stock. Two variants in warehouse "01" with stock 3 and 4 and minimum
            // 1 and 2 give a total of 7 with minimum 1.
            if (it == totales.end()) totales.push_back({codigo, st->GetStock(), st->GetExMin(), st->GetExMax()});
            else it->stock += st->GetStock();
        }
    }
    for (const Total& t : totales) {
        auto it = std::find_if(FAlmacenes.begin(), FAlmacenes.end(),
                               [&](const std::unique_ptr<TAlmacen>& a) { return a->GetCodigo() == t.almacen; });
        // A warehouse already in the list takes the new stock but keeps its own minimum and
        // maximum. Warehouses that no variant mentions are not changed.
        if (it != FAlmacenes.end()) {
            (*it)->SetStock(t.stock);
            continue;
        }
        // A warehouse known only through the variants is added with the code and stock figures
        // alone; its name and address stay empty.
        auto a = std::make_unique<TAlmacen>();
        a->SetCodigo(t.almacen);
        a->SetStock(t.stock);
        a->SetExMin(t.minimo);
        a->SetExMax(t.maximo);
        AgregarAlmacen(std::move(a));
    }
}

TExtraArticulo& TArticulo::NuevoExtraArticulo() {
    auto extra = std::make_unique<TExtraArticulo>();
    extra->NuevoArticulo();
    FExtras.push_back(std::move(extra));
    // Set after the extra is in the list, so orders count from 1: the third extra gets order 3.
    FExtras.back()->SetOrden(GetNumExtras());
    return *FExtras.back();
}

TExtraArticulo& TArticulo::NuevoExtraComentario() {
    auto extra = std::make_unique<TExtraArticulo>();
    extra->NuevoComentario();
    FExtras.push_back(std::move(extra));
    FExtras.back()->SetOrden(GetNumExtras());
    return *FExtras.back();
}

// Adds up the increments of the extras in memory, 0 when there are none. The sum is only returned;
// FIncrementoExtras is not updated.
double TArticulo::CalcularIncrementoExtras() const {
    double total = 0;
    for (const auto& e : FExtras) total += e->Incremento;
    return total;
}

int TArticulo::CargarGruposExtras(db::Query& q) {
    LimpiarGruposExtras();
    q.Close();
    q.SQL().Clear();
    // The limits set for this article win over those of the group. If the article's MINEXTRAS is
    // NULL and the group's MINIMO is 1, the minimum read is 1.
    q.SQL().Add("SELECT AG.GRUPOEXTRA_, AG.ARTICULO_, AG.ORDENEXTRA, COALESCE (AG.MINEXTRAS, G.MINIMO) AS MINEXTRAS, "
                "COALESCE (AG.MAXEXTRAS, G.MAXIMO) AS MAXEXTRAS, G.DESCGRUPOEXTRA");
    q.SQL().Add("FROM ARTGRUPOEXTRA AG JOIN GRUPOEXTRA G ON AG.GRUPOEXTRA_=G.GRUPOEXTRA_");
    q.SQL().Add("WHERE AG.ARTICULO_ = :ARTICULO_");
    q.SQL().Add("ORDER BY AG.ORDENEXTRA ASC;");
    q.ParamByName("ARTICULO_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto grupo = std::make_unique<TGrupoExtraArticulo>();
        grupo->LeerDeDataSet(q);
        FGruposExtras.push_back(std::move(grupo));
    }
    q.Close();
    MarcarLista(LGruposExtras);
    return filas;
}

// Uses plain inserts, so rows for the same groups must be gone beforehand;
// GuardarDispositivosYGrupos sees to that on an update. Returns the number of groups in memory,
// not a count reported by the database.
int TArticulo::GuardarGruposExtras(db::Statement& s) {
    for (const auto& g : FGruposExtras) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO ARTGRUPOEXTRA (GRUPOEXTRA_, ARTICULO_, ORDENEXTRA, MINEXTRAS, MAXEXTRAS) VALUES "
                    "(:GRUPOEXTRA_, :ARTICULO_, :ORDENEXTRA, :MINEXTRAS, :MAXEXTRAS)");
        s.ParamByName("GRUPOEXTRA_").SetString(g->GetCodigo());
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        s.ParamByName("ORDENEXTRA").SetString(std::to_string(g->GetOrden()));
        CamposBD::EnteroONulo(s.ParamByName("MINEXTRAS"), g->GetMinimo());
        CamposBD::EnteroONulo(s.ParamByName("MAXEXTRAS"), g->GetMaximo());
        Ejecutar(s);
    }
    return GetNumGruposExtras();
}

// Deletes the stored rows for the current code and leaves the groups in memory alone, which is
// what lets a save delete first and insert the list afterwards.
int TArticulo::EliminarGruposExtras(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM ARTGRUPOEXTRA WHERE ARTICULO_ = :ARTICULO_");
    s.ParamByName("ARTICULO_").SetString(FCodigo);
    return Ejecutar(s);
}

// Inserts one row for each printer in memory. As with the extra groups, older rows for those
// printers have to be deleted first.
int TArticulo::InsertarImpresoras(db::Statement& s) {
    for (const auto& i : FImpresoras) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO ARTIMPRE (ARTICULO_, CODIMPRE_) VALUES (:ARTICULO_, :CODIMPRE_)");
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        s.ParamByName("CODIMPRE_").SetString(i->GetCodigo());
        Ejecutar(s);
    }
    return GetNumImpresoras();
}

int TArticulo::EliminarImpresoras(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM ARTIMPRE WHERE ARTICULO_ = :ARTICULO_");
    s.ParamByName("ARTICULO_").SetString(FCodigo);
    return Ejecutar(s);
}

int TArticulo::InsertarMonitores(db::Statement& s) {
    for (const auto& m : FMonitores) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO ARTMONITOR(ARTICULO_, CODMON_) VALUES (:ARTICULO_, :CODMON_)");
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        s.ParamByName("CODMON_").SetString(m->GetCodigo());
        Ejecutar(s);
    }
    return GetNumMonitores();
}

int TArticulo::EliminarMonitores(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM ARTMONITOR WHERE ARTICULO_ = :ARTICULO_");
    s.ParamByName("ARTICULO_").SetString(FCodigo);
    return Ejecutar(s);
}

// Looks only at the monitors in memory, so the answer is false as long as the list has not been
// filled, whatever the database holds.
bool TArticulo::TieneMonitor(const std::string& codigoMonitor) const {
    for (const auto& m : FMonitores)
        if (m->GetClave().AsString() == codigoMonitor) return true;
    return false;
}

// The SQL is set once and run again for each property with new values, so the statement is closed
// only after the loop. Returns the number of properties in memory, 0 when there are none.
int TArticulo::InsertarPropiedades(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO ART_PROP (articulo_, propiedad_) VALUES (:articulo_, :propiedad_)");
    int n = FPropiedades->GetNumPropiedades();
    for (int i = 0; i < n; ++i) {
        s.ParamByName("articulo_").SetString(FCodigo);
        s.ParamByName("propiedad_").SetString(FPropiedades->GetPropiedad(i)->GetCodigo());
        s.ExecQuery();
    }
    s.Close();
    return n;
}

int TArticulo::EliminarPropiedades(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM ART_PROP WHERE ARTICULO_ = :ARTICULO_");
    s.ParamByName("ARTICULO_").SetString(FCodigo);
    return Ejecutar(s);
}

int TArticulo::GuardarPerfil(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // Group and position have two homes. With a profile they live in that profile's ART_PERFIL
    // row; without one they are columns of ARTICULO. CargarPorCodigo reads them back with the same
    // precedence.
    if (!FPerfil.empty()) {
        // Cut to the same 10 characters as in CargarPorCodigo, so that both use the same key.
        std::string perfil = PrimerosCaracteres(FPerfil, 10);
        // A group that is empty or only blanks removes the profile's row. The next load then finds
        // no row and falls back to the group and position of the article itself.
        if (!rtl::Trim(FGrupo).empty()) {
            // One statement covers both cases: a row with the same profile and article is updated,
            // otherwise a new one is inserted.
            s.SQL().Add("UPDATE OR INSERT INTO ART_PERFIL (PERFIL_,ARTICULO_,GRUPO_,POSICION) VALUES "
                        "(:PERFIL_,:ARTICULO_,:GRUPO_,:POSICION) MATCHING (PERFIL_,ARTICULO_);");
            s.ParamByName("GRUPO_").SetString(FGrupo);
            s.ParamByName("POSICION").SetInteger(FPosicion);
        } else {
            s.SQL().Add("DELETE FROM ART_PERFIL WHERE PERFIL_=:PERFIL_ AND ARTICULO_=:ARTICULO_;");
        }
        s.ParamByName("PERFIL_").SetString(perfil);
        s.ParamByName("ARTICULO_").SetString(FCodigo);
    } else {
        s.SQL().Add("UPDATE ARTICULO SET POSICION=:POSICION, GRUPO_=:GRUPO_ WHERE ARTICULO_=:ARTICULO_");
        s.ParamByName("POSICION").SetInteger(FPosicion);
        CamposBD::TextoONulo(s.ParamByName("GRUPO_"), FGrupo);
        s.ParamByName("ARTICULO_").SetString(FCodigo);
    }
    return Ejecutar(s);
}

// An article counts as combined when its code appears in the COMBINADO table; the answer comes
// from the database and nothing is kept in the article.
bool TArticulo::EsCombinado(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT COMBINADO_ FROM COMBINADO WHERE COMBINADO_ = :articulo_");
    q.ParamByName("articulo_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool combinado = !q.IsEmpty();
    q.Close();
    return combinado;
}

// ------------------------------------------------------------------ saving

namespace {

// ARTICULO columns written by the insert and the full update, in the
// insert's order; each is bound as the parameter of its name.
const char* const kColumnasArticulo[] = {
    "ARTICULO_",     "MAGNITUD_",     "IVA_",          "IVACOMPRA_",    "SUBFAMILIA_",   "FAMILIA_",
    "NOMBRE",        "ARTALIAS",      "FECHAALTA",     "FECHABAJA",     "TARIFA1",       "TARIFA1S",
    "TARIFA2",       "TARIFA2S",      "TARIFA3",       "TARIFA3S",      "PTP",           "PRECIOCOSTE",
    "PUNTOVERDE",    "MARGENFIJO",    "MARGENT1",      "MARGENT2",      "MARGENT3",      "MARGENT1S",
    "MARGENT2S",     "MARGENT3S",     "MARGENCOMT1",   "MARGENCOMT2",   "MARGENCOMT3",   "MARGENCOMT1S",
    "MARGENCOMT2S",  "MARGENCOMT3S",  "FACTOR",        "FACTORCOMPRA",  "DESCRIPCION2N", "TIPO2N",
    "TEXTO",         "CTACONVEN",     "CTACONCOM",     "ULTPROVEEDOR",  "REFPROVEEDOR",  "GRUPO_",
    "POSICION",      "PosicionGAMV",  "IMAGEN",        "PROVEEDOR_",    "COLORBOTON",    "FONTNAME",
    "FONTCOLOR",     "FONTSIZE",      "FONTSTYLE",     "TASA_",         "PORTASA",       "IMPTASA",
    "CTACONTASAVEN", "CTACONTASACOM", "TEXTOAMPLIADO", "PESO",          "PORTES",        "FIANZA",
    "ART_ASOCIADO_", "SINCRONIZADO",  "TIMEUPDATE",    "INTST_CN8",     "DTO_COMPRA",    "COSTE_BRUTO",
    "DTO_MATERIALREP", "LITROS",      "PORDTO_MAXIMO", "ORDART",        "EXTRASAUTO",    "AFECTA_STOCK",
    "CANJEABLE",     "PUNTOS_CANJE",  "MARCA_",        "FORMULASTOCK",  "ARTWEB",        "art_gastohotel",
    "FACTURABLE",    "REGISTRO_MAPA", "IMPPARALELA",   "DENOMCOMUN"};

// Builds "INSERT INTO ARTICULO (ARTICULO_, MAGNITUD_, ...) VALUES (:ARTICULO_, :MAGNITUD_, ...)"
// from the column table. A column added to that table needs a matching binding in
// VincularArticulo, which serves both the insert and the update.
std::string SqlInsertarArticulo() {
    std::string columnas, valores;
    for (const char* c : kColumnasArticulo) {
        columnas += (columnas.empty() ? "" : ", ") + std::string(c);
        valores += (valores.empty() ? ":" : ", :") + std::string(c);
    }
    return "INSERT INTO ARTICULO (" + columnas + ") VALUES (" + valores + ")";
}

// The key is left out of the SET part and used only to find the row. VincularArticulo binds it as
// ARTICULO_ while the text here says :articulo_, so parameter names have to be matched without
// regard to case.
std::string SqlActualizarArticulo() {
    std::string asignaciones;
    for (const char* c : kColumnasArticulo) {
        if (std::string(c) == "ARTICULO_") continue;
        asignaciones += (asignaciones.empty() ? "" : ", ") + std::string(c) + "=:" + c;
    }
    return "UPDATE ARTICULO SET " + asignaciones + " WHERE articulo_ = :articulo_";
}

// "IN (:P0, :P1, ...)" for n values, or nothing to match when n is 0.
std::string ListaParametros(const std::string& prefijo, size_t n) {
    // For "ALM" and 3 this gives "(:ALM0, :ALM1, :ALM2)", and the caller binds the same names in a
    // loop. For 0 it gives "()", so callers test for an empty list before adding the clause.
    std::string texto;
    for (size_t i = 0; i < n; ++i) texto += (i ? ", :" : ":") + prefijo + std::to_string(i);
    return "(" + texto + ")";
}

}  // namespace

// Binds the parameters of kColumnasArticulo for the insert and the full update alike. Missing
// attached objects are written as NULL, so saving an article without its unit or supplier attached
// clears those columns.
void TArticulo::VincularArticulo(db::Statement& s) {
    auto texto = [&](const char* p, const std::string& v) { s.ParamByName(p).SetString(v); };
    auto real = [&](const char* p, double v) { s.ParamByName(p).SetFloat(v); };
    auto entero = [&](const char* p, int64_t v) { s.ParamByName(p).SetInteger(v); };
    auto sn = [&](const char* p, bool v) { s.ParamByName(p).SetString(CamposBD::SN(v)); };

    texto("ARTICULO_", FCodigo);
    CamposBD::TextoONulo(s.ParamByName("MAGNITUD_"), Magnitud ? Magnitud->GetCodigo() : "");
    // VAT codes of 0 or less mean that none was chosen and are stored as NULL; the purchase VAT
    // follows the same rule.
    if (Iva && Iva->GetCodigo() > 0) entero("IVA_", Iva->GetCodigo());
    else s.ParamByName("IVA_").SetNull();
    if (FIvaCompra->GetCodigo() > 0) entero("IVACOMPRA_", FIvaCompra->GetCodigo());
    else s.ParamByName("IVACOMPRA_").SetNull();
    // The family saved is the one held by the subfamily, not the article's own Familia. Without a
    // subfamily both columns become NULL, even if the article has a family attached.
    CamposBD::TextoONulo(s.ParamByName("SUBFAMILIA_"), SubFamilia ? SubFamilia->GetCodigo() : "");
    CamposBD::TextoONulo(s.ParamByName("FAMILIA_"),
                         SubFamilia && SubFamilia->Familia ? SubFamilia->Familia->GetCodigo() : "");
    texto("NOMBRE", FNombre);
    texto("ARTALIAS", FAlias);
    s.ParamByName("FECHAALTA").SetDateTime(FFechaAlta);
    // Only the whole part is tested, which in a TDateTime is the day: 0.5 is a time without a date
    // and is stored as NULL, while 45000.25 is stored as a date.
    if (static_cast<int64_t>(FFechaBaja) != 0) s.ParamByName("FECHABAJA").SetDate(FFechaBaja);
    else s.ParamByName("FECHABAJA").SetNull();
    real("TARIFA1", FTarifa1);
    real("TARIFA1S", FTarifa1S);
    real("TARIFA2", FTarifa2);
    real("TARIFA2S", FTarifa2S);
    real("TARIFA3", FTarifa3);
    real("TARIFA3S", FTarifa3S);
    real("PTP", FPtp);
    real("PRECIOCOSTE", FPrecioCoste);
    real("PUNTOVERDE", FPuntoVerde);
    entero("MARGENFIJO", FMargenFijo ? 1 : 0);
    for (size_t i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        s.ParamByName("MARGENT" + n).SetFloat(FMargenT[i]);
        s.ParamByName("MARGENT" + n + "S").SetFloat(FMargenTS[i]);
        s.ParamByName("MARGENCOMT" + n).SetFloat(FMargenComT[i]);
        s.ParamByName("MARGENCOMT" + n + "S").SetFloat(FMargenComTS[i]);
    }
    real("FACTOR", FFactor);
    real("FACTORCOMPRA", FFactorCompra);
    // Both columns are set to NULL on every insert and full update, so a value already stored in
    // them is cleared.
    s.ParamByName("DESCRIPCION2N").SetNull();
    s.ParamByName("TIPO2N").SetNull();
    texto("TEXTO", FTexto);
    texto("CTACONVEN", FCtaConVen);
    texto("CTACONCOM", FCtaConCom);
    // The same supplier code goes into ULTPROVEEDOR here and PROVEEDOR_ below. LeerDeDataSet reads
    // it back from ULTPROVEEDOR.
    std::string proveedor = Proveedor ? Proveedor->GetCodigo() : "";
    CamposBD::TextoONulo(s.ParamByName("ULTPROVEEDOR"), proveedor);
    texto("REFPROVEEDOR", FRefProveedor);
    CamposBD::TextoONulo(s.ParamByName("GRUPO_"), FGrupo);
    entero("POSICION", FPosicion);
    entero("PosicionGAMV", FPosicionGAMV);
    texto("IMAGEN", FImagen);
    CamposBD::TextoONulo(s.ParamByName("PROVEEDOR_"), proveedor);
    entero("COLORBOTON", FColorBoton);
    texto("FONTNAME", FFuente->Nombre);
    entero("FONTCOLOR", FFuente->Color);
    entero("FONTSIZE", FFuente->Tamano);
    // The last style present wins; a font without style is stored as NULL.
    std::optional<int> estilo;
    // A font both bold and italic is stored as 1 and so comes back as italic only.
    if (FFuente->Negrita) estilo = 0;
    if (FFuente->Cursiva) estilo = 1;
    if (FFuente->Subrayada) estilo = 2;
    if (FFuente->Tachada) estilo = 3;
    if (estilo) entero("FONTSTYLE", *estilo);
    else s.ParamByName("FONTSTYLE").SetNull();
    if (FTasa) {
        entero("TASA_", FTasa->GetCodigo());
        // A rate or amount of 0 is stored as NULL, so the columns hold a figure only where one was
        // set.
        if (FPorTasa != 0) real("PORTASA", FPorTasa);
        else s.ParamByName("PORTASA").SetNull();
        if (FImpTasa != 0) real("IMPTASA", FImpTasa);
        else s.ParamByName("IMPTASA").SetNull();
        texto("CTACONTASAVEN", FCtaConTasaVen);
        texto("CTACONTASACOM", FCtaConTasaCom);
    } else {
        // Without a tax object its rate, amount and accounts are cleared as well, whatever the
        // members still hold.
        for (const char* p : {"TASA_", "PORTASA", "IMPTASA", "CTACONTASAVEN", "CTACONTASACOM"})
            s.ParamByName(p).SetNull();
    }
    texto("TEXTOAMPLIADO", FTextoAmpliado);
    real("PESO", FPeso);
    real("PORTES", FPortes);
    real("FIANZA", FFianza);
    CamposBD::TextoONulo(s.ParamByName("ART_ASOCIADO_"), FArtAsociado);
    sn("SINCRONIZADO", FSincronizado);
    s.ParamByName("TIMEUPDATE").SetDateTime(FTimeUpdate);
    CamposBD::EnteroONulo(s.ParamByName("INTST_CN8"), FIntstCn8);
    real("DTO_COMPRA", FDtoCompra);
    real("COSTE_BRUTO", FCosteBruto);
    real("DTO_MATERIALREP", FDtoMaterialRep);
    real("LITROS", FLitros);
    if (FPorDtoMaximo == -1) s.ParamByName("PORDTO_MAXIMO").SetNull();
    else real("PORDTO_MAXIMO", FPorDtoMaximo);
    entero("ORDART", FOrdArt);
    entero("EXTRASAUTO", FExtrasAuto ? 1 : 0);
    sn("AFECTA_STOCK", FAfectaStock);
    sn("CANJEABLE", FCanjeable);
    entero("PUNTOS_CANJE", FPuntosCanje);
    CamposBD::TextoONulo(s.ParamByName("MARCA_"), FMarca->GetCodigo());
    texto("FORMULASTOCK", FFormulaStock);
    entero("ARTWEB", FArtWeb ? 1 : 0);
    sn("art_gastohotel", FArtGastoHotel);
    // A mark read from an empty column is written back empty.
    texto("FACTURABLE", FFacturable == '\0' ? std::string() : std::string(1, FFacturable));
    texto("REGISTRO_MAPA", FRegistroMapa);
    sn("IMPPARALELA", FImpParalela);
    sn("DENOMCOMUN", FDenomComun);
}

// Writes the article's row first and then the children that carry its code. Nothing here starts or
// ends a transaction, so if a step fails, the rows already written remain until the caller rolls
// back. Offers are not saved. The return value counts the ARTICULO rows alone.
int TArticulo::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(SqlInsertarArticulo());
    VincularArticulo(s);
    int filas = Ejecutar(s);

    GuardarPerfil(s);
    for (auto& a : FAlmacenes) {
        // The stock row takes its article from this pointer, so it is set again just before
        // writing; barcodes and supplier references get the same treatment below.
        a->Articulo = this;
        a->InsertarStockArticulo(s);
    }
    for (auto& c : FCodigosBarras) {
        c->Articulo = this;
        c->Insertar(s);
    }
    for (auto& r : FRefsProveedor) {
        r->SetArticulo(this);
        r->SetCodArticulo(FCodigo);
        r->Insertar(s);
    }
    GuardarGruposExtras(s);
    InsertarImpresoras(s);
    InsertarMonitores(s);
    InsertarPropiedades(s);
    // The article's row already exists at this point, so it stops counting as new before the
    // variants, which point back to it, are written.
    SetNuevo(false);
    FDesgloses->InsertarDesgloses(s);

    // The database now holds exactly what the lists held, so a later full update of this object
    // may delete the rows that have since left them.
    MarcarListas();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// The helper query runs in the statement's own transaction, so the existence checks during the
// save see the rows that the statement has just deleted or inserted.
int TArticulo::Actualizar(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    return ActualizarCompleto(s, q, false);
}

void TArticulo::GuardarAlmacenes(db::Statement& s, db::Query& q, bool conStock) {
    // Only a complete list justifies a delete. With rows 01, 02 and 03 stored and 01 and 04 in
    // memory, a complete list deletes 02 and 03, updates 01 and inserts 04. A partial list skips
    // the delete, so 02 and 03 stay.
    if (ListaCompleta(LAlmacenes)) {
        s.Close();
        s.SQL().Clear();
        std::string sql = "DELETE FROM ARTALMACEN WHERE ARTICULO_ = :ARTICULO_";
        // With no warehouses left the exclusion is omitted and the delete covers all of the
        // article's stock rows, as a complete but empty list demands.
        if (!FAlmacenes.empty()) sql += " AND ALMACEN_ NOT IN " + ListaParametros("ALM", FAlmacenes.size());
        s.SQL().Add(sql);
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        for (size_t i = 0; i < FAlmacenes.size(); ++i)
            s.ParamByName("ALM" + std::to_string(i)).SetString(FAlmacenes[i]->GetCodigo());
        Ejecutar(s);
    }
    for (auto& a : FAlmacenes) {
        a->Articulo = this;
        // Decided warehouse by warehouse against the database, because a warehouse in memory may
        // have been loaded earlier or just added. The conStock choice applies only to rows that
        // already exist.
        if (a->ExisteStockArticulo(q)) a->ActualizarStockArticulo(s, conStock);
        else a->InsertarStockArticulo(s);
    }
}

void TArticulo::GuardarCodigosBarras(db::Statement& s, db::Query& q) {
    if (ListaCompleta(LCodigosBarras)) {
        s.Close();
        s.SQL().Clear();
        // The filter on DESGLOSE_ 0 keeps the barcodes of the variants out of this delete; they
        // are not in this list and would otherwise be lost.
        std::string sql = "DELETE FROM CODIGOBARRAS WHERE ARTICULO_ = :ARTICULO_ AND DESGLOSE_ = :DESGLOSE_";
        if (!FCodigosBarras.empty()) sql += " AND CODIGO_ NOT IN " + ListaParametros("COD", FCodigosBarras.size());
        s.SQL().Add(sql);
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        s.ParamByName("DESGLOSE_").SetInteger(0);
        for (size_t i = 0; i < FCodigosBarras.size(); ++i)
            s.ParamByName("COD" + std::to_string(i)).SetString(FCodigosBarras[i]->GetCodigo());
        Ejecutar(s);
    }
    for (auto& c : FCodigosBarras) {
        c->Articulo = this;
        // Existing barcodes are updated and new ones inserted, so rows that stay in the list are
        // not deleted and written again.
        if (c->Existe(q)) c->Actualizar(s);
        else c->Insertar(s);
    }
}

void TArticulo::GuardarRefsProveedor(db::Statement& s, db::Query& q) {
    if (ListaCompleta(LRefsProveedor)) {
        s.Close();
        s.SQL().Clear();
        std::string sql = "DELETE FROM REFSPROVEEDOR WHERE ARTICULO_ = :ARTICULO_";
        // A row is identified by reference and supplier together, but NOT IN compares one value,
        // so the two are joined with a separator. Reference "R7" of supplier "P2" becomes
        // "R7-#-P2", and the bound values must be put together in exactly the same way.
        if (!FRefsProveedor.empty())
            sql += " AND refarticulo_ || '-#-' || PROVEEDOR_ NOT IN " + ListaParametros("REF", FRefsProveedor.size());
        s.SQL().Add(sql);
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        for (size_t i = 0; i < FRefsProveedor.size(); ++i) {
            const TRefProveedor& r = *FRefsProveedor[i];
            s.ParamByName("REF" + std::to_string(i)).SetString(r.GetReferencia() + "-#-" + r.GetCodProveedor());
        }
        Ejecutar(s);
    }
    for (auto& r : FRefsProveedor) {
        r->SetArticulo(this);
        r->SetCodArticulo(FCodigo);
        // A reference that is already stored is left as it is; only missing ones are written.
        if (!r->Existe(q)) r->Insertar(s);
    }
}

// Saves groups, printers and monitors by deleting and inserting again, since their inserts do not
// check for existing rows. The delete must come before the insert in each pair.
void TArticulo::GuardarDispositivosYGrupos(db::Statement& s) {
    // A list that does not stand for all stored rows replaces only the rows
    // of the items it holds.
    auto borrarListados = [&](const std::string& tabla, const std::string& columna,
                              const std::vector<std::string>& codigos) {
        // With nothing in memory there is nothing to replace, and the IN list would come out as
        // "()".
        if (codigos.empty()) return;
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("DELETE FROM " + tabla + " WHERE ARTICULO_ = :ARTICULO_ AND " + columna + " IN " +
                    ListaParametros("C", codigos.size()));
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        for (size_t i = 0; i < codigos.size(); ++i) s.ParamByName("C" + std::to_string(i)).SetString(codigos[i]);
        Ejecutar(s);
    };
    auto codigos = [](const auto& lista) {
        std::vector<std::string> r;
        for (const auto& e : lista) r.push_back(e->GetCodigo());
        return r;
    };

    // With groups A and B stored and B and C in memory, a partial list deletes B and C, inserts
    // both and leaves A alone. A complete list would delete A as well. Printers and monitors
    // follow the same rule.
    if (ListaCompleta(LGruposExtras)) EliminarGruposExtras(s);
    else borrarListados("ARTGRUPOEXTRA", "GRUPOEXTRA_", codigos(FGruposExtras));
    GuardarGruposExtras(s);
    if (ListaCompleta(LImpresoras)) EliminarImpresoras(s);
    else borrarListados("ARTIMPRE", "CODIMPRE_", codigos(FImpresoras));
    InsertarImpresoras(s);
    if (ListaCompleta(LMonitores)) EliminarMonitores(s);
    else borrarListados("ARTMONITOR", "CODMON_", codigos(FMonitores));
    InsertarMonitores(s);
}

void TArticulo::GuardarPropiedades(db::Statement& s) {
    // Follows the same rule as the device lists, but reads the codes through the collection's
    // index because properties are not kept in a plain list.
    if (ListaCompleta(LPropiedades)) {
        EliminarPropiedades(s);
    } else {
        std::vector<std::string> codigos;
        for (int i = 0; i < FPropiedades->GetNumPropiedades(); ++i)
            codigos.push_back(FPropiedades->GetPropiedad(i)->GetCodigo());
        // A partial, empty list deletes nothing, and the insert that follows then has nothing to
        // write either.
        if (!codigos.empty()) {
            s.Close();
            s.SQL().Clear();
            s.SQL().Add("DELETE FROM ART_PROP WHERE ARTICULO_ = :ARTICULO_ AND PROPIEDAD_ IN " +
                        ListaParametros("C", codigos.size()));
            s.ParamByName("ARTICULO_").SetString(FCodigo);
            for (size_t i = 0; i < codigos.size(); ++i) s.ParamByName("C" + std::to_string(i)).SetString(codigos[i]);
            Ejecutar(s);
        }
    }
    InsertarPropiedades(s);
}

// Updates the article's row and then brings each child table into line with memory, as far as the
// marks in FListas allow. The marks are not changed, so a partial list is still partial at the
// next save. The return value counts the ARTICULO rows, not the children.
int TArticulo::ActualizarCompleto(db::Statement& s, db::Query& q, bool conStock) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(SqlActualizarArticulo());
    VincularArticulo(s);
    int filas = Ejecutar(s);

    GuardarPerfil(s);
    GuardarAlmacenes(s, q, conStock);
    GuardarCodigosBarras(s, q);
    GuardarRefsProveedor(s, q);
    GuardarDispositivosYGrupos(s);
    GuardarPropiedades(s);
    // Writes the variants held in memory back as the whole set, which is why CargarPorCodigo
    // empties them and reports the article as not loaded when reading them fails.
    FDesgloses->Guardar(s);

    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Writes only the six tariff prices, so a price change leaves the other columns and the child
// tables untouched. Margins are not recalculated here.
int TArticulo::ActualizarPrecios(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE ARTICULO SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, tarifa2s=:tarifa2s, "
                "tarifa3=:tarifa3, tarifa3s=:tarifa3s WHERE articulo_=:articulo_");
    s.ParamByName("tarifa1").SetFloat(FTarifa1);
    s.ParamByName("tarifa1s").SetFloat(FTarifa1S);
    s.ParamByName("tarifa2").SetFloat(FTarifa2);
    s.ParamByName("tarifa2s").SetFloat(FTarifa2S);
    s.ParamByName("tarifa3").SetFloat(FTarifa3);
    s.ParamByName("tarifa3s").SetFloat(FTarifa3S);
    s.ParamByName("articulo_").SetString(FCodigo);
    int filas = Ejecutar(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TArticulo::Eliminar(db::Statement& s) {
    // The child rows go only together with the article's own row.
    static const char* const kPunto = "ARTICULO_ELIMINAR";
    auto ejecutarSql = [&](const std::string& sql) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add(sql);
        Ejecutar(s);
    };
    // Marks a point inside the caller's transaction. Undoing the child deletes then does not undo
    // work the caller did before.
    ejecutarSql(std::string("SAVEPOINT ") + kPunto);
    int filas = 0;
    try {
        for (const char* tabla : {"ARTALMACEN", "CODIGOBARRAS", "REFSPROVEEDOR"}) {
            s.Close();
            s.SQL().Clear();
            s.SQL().Add(std::string("DELETE FROM ") + tabla + " WHERE articulo_ = :articulo_");
            s.ParamByName("articulo_").SetString(FCodigo);
            Ejecutar(s);
        }
        filas = TObjetoGestion::Eliminar(s);
        // When the article's own row was not deleted, the deletes in the child tables are taken
        // back, so a call that returns 0 leaves no article stripped of its stock, barcodes and
        // references.
        if (filas < 1) ejecutarSql(std::string("ROLLBACK TO SAVEPOINT ") + kPunto);
    } catch (...) {
        // The failed statement may still be open and has to be closed before the same object can
        // run the rollback.
        s.Close();
        ejecutarSql(std::string("ROLLBACK TO SAVEPOINT ") + kPunto);
        ejecutarSql(std::string("RELEASE SAVEPOINT ") + kPunto);
        throw;
    }
    // Needed after a rollback too: rolling back to a savepoint undoes the work but keeps the
    // savepoint itself.
    ejecutarSql(std::string("RELEASE SAVEPOINT ") + kPunto);
    return filas;
}

// ------------------------------------------------------- prices and offers

double TArticulo::PrecioPredefinido(const std::string& codigo, const TDesglose* v, bool conIva) const {
    // With a variant, the six prices come from the variant and none from the article. Falling back
    // to the article when the variant has no price is left to ObtenerPrecioTarifa.
    double t1 = v ? v->GetTarifa1() : FTarifa1, t2 = v ? v->GetTarifa2() : FTarifa2;
    double t3 = v ? v->GetTarifa3() : FTarifa3;
    double t1s = v ? v->GetTarifa1S() : FTarifa1S, t2s = v ? v->GetTarifa2S() : FTarifa2S;
    double t3s = v ? v->GetTarifa3S() : FTarifa3S;
    // With VAT, "2" and "2S" give the same price, and codes other than 2 and 3 get tariff 1S.
    // Without VAT the S codes still give their S price: "2" gives tariff 2, "2S" gives 2S, and an
    // unknown code gives tariff 1.
    if (conIva) {
        if (codigo == "2" || codigo == "2S") return t2s;
        if (codigo == "3" || codigo == "3S") return t3s;
        return t1s;
    }
    if (codigo == "2") return t2;
    if (codigo == "3") return t3;
    if (codigo == "1S") return t1s;
    if (codigo == "2S") return t2s;
    if (codigo == "3S") return t3s;
    return t1;
}

double TArticulo::ObtenerPrecioTarifa(db::Statement& s, const std::string& codigoTarifa, TDesglose* variante,
                                      bool conIva, double incremento) {
    std::string codigo = rtl::Trim(codigoTarifa);
    // Only these three skip the table of special tariffs. Other codes, "1S" included, are looked
    // for there first and reach the predefined prices only when no line is found.
    bool predefinida = codigo == "1" || codigo == "2" || codigo == "3";
    bool especial = false;
    double precio = 0;
    if (!predefinida) {
        db::Transaction& tr = s.GetTransaction();
        bool activa = tr.InTransaction();
        // Starts a transaction only when the caller has none open, and ends only the one it
        // started. Since this part just reads, it ends with a rollback.
        if (!activa) tr.StartTransaction();
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("SELECT PTV, PTVS");
        s.SQL().Add("FROM TARIFARTLIN");
        s.SQL().Add("WHERE TARIFART_=:TARIFART_ AND ARTICULO_=:ARTICULO_");
        // Lines for the article as a whole have NULL in DESGLOSE_, which an equals comparison
        // would not match, hence the two forms of the condition.
        s.SQL().Add(variante ? "AND DESGLOSE_=:DESGLOSE_" : "AND DESGLOSE_ IS NULL");
        s.ParamByName("TARIFART_").SetString(codigoTarifa);
        s.ParamByName("ARTICULO_").SetString(FCodigo);
        if (variante) s.ParamByName("DESGLOSE_").SetInteger(variante->GetDesglose());
        s.ExecQuery();
        if (s.RowsAffected() > 0) {
            precio = s.FieldByName(conIva ? "PTVS" : "PTV").AsFloat();
            // Kept separately from the price so that a special price of 0 counts as found and is
            // not replaced by a predefined one.
            especial = true;
        }
        s.Close();
        if (!activa) tr.Rollback();
    }
    if (!especial) {
        precio = PrecioPredefinido(codigo, variante, conIva);
        // A variant without a price takes the article's. The inner call has no variant, so it
        // cannot repeat itself, and its increment is 0 because the increment is applied below: an
        // article price of 20 with 10 per cent gives 22, not 24.2.
        if (variante && precio == 0) precio = ObtenerPrecioTarifa(s, codigoTarifa, nullptr, conIva, 0);
    }
    // The increment is a percentage and may be negative: 20 becomes 22 with 10 and 15 with -25.
    if (incremento != 0) precio *= 1 + incremento / 100;
    return precio;
}

void TArticulo::CargarOfertasVigentes(db::Query& q, rtl::TDateTime momento) {
    // The offers are replaced on each call and describe one moment only. They are neither marked
    // in FListas nor written by the insert or the full update.
    LimpiarOfertas();
    // Position of the moment's weekday in DIASEMANA, Monday first.
    int dia = (rtl::DayOfWeek(momento) + 5) % 7 + 1;
    struct Pasada {
        const char* condicion;
        const char* parametro;
        std::string codigo;
    };
    std::vector<Pasada> pasadas = {{"D.ARTICULO = :articulo", "articulo", FCodigo},
                                   {"D.MARCA_ = :marca", "marca", FMarca->GetCodigo()}};
    // An offer can reach the article by its code, its brand or its subfamily. The last search is
    // left out when no subfamily is attached.
    if (SubFamilia) pasadas.push_back({"D.SUBFAMILIA = :subfamilia", "subfamilia", SubFamilia->GetCodigo()});

    // Collects the offers already taken, because one offer may match by article and again by brand
    // or subfamily.
    std::set<int32_t> cargadas;
    for (const Pasada& p : pasadas) {
        q.Close();
        q.SQL().Clear();
        bool primera = true;
        // Each kind of offer has its own header table, while the details share one, so the three
        // selects are joined into a single result of offer number and type.
        for (const char* tabla : {"OFERTA_XY", "OFERTA_VOL", "OFERTA_DTO"}) {
            if (!primera) q.SQL().Add("UNION");
            primera = false;
            q.SQL().Add(std::string("SELECT DISTINCT K.OFERTA_, D.TIPO FROM ") + tabla +
                        " K JOIN OFERTADETALLE D ON D.OFERTA_ = K.OFERTA_");
            // Date and time are added into one instant, so an offer runs without a break from its
            // start to its end, both included. From the 1st at 22:00 to the 3rd at 06:00 covers
            // the 2nd at noon.
            q.SQL().Add("WHERE K.FECHAINI + K.HORAINI <= :fechahoy AND K.FECHAFIN + K.HORAFIN >= :fechahoy");
            // DIASEMANA holds one character per weekday, and '1' means the offer is valid that
            // day. DayOfWeek counts Sunday as 1, so Monday, 2, gives (2 + 5) % 7 + 1 = 1, and
            // Sunday gives 7. With "1000001" the offer applies on Mondays and Sundays.
            q.SQL().Add("AND SUBSTRING(K.DIASEMANA FROM CAST(:dia AS INTEGER) FOR 1) = '1'");
            q.SQL().Add(std::string("AND ") + p.condicion);
        }
        q.ParamByName("fechahoy").SetDateTime(momento);
        q.ParamByName("dia").SetInteger(dia);
        q.ParamByName(p.parametro).SetString(p.codigo);
        q.Prepare();
        q.Open();
        // Each offer is loaded through a second query, since using q would close the result that
        // the loop is still walking through.
        db::Query carga(q.GetDatabase(), q.GetTransaction());
        for (q.First(); !q.Eof(); q.Next()) {
            int32_t codigo = q.FieldByName("OFERTA_").AsInteger();
            std::string tipo = rtl::Trim(q.FieldByName("TIPO").AsString());
            std::unique_ptr<TOferta> oferta;
            if (tipo == "XY") oferta = std::make_unique<TOfertaXY>();
            else if (tipo == "VOL") oferta = std::make_unique<TOfertaVol>();
            else if (tipo == "DTO") oferta = std::make_unique<TOfertaDto>();
            // An unknown type is skipped before its number is recorded, and a number already
            // recorded is skipped as a duplicate. The order of the two tests matters, because the
            // second one also does the recording.
            if (!oferta || !cargadas.insert(codigo).second) continue;
            oferta->SetCodigo(codigo);
            oferta->Cargar(carga);
            AgregarOferta(std::move(oferta));
        }
        q.Close();
    }
}
