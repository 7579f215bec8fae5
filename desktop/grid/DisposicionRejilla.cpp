/*
 * Converts between a grid's columns and their stored entries. Aplicar works in two passes: the
 * first sets width and visibility and notes the moves, the second makes the moves, so no column
 * changes place while the entries are being read.
 */
#include "desktop/grid/DisposicionRejilla.h"

#include <algorithm>

#include "platform/rtl/Number.h"

namespace DisposicionRejilla {

// With 4 columns, "2,-1" gives position 2 and hidden, "abc,80" gives just the width 80, and "4,80"
// gives nothing.
std::optional<TEntrada> LeerEntrada(const std::string& valor, std::size_t columnas) {
    const auto coma = valor.find(',');
    if (coma == std::string::npos) return std::nullopt;
    TEntrada e;
    if (const auto p = rtl::TryStrToInt(valor.substr(0, coma))) {
        if (*p < 0 || static_cast<std::size_t>(*p) >= columnas) return std::nullopt;
        e.Posicion = *p;
    }
    if (const auto a = rtl::TryStrToInt(valor.substr(coma + 1)); a && *a >= -1) e.Ancho = *a;
    return e;
}

void Aplicar(const rtl::IniFile& ini, const std::string& seccion, const std::string& prefijo,
             std::vector<TColumnaRejilla>& columnas) {
    struct TMovimiento {
        int Destino;
        std::string Campo;
    };
    std::vector<TMovimiento> movimientos;
    for (auto& col : columnas) {
        const auto e = LeerEntrada(ini.ReadString(seccion, prefijo + col.Campo, ""), columnas.size());
        if (!e) continue;
        if (e->Ancho) {
            if (*e->Ancho == -1) {
                col.Visible = false;
            } else {
                col.Visible = true;
                col.Ancho = *e->Ancho;
            }
        }
        if (e->Posicion) movimientos.push_back({*e->Posicion, col.Campo});
    }
    // Targets A=2, B=0, C=1 on A B C run as B, C, A and give B C A; lower places are settled
    // before higher ones.
    std::stable_sort(movimientos.begin(), movimientos.end(),
                     [](const TMovimiento& a, const TMovimiento& b) { return a.Destino < b.Destino; });
    for (const auto& m : movimientos) {
        // Found by field, since each move shifts the indexes.
        auto it = std::find_if(columnas.begin(), columnas.end(),
                               [&](const TColumnaRejilla& c) { return c.Campo == m.Campo; });
        if (it == columnas.end()) continue;
        TColumnaRejilla col = std::move(*it);
        columnas.erase(it);
        columnas.insert(columnas.begin() + std::min<std::ptrdiff_t>(m.Destino, static_cast<std::ptrdiff_t>(columnas.size())),
                        std::move(col));
    }
}

void Guardar(rtl::IniFile& ini, const std::string& seccion, const std::string& prefijo,
             const std::vector<TColumnaRejilla>& columnas) {
    for (std::size_t i = 0; i < columnas.size(); ++i) {
        const auto& col = columnas[i];
        // A hidden column's width is not kept; on loading, it has the width the window defined.
        ini.WriteString(seccion, prefijo + col.Campo,
                        std::to_string(i) + "," + std::to_string(col.Visible ? col.Ancho : -1));
    }
}

}  // namespace DisposicionRejilla
