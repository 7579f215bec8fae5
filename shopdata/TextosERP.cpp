/*
 * Keeps accessors to texts held elsewhere and rewrites in place those Windows-1252 cannot hold.
 * The Agregar overloads and AgregarDireccion fill the list; Ajustar walks it, so it must run once
 * the texts have their final values and while their holders still exist. Nothing empties the list,
 * so a second Ajustar goes through the same texts again.
 */
#include "shopdata/TextosERP.h"

#include <map>
#include <string_view>
#include <utility>

#include "business/core/CamposBD.h"
#include "business/customers/DireccionEnvio.h"
#include "platform/rtl/Encoding.h"

void TTextosERP::Agregar(const char* tabla, const char* columna, TLeer leer, TEscribir escribir) {
    FTextos.push_back({tabla, columna, std::move(leer), std::move(escribir)});
}

// Both lambdas capture `texto` by reference, so the string must stay in place until the last
// Ajustar.
void TTextosERP::Agregar(const char* tabla, const char* columna, std::string& texto) {
    Agregar(tabla, columna, [&texto]() -> const std::string& { return texto; },
            [&texto](const std::string& v) { texto = v; });
}

void TTextosERP::AgregarDireccion(const char* tabla, TDireccionEnvio& d) {
    Agregar(tabla, "ENVIO_DIRECCION", d.Direccion);
    Agregar(tabla, "ENVIO_POBLACION", d.Poblacion);
    Agregar(tabla, "ENVIO_CPOSTAL", d.CPostal);
    Agregar(tabla, "ENVIO_TELEFONO1", d.Telefono1);
    Agregar(tabla, "ENVIO_TELEFONO2", d.Telefono2);
    Agregar(tabla, "ENVIO_FAX", d.Fax);
    Agregar(tabla, "ENVIO_EMAIL", d.Email);
    Agregar(tabla, "ENVIO_OBRA", d.Obra);
}

bool TTextosERP::Ajustar(db::Query& query) {
    db::Transaction& tr = query.GetTransaction();
    // Compares names by their characters, not their pointers, so several texts for one column cost
    // a single catalogue query per call.
    std::map<std::pair<std::string_view, std::string_view>, bool> en1252;
    bool cambiado = false;
    for (const TTexto& t : FTextos) {
        const std::string ajustado = rtl::Utf8InWin1252(t.leer());
        if (ajustado == t.leer()) continue;
        auto it = en1252.find({t.tabla, t.columna});
        if (it == en1252.end()) {
            if (!tr.InTransaction()) tr.StartTransaction();
            db::Query catalogo(query.GetDatabase(), tr);
            const bool win1252 = CamposBD::JuegoCaracteres(catalogo, t.tabla, t.columna) == "WIN1252";
            it = en1252.emplace(std::make_pair(std::string_view(t.tabla), std::string_view(t.columna)), win1252).first;
        }
        if (!it->second) continue;
        t.escribir(ajustado);
        cambiado = true;
    }
    return cambiado;
}
