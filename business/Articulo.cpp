/*
 * Keeps an article in memory and fills it from the database, by code or by name, with its
 * properties and variants. CargarPorCodigo runs one joined query and LeerDeDataSet copies the row
 * into the fields; the same query object then serves the properties and the variants, so the row
 * has to be read first. Limpiar resets the article and Asignar copies another into it. Owned parts
 * live in smart pointers and lists, while SubFamilia, Familia, Magnitud, Iva and Proveedor are raw
 * pointers that may be null and that LiberarAdjuntos frees, not the destructor.
 */
#include "business/Articulo.h"

#include <stdexcept>

#include "business/Almacen.h"
#include "business/CamposBD.h"
#include "business/CodigoBarras.h"
#include "business/ConjuntoDesgloses.h"
#include "business/ConjuntoPropiedades.h"
#include "business/Familia.h"
#include "business/Impresora.h"
#include "business/Iva.h"
#include "business/Magnitud.h"
#include "business/Marca.h"
#include "business/MonitorCocina.h"
#include "business/Proveedor.h"
#include "business/RefProveedor.h"
#include "business/SubFamilia.h"
#include "business/Tasa.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace {

// The first n characters of a UTF-8 text (not bytes: a name may hold
// accented letters).
std::string PrimerosCaracteres(const std::string& texto, size_t n) {
    // Bytes of the form 10xxxxxx continue a character, so just the others are counted. The cut
    // falls before the first byte of character n + 1: for "año" and n = 2 the bytes are 61 C3 B1
    // 6F, the fourth one starts the third character, and the first three, "añ", are returned. A
    // text of n characters or fewer comes back whole.
    size_t caracteres = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {
            if (caracteres == n) return texto.substr(0, i);
            ++caracteres;
        }
    }
    return texto;
}

// Copies the source's attached object into this article's one, or drops
// this article's reference when the source has none.
template <class T>
void CopiarAdjunto(T*& destino, const T* origen) {
    // The reference is dropped without a delete, because the object belongs to whoever attached
    // it. If this article has no object to copy into, none is created and the source's data is
    // left out.
    if (!origen) destino = nullptr;
    else if (destino && destino != origen) destino->Asignar(*origen);
}

}  // namespace

// The parts created here exist for the article's whole life, and the other methods use them
// without a null check. FTasa is different: it is null while the article has no special tax.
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
    FLongitudCodigo = 14;
    FDesgloses->Articulo = this;
}

// The lists and the variants go while the rest of the article still exists, since stores, bar
// codes and variants hold a pointer back to it. The raw attached objects are not deleted here:
// whoever holds the article calls LiberarAdjuntos first if they were made for it.
TArticulo::~TArticulo() {
    LimpiarAlmacenes();
    LimpiarCodigosBarras();
    LimpiarOfertas();
    LimpiarRefsProveedor();
    LimpiarImpresoras();
    LimpiarMonitores();
    FDesgloses.reset();
}

// LeerDeDataSet fills an attached object only if it is there, so this gives an article that can
// receive all of them. The subfamily and the article get two separate families. The caller must
// pass the article to LiberarAdjuntos before destroying it.
std::unique_ptr<TArticulo> TArticulo::CrearConAdjuntos() {
    auto articulo = std::make_unique<TArticulo>();
    // Held by a smart pointer until it is complete, so that it is freed if creating its family
    // throws.
    auto subfamilia = std::make_unique<TSubFamilia>();
    subfamilia->Familia = new TFamilia();
    articulo->SubFamilia = subfamilia.release();
    articulo->Familia = new TFamilia();
    articulo->Magnitud = new TMagnitud();
    articulo->Iva = new TIva();
    articulo->Proveedor = new TProveedor();
    return articulo;
}

// Frees the raw attached objects, which must have been created with new and belong to this article
// alone. Each pointer is set to null afterwards, so a second call does nothing.
void TArticulo::LiberarAdjuntos(TArticulo& a) {
    if (a.SubFamilia) {
        // LeerDeDataSet can make the subfamily point to the article's own family. In that case the
        // family is left for the delete further down; deleting it here too would free it twice.
        if (a.SubFamilia->Familia != a.Familia) delete a.SubFamilia->Familia;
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

// Turns a price list number from 1 to 3 into an array index from 0 to 2, so price list 3 gives 2.
// Any other number throws instead of reaching past the array.
size_t TArticulo::Indice(int tarifa) {
    if (tarifa < 1 || tarifa > 3) throw std::out_of_range("tarifa fuera de rango");
    return static_cast<size_t>(tarifa - 1);
}

// ------------------------------------------------------------------- lists

void TArticulo::LimpiarAlmacenes() { FAlmacenes.clear(); }
void TArticulo::LimpiarCodigosBarras() { FCodigosBarras.clear(); }
void TArticulo::LimpiarRefsProveedor() { FRefsProveedor.clear(); }
void TArticulo::LimpiarOfertas() { FOfertas.clear(); }
void TArticulo::LimpiarImpresoras() { FImpresoras.clear(); }
void TArticulo::LimpiarMonitores() { FMonitores.clear(); }

// Takes ownership and sets the pointer back to this article, so the argument must not be null. The
// returned reference is to the store itself, not to its place in the list: it stays valid while
// more are added and ends with LimpiarAlmacenes.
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

// Unlike stores and bar codes, a supplier reference gets no pointer back to the article here.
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

// Replaces the special tax and frees the previous one; a null argument leaves the article without
// any.
void TArticulo::SetTasa(std::unique_ptr<TTasa> tasa) { FTasa = std::move(tasa); }

TDesglose* TArticulo::GetDesglose(int indice) const { return FDesgloses->GetDesglose(indice); }

bool TArticulo::TieneValoresDinamicos() const { return FPropiedades->TieneValoresDinamicos(); }
bool TArticulo::SinValoresVariables() const { return FPropiedades->SinValoresVariables(); }

// Replaces the properties with those linked to FCodigo and returns the row count. It takes over
// the query, so whatever result the caller had open in it is lost.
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
    q.Open();
    // Taken now because the query is closed before the return.
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->LeerDeDataSet(q);
        FPropiedades->Agregar(std::move(propiedad));
    }
    q.Close();
    return filas;
}

// Tells whether the article has a row for that store in the database, without looking at the
// stores held in memory. The query is left closed, and its previous text and result are gone.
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
    // Brings the object back to an empty, new article that can be loaded again. Most fields go to
    // zero or empty; the ones set to something else carry a meaning of their own, such as factors
    // of 1 and 'S' in FFacturable.
    FSincronizado = false;
    FTimeUpdate = rtl::Now();
    FCodigo.clear();
    FNombre.clear();
    FAlias.clear();
    FFechaAlta = rtl::Now();
    FFechaBaja = 0;
    FTarifa1 = FTarifa2 = FTarifa3 = 0;
    FTarifa1S = FTarifa2S = FTarifa3S = 0;
    FPtp = 0;
    FPrecioCoste = 0;
    FPuntoVerde = 0;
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
    // Attached objects are emptied and stay attached, so the next LeerDeDataSet can fill them
    // again.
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
    // -1 stands for no maximum discount set, the same value LeerDeDataSet gives for a null column;
    // 0 would be a real maximum.
    FPorDtoMaximo = -1;
    FIntstCn8 = 0;
    FDtoCompra = 0;
    FCosteBruto = 0;
    FOrdArt = 1;
    FOrdenEnviado = false;
    FComandaImpresa = false;
    FPosComensal = 0;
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
    // The state marks come last, so that they describe the article after all the changes above.
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// -------------------------------------------------------------------- copy

TArticulo& TArticulo::Asignar(const TArticulo& otro) {
    // Without this check, copying an article onto itself would empty its own stores, printers and
    // monitors before reading them.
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

    // Attached objects are copied by value into the ones this article already has, so the two
    // articles do not come to share them.
    CopiarAdjunto(SubFamilia, otro.SubFamilia);
    CopiarAdjunto(Familia, otro.Familia);
    if (Familia && SubFamilia && !SubFamilia->Familia) {
        // The subfamily gets a family of its own; the article's holder
        // frees it with the subfamily.
        SubFamilia->Familia = new TFamilia();
        // otro.Familia cannot be null here: CopiarAdjunto would have set this article's Familia to
        // null and the condition would have failed.
        SubFamilia->Familia->Asignar(*otro.Familia);
    }
    CopiarAdjunto(Iva, otro.Iva);
    FIvaCompra->Asignar(*otro.FIvaCompra);
    CopiarAdjunto(Magnitud, otro.Magnitud);
    CopiarAdjunto(Proveedor, otro.Proveedor);

    FFormulaStock = otro.FFormulaStock;
    FPropiedades->Asignar(*otro.FPropiedades);
    // Each store is cloned, so both articles own their lists independently. AgregarAlmacen points
    // the clones to this article, not to the source.
    LimpiarAlmacenes();
    for (const auto& origen : otro.FAlmacenes) {
        auto almacen = std::make_unique<TAlmacen>();
        almacen->Asignar(*origen);
        AgregarAlmacen(std::move(almacen));
    }
    FDesgloses->Asignar(*otro.FDesgloses);
    // The set and each of its variants are pointed to this article after the copy. A pointer left
    // on the source would dangle once the source is destroyed.
    FDesgloses->Articulo = this;
    for (int i = 0; i < FDesgloses->GetNumDesgloses(); ++i) FDesgloses->GetDesglose(i)->Articulo = this;
    FIntstCn8 = otro.FIntstCn8;
    FDtoCompra = otro.FDtoCompra;
    FCosteBruto = otro.FCosteBruto;
    // Cleared first, so that a source without special tax leaves this article without one too.
    FTasa.reset();
    if (otro.FTasa) {
        FTasa = std::make_unique<TTasa>();
        FTasa->Asignar(*otro.FTasa);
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
    return *this;
}

// --------------------------------------------------------------------- read

void TArticulo::LeerFuente(db::Query& ds) {
    TFuente& f = *FFuente;
    std::string nombre = ds.FieldByName("FONTNAME").AsString();
    // Without a font name the row counts as having no font: the button gets Arial 7 in bold, and
    // the other font columns are not read. The colour keeps its present value.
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
    // The column holds a single style number, so styles are not combined: 1 gives italics alone.
    // The earlier style is cleared first, and a number outside 0 to 3 leaves the font plain.
    f.SinEstilo();
    switch (ds.FieldByName("FONTSTYLE").AsInteger()) {
        case 0: f.Negrita = true; break;
        case 1: f.Cursiva = true; break;
        case 2: f.Subrayada = true; break;
        case 3: f.Tachada = true; break;
        default: break;
    }
}

// Copies the current row of an open query into the article without moving the cursor or closing
// it. The row must carry the joined VAT, unit and special tax columns as well as those of
// ARTICULO, as the query of CargarPorCodigo does. Properties and variants are not read here.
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
    // The sale and purchase VAT come from two joins to the same table with the same column names,
    // so the purchase one is read by a method of its own.
    FIvaCompra->LeerIvaCompra(ds);

    // 3. Subfamily and family codes.
    std::string subfamilia = ds.FieldByName("SUBFAMILIA_").AsString();
    std::string familia = ds.FieldByName("FAMILIA_").AsString();
    if (SubFamilia) SubFamilia->SetCodigo(subfamilia);
    if (Familia) Familia->SetCodigo(familia);
    if (Familia && SubFamilia) {
        // A subfamily without a family shares the article's object from here on, so a later change
        // to one is seen through both. LiberarAdjuntos checks for this sharing before it deletes.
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
    // A null colour gets a mark of its own, so it is not mistaken for colour 0, which is a valid
    // value.
    FColorBoton = color.IsNull() ? ColorBotonNulo : color.AsInteger();
    LeerFuente(ds);

    // 7. Special tax.
    FTasa.reset();
    // An article without a special tax code keeps FTasa null. The reset above matters when the
    // object is reused: the tax of the previous row would remain otherwise.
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
    // Null becomes -1 while a stored 0 stays 0, so "no maximum" and "no discount allowed" remain
    // distinct.
    FPorDtoMaximo = dtoMaximo.IsNull() ? -1 : dtoMaximo.AsFloat();
    // These two columns may be missing from the result; the field then keeps the value it had,
    // which after Limpiar is 1 for FOrdArt and true for FExtrasAuto.
    if (db::Field* f = ds.FindField("ORDART")) FOrdArt = static_cast<int16_t>(f->AsInteger());
    if (db::Field* f = ds.FindField("EXTRASAUTO")) FExtrasAuto = f->AsInteger() != 0;
    // Exactly "S" counts as synchronised; any other text, an empty one included, reads as false.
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
        // "S" followed by blanks gives 'S', and a column of blanks gives '\0', not the 'S' that
        // Limpiar sets. If the column is missing, the present value stays.
        FFacturable = texto.empty() ? '\0' : texto[0];
    }
    CamposBD::LeerTexto(ds, "REGISTRO_MAPA", FRegistroMapa);
    CamposBD::LeerSN(ds, "IMPPARALELA", FImpParalela);
    CamposBD::LeerSN(ds, "DENOMCOMUN", FDenomComun);

    // What was just read equals the stored row, so the article is neither new nor modified.
    // CargarPorCodigo takes the loaded mark back if the variants then fail.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// --------------------------------------------------------------------- load

bool TArticulo::Existe(db::Query& q) {
    // Looks the article up by FCodigo alone and, if it is found, replaces the code and name in
    // memory with the stored ones. The remaining fields and the state marks are untouched, so this
    // does not count as a load.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT articulo_,nombre FROM ARTICULO WHERE articulo_ = :articulo_");
    q.ParamByName("articulo_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    if (existe) {
        q.First();
        FCodigo = q.FieldByName("ARTICULO_").AsString();
        FNombre = q.FieldByName("NOMBRE").AsString();
    }
    q.Close();
    return existe;
}

int TArticulo::Cargar(db::Query& q) { return CargarPorCodigo(q, false); }

// Loads the article with its properties and variants, and returns the number of rows found. On 0
// the fields and marks stay as they were. soloExistentes is passed on to the loading of the
// variants and has no effect on the article's own row.
int TArticulo::CargarPorCodigo(db::Query& q, bool soloExistentes) {
    q.Close();
    q.SQL().Clear();
    // Group and position come from the profile's row where it has them, and from the article
    // otherwise: a profile position of 5 wins over an article position of 2.
    q.SQL().Add("SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS POSICION, "
                "A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.*");
    q.SQL().Add("FROM ARTICULO A");
    q.SQL().Add("LEFT OUTER JOIN IVA I ON (A.IVA_ = I.IVA_)");
    q.SQL().Add("LEFT OUTER JOIN IVA IC ON (A.IVACOMPRA_ = IC.IVA_)");
    q.SQL().Add("LEFT OUTER JOIN MAGNITUD M ON (A.MAGNITUD_ = M.MAGNITUD_)");
    q.SQL().Add("LEFT OUTER JOIN TASAS T ON (A.TASA_ = T.TASA_)");
    q.SQL().Add("LEFT OUTER JOIN IVA ICT ON (T.IVACOMPRA_TASA_ = ICT.IVA_)");
    q.SQL().Add("LEFT OUTER JOIN IVA IVT ON (T.IVAVENTA_TASA_ = IVT.IVA_)");
    // The profile is tested in the join and not in WHERE, so an article with no row for this
    // profile is still found.
    q.SQL().Add("LEFT OUTER JOIN ART_PERFIL AP ON (A.ARTICULO_ = AP.ARTICULO_ AND AP.PERFIL_ = :PERFIL_)");
    // The code decides whenever there is one; the name is used only if the code is empty and the
    // name is not. With both empty the search is for an empty code. Code "A1" and name "Silla"
    // search for "A1", and an empty code with "silla" also finds "SILLA".
    if (!FCodigo.empty() || FNombre.empty()) {
        q.SQL().Add("WHERE A.articulo_ = :articulo_");
        q.ParamByName("articulo_").SetString(PrimerosCaracteres(FCodigo, 14));
    } else {
        q.SQL().Add("WHERE UPPER(nombre) = UPPER(:nombre)");
        q.ParamByName("nombre").SetString(PrimerosCaracteres(FNombre, 60));
    }
    q.ParamByName("PERFIL_").SetString(PrimerosCaracteres(FPerfil, 10));
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // The count is kept before the query is reused for the properties and variants, because it is
    // the return value. When a name matches several articles, only the first row is loaded.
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
            // LeerDeDataSet has already marked the article as loaded, so that mark is withdrawn
            // along with the partial variants. The fields read from the row remain, and the caller
            // receives the original exception.
            FDesgloses->Limpiar();
            q.Close();
            SetCargado(false);
            throw;
        }
        // Set again once properties and variants are in, so the marks describe the complete
        // article.
        SetCargado(true);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}
