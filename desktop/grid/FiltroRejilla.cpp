/*
 * Turns the typed filter controls into up to three independent conditions and then tests rows
 * against them. Construir decides once which conditions exist and how each compares, lowering the
 * case of texts in advance, so Acepta only has to read the row's values. A row must pass every
 * condition present, and one that was not built rejects nothing.
 */
#include "desktop/grid/FiltroRejilla.h"

#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

TFiltroRejilla TFiltroRejilla::Construir(const std::string& campoBusqueda, const std::string& textoBusqueda,
                                         const std::string& campoRango, const std::string& desde,
                                         const std::string& hasta, const std::string& campoId,
                                         const std::string& campoEnlace, bool mostrarEnlazados,
                                         bool ocultarSincronizados) {
    TFiltroRejilla f;
    if (!campoBusqueda.empty() && !textoBusqueda.empty()) {
        if (campoBusqueda == campoId) {
            // A text that is no whole number, such as "abc", leaves the search unset here, so
            // every row passes it instead of none.
            if (const auto n = rtl::TryStrToInt64(textoBusqueda)) f.FBusqueda = TBusqueda{campoBusqueda, true, *n, {}};
        } else {
            f.FBusqueda = TBusqueda{campoBusqueda, false, 0, rtl::LowerCase(textoBusqueda)};
        }
    }
    if (!campoRango.empty() && !hasta.empty()) {
        TRango r;
        r.Campo = campoRango;
        if (campoRango == campoId) {
            r.Modo = TRango::TModo::Id;
            r.DesdeNumero = static_cast<double>(rtl::TryStrToInt64(desde).value_or(0));
            r.HastaNumero = static_cast<double>(rtl::TryStrToInt64(hasta).value_or(9999999));
        } else if (const auto d = rtl::TryStrToInt64(desde); d && rtl::TryStrToFloat(hasta)) {
            r.Modo = TRango::TModo::Numero;
            r.DesdeNumero = static_cast<double>(*d);
            r.HastaNumero = *rtl::TryStrToFloat(hasta);
        } else {
            r.Modo = TRango::TModo::Texto;
            r.DesdeTexto = rtl::LowerCase(desde);
            r.HastaTexto = rtl::LowerCase(hasta);
        }
        f.FRango = std::move(r);
    }
    // Without a link field the ticks are dropped, so Vacio does not count them and Acepta never
    // reads a field with no name.
    if (!campoEnlace.empty()) {
        f.FCampoEnlace = campoEnlace;
        f.FMostrarEnlazados = mostrarEnlazados;
        f.FOcultarSincronizados = ocultarSincronizados;
    }
    return f;
}

bool TFiltroRejilla::Vacio() const {
    return !FBusqueda && !FRango && !FMostrarEnlazados && !FOcultarSincronizados;
}

bool TFiltroRejilla::Acepta(const TModeloRejilla& lista, std::size_t fila) const {
    if (FBusqueda) {
        const std::string& valor = lista.Valor(fila, FBusqueda->Campo);
        if (FBusqueda->PorId) {
            // Both sides are numbers, so 7 does not find 17 as a text search would.
            const auto n = rtl::TryStrToInt64(valor);
            if (!n || *n != FBusqueda->Id) return false;
        } else if (rtl::LowerCase(valor).find(FBusqueda->Texto) == std::string::npos) {
            return false;
        }
    }
    if (FRango) {
        const std::string& valor = lista.Valor(fila, FRango->Campo);
        if (FRango->Modo == TRango::TModo::Texto) {
            const std::string v = rtl::LowerCase(valor);
            // Plain text order: with an upper end of "m", the value "m" is in but "madrid" is out,
            // being greater.
            if (v < FRango->DesdeTexto || v > FRango->HastaTexto) return false;
        } else {
            std::optional<double> n;
            if (FRango->Modo == TRango::TModo::Id) {
                if (const auto id = rtl::TryStrToInt64(valor)) n = static_cast<double>(*id);
            } else {
                n = rtl::TryStrToFloat(valor);
            }
            if (!n || *n < FRango->DesdeNumero || *n > FRango->HastaNumero) return false;
        }
    }
    if (FMostrarEnlazados || FOcultarSincronizados) {
        const std::string& enlace = lista.Valor(fila, FCampoEnlace);
        const bool sincronizado = rtl::SameText(enlace, "S");
        // With both boxes ticked only "N" passes: this line drops rows without a link, the next
        // one drops "S".
        if (FMostrarEnlazados && !sincronizado && !rtl::SameText(enlace, "N")) return false;
        if (FOcultarSincronizados && sincronizado) return false;
    }
    return true;
}
