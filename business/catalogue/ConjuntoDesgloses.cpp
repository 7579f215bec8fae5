/*
 * Holds the variants of one article: loads them, builds the value combinations not stored yet,
 * saves them and spreads a quantity over them. Articulo must be set before loading, generating or
 * saving, because the queries, the factors and the back pointer given by Agregar come from it.
 * Cargar merges the stored variants with those of GenerarCombinaciones, and Guardar later writes
 * according to each variant's flags. The selection methods and RepartirCantidad share the
 * Seleccionado and CantidadAsignada marks on the variants, and RepartirCantidad can only use
 * variants already in the set.
 */
#include "business/catalogue/ConjuntoDesgloses.h"

#include <algorithm>
#include <climits>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/sales/LineaVenta.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

TConjuntoDesgloses::~TConjuntoDesgloses() = default;

void TConjuntoDesgloses::Limpiar() {
    // Destroys the variants, so pointers and references to them obtained earlier become invalid.
    // Articulo is kept.
    FDesgloses.clear();
    FGenerado = false;
}

namespace {
// A new property copy holding the identity of the given property.
std::unique_ptr<TPropiedad> CopiaPropiedad(const TPropiedad* origen, bool conValoresVariables) {
    auto copia = std::make_unique<TPropiedad>();
    // A null source still gives a property object, an empty one, so the caller never receives
    // null.
    if (origen) {
        copia->SetCodigo(origen->GetCodigo());
        copia->SetNombre(origen->GetNombre());
        copia->SetDescripcion(origen->GetDescripcion());
        if (conValoresVariables) copia->SetValoresVariables(origen->GetValoresVariables());
    }
    return copia;
}
}  // namespace

// Replaces the variants with copies. FGenerado is not copied and keeps its value.
void TConjuntoDesgloses::Asignar(const TConjuntoDesgloses& otro) {
    if (&otro == this) return;
    FDesgloses.clear();
    for (const auto& origen : otro.FDesgloses) {
        auto copia = std::make_unique<TDesglose>();
        copia->Asignar(*origen);
        // Each copied value gets a property object of its own, so the copy does not depend on the
        // lifetime of the source set's properties.
        for (int i = 0; i < copia->GetNumValores(); ++i)
            copia->SetPropiedadValor(i, CopiaPropiedad(origen->GetValor(i)->Propiedad, true));
        FDesgloses.push_back(std::move(copia));
    }
    Articulo = otro.Articulo;
}

TDesglose& TConjuntoDesgloses::Agregar(std::unique_ptr<TDesglose> desglose) {
    // Uses the set's article as it is now, so Articulo has to be set before variants are added.
    desglose->Articulo = Articulo;
    FDesgloses.push_back(std::move(desglose));
    // The vector holds pointers, so this reference survives later additions; it ends when the
    // variant is removed from the set.
    return *FDesgloses.back();
}

// Compares instead of subtracting, which could overflow for numbers far apart.
int TConjuntoDesgloses::CompararNumero(const TDesglose& a, const TDesglose& b) {
    if (a.GetDesglose() < b.GetDesglose()) return -1;
    if (a.GetDesglose() > b.GetDesglose()) return 1;
    return 0;
}

void TConjuntoDesgloses::Ordenar() {
    // A stable sort: variants with equal numbers keep their relative order.
    std::stable_sort(FDesgloses.begin(), FDesgloses.end(),
                     [](const auto& a, const auto& b) { return CompararNumero(*a, *b) < 0; });
}

int TConjuntoDesgloses::BuscarPorNumero(int32_t numero) const {
    for (size_t i = 0; i < FDesgloses.size(); ++i)
        if (FDesgloses[i]->GetDesglose() == numero) return static_cast<int>(i);
    return -1;
}

// Compares value by value at the same position: the value itself must match and so must the
// trimmed code of its property. The same values held in another order are therefore not a match.
// Variants without values are passed over.
int TConjuntoDesgloses::BuscarPorValores(const TDesglose* buscado) const {
    if (!buscado) return -1;
    for (size_t i = 0; i < FDesgloses.size(); ++i) {
        const TDesglose& d = *FDesgloses[i];
        if (d.GetNumValores() != buscado->GetNumValores()) return -1;
        if (d.GetNumValores() == 0) continue;
        bool igual = true;
        for (int k = 0; k < d.GetNumValores() && igual; ++k) {
            const TValorPropiedad& a = *d.GetValor(k);
            const TValorPropiedad& b = *buscado->GetValor(k);
            if (a.Distinto(b)) igual = false;
            else {
                std::string ca = a.Propiedad ? rtl::Trim(a.Propiedad->GetCodigo()) : "";
                std::string cb = b.Propiedad ? rtl::Trim(b.Propiedad->GetCodigo()) : "";
                if (ca != cb) igual = false;
            }
        }
        if (igual) return static_cast<int>(i);
    }
    return -1;
}

// -------------------------------------------------------------------- load

int TConjuntoDesgloses::Cargar(db::Query& q, bool soloExistentes) {
    // Without an article the set is left as it was; with an article that has no properties it is
    // emptied. Both return 0.
    if (!Articulo) return 0;
    Limpiar();
    TConjuntoPropiedades& propiedades = Articulo->GetPropiedades();
    if (propiedades.GetNumPropiedades() < 1) return 0;

    // A margin that is NULL in the variant is read as the article's, so after loading the two
    // cases cannot be told apart. Both halves of the UNION share this list, and the ORDER BY
    // counts its positions.
    static const char* const kColumnasDesglose =
        "SELECT D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, D.TARIFA3S, "
        "D.FACTOR, D.FACTORCOMPRA, D.IMAGEN, "
        "COALESCE(D.MARGENT1,A.MARGENT1) AS MARGENT1, COALESCE(D.MARGENT2,A.MARGENT2) AS MARGENT2, "
        "COALESCE(D.MARGENT3,A.MARGENT3) AS MARGENT3, COALESCE(D.MARGENT1S,A.MARGENT1S) AS MARGENT1S, "
        "COALESCE(D.MARGENT2S,A.MARGENT2S) AS MARGENT2S, COALESCE(D.MARGENT3S,A.MARGENT3S) AS MARGENT3S, "
        "COALESCE(D.MARGENCOMT1,A.MARGENCOMT1) AS MARGENCOMT1, COALESCE(D.MARGENCOMT2,A.MARGENCOMT2) AS MARGENCOMT2, "
        "COALESCE(D.MARGENCOMT3,A.MARGENCOMT3) AS MARGENCOMT3, "
        "COALESCE(D.MARGENCOMT1S,A.MARGENCOMT1S) AS MARGENCOMT1S, "
        "COALESCE(D.MARGENCOMT2S,A.MARGENCOMT2S) AS MARGENCOMT2S, "
        "COALESCE(D.MARGENCOMT3S,A.MARGENCOMT3S) AS MARGENCOMT3S, "
        "DPV.PROPIEDAD_, DPV.VALOR_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE, ";
    static const char* const kColumnasFinales =
        "D.PRECIOCOSTE, D.PORTASA, D.IMPTASA, D.DTO_COMPRA, D.COSTE_BRUTO, D.FECHACAD, D.VISIBLE";

    q.Close();
    q.SQL().Clear();
    q.SQL().Add(std::string(kColumnasDesglose) +
                "DA.ALMACEN_, CAST(DA.STOCK AS DOUBLE PRECISION) AS STOCK, DA.EXMIN, DA.EXMAX, " + kColumnasFinales);
    q.SQL().Add("FROM DESGLOSE D JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_ = DPV.DESGLOSE_ AND D.ARTICULO_ = DPV.ARTICULO_)");
    q.SQL().Add("JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_)");
    q.SQL().Add("JOIN DESG_ALMACEN DA ON (D.DESGLOSE_ = DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_)");
    q.SQL().Add("JOIN ARTICULO A ON (A.ARTICULO_ = D.ARTICULO_)");
    q.SQL().Add("WHERE D.ARTICULO_ = :articulo_");
    q.SQL().Add("UNION");
    // The second half brings the variants with no warehouse row at all. The typed NULLs stand in
    // for the four warehouse columns, because both halves of a UNION need matching columns.
    q.SQL().Add(std::string(kColumnasDesglose) +
                "CAST(NULL AS VARCHAR(3)), CAST(NULL AS DOUBLE PRECISION), CAST(NULL AS DOUBLE PRECISION), "
                "CAST(NULL AS DOUBLE PRECISION), " + kColumnasFinales);
    q.SQL().Add("FROM DESGLOSE D JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_ = DPV.DESGLOSE_ AND D.ARTICULO_ = DPV.ARTICULO_)");
    q.SQL().Add("JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_)");
    q.SQL().Add("JOIN ARTICULO A ON (A.ARTICULO_ = D.ARTICULO_)");
    q.SQL().Add("WHERE D.ARTICULO_ = :articulo_ AND D.DESGLOSE_ NOT IN "
                "(SELECT DA2.DESGLOSE_ FROM DESG_ALMACEN DA2 WHERE DA2.ARTICULO_ = :articulo_)");
    // The positions are 1 the variant number, 30 the warehouse and 24 the property code. This
    // keeps the rows of one variant together; adding or removing a column before any of them means
    // renumbering here.
    q.SQL().Add("ORDER BY 1 ASC, 30 ASC, 24;");
    q.ParamByName("articulo_").SetString(Articulo->GetCodigo());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Counts rows, not variants: a variant with two property values in three warehouses
    // contributes six.
    int cuenta = q.RecordCount();
    q.First();
    // There is no Next in this loop: it relies on LeerDeDataSet to move the cursor past the rows
    // it takes for the variant.
    while (!q.Eof()) {
        TDesglose& d = Agregar(std::make_unique<TDesglose>());
        d.LeerDeDataSet(q);
        // For such articles the factors stored with the variant give way to the article's current
        // ones.
        if (Articulo->TieneValoresDinamicos()) {
            d.SetFactor(Articulo->GetFactor());
            d.SetFactorCompra(Articulo->GetFactorCompra());
        }
        d.Articulo = Articulo;
    }
    q.Close();

    if (!soloExistentes) {
        try {
            // The values of every property must be loaded before generating, since the
            // combinations are counted and built from them.
            for (int i = 0; i < propiedades.GetNumPropiedades(); ++i)
                propiedades.GetPropiedad(i)->CargarParaArticulo(q, Articulo->GetCodigo());
            TConjuntoDesgloses generados;
            generados.Articulo = Articulo;
            generados.GenerarCombinaciones();
            TConjuntoDesgloses existentes;
            // The comparison runs against a copy taken before the loop, while this set grows with
            // each new variant. The generated combinations already differ from one another, so
            // they need no check among themselves.
            existentes.Asignar(*this);
            for (int g = 0; g < generados.GetNumDesgloses(); ++g) {
                const TDesglose& generado = *generados.GetDesglose(g);
                if (existentes.BuscarPorValores(&generado) >= 0) continue;
                // The article now has a variant that is not stored yet, so it is marked as needing
                // a save.
                Articulo->SetModificado(true);
                auto nuevo = std::make_unique<TDesglose>();
                nuevo->Asignar(generado);
                // Finds the lowest free number, which works because the variants are in number
                // order at this point. With 1, 2 and 4 present, the walk stops at 4 with numero 3.
                // The INT32_MAX test keeps the increment from overflowing.
                int32_t numero = 1;
                for (const auto& d : FDesgloses) {
                    if (d->GetDesglose() != numero || numero == INT32_MAX) break;
                    ++numero;
                }
                nuevo->SetDesglose(numero);
                for (int k = 0; k < nuevo->GetNumValores(); ++k)
                    nuevo->SetPropiedadValor(k, CopiaPropiedad(generado.GetValor(k)->Propiedad, false));
                // Number n goes to index n - 1, which keeps the order the next search depends on:
                // 3 is inserted at index 2, just before 4. The min covers appending at the end.
                size_t posicion = std::min(static_cast<size_t>(numero - 1), FDesgloses.size());
                FDesgloses.insert(FDesgloses.begin() + static_cast<std::ptrdiff_t>(posicion), std::move(nuevo));
                ++cuenta;
            }
        } catch (...) {
            // Variants may already have been added when the error comes, so the set is left in
            // number order before passing it on.
            Ordenar();
            throw;
        }
    }
    Ordenar();
    // Barcodes are attached only on a full load; with soloExistentes the caller must ask for them
    // separately.
    if (!soloExistentes) CargarCodigosBarras(q);
    return cuenta;
}

int TConjuntoDesgloses::CargarCodigosBarras(db::Query& q) {
    if (!Articulo) return 0;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT D.DESGLOSE_,D.ARTICULO_,CB.CODIGO_, CB.TIPO");
    q.SQL().Add("FROM DESGLOSE D LEFT JOIN CODIGOBARRAS CB ON (D.DESGLOSE_=CB.DESGLOSE_ AND D.ARTICULO_ = CB.ARTICULO_)");
    q.SQL().Add("WHERE D.ARTICULO_ = :articulo_");
    // The article is one: ordered by it first, the engine walks the
    // article's entries of an index by article and variant, instead of the
    // whole key of the variants (by number first) for the order.
    q.SQL().Add("ORDER BY D.ARTICULO_, D.DESGLOSE_ ASC;");
    q.ParamByName("articulo_").SetString(Articulo->GetCodigo());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        // The left join also returns variants without a barcode, with CODIGO_ NULL. They are
        // skipped here but do count in the returned rows.
        if (q.FieldByName("CODIGO_").IsNull()) continue;
        int i = BuscarPorNumero(q.FieldByName("DESGLOSE_").AsInteger());
        // A stored variant that is not in this set has nowhere to keep its barcode.
        if (i < 0) continue;
        auto codigo = std::make_unique<TCodigoBarras>();
        codigo->SetCodigo(q.FieldByName("CODIGO_").AsString());
        codigo->SetTipo(q.FieldByName("TIPO").AsString());
        FDesgloses[static_cast<size_t>(i)]->AgregarCodigoBarras(std::move(codigo));
    }
    q.Close();
    return filas;
}

// ------------------------------------------------------------ combinations

int TConjuntoDesgloses::GenerarCombinaciones() {
    // Returns before clearing, so without an article or a subfamily the existing variants stay.
    if (!Articulo || !Articulo->SubFamilia) return 0;
    Limpiar();
    TConjuntoPropiedades& propiedades = Articulo->GetPropiedades();
    const int numPropiedades = propiedades.GetNumPropiedades();
    if (propiedades.SinValoresVariables() && numPropiedades > 0) {
        // The product is checked as it grows, so that an article with too
        // many values is refused before anything is built.
        int64_t n = 1;
        // A property without values makes the product 0 and ends the loop: no combinations are
        // built, and the divisions further down are never reached with a zero divisor.
        for (int j = 0; j < numPropiedades && n > 0; ++j) {
            n *= propiedades.GetPropiedad(j)->GetNumValores();
            if (n > MaxCombinaciones)
                throw rtl::Exception("El artículo " + Articulo->GetCodigo() +
                                     " tiene demasiadas combinaciones de valores de propiedades (más de " +
                                     std::to_string(MaxCombinaciones) + ")");
        }
        // For each property, the product of the value counts of the properties after it, that is,
        // how many consecutive combinations keep the same value of it. Value counts of 3 and 2
        // give 2 and 1.
        std::vector<int64_t> productoPosteriores(static_cast<size_t>(numPropiedades), 1);
        for (int j = numPropiedades - 2; j >= 0; --j)
            productoPosteriores[static_cast<size_t>(j)] = productoPosteriores[static_cast<size_t>(j) + 1] *
                                                          propiedades.GetPropiedad(j + 1)->GetNumValores();
        // Reads k as a number with one digit per property, the last changing fastest. With 3 and 2
        // values n is 6; k = 3 gives 3 / 2 % 3 = 1 and 3 / 1 % 2 = 1, the second value of each
        // property, and becomes variant 4.
        for (int64_t k = 0; k < n; ++k) {
            auto d = std::make_unique<TDesglose>();
            d->SetDesglose(static_cast<int32_t>(k + 1));
            d->NuevaCombinacion = true;
            d->SetNuevo(true);
            d->SetFactor(Articulo->GetFactor());
            d->SetFactorCompra(Articulo->GetFactorCompra());
            for (int j = 0; j < numPropiedades; ++j) {
                TPropiedad& propiedad = *propiedades.GetPropiedad(j);
                int64_t indice = (k / productoPosteriores[static_cast<size_t>(j)]) % propiedad.GetNumValores();
                const TValorPropiedad& origen = *propiedad.GetValor(static_cast<int>(indice));
                auto valor = std::make_unique<TValorPropiedad>();
                valor->Asignar(origen);
                // A value with no property of its own takes the one being walked. Either way the
                // variant receives a copy, not the article's object.
                d->AgregarValor(std::move(valor), CopiaPropiedad(origen.Propiedad ? origen.Propiedad : &propiedad, false));
            }
            Agregar(std::move(d));
        }
    }
    // Set even when no combination came out, so it tells that generation ran, not that there are
    // variants.
    FGenerado = true;
    return GetNumDesgloses();
}

// -------------------------------------------------------------------- save

int TConjuntoDesgloses::Guardar(db::Statement& s) {
    if (!Articulo) return 0;
    int filas = 0;
    for (auto& d : FDesgloses) {
        // A new variant that is not marked modified is written by neither branch.
        if (d->GetNuevo() && d->GetModificado()) filas += d->Insertar(s);
        else if (d->GetModificado()) filas += d->Actualizar(s);
    }
    return filas;
}

// Inserts every variant whatever its flags, but nothing while the article itself is still marked
// new.
int TConjuntoDesgloses::InsertarDesgloses(db::Statement& s) {
    if (!Articulo || Articulo->GetNuevo()) return 0;
    int filas = 0;
    for (auto& d : FDesgloses) filas += d->Insertar(s);
    return filas;
}

// --------------------------------------------------------------- selection

TDesglose* TConjuntoDesgloses::GetSeleccionado() const {
    // When several variants are selected, as RepartirCantidad may leave them, this gives the first
    // in the set's order.
    for (const auto& d : FDesgloses)
        if (d->Seleccionado) return d.get();
    return nullptr;
}

int32_t TConjuntoDesgloses::GetNumeroSeleccionado() const {
    TDesglose* d = GetSeleccionado();
    return d ? d->GetDesglose() : 0;
}

void TConjuntoDesgloses::Seleccionar(int32_t numero) {
    // Also deselects the rest; a number not in the set leaves nothing selected.
    for (auto& d : FDesgloses) d->Seleccionado = d->GetDesglose() == numero;
}

void TConjuntoDesgloses::LimpiarSeleccion(bool tambienCantidades) {
    for (auto& d : FDesgloses) {
        d->Seleccionado = false;
        // Without this flag the assigned quantities stay on the variants, though CantidadRepartida
        // ignores them once deselected.
        if (tambienCantidades) {
            d->CantidadAsignada = 0;
            d->CantidadEnCajas = false;
        }
    }
}

double TConjuntoDesgloses::CantidadRepartida() const {
    double total = 0;
    for (const auto& d : FDesgloses)
        if (d->Seleccionado) total += d->CantidadAsignada;
    return total;
}

double TConjuntoDesgloses::RepartirCantidad(db::Query& q, const TAlmacen& almacen, double cantidad,
                                            int16_t tipoOrden, const std::vector<TLineaVenta*>* lineas) {
    // Written as a negated comparison so that a NaN quantity is refused as well as zero and
    // negative ones. This comes before the article check, so such a call returns 0 instead of
    // raising an error.
    if (almacen.GetCodigo().empty() || !(cantidad > 0)) return 0;
    if (!Articulo) throw rtl::Exception("El conjunto de desgloses no pertenece a ningún artículo");

    // What parked tickets hold of a variant in the warehouse: each parked
    // line counted once, however many property values it carries.
    auto aparcado = [](const std::string& almacen, const std::string& articulo) {
        // Takes parameter names, not values. The text is used twice in the query, each time with
        // its own pair of names, and it refers to the DA row of the outer query.
        return "(SELECT COALESCE(SUM(CANTIDAD),0) FROM LINEAVENTA_APARCADO L "
               "JOIN TICKET_APARCADO T ON (T.CAJA_ = L.CAJA_ AND T.SERIE_ = L.SERIE_ AND T.TICKET_ = L.TICKET_) "
               "WHERE T.ALMACEN_ = :" + almacen + " AND L.ARTICULO_ = :" + articulo + " AND EXISTS ("
               "SELECT 1 FROM VAL_PROP_LINEAVENTA_APARCADO VPL WHERE VPL.TICKET_ = L.TICKET_ AND "
               "VPL.CAJA_ = L.CAJA_ AND VPL.SERIE_ = L.SERIE_ AND VPL.NUM_LIN = L.NUM_LIN AND "
               "VPL.DESGLOSE_ = DA.DESGLOSE_))";
    };
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT DA.DESGLOSE_, CAST(DA.STOCK - " + aparcado("almacen1_", "articulo1_") +
                " AS DOUBLE PRECISION) AS STOCK, DA.DESGFECHAALTA, D.FECHACAD");
    q.SQL().Add("FROM DESG_ALMACEN DA JOIN DESGLOSE D ON (D.DESGLOSE_ = DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_)");
    // One row per variant: the variant only has to have stored values.
    q.SQL().Add("WHERE DA.ARTICULO_ = :articulo_ AND DA.ALMACEN_=:almacen_ AND EXISTS (SELECT 1 FROM DESG_PROP_VAL DPV "
                "JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_) "
                "WHERE DPV.DESGLOSE_ = DA.DESGLOSE_ AND DPV.ARTICULO_ = DA.ARTICULO_)");
    // The subtraction is repeated because a WHERE clause cannot use the STOCK alias of the select
    // list.
    q.SQL().Add("AND DA.STOCK - " + aparcado("almacen2_", "articulo2_") + " > 0");
    // Orders by expiry date, or by the date the variant entered the warehouse when it has none.
    // Type 1 takes the earliest first and 2 the latest; any other value leaves SQL's default,
    // ascending.
    std::string orden = "ORDER BY COALESCE(D.FECHACAD,CAST(DA.DESGFECHAALTA AS DATE))";
    if (tipoOrden == 1) orden += " ASC;";
    else if (tipoOrden == 2) orden += " DESC;";
    q.SQL().Add(orden);
    for (const char* p : {"articulo_", "articulo1_", "articulo2_"}) q.ParamByName(p).SetString(Articulo->GetCodigo());
    for (const char* p : {"almacen_", "almacen1_", "almacen2_"}) q.ParamByName(p).SetString(almacen.GetCodigo());
    if (!q.Prepared()) q.Prepare();
    q.Open();

    double restante = cantidad;
    double total = 0;
    // Takes from each variant in turn until the quantity is covered. Asking for 10 with 4 and then
    // 8 free assigns 4 and 6; restante goes 10, 6, -2 and the loop ends with a total of 10. If the
    // stock runs out first, the total returned is less than the quantity asked for.
    for (q.First(); !q.Eof() && restante > 0; q.Next()) {
        int32_t numero = q.FieldByName("DESGLOSE_").AsInteger();
        int i = BuscarPorNumero(numero);
        // Stock of a variant missing from this set cannot be assigned, so it is not counted.
        if (i < 0) continue;
        double libre = q.FieldByName("STOCK").AsFloat();
        // The query knows only stored stock and parked tickets; what the given lines already take
        // has to be subtracted here.
        if (lineas) {
            for (const TLineaVenta* linea : *lineas) {
                if (!linea) continue;
                const TArticulo& articulo = linea->GetArticulo();
                if (articulo.GetCodigo() != Articulo->GetCodigo()) continue;
                // A line may hold several selected variants: any of them
                // that is this row's variant counts, not only the first.
                const TConjuntoDesgloses& suyos = articulo.GetDesgloses();
                bool marcado = false;
                for (int k = 0; k < suyos.GetNumDesgloses() && !marcado; ++k) {
                    const TDesglose& v = *suyos.GetDesglose(k);
                    marcado = v.Seleccionado && v.GetDesglose() == numero;
                }
                if (marcado) libre -= linea->GetCantidad();
            }
        }
        // A variant used up by those lines is left unmarked. Marks from an earlier call are not
        // cleared here, so call LimpiarSeleccion(true) first if CantidadRepartida is to agree with
        // this total.
        if (libre > 0) {
            TDesglose& d = *FDesgloses[static_cast<size_t>(i)];
            d.Seleccionado = true;
            d.CantidadAsignada = std::min(restante, libre);
            restante -= libre;
            total += d.CantidadAsignada;
        }
    }
    q.Close();
    return total;
}
