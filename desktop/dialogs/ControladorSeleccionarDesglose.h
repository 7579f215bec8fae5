#pragma once
// The variant picker's logic, without widgets: for one article, which
// variant (one value per property) is meant and in which quantity. One
// control per property, or, for an article with a single fixed-values
// property, a grid with one quantity per variant. The drop-down lists and
// the grid follow the chosen stock option; the grid's quantities are held
// to each row's available stock (when negative stock is not allowed) and
// their total to the caller's maximum.
//
// On acceptance the result is built in the working copy and replaces the
// article's variant set: the article's own variants unmarked, then one
// selected variant per chosen row. Values typed for a dynamic-values
// property that do not exist yet are inserted, with their new variants,
// through the caller's query, in the caller's transaction: all of them or
// none (a failure undoes the picker's own writes and leaves the article's
// set as it was); the caller commits or rolls back the whole.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/catalogue/ConjuntoDesgloses.h"
#include "platform/rtl/DateTime.h"

class TArticulo;
class TAlmacen;
class TPropiedad;
namespace db {
class Query;
}

class TControladorSeleccionarDesglose {
public:
    enum class TTipoControl { Lista, Texto, Fecha, Numero };

    // The control of one property.
    struct TControl {
        TTipoControl Tipo = TTipoControl::Lista;
        std::string Nombre;                 // "cb_prop_<i>" or "e_prop_<i>"
        std::string Etiqueta;               // the property's name, or its code
        std::string Ayuda;                  // the property's description
        std::string Texto;                  // the text shown (a date as yyyy/mm/dd)
        std::vector<std::string> Elementos; // a list's items, the first empty
        bool Mayusculas = false;            // a text edit of a dynamic-values property
        bool ConCaducidad = false;          // has an expiry picker "e_prop_fc_<i>"
        rtl::TDateTime Caducidad = 0;
    };

    // A row of the quantity grid.
    struct TFila {
        std::string Valor;                  // the value's description, upper-cased
        std::string TextoValor;             // the value's own text (VALOR)
        std::string DescripcionValor;       // its description as stored
        rtl::TDateTime FechaCad = 0;
        double Cantidad = 0;
        double Stock = 0;
        std::optional<double> Maximo;       // none: no limit
    };

    // The stock line under the lists.
    struct TLineaStock {
        bool Visible = false;
        std::string Almacen = "( )";
        std::string Stock = "0,00";
        std::string Disponible = "0,00";
    };

    // Borrowed article (its properties loaded, in the article's order) and
    // warehouse (null, or one without code, for none).
    TControladorSeleccionarDesglose(TArticulo& articulo, const TAlmacen* almacen, double maximo, double pendiente);
    ~TControladorSeleccionarDesglose();
    TControladorSeleccionarDesglose(const TControladorSeleccionarDesglose&) = delete;
    TControladorSeleccionarDesglose& operator=(const TControladorSeleccionarDesglose&) = delete;

    // Showing: mode, options, the controls or the grid, the lists filtered,
    // a selected variant's values restored. `opcion` is the stored stock
    // option (2 "Todos los Desgloses" by default); `negativoPermitido` the
    // ERP's "StockNegPropDinManual" (false holds each row to its stock);
    // `decimales` the ERP's number of decimals.
    void Inicializar(int opcion = 2, bool negativoPermitido = true, int decimales = 2);

    TArticulo& Articulo() const { return FArticulo; }
    bool ModoRejilla() const { return FModoRejilla; }
    bool SinPropiedades() const;

    // --- stock option (0 document's warehouse, 1 any warehouse, 2 all) ---
    int Opcion() const { return FOpcion; }
    bool OpcionesHabilitadas() const { return FOpcionesHabilitadas; }
    // Refilters the lists and fills the grid again (typed quantities go).
    void SetOpcion(int opcion);

    // --- controls mode -----------------------------------------------------
    const std::vector<TControl>& Controles() const { return FControles; }
    // Index of the control of a property; -1 when there is none.
    int ControlDePropiedad(int propiedad) const;
    void SetTexto(int control, const std::string& texto);
    void SetCaducidad(int control, rtl::TDateTime fecha);
    // Leaving a list refilters every list.
    void FiltrarCombos();
    TLineaStock MostrarStock() const;
    // The quantity edit "e_cantsel_": shown for dynamic values and a
    // maximum other than 0; starts at the maximum.
    bool HayCantidad() const { return FHayCantidad; }
    double Cantidad() const { return FCantidad; }
    void SetCantidad(double cantidad) { FCantidad = cantidad; }

    // --- grid mode ---------------------------------------------------------
    const std::vector<TFila>& Filas() const { return FFilas; }
    const std::string& TituloValor() const { return FTituloValor; }
    bool ConCaducidad() const { return FRejillaCaducidad; }
    // Sets a row's quantity, held to the row's limit (negative quantities
    // are never limited).
    void SetCantidadFila(int fila, double cantidad);
    double TotalCantidad() const;
    double Pendiente() const { return FPendiente; }
    // "Restan:" the pending quantity less the grid's total, formatted.
    std::string TextoRestan() const;

    // --- accepting ---------------------------------------------------------
    // OK is possible when every value control has a value.
    bool PuedeAceptar() const;
    // The warning that keeps the dialog open when the grid's total exceeds
    // the maximum in magnitude; "" when it may close.
    std::string ComprobarTotal() const;
    // Builds the result through the caller's query and replaces the
    // article's variant set with it (see above).
    void Aplicar(db::Query& consulta);

    // Number as the ERP shows it: thousands separators, the ERP's decimals.
    static std::string FormatearNumero(double valor, int decimales);

private:
    TPropiedad& Propiedad(int indice) const;
    int NumPropiedades() const;
    bool PasaFiltroLista(const TDesglose& d) const;
    void RellenarValores();
    void CrearControles();
    void RestaurarSeleccionado();
    // The value text (VALOR) behind a description chosen for a property.
    const TValorPropiedad* ValorPorDescripcion(int propiedad, const std::string& descripcion) const;
    void ConstruirResultado(db::Query& consulta);

    TArticulo& FArticulo;
    const TAlmacen* FAlmacen;
    double FMaximo;
    double FPendiente;
    bool FNegativoPermitido = true;
    int FDecimales = 2;
    int FOpcion = 2;
    bool FOpcionesHabilitadas = true;
    bool FModoRejilla = false;
    bool FHayCantidad = false;
    double FCantidad = 0;
    bool FRejillaCaducidad = false;
    std::string FTituloValor;
    std::unique_ptr<TConjuntoDesgloses> FCopia;
    std::vector<TControl> FControles;
    std::vector<int> FPropiedadControl;  // property of each control
    std::vector<TFila> FFilas;
};
