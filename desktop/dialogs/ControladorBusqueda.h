#pragma once
// The logic of the ERP search dialogs, without widgets: a search text that
// runs one query of the ERP database at each change, the list it gives,
// ordering by a column, the row the caller's key names, and the key of the
// row accepted. A derived dialog gives its statement, its key, the columns
// the words are sought in, and may build the statement itself.
//
// Every typed value reaches the database as a bound parameter. The ORDER BY
// column and the searched columns are taken only from the dialog's own list
// of fields, never from a column title, a layout file or typed text.
#include <string>
#include <vector>

#include "desktop/dialogs/ControladorBaseForm.h"
#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"

namespace db {
class Database;
class Transaction;
}

// One column of the result grid.
struct TColumnaBusqueda {
    std::string Campo;     // field of the statement's select list
    std::string Titulo;    // "" shows the field name
    int Ancho = 0;         // 0: the grid's default
    bool Visible = true;
    int Alineacion = 0;    // 0 left, 1 right, 2 centred
};

class TControladorBusqueda : public TControladorBaseForm {
public:
    // A cell of the list: its value and whether the field is a floating
    // point one (drawn rounded to the ERP's decimals).
    struct TCelda {
        rtl::Variant Valor;
        bool Flotante = false;
    };

    TControladorBusqueda(TInterfazVentana& ui, const std::string& carpetaDatos, const std::string& nombre,
                         db::Database& bd, db::Transaction& tr, int decimales);
    ~TControladorBusqueda() override;

    // Splits a search text into words: blanks (and commas when `comaSepara`)
    // separate them, text between double quotes is one word; a quote that
    // is not closed is dropped.
    static std::vector<std::string> PartirPalabras(const std::string& texto, bool comaSepara);

    // --- what the window does ---------------------------------------------
    // Showing: the list for an empty search, on the row of the caller's key.
    void Mostrar() override;
    // The search text changed: key order ascending, the list again.
    virtual void CambiarTexto(const std::string& texto);
    // A click on a column title: a second click on the ordered column
    // reverses the order. A field the list does not have is ignored.
    void OrdenarPorColumna(const std::string& campo);
    // OK: false, and the dialog stays open, on an empty list or without a
    // current row: no key is chosen then.
    void Aceptar() override;
    void Cancelar() override;
    bool PuedeAceptar() const { return FFilaActual >= 0 && FFilaActual < NumFilas(); }

    // --- the list ----------------------------------------------------------
    const std::vector<TColumnaBusqueda>& Columnas() const { return FColumnas; }
    const std::vector<std::string>& CamposResultado() const { return FCamposResultado; }
    int NumFilas() const { return static_cast<int>(FFilas.size()); }
    const TCelda& Celda(int fila, int columna) const { return FFilas.at(fila).at(columna); }
    int IndiceCampo(const std::string& campo) const;
    // The value of a field in a row, null when the list has no such field.
    rtl::Variant Valor(int fila, const std::string& campo) const;
    int FilaActual() const { return FFilaActual; }
    void SetFilaActual(int fila) { FFilaActual = fila >= 0 && fila < NumFilas() ? fila : -1; }
    // The first row whose key equals the value (compared as text); -1.
    int BuscarClave(const rtl::Variant& valor) const;

    const std::string& Texto() const { return FTexto; }
    const std::string& CampoOrden() const { return FCampoOrden; }
    bool Ascendente() const { return FAscendente; }
    int Decimales() const { return FDecimales; }
    // In: the key to show selected; out: the key of the accepted row.
    rtl::Variant FValor;

    // The text of the statement last run (for the tests: values never
    // appear in it).
    std::string SentenciaActual() { return FQuery.SQL().Text(); }

protected:
    // Builds and runs the statement; `orden` is a field of the list, or
    // empty for the key.
    virtual void ConstruirConsulta(const std::string& orden);
    virtual void EstablecerOrdenInicial();
    // The key field as the grid shows it.
    virtual std::string CampoClaveResultado() const { return FCampoClave; }

    // "(g1) OR (g2) ...", one group per field, each requiring every word:
    // the upper-cased field contains the upper-cased word. The words are
    // bound as parameters named after `prefijo`. Empty without words.
    std::string CondicionPalabras(const std::vector<std::string>& campos, const std::vector<std::string>& palabras,
                                  const std::string& prefijo);
    // "ORDER BY <position> ASC|DESC" for a field of the list (the key when
    // it is not one).
    std::string ClausulaOrden(const std::string& orden) const;
    // Closes the query, sets the statement with its parameters, opens it and
    // reads the rows; a failure is shown and leaves the list empty. Keeps the
    // current row on the key it was on.
    void Abrir(const std::string& sentencia, const std::vector<std::pair<std::string, rtl::Variant>>& parametros);

    std::vector<TColumnaBusqueda> FColumnas;
    std::vector<std::string> FCampos;         // the select list, in order: the only fields ordered or sought
    std::vector<std::string> FCamposBusqueda; // fields the words are sought in
    std::string FConsultaBase;
    std::string FCampoClave;
    std::string FCampoOrden;
    bool FAscendente = true;
    int FDecimales = 2;
    std::string FTexto;
    std::vector<std::pair<std::string, rtl::Variant>> FParametros;  // of the statement being built

private:
    db::Query FQuery;
    std::vector<std::string> FCamposResultado;
    std::vector<std::vector<TCelda>> FFilas;
    int FFilaActual = -1;
};
