/*
 * Keeps the rows in order of addition and derives from them a view that is rebuilt only when
 * someone asks for it. Changes just mark the view, and where needed the sort indexes, as stale;
 * Preparar then sorts, filters and fills FVista and FPosiciones together. Whatever reads those two
 * must call Preparar first. The current row is held as a row number, not a view position, so
 * sorting does not move it.
 */
#include "desktop/grid/ModeloRejilla.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace {

// The length counts characters, not bytes. A text with no more bytes than the limit cannot have
// more characters, so it is copied without looking at its encoding.
std::string Cortar(std::string_view valor, std::size_t longitud) {
    if (valor.size() <= longitud) return std::string(valor);
    return rtl::FirstUtf8Chars(valor, longitud);
}

// Valor returns a reference, so its empty answer has to be an object that outlives the call.
const std::string kVacio;

// The value of an integer field's text; nothing when it holds none.
std::optional<long long> Entero(const std::string& texto) {
    const std::string t = rtl::Trim(texto);
    if (t.empty()) return std::nullopt;
    std::size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    // A lone sign is no number, and at most 18 digits are taken because any such value fits in a
    // long long, so stoll cannot overflow.
    if (i == t.size() || t.size() - i > 18) return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    return std::stoll(t);
}

}  // namespace

void TModeloRejilla::Abrir(std::vector<TCampoLista> campos) {
    FCampos = std::move(campos);
    FFilas.clear();
    FFiltro = nullptr;
    FIndices.clear();
    FIndiceActivo.clear();
    FActual = -1;
    FAbierta = true;
    Invalidar();
}

void TModeloRejilla::Cerrar() {
    // Abrir sets FAbierta to true, so it has to be cleared after the call.
    Abrir({});
    FAbierta = false;
}

int TModeloRejilla::IndiceCampo(std::string_view nombre) const {
    for (std::size_t i = 0; i < FCampos.size(); ++i)
        if (rtl::SameText(FCampos[i].Nombre, nombre)) return static_cast<int>(i);
    return -1;
}

std::size_t TModeloRejilla::Agregar(const std::vector<std::string>& valores) {
    std::vector<std::string> fila(FCampos.size());
    for (std::size_t i = 0; i < FCampos.size() && i < valores.size(); ++i)
        fila[i] = Cortar(valores[i], FCampos[i].Longitud);
    FFilas.push_back(std::move(fila));
    // The first row added becomes the current one; later rows leave it where it is.
    if (FActual < 0) FActual = static_cast<int>(FFilas.size() - 1);
    Invalidar();
    return FFilas.size() - 1;
}

void TModeloRejilla::Asignar(std::size_t fila, std::string_view campo, std::string_view valor) {
    const int c = IndiceCampo(campo);
    if (c < 0) throw rtl::Exception("La lista no tiene el campo " + std::string(campo));
    const auto i = static_cast<std::size_t>(c);
    FFilas.at(fila)[i] = Cortar(valor, FCampos[i].Longitud);
    // Only the indexes on that field must be sorted again (a mark changed
    // on every row leaves the sort by any other column as it was); the view
    // is rebuilt in any case.
    for (auto& [nombre, indice] : FIndices)
        if (indice.Campo == i) indice.Vigente = false;
    FVistaVigente = false;
}

const std::string& TModeloRejilla::Valor(std::size_t fila, std::string_view campo) const {
    const int c = IndiceCampo(campo);
    if (c < 0 || fila >= FFilas.size()) return kVacio;
    return FFilas[fila][static_cast<std::size_t>(c)];
}

void TModeloRejilla::Filtrar(TPredicado predicado) {
    FFiltro = std::move(predicado);
    FVistaVigente = false;
    Preparar();
    // Rows 0 to 3 with row 1 current: a filter that leaves 2 and 3 makes 2 current, or 3 when the
    // order is descending by that number. If nothing is left it becomes -1, and the next filter
    // that shows rows picks the first.
    if (FActual >= 0 && FPosiciones[static_cast<std::size_t>(FActual)] < 0)
        FActual = FVista.empty() ? -1 : static_cast<int>(FVista.front());
    else if (FActual < 0 && !FVista.empty())
        FActual = static_cast<int>(FVista.front());
}

bool TModeloRejilla::SeleccionarIndice(const std::string& campo, bool ascendente) {
    const int c = IndiceCampo(campo);
    if (c < 0) return false;
    const std::string nombre = campo + (ascendente ? "_ASC" : "_DESC");
    // An existing index keeps its stored order, so going back to it sorts again only if a value of
    // its field changed or a row was added.
    if (!FIndices.count(nombre)) FIndices[nombre] = TIndice{static_cast<std::size_t>(c), ascendente, {}, false};
    FIndiceActivo = nombre;
    FVistaVigente = false;
    return true;
}

void TModeloRejilla::QuitarIndice() {
    FIndiceActivo.clear();
    FVistaVigente = false;
}

std::vector<std::string> TModeloRejilla::NombresIndices() const {
    std::vector<std::string> r;
    for (const auto& [nombre, indice] : FIndices) r.push_back(nombre);
    return r;
}

void TModeloRejilla::Invalidar() {
    for (auto& [nombre, indice] : FIndices) indice.Vigente = false;
    FVistaVigente = false;
}

void TModeloRejilla::Preparar() const {
    if (FVistaVigente) return;
    std::vector<std::size_t> orden(FFilas.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    if (!FIndiceActivo.empty()) {
        // The name is always found: SeleccionarIndice creates the index before making it active,
        // and Abrir clears both.
        TIndice& indice = FIndices.at(FIndiceActivo);
        if (!indice.Vigente) {
            const std::size_t c = indice.Campo;
            const bool numerico = c < FCampos.size() && FCampos[c].Numerico;
            // On a numeric field "10", "9" and "" sort as "", "9", "10"; as texts "10" would come
            // before "9". Two values without a number fall back to text order, which keeps the
            // comparison consistent for the sort.
            auto menor = [&](std::size_t a, std::size_t b) {
                if (!numerico) return FFilas[a][c] < FFilas[b][c];
                const std::optional<long long> x = Entero(FFilas[a][c]), y = Entero(FFilas[b][c]);
                if (x && y) return *x < *y;
                if (x || y) return !x;  // no value first
                return FFilas[a][c] < FFilas[b][c];
            };
            if (indice.Ascendente)
                std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return menor(a, b); });
            else
                std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return menor(b, a); });
            indice.Orden = orden;
            indice.Vigente = true;
        }
        orden = indice.Orden;
    }
    FVista.clear();
    FPosiciones.assign(FFilas.size(), -1);
    for (std::size_t f : orden) {
        // The filter runs while the view is still stale, so a predicate may read values but must
        // not ask for the view, which would enter Preparar again. With the order 2, 1, 0 and row 1
        // rejected, FVista is {2, 0} and FPosiciones {1, -1, 0}.
        if (FFiltro && !FFiltro(*this, f)) continue;
        FPosiciones[f] = static_cast<int>(FVista.size());
        FVista.push_back(f);
    }
    FVistaVigente = true;
}

std::size_t TModeloRejilla::NumVisibles() const {
    Preparar();
    return FVista.size();
}

std::size_t TModeloRejilla::FilaVisible(std::size_t posicion) const {
    Preparar();
    // A position past the end of the view throws std::out_of_range.
    return FVista.at(posicion);
}

std::vector<std::size_t> TModeloRejilla::FilasVisibles() const {
    Preparar();
    return FVista;
}

int TModeloRejilla::PosicionVisible(std::size_t fila) const {
    Preparar();
    return fila < FPosiciones.size() ? FPosiciones[fila] : -1;
}

int TModeloRejilla::Actual() const { return FActual; }

void TModeloRejilla::IrA(std::size_t posicion) {
    Preparar();
    if (posicion < FVista.size()) FActual = static_cast<int>(FVista[posicion]);
}
