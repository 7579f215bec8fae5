#pragma once
// The variants of one article: loaded in one query and completed with the
// combinations of property values still missing, found by number or by
// values, saved, selected for document lines, and given a quantity to
// allocate over their free stock in a warehouse.
#include <cstdint>
#include <memory>
#include <vector>

#include "business/catalogue/Desglose.h"

class TArticulo;
class TAlmacen;
class TLineaVenta;

class TConjuntoDesgloses {
public:
    // Most combinations an article may have; generating more is refused.
    static constexpr int64_t MaxCombinaciones = 10000;

    TConjuntoDesgloses() = default;
    virtual ~TConjuntoDesgloses();
    TConjuntoDesgloses(const TConjuntoDesgloses&) = delete;
    TConjuntoDesgloses& operator=(const TConjuntoDesgloses&) = delete;

    // Deep copy of the other set's variants (values with property copies)
    // and its owner article.
    void Asignar(const TConjuntoDesgloses& otro);
    void Limpiar();

    // Loads the stored variants of the owner article, sorted by number;
    // unless soloExistentes, adds the missing combinations of property
    // values (lowest free numbers) and loads the barcodes. The rows read
    // plus the variants added; 0 without owner or properties.
    int Cargar(db::Query& query, bool soloExistentes);
    // Appends the barcodes of every variant; the rows read.
    int CargarCodigosBarras(db::Query& query);
    // Replaces the set by every combination of the owner article's property
    // values, numbered from 1, the first property varying slowest. Nothing
    // without owner or subfamily, none with a variable-values property.
    // More than MaxCombinaciones combinations raise an error.
    int GenerarCombinaciones();
    // Index of the first variant with the same values (trimmed texts and
    // property codes), or -1; the search stops at the first variant with
    // another number of values.
    int BuscarPorValores(const TDesglose* desglose) const;
    int BuscarPorNumero(int32_t numero) const;
    // Appends the variant (the set takes it) and gives it the set's owner.
    TDesglose& Agregar(std::unique_ptr<TDesglose> desglose);
    int GetNumDesgloses() const { return static_cast<int>(FDesgloses.size()); }
    // Out of range: std::out_of_range.
    TDesglose* GetDesglose(int indice) const { return FDesgloses.at(static_cast<size_t>(indice)).get(); }

    // Inserts the variants that are new and modified, updates the ones only
    // modified; the rows affected.
    int Guardar(db::Statement& statement);
    // Inserts every variant, unless the owner article is still new.
    int InsertarDesgloses(db::Statement& statement);

    TDesglose* GetSeleccionado() const;
    int32_t GetNumeroSeleccionado() const;
    void Seleccionar(int32_t numero);
    void LimpiarSeleccion(bool tambienCantidades);
    // Allocates the quantity over the variants with free stock in the
    // warehouse (stock less what parked tickets hold, less what the given
    // lines hold of the same variant), oldest first for order type 1 and
    // newest first for 2. Marks the variants used; the total allocated.
    double RepartirCantidad(db::Query& query, const TAlmacen& almacen, double cantidad, int16_t tipoOrden,
                            const std::vector<TLineaVenta*>* lineas = nullptr);
    double CantidadRepartida() const;
    static int CompararNumero(const TDesglose& a, const TDesglose& b);

    TArticulo* Articulo = nullptr;  // owner article; not owned
    bool GetGenerado() const { return FGenerado; }

private:
    void Ordenar();

    std::vector<std::unique_ptr<TDesglose>> FDesgloses;
    bool FGenerado = false;
};
