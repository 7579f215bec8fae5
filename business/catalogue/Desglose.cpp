/*
 * Reads, compares, copies and writes one variant of an article, with its property values, stock
 * per warehouse and barcodes. These children are owned here and point back to the variant; the
 * article is only borrowed, and must be set before the variant's rows are looked up or written,
 * since its code is part of their key. Saving writes the DESGLOSE row first and then the detail
 * rows, reusing the caller's statement. A variant with a variable-values property takes another
 * path: it is not inserted, and its stock decrement goes through the article's formula to the
 * warehouse.
 */
#include "business/catalogue/Desglose.h"

#include <muParser.h>

#include <cmath>
#include <stdexcept>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"

namespace {

// The order must match the two margenes arrays, in LeerDeDataSet and VincularCampos, which are
// paired with these names by index: entry 3, MARGENT1S, goes with FMargenTS[0].
const char* const kMargenes[12] = {"MARGENT1",    "MARGENT2",    "MARGENT3",     "MARGENT1S",
                                   "MARGENT2S",   "MARGENT3S",   "MARGENCOMT1",  "MARGENCOMT2",
                                   "MARGENCOMT3", "MARGENCOMT1S", "MARGENCOMT2S", "MARGENCOMT3S"};

// One parameter per value for an IN list: ":prefijo0, :prefijo1 ...".
std::string ListaParametros(const std::string& prefijo, size_t n) {
    // With "codigo" and 2 the result is ":codigo0, :codigo1", and the caller must bind those same
    // names. For 0 it is empty, which would make an invalid IN list, so callers leave the
    // condition out when they have no values.
    std::string lista;
    for (size_t i = 0; i < n; ++i) {
        if (i) lista += ", ";
        lista += ":" + prefijo + std::to_string(i);
    }
    return lista;
}

}  // namespace

TDesglose::TDesglose() = default;

TDesglose::~TDesglose() {
    LimpiarCodigosBarras();
    LimpiarStock();
    LimpiarValores();
}

// Turns tariff numbers 1 to 3 into array positions 0 to 2; other numbers raise std::out_of_range
// instead of reaching past the margin arrays.
size_t TDesglose::Indice(int tarifa) {
    if (tarifa < 1 || tarifa > 3) throw std::out_of_range("tarifa fuera de rango");
    return static_cast<size_t>(tarifa - 1);
}

// The common guard of the database methods: a variant without an article raises here, before a
// statement can run with an incomplete key.
const std::string& TDesglose::CodigoArticulo() const {
    if (!Articulo) throw rtl::Exception("El desglose " + std::to_string(FDesglose) + " no pertenece a ningún artículo");
    return Articulo->GetCodigo();
}

// ------------------------------------------------------------------ lists

TValorPropiedad& TDesglose::AgregarValor(std::unique_ptr<TValorPropiedad> valor, std::unique_ptr<TPropiedad> propiedad) {
    valor->Desglose = this;
    // Without a property argument the value keeps the Propiedad pointer it came with.
    if (propiedad) valor->Propiedad = propiedad.get();
    FValores.push_back(std::move(valor));
    // An entry is added even when the property is null, so that both vectors stay the same length
    // and index i means the same value in each. SetPropiedadValor depends on this.
    FPropiedadesValores.push_back(std::move(propiedad));
    return *FValores.back();
}

// Replaces the property owned for one value. The value is pointed at the new property before the
// old one is destroyed by the move, so it does not keep a pointer to a freed object. An index out
// of range raises std::out_of_range before anything changes.
void TDesglose::SetPropiedadValor(int indice, std::unique_ptr<TPropiedad> propiedad) {
    size_t i = static_cast<size_t>(indice);
    TValorPropiedad& valor = *FValores.at(i);
    valor.Propiedad = propiedad.get();
    FPropiedadesValores.at(i) = std::move(propiedad);
}

TStock& TDesglose::AgregarStock(std::unique_ptr<TStock> stock) {
    stock->Desglose = this;
    FStock.push_back(std::move(stock));
    return *FStock.back();
}

TCodigoBarras& TDesglose::AgregarCodigoBarras(std::unique_ptr<TCodigoBarras> codigo) {
    codigo->Desglose = this;
    // The barcode takes the article the variant has at this moment; setting Articulo on the
    // variant later does not reach barcodes already added.
    codigo->Articulo = Articulo;
    FCodigosBarras.push_back(std::move(codigo));
    return *FCodigosBarras.back();
}

// Both vectors are emptied together to keep their indexes paired, and the values go first because
// they hold raw pointers to the properties.
void TDesglose::LimpiarValores() {
    FValores.clear();
    FPropiedadesValores.clear();
}

void TDesglose::LimpiarStock() { FStock.clear(); }
void TDesglose::LimpiarCodigosBarras() { FCodigosBarras.clear(); }

// ------------------------------------------------------------- copy, compare

TDesglose& TDesglose::Asignar(const TDesglose& otro) {
    // Copying onto itself would clear the value and stock lists before they are read.
    if (&otro == this) return *this;
    FDesglose = otro.FDesglose;
    FTarifa1 = otro.FTarifa1;
    FTarifa2 = otro.FTarifa2;
    FTarifa3 = otro.FTarifa3;
    FTarifa1S = otro.FTarifa1S;
    FTarifa2S = otro.FTarifa2S;
    FTarifa3S = otro.FTarifa3S;
    FFactor = otro.FFactor;
    FFactorCompra = otro.FFactorCompra;
    FImagen = otro.FImagen;
    NuevaCombinacion = otro.NuevaCombinacion;
    Seleccionado = otro.Seleccionado;
    FPrecioCoste = otro.FPrecioCoste;
    FPorTasa = otro.FPorTasa;
    FImpTasa = otro.FImpTasa;
    for (size_t i = 0; i < 3; ++i) {
        FMargenT[i] = otro.FMargenT[i];
        FMargenTS[i] = otro.FMargenTS[i];
        FMargenComT[i] = otro.FMargenComT[i];
        FMargenComTS[i] = otro.FMargenComTS[i];
    }
    // Only the pointer is copied: both variants then refer to the same article, which must outlive
    // them.
    Articulo = otro.Articulo;
    CantidadAsignada = otro.CantidadAsignada;
    CantidadEnCajas = otro.CantidadEnCajas;
    FDtoCompra = otro.FDtoCompra;
    FCosteBruto = otro.FCosteBruto;
    FFechaCad = otro.FFechaCad;
    FVisible = otro.FVisible;
    // The state marks travel with the data, so a copy of a new, modified variant is still pending
    // insertion.
    SetNuevo(otro.GetNuevo());
    SetModificado(otro.GetModificado());
    SetCargado(otro.GetCargado());

    // The children are copied one by one and added through the Agregar methods, which make them
    // point back to this variant and not to the source.
    LimpiarValores();
    for (const auto& origen : otro.FValores) {
        auto valor = std::make_unique<TValorPropiedad>();
        valor->Asignar(*origen);
        AgregarValor(std::move(valor));
    }
    LimpiarStock();
    for (const auto& origen : otro.FStock) {
        auto stock = std::make_unique<TStock>();
        stock->Asignar(*origen);
        AgregarStock(std::move(stock));
    }
    return *this;
}

// A null argument counts as different. Numbers are compared exactly, without tolerance, and values
// position by position, so the order of the values matters.
bool TDesglose::Distinto(const TDesglose* otro) const {
    if (!otro) return true;
    if (FDesglose != otro->FDesglose || FTarifa1 != otro->FTarifa1 || FTarifa2 != otro->FTarifa2 ||
        FTarifa3 != otro->FTarifa3 || FTarifa1S != otro->FTarifa1S || FTarifa2S != otro->FTarifa2S ||
        FTarifa3S != otro->FTarifa3S || FFactor != otro->FFactor || FImagen != otro->FImagen ||
        FPrecioCoste != otro->FPrecioCoste || FPorTasa != otro->FPorTasa || FImpTasa != otro->FImpTasa)
        return true;
    // The sizes are compared first so that the loop can index the other list without leaving its
    // range.
    if (FValores.size() != otro->FValores.size()) return true;
    for (size_t i = 0; i < FValores.size(); ++i)
        if (FValores[i]->Distinto(*otro->FValores[i])) return true;
    return FCosteBruto != otro->FCosteBruto || FDtoCompra != otro->FDtoCompra;
}

// A partial reset: barcodes, margins, expiry date, visibility and state marks go back to their
// initial state, while the number, prices, values and stock stay as they are.
void TDesglose::Limpiar() {
    LimpiarCodigosBarras();
    for (size_t i = 0; i < 3; ++i) FMargenT[i] = FMargenTS[i] = FMargenComT[i] = FMargenComTS[i] = 0;
    FFechaCad = 0;
    FVisible = true;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// --------------------------------------------------------------------- read

void TDesglose::LeerDeDataSet(db::Query& ds) {
    // Consumes the consecutive rows of one variant from a joined result with one row per warehouse
    // and property value. On return the cursor is on the first row of the next variant or at the
    // end, so a caller looping over variants must not advance it again. Values and stock are
    // appended, so the variant should start with both lists empty.
    FDesglose = ds.FieldByName("DESGLOSE_").AsInteger();
    FTarifa1 = ds.FieldByName("TARIFA1").AsFloat();
    FTarifa1S = ds.FieldByName("TARIFA1S").AsFloat();
    FTarifa2 = ds.FieldByName("TARIFA2").AsFloat();
    FTarifa2S = ds.FieldByName("TARIFA2S").AsFloat();
    FTarifa3 = ds.FieldByName("TARIFA3").AsFloat();
    FTarifa3S = ds.FieldByName("TARIFA3S").AsFloat();
    FFactor = ds.FieldByName("FACTOR").AsFloat();
    try {
        CamposBD::LeerReal(ds, "FACTORCOMPRA", FFactorCompra);
    } catch (const std::exception&) {
    }
    FImagen = ds.FieldByName("IMAGEN").AsString();
    FPrecioCoste = ds.FieldByName("PRECIOCOSTE").AsFloat();
    FDtoCompra = ds.FieldByName("dto_compra").AsFloat();
    FCosteBruto = ds.FieldByName("coste_bruto").AsFloat();
    FPorTasa = ds.FieldByName("PORTASA").AsFloat();
    FImpTasa = ds.FieldByName("IMPTASA").AsFloat();
    // Pointers in the order of kMargenes, so that one loop can fill the four margin arrays.
    double* margenes[12] = {&FMargenT[0],    &FMargenT[1],    &FMargenT[2],    &FMargenTS[0],
                            &FMargenTS[1],   &FMargenTS[2],   &FMargenComT[0], &FMargenComT[1],
                            &FMargenComT[2], &FMargenComTS[0], &FMargenComTS[1], &FMargenComTS[2]};
    for (size_t i = 0; i < 12; ++i) *margenes[i] = ds.FieldByName(kMargenes[i]).AsFloat();
    CamposBD::LeerFecha(ds, "FECHACAD", FFechaCad);
    // The column is optional in the query; when it is absent the visibility keeps its current
    // value.
    if (db::Field* f = ds.FindField("VISIBLE")) FVisible = f->AsInteger() != 0;

    const int32_t numero = FDesglose;
    // Values are taken only from the rows of this first warehouse, since the join repeats them for
    // each one. With warehouses A and B and values Rojo and L, the rows are A-Rojo, A-L, B-Rojo,
    // B-L: the first two give the values, and the first and third give the stock entries.
    const std::string almacenPrimero = ds.FieldByName("ALMACEN_").AsString();
    std::string almacenUltimoStock;
    bool hayStock = false;
    // The rows of a variant must come together, because the loop ends at the first different
    // number.
    while (!ds.Eof() && ds.FieldByName("DESGLOSE_").AsInteger() == numero) {
        db::Field& almacen = ds.FieldByName("ALMACEN_");
        if (almacen.AsString() == almacenPrimero) {
            auto valor = std::make_unique<TValorPropiedad>();
            valor->LeerDeDataSet(ds);
            auto propiedad = std::make_unique<TPropiedad>();
            propiedad->SetCodigo(ds.FieldByName("PROPIEDAD_").AsString());
            AgregarValor(std::move(valor), std::move(propiedad));
        }
        // A null warehouse means the variant has no stock row, so only its values are read.
        // Otherwise an entry is added whenever the warehouse changes from the last one added; rows
        // of one warehouse must therefore be adjacent, or it would be added twice.
        if (!almacen.IsNull() && (!hayStock || almacen.AsString() != almacenUltimoStock)) {
            auto stock = std::make_unique<TStock>();
            stock->GetAlmacen().SetCodigo(almacen.AsString());
            stock->SetStock(ds.FieldByName("STOCK").AsFloat());
            stock->SetExMin(ds.FieldByName("EXMIN").AsFloat());
            stock->SetExMax(ds.FieldByName("EXMAX").AsFloat());
            AgregarStock(std::move(stock));
            almacenUltimoStock = almacen.AsString();
            hayStock = true;
        }
        ds.Next();
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Looks the variant up by article code and number, and leaves the query closed for its next use.
bool TDesglose::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT articulo_,desglose_ FROM DESGLOSE WHERE articulo_=:articulo_ and desglose_=:desglose_");
    q.ParamByName("articulo_").SetString(CodigoArticulo());
    q.ParamByName("desglose_").SetInteger(FDesglose);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// GuardarStock uses this answer to choose between updating and inserting a warehouse row.
bool TDesglose::ExisteEnAlmacen(db::Query& q, const TAlmacen& almacen) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT articulo_,desglose_ FROM DESG_ALMACEN WHERE articulo_=:articulo_ AND desglose_=:desglose_ "
                "AND almacen_=:almacen_");
    q.ParamByName("articulo_").SetString(CodigoArticulo());
    q.ParamByName("desglose_").SetInteger(FDesglose);
    q.ParamByName("almacen_").SetString(almacen.GetCodigo());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// Warehouses are matched by code, not by object, and only among the stock entries in memory; -1
// means that none matches.
int TDesglose::BuscarStock(const TAlmacen& almacen) const {
    for (size_t i = 0; i < FStock.size(); ++i)
        if (FStock[i]->GetAlmacen().GetCodigo() == almacen.GetCodigo()) return static_cast<int>(i);
    return -1;
}

// Chooses the path in Insertar and DescontarStock. A value without a property counts as fixed, and
// a variant without values gives true.
bool TDesglose::SinValoresVariables() const {
    for (const auto& valor : FValores)
        if (valor->Propiedad && valor->Propiedad->GetValoresVariables()) return false;
    return true;
}

// Replaces the stock in memory with the stored rows, so entries not yet saved are lost. The result
// is the number of rows read.
int TDesglose::CargarStock(db::Query& q) {
    LimpiarStock();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT almacen_, stock, exmin, exmax FROM DESG_ALMACEN WHERE articulo_=:articulo_ AND "
                "desglose_=:desglose_");
    q.ParamByName("articulo_").SetString(CodigoArticulo());
    q.ParamByName("desglose_").SetInteger(FDesglose);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto stock = std::make_unique<TStock>();
        stock->GetAlmacen().SetCodigo(q.FieldByName("almacen_").AsString());
        stock->SetStock(q.FieldByName("stock").AsFloat());
        stock->SetExMin(q.FieldByName("exmin").AsFloat());
        stock->SetExMax(q.FieldByName("exmax").AsFloat());
        AgregarStock(std::move(stock));
    }
    q.Close();
    return filas;
}

// Replaces the barcodes in memory. AgregarCodigoBarras ties each one to this variant and its
// article.
int TDesglose::CargarCodigosBarras(db::Query& q) {
    LimpiarCodigosBarras();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CODIGOBARRAS WHERE ARTICULO_=:ARTICULO_ AND DESGLOSE_=:DESGLOSE_");
    q.ParamByName("ARTICULO_").SetString(CodigoArticulo());
    q.ParamByName("DESGLOSE_").SetInteger(FDesglose);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto codigo = std::make_unique<TCodigoBarras>();
        codigo->SetCodigo(q.FieldByName("codigo_").AsString());
        codigo->SetTipo(q.FieldByName("tipo").AsString());
        AgregarCodigoBarras(std::move(codigo));
    }
    q.Close();
    return filas;
}

// -------------------------------------------------------------------- write

void TDesglose::VincularCampos(db::Statement& s) {
    // Binds the parameters shared by InsertarFila and Actualizar. Both statements must name every
    // parameter set here, so a new column has to be added to the two SQL texts as well as to this
    // method.
    s.ParamByName("desglose_").SetInteger(FDesglose);
    s.ParamByName("articulo_").SetString(CodigoArticulo());
    s.ParamByName("tarifa1").SetFloat(FTarifa1);
    s.ParamByName("tarifa1s").SetFloat(FTarifa1S);
    s.ParamByName("tarifa2").SetFloat(FTarifa2);
    s.ParamByName("tarifa2s").SetFloat(FTarifa2S);
    s.ParamByName("tarifa3").SetFloat(FTarifa3);
    s.ParamByName("tarifa3s").SetFloat(FTarifa3S);
    s.ParamByName("factor").SetFloat(FFactor);
    s.ParamByName("factorcompra").SetFloat(FFactorCompra);
    s.ParamByName("imagen").SetString(FImagen);
    s.ParamByName("preciocoste").SetFloat(FPrecioCoste);
    // The article decides which form of its extra tax applies: a
    // percentage, else a fixed amount, else none.
    double porTasa = 0, impTasa = 0;
    // Articulo can be used directly because CodigoArticulo, called above, has already raised if it
    // is null. At most one form is stored: if the article has a percentage, the variant's own
    // percentage is written and imptasa becomes 0, even when FImpTasa holds an amount.
    if (Articulo->GetPorTasa() != 0) porTasa = FPorTasa;
    else if (Articulo->GetImpTasa() != 0) impTasa = FImpTasa;
    s.ParamByName("portasa").SetFloat(porTasa);
    s.ParamByName("imptasa").SetFloat(impTasa);
    s.ParamByName("dto_compra").SetFloat(FDtoCompra);
    s.ParamByName("coste_bruto").SetFloat(FCosteBruto);
    // Same order as kMargenes, as the loop below pairs them by index.
    const double margenes[12] = {FMargenT[0],    FMargenT[1],    FMargenT[2],    FMargenTS[0],
                                 FMargenTS[1],   FMargenTS[2],   FMargenComT[0], FMargenComT[1],
                                 FMargenComT[2], FMargenComTS[0], FMargenComTS[1], FMargenComTS[2]};
    for (size_t i = 0; i < 12; ++i) s.ParamByName(kMargenes[i]).SetFloat(margenes[i]);
    // A date whose whole part is 0 means no expiry and is stored as NULL; 0.75, a time without a
    // day, is treated the same way.
    if (std::trunc(FFechaCad) != 0) s.ParamByName("FECHACAD").SetDate(FFechaCad);
    else s.ParamByName("FECHACAD").SetNull();
    s.ParamByName("VISIBLE").SetInteger(FVisible ? 1 : 0);
}

// A variant with a variable-values property gets no row: the result is 0, and its marks are
// cleared so that it no longer counts as pending.
int TDesglose::Insertar(db::Statement& s) {
    if (SinValoresVariables()) return InsertarFila(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return 0;
}

int TDesglose::InsertarFila(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO DESGLOSE (desglose_, articulo_, tarifa1, tarifa1s, tarifa2, tarifa2s, tarifa3, "
                "tarifa3s, factor, factorcompra, imagen, preciocoste, portasa, imptasa, dto_compra, coste_bruto, "
                "MARGENT1, MARGENT2, MARGENT3, MARGENT1S, MARGENT2S, MARGENT3S, MARGENCOMT1, MARGENCOMT2, "
                "MARGENCOMT3, MARGENCOMT1S, MARGENCOMT2S, MARGENCOMT3S, FECHACAD, VISIBLE)");
    s.SQL().Add("VALUES (:desglose_, :articulo_, :tarifa1, :tarifa1s, :tarifa2, :tarifa2s, :tarifa3, :tarifa3s, "
                ":factor, :factorcompra, :imagen, :preciocoste, :portasa, :imptasa, :dto_compra, :coste_bruto, "
                ":MARGENT1, :MARGENT2, :MARGENT3, :MARGENT1S, :MARGENT2S, :MARGENT3S, :MARGENCOMT1, "
                ":MARGENCOMT2, :MARGENCOMT3, :MARGENCOMT1S, :MARGENCOMT2S, :MARGENCOMT3S, :FECHACAD, :VISIBLE)");
    VincularCampos(s);
    s.ExecQuery();
    // The count is taken before the same statement is reused for the detail rows, and covers the
    // DESGLOSE row only.
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The details carry the variant's number and article code, so they follow the row they belong
    // to.
    InsertarValores(s);
    InsertarStock(s);
    InsertarCodigosBarras(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TDesglose::InsertarValores(db::Statement& s) {
    const std::string& articulo = CodigoArticulo();
    // The test compares k before lowering it, so three values are visited as 2, 1, 0 and an empty
    // list is skipped without the unsigned index wrapping round.
    for (size_t k = FValores.size(); k-- > 0;) {
        const TValorPropiedad& valor = *FValores[k];
        // The property code is part of the row, so a value without a property stops the insertion.
        // Rows written before the exception are not undone here; that is left to whoever controls
        // the transaction.
        if (!valor.Propiedad)
            throw rtl::Exception("El valor " + valor.GetValor() + " del desglose " + std::to_string(FDesglose) +
                                 " no tiene propiedad");
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO DESG_PROP_VAL (propiedad_, valor_, desglose_, articulo_) "
                    "VALUES (:propiedad_, :valor_, :desglose_, :articulo_)");
        s.ParamByName("propiedad_").SetString(valor.Propiedad->GetCodigo());
        s.ParamByName("valor_").SetString(valor.GetValor());
        s.ParamByName("desglose_").SetInteger(FDesglose);
        s.ParamByName("articulo_").SetString(articulo);
        s.ExecQuery();
        s.Close();
    }
    return static_cast<int>(FValores.size());
}

int TDesglose::InsertarStock(db::Statement& s) {
    if (FStock.empty()) return 0;
    const std::string& articulo = CodigoArticulo();
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO DESG_ALMACEN (almacen_, desglose_, articulo_, stock, exmin, exmax, desgfechaalta) "
                "VALUES (:almacen_, :desglose_, :articulo_, :stock, :exmin, :exmax, :desgfechaalta)");
    // Prepared once and executed for each warehouse with new parameter values.
    s.Prepare();
    for (const auto& stock : FStock) {
        s.ParamByName("almacen_").SetString(stock->GetAlmacen().GetCodigo());
        s.ParamByName("desglose_").SetInteger(FDesglose);
        s.ParamByName("articulo_").SetString(articulo);
        s.ParamByName("stock").SetFloat(stock->GetStock());
        s.ParamByName("exmin").SetFloat(stock->GetExMin());
        s.ParamByName("exmax").SetFloat(stock->GetExMax());
        // An entry without a registration date, held as 0, is stamped with the current time; an
        // existing date is kept.
        s.ParamByName("desgfechaalta").SetDateTime(stock->GetFechaAlta() == 0 ? rtl::Now() : stock->GetFechaAlta());
        s.ExecQuery();
    }
    s.Close();
    return static_cast<int>(FStock.size());
}

int TDesglose::InsertarCodigosBarras(db::Statement& s) {
    if (FCodigosBarras.empty()) return 0;
    // A separate query on the same transaction, so the lookups see barcodes written earlier in it
    // while the statement stays free for the inserts.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    int insertados = 0;
    for (const auto& codigo : FCodigosBarras) {
        // A barcode that the lookup finds is skipped and adds nothing to the result, which lets
        // GuardarCodigosBarras pass the whole list again on each save.
        if (!codigo->BuscarPorCodigo(q, codigo->GetCodigo())) insertados += codigo->Insertar(s);
    }
    return insertados;
}

int TDesglose::Eliminar(db::Statement&) { return 0; }

// Updates the DESGLOSE row, then brings the stored stock and barcodes into line with the lists in
// memory. Both lists must be loaded beforehand, because stored rows missing from them are deleted.
// The property values are not rewritten, and the result counts DESGLOSE rows only.
int TDesglose::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE DESGLOSE SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, tarifa2s=:tarifa2s, "
                "tarifa3=:tarifa3, tarifa3s=:tarifa3s, factor=:factor, factorcompra=:factorcompra, Imagen=:imagen, "
                "preciocoste=:preciocoste, portasa=:portasa, imptasa=:imptasa, dto_compra=:dto_compra, "
                "coste_bruto=:coste_bruto, MARGENT1=:MARGENT1, MARGENT2=:MARGENT2, MARGENT3=:MARGENT3, "
                "MARGENT1S=:MARGENT1S, MARGENT2S=:MARGENT2S, MARGENT3S=:MARGENT3S, MARGENCOMT1=:MARGENCOMT1, "
                "MARGENCOMT2=:MARGENCOMT2, MARGENCOMT3=:MARGENCOMT3, MARGENCOMT1S=:MARGENCOMT1S, "
                "MARGENCOMT2S=:MARGENCOMT2S, MARGENCOMT3S=:MARGENCOMT3S, FECHACAD=:FECHACAD, VISIBLE=:VISIBLE");
    s.SQL().Add("WHERE desglose_=:desglose_ AND articulo_=:articulo_");
    VincularCampos(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    GuardarStock(s);
    GuardarCodigosBarras(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

void TDesglose::EliminarStockNoListado(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    std::string sql = "DELETE FROM DESG_ALMACEN WHERE articulo_=:articulo_ AND desglose_=:desglose_";
    // With two entries the condition ends in "NOT IN (:almacen0, :almacen1)", and those rows are
    // kept. With an empty list there is no such condition and every stock row of the variant is
    // deleted.
    if (!FStock.empty()) sql += " AND almacen_ NOT IN (" + ListaParametros("almacen", FStock.size()) + ")";
    s.SQL().Add(sql);
    s.ParamByName("articulo_").SetString(CodigoArticulo());
    s.ParamByName("desglose_").SetInteger(FDesglose);
    for (size_t i = 0; i < FStock.size(); ++i)
        s.ParamByName("almacen" + std::to_string(i)).SetString(FStock[i]->GetAlmacen().GetCodigo());
    s.ExecQuery();
    s.Close();
}

void TDesglose::GuardarStock(db::Statement& s) {
    // Rows of warehouses no longer listed go first; each remaining entry is then updated if its
    // row exists, or inserted if not.
    EliminarStockNoListado(s);
    if (FStock.empty()) return;
    db::Query q(s.GetDatabase(), s.GetTransaction());
    for (const auto& stock : FStock) {
        if (ExisteEnAlmacen(q, stock->GetAlmacen())) stock->ActualizarMinMax(s);
        else stock->Insertar(s);
    }
}

void TDesglose::EliminarCodigosBarrasNoListados(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    std::string sql = "DELETE FROM CODIGOBARRAS WHERE articulo_=:articulo_ AND desglose_=:desglose_";
    // Works as in EliminarStockNoListado: an empty list removes every stored barcode of the
    // variant.
    if (!FCodigosBarras.empty())
        sql += " AND codigo_ NOT IN (" + ListaParametros("codigo", FCodigosBarras.size()) + ")";
    s.SQL().Add(sql);
    s.ParamByName("articulo_").SetString(CodigoArticulo());
    s.ParamByName("desglose_").SetInteger(FDesglose);
    for (size_t i = 0; i < FCodigosBarras.size(); ++i)
        s.ParamByName("codigo" + std::to_string(i)).SetString(FCodigosBarras[i]->GetCodigo());
    s.ExecQuery();
    s.Close();
}

// Deletes the barcodes taken off the list, then inserts those not yet stored; the ones kept are
// found by the lookup and left alone.
void TDesglose::GuardarCodigosBarras(db::Statement& s) {
    EliminarCodigosBarrasNoListados(s);
    InsertarCodigosBarras(s);
}

// Writes just the six tariff prices, without touching stock or barcodes. It also clears the
// modified mark, so changes to other fields must be saved with Actualizar first or they will no
// longer count as pending.
int TDesglose::ActualizarPrecios(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE DESGLOSE SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, tarifa2s=:tarifa2s, "
                "tarifa3=:tarifa3, tarifa3s=:tarifa3s WHERE (desglose_=:desglose_ AND articulo_=:articulo_)");
    s.ParamByName("tarifa1").SetFloat(FTarifa1);
    s.ParamByName("tarifa1s").SetFloat(FTarifa1S);
    s.ParamByName("tarifa2").SetFloat(FTarifa2);
    s.ParamByName("tarifa2s").SetFloat(FTarifa2S);
    s.ParamByName("tarifa3").SetFloat(FTarifa3);
    s.ParamByName("tarifa3s").SetFloat(FTarifa3S);
    s.ParamByName("desglose_").SetInteger(FDesglose);
    s.ParamByName("articulo_").SetString(CodigoArticulo());
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// -------------------------------------------------------------------- stock

bool TDesglose::DescontarStock(db::Statement& s, TAlmacen& almacen, double cantidad) {
    if (!Articulo) CodigoArticulo();  // raises: the decrement needs the article
    // An article that does not keep stock needs no decrement, which counts as success.
    if (!Articulo->GetAfectaStock()) return true;
    // With fixed values the variant has its own stock per warehouse. The entry is sought in
    // memory, so the stock must be loaded first; false means the warehouse is not in the list and
    // nothing was written.
    if (SinValoresVariables()) {
        int i = BuscarStock(almacen);
        if (i < 0) return false;
        FStock[static_cast<size_t>(i)]->DescontarStock(s, cantidad);
        return true;
    }
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (!Articulo->ExisteEnAlmacen(q, almacen.GetCodigo())) return false;
    // With variable values the stock is kept by the article, so the quantity is converted into its
    // units: 4 pieces with a formula result of 6 take off 24.
    double unidades = cantidad * CalcularFormulaStock();
    // The warehouse object is lent this article for the decrement, and its previous one is put
    // back on both the normal and the exception path, so the caller gets it back unchanged.
    TArticulo* anterior = almacen.Articulo;
    almacen.Articulo = Articulo;
    try {
        almacen.DescontarStock(s, unidades);
    } catch (...) {
        almacen.Articulo = anterior;
        throw;
    }
    almacen.Articulo = anterior;
    return true;
}

double TDesglose::CalcularFormulaStock() const {
    std::string formula = Articulo ? Articulo->GetFormulaStock() : "";
    // Without an article or a formula the factor is 1, so the quantity is used as it is. This
    // return also protects the uses of Articulo below.
    if (formula.empty()) return 1.0;
    size_t numPropiedades = static_cast<size_t>(Articulo->GetPropiedades().GetNumPropiedades());
    // The parser keeps the addresses of these elements, so the vector gets its full size here and
    // must not grow afterwards. Properties without a value, or with a text that is not a number,
    // count as 0.
    std::vector<double> variables(numPropiedades, 0.0);
    for (size_t i = 0; i < numPropiedades && i < FValores.size(); ++i)
        variables[i] = rtl::TryStrToFloat(FValores[i]->GetDescripcion()).value_or(0.0);
    try {
        mu::Parser evaluador;
        // Variables are named from p1 in the order of the article's properties: with values 2 and
        // 3, the formula "p1*p2" gives 6.
        for (size_t i = 0; i < numPropiedades; ++i) evaluador.DefineVar("p" + std::to_string(i + 1), &variables[i]);
        evaluador.SetExpr(formula);
        return evaluador.Eval();
    } catch (const mu::Parser::exception_type& e) {
        // Parser errors, such as an unknown variable name, become the application's exception type
        // and quote the formula so that the user can find it.
        throw rtl::Exception("Error en la fórmula de stock \"" + formula + "\": " + e.GetMsg());
    }
}

// -------------------------------------------------------------------- texts

namespace {
std::string SufijoCaducidad(rtl::TDateTime fecha, bool conValores) {
    // The expiry date is added only after at least one value, so a variant without values gives an
    // empty text.
    if (std::trunc(fecha) > 0 && conValores) return " " + rtl::FormatDateTime("yyyy/mm/dd", fecha);
    return "";
}
}  // namespace

std::string TDesglose::TextoPropiedades() const {
    std::string texto;
    const TConjuntoPropiedades* propiedades = Articulo ? &Articulo->GetPropiedades() : nullptr;
    for (size_t i = 0; i < FValores.size(); ++i) {
        std::string etiqueta;
        // The article's properties are matched to the values by position, so both must be in the
        // same order. The value's own property serves only when the article has none at that
        // position.
        if (propiedades && static_cast<size_t>(propiedades->GetNumPropiedades()) > i)
            etiqueta = propiedades->GetPropiedad(static_cast<int>(i))->GetNombre();
        else if (FValores[i]->Propiedad)
            etiqueta = FValores[i]->Propiedad->GetNombre();
        if (i) texto += ", ";
        // Gives texts such as "Color: Rojo, Talla: L"; a value without a label appears alone.
        texto += etiqueta.empty() ? FValores[i]->GetDescripcion() : etiqueta + ": " + FValores[i]->GetDescripcion();
    }
    return texto + SufijoCaducidad(FFechaCad, !FValores.empty());
}

// The short form of TextoPropiedades, without labels: "Rojo, L", plus the expiry date if there is
// one.
std::string TDesglose::TextoValores() const {
    std::string texto;
    for (size_t i = 0; i < FValores.size(); ++i) {
        if (i) texto += ", ";
        texto += FValores[i]->GetDescripcion();
    }
    return texto + SufijoCaducidad(FFechaCad, !FValores.empty());
}

// One more than the highest stored number, so gaps are not filled: 1, 2 and 5 give 6. The number
// is not reserved, and a second call before the variant is inserted returns the same one.
int TDesglose::SiguienteNumero(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT MAX(DESGLOSE_) AS MAXCODIGODESGLOSE");
    q.SQL().Add("FROM DESGLOSE");
    q.SQL().Add("WHERE articulo_=:articulo_");
    q.ParamByName("articulo_").SetString(CodigoArticulo());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int maximo = q.IsEmpty() ? 0 : q.FieldByName("MAXCODIGODESGLOSE").AsInteger();
    q.Close();
    return maximo + 1;
}
