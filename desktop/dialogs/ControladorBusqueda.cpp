/*
 * Runs a search dialog's list: a showing, a new text or a title click sets the order, builds a
 * statement with bound parameters and passes it to Abrir, which replaces the rows in memory. The
 * query is closed once they are read, so Valor, Celda and BuscarClave work without the database.
 * FCampos gives the positions for ORDER BY, whereas FCamposResultado holds the names the query
 * returned and serves to look up cells. A derived constructor must fill the columns, fields and
 * key before the first Mostrar.
 */
#include "desktop/dialogs/ControladorBusqueda.h"

#include <algorithm>

#include "platform/db/Database.h"

TControladorBusqueda::TControladorBusqueda(TInterfazVentana& ui, const std::string& carpetaDatos,
                                           const std::string& nombre, db::Database& bd, db::Transaction& tr,
                                           int decimales)
    : TControladorBaseForm(ui, carpetaDatos, nombre), FDecimales(decimales), FQuery(bd, tr) {}

TControladorBusqueda::~TControladorBusqueda() = default;

// With commas as separators, garcia "san juan",12 gives the three words garcia, san juan and 12. A
// quoted part also ends the word before it, and empty pieces are not kept, so runs of blanks or an
// empty pair of quotes add nothing.
std::vector<std::string> TControladorBusqueda::PartirPalabras(const std::string& texto, bool comaSepara) {
    std::vector<std::string> palabras;
    std::string actual;
    auto cerrar = [&] {
        if (!actual.empty()) palabras.push_back(actual);
        actual.clear();
    };
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '"') {
            const size_t fin = texto.find('"', i + 1);
            if (fin == std::string::npos) continue;  // an unclosed quote is dropped
            cerrar();
            actual = texto.substr(i + 1, fin - i - 1);
            cerrar();
            i = fin;
        } else if (c == ' ' || c == '\t' || (comaSepara && c == ',')) {
            cerrar();
        } else {
            actual += c;
        }
    }
    cerrar();
    return palabras;
}

int TControladorBusqueda::IndiceCampo(const std::string& campo) const {
    for (size_t i = 0; i < FCamposResultado.size(); ++i)
        if (FCamposResultado[i] == campo) return static_cast<int>(i);
    return -1;
}

rtl::Variant TControladorBusqueda::Valor(int fila, const std::string& campo) const {
    const int c = IndiceCampo(campo);
    if (c < 0 || fila < 0 || fila >= NumFilas()) return {};
    return FFilas[static_cast<size_t>(fila)][static_cast<size_t>(c)].Valor;
}

int TControladorBusqueda::BuscarClave(const rtl::Variant& valor) const {
    const int c = IndiceCampo(CampoClaveResultado());
    if (c < 0 || valor.IsNull()) return -1;
    const std::string buscado = valor.AsString();
    for (int f = 0; f < NumFilas(); ++f)
        if (!FFilas[static_cast<size_t>(f)][static_cast<size_t>(c)].Valor.IsNull() &&
            FFilas[static_cast<size_t>(f)][static_cast<size_t>(c)].Valor.AsString() == buscado)
            return f;
    return -1;
}

void TControladorBusqueda::Mostrar() {
    TControladorBaseForm::Mostrar();
    FTexto.clear();
    EstablecerOrdenInicial();
    ConstruirConsulta("");
    const int f = BuscarClave(FValor);
    // Abrir has tried to keep the former row; the caller's key overrides that, then the first row,
    // and -1 marks an empty list.
    SetFilaActual(f >= 0 ? f : (NumFilas() > 0 ? 0 : -1));
}

void TControladorBusqueda::EstablecerOrdenInicial() {
    FAscendente = true;
    FCampoOrden = FCampoClave;
}

void TControladorBusqueda::CambiarTexto(const std::string& texto) {
    FTexto = texto;
    EstablecerOrdenInicial();
    ConstruirConsulta("");
}

void TControladorBusqueda::OrdenarPorColumna(const std::string& campo) {
    if (std::find(FCampos.begin(), FCampos.end(), campo) == FCampos.end()) return;
    // Ordered by NIF ascending, a click on NIF gives descending, and a click on another column
    // ascending. The comparison must come before FCampoOrden is replaced.
    FAscendente = campo == FCampoOrden ? !FAscendente : true;
    FCampoOrden = campo;
    ConstruirConsulta(campo);
}

void TControladorBusqueda::Aceptar() {
    if (!PuedeAceptar()) {
        // Nothing is chosen from an empty list: the caller's key stays.
        FResultado = mrCancel;
        return;
    }
    FValor = Valor(FFilaActual, CampoClaveResultado());
    FResultado = mrOk;
}

void TControladorBusqueda::Cancelar() {
    FResultado = mrCancel;
}

// Appends to FParametros without clearing it, so the caller must have emptied it for the new
// statement. For fields A and B and words x and y the result is ((A has x AND A has y) OR (B has x
// AND B has y)): one field must hold all the words, they may not be spread over two.
std::string TControladorBusqueda::CondicionPalabras(const std::vector<std::string>& campos,
                                                    const std::vector<std::string>& palabras,
                                                    const std::string& prefijo) {
    if (palabras.empty() || campos.empty()) return "";
    // Each word is one parameter, shared by every group.
    for (size_t p = 0; p < palabras.size(); ++p)
        FParametros.emplace_back(prefijo + std::to_string(p), rtl::Variant(palabras[p]));
    std::string condicion;
    for (const std::string& campo : campos) {
        // Only fields of the dialog's own list are sought in.
        if (std::find(FCampos.begin(), FCampos.end(), campo) == FCampos.end() &&
            std::find(FCamposBusqueda.begin(), FCamposBusqueda.end(), campo) == FCamposBusqueda.end())
            continue;
        std::string grupo;
        for (size_t p = 0; p < palabras.size(); ++p) {
            if (!grupo.empty()) grupo += " AND ";
            // CONTAINING: the field holds the word, whatever its letter case;
            // the word's own characters are never wildcards.
            // The word is typed as text of its own: a parameter shared by
            // columns would otherwise take the first column's type and length.
            grupo += campo + " CONTAINING CAST(:" + prefijo + std::to_string(p) + " AS VARCHAR(400))";
        }
        if (!condicion.empty()) condicion += " OR ";
        condicion += "(" + grupo + ")";
    }
    // The outer brackets let a caller add this with AND, which binds tighter than OR.
    return condicion.empty() ? "" : "(" + condicion + ")";
}

std::string TControladorBusqueda::ClausulaOrden(const std::string& orden) const {
    std::string campo = orden.empty() ? FCampoClave : orden;
    auto it = std::find(FCampos.begin(), FCampos.end(), campo);
    if (it == FCampos.end()) it = std::find(FCampos.begin(), FCampos.end(), FCampoClave);
    // SQL counts select columns from 1: index 2 gives ORDER BY 3. If not even the key is in
    // FCampos, the first column is used.
    const size_t posicion = it == FCampos.end() ? 1 : static_cast<size_t>(it - FCampos.begin()) + 1;
    return "ORDER BY " + std::to_string(posicion) + (FAscendente ? " ASC" : " DESC");
}

void TControladorBusqueda::ConstruirConsulta(const std::string& orden) {
    FParametros.clear();
    std::string sentencia = FConsultaBase;
    const std::string condicion = CondicionPalabras(FCamposBusqueda, PartirPalabras(FTexto, true), "P");
    if (!condicion.empty()) {
        std::string mayus = sentencia;
        std::transform(mayus.begin(), mayus.end(), mayus.begin(), [](unsigned char c) { return std::toupper(c); });
        // Any WHERE in the base statement is taken as its main one, so such a statement must end
        // with that clause. A GROUP BY after it, or a WHERE found just inside a subquery, would
        // give wrong SQL.
        sentencia += (mayus.find("WHERE") == std::string::npos ? " WHERE " : " AND ") + condicion;
    }
    sentencia += " " + ClausulaOrden(orden);
    Abrir(sentencia, FParametros);
}

void TControladorBusqueda::Abrir(const std::string& sentencia,
                                 const std::vector<std::pair<std::string, rtl::Variant>>& parametros) {
    // Read before the rows and field names are replaced, as both are needed to find the key.
    const rtl::Variant clave = FFilaActual >= 0 ? Valor(FFilaActual, CampoClaveResultado()) : rtl::Variant();
    FUi.Habilitar("dbgBusqueda", false);
    FFilas.clear();
    FFilaActual = -1;
    try {
        FQuery.Close();
        FQuery.SQL().Clear();
        FQuery.SQL().Add(sentencia);
        for (const auto& [nombre, valor] : parametros) FQuery.ParamByName(nombre).SetVariant(valor);
        FQuery.Open();
        FCamposResultado.clear();
        for (int i = 0; i < FQuery.FieldCount(); ++i) FCamposResultado.push_back(FQuery.Fields(i).FieldName());
        for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
            std::vector<TCelda> fila;
            for (int i = 0; i < FQuery.FieldCount(); ++i) {
                db::Field& f = FQuery.Fields(i);
                TCelda c;
                // A negative scale marks a number stored as a scaled integer, which has decimals
                // to draw like the floating types.
                c.Flotante = f.DataType() == db::FieldType::Float || f.DataType() == db::FieldType::Double ||
                             (f.Scale() < 0);
                c.Valor = f.IsNull() ? rtl::Variant() : f.AsVariant();
                fila.push_back(std::move(c));
            }
            FFilas.push_back(std::move(fila));
        }
        FQuery.Close();
    } catch (const std::exception& e) {
        FFilas.clear();
        FUi.Error(e.what());
    }
    // Placed after the catch, so the grid is enabled again after a failed query too.
    FUi.Habilitar("dbgBusqueda", true);
    // A null key, as on the first run, finds nothing, and the first row becomes current.
    const int f = BuscarClave(clave);
    SetFilaActual(f >= 0 ? f : (NumFilas() > 0 ? 0 : -1));
    FUi.Habilitar("acOk", PuedeAceptar());
}
