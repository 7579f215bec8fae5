/*
 * Answers Qt's request for a button caption by looking its source text up in a fixed table. A text
 * it does not know gets a null string, on which Qt goes on to the next translator.
 */
#include "desktop/window/BotonesEspanol.h"

#include <cstring>

namespace {

// Qt's texts of the standard buttons (what its platform theme asks to
// translate) and their Spanish captions.
struct TBoton {
    // Compared byte for byte, ampersand included: "&Yes" finds "&Sí", while "Yes" finds nothing.
    const char* ingles;
    const char* espanol;
};
const TBoton kBotones[] = {
    {"OK", "Aceptar"},
    {"Cancel", "Cancelar"},
    {"&Yes", "&Sí"},
    {"&No", "&No"},
    {"Yes to &All", "Sí a &todo"},
    {"N&o to All", "N&o a todo"},
    {"Close", "Cerrar"},
    {"Save", "Guardar"},
    {"Save All", "Guardar todo"},
    {"Open", "Abrir"},
    {"Discard", "Descartar"},
    {"Apply", "Aplicar"},
    {"Reset", "Restablecer"},
    {"Restore Defaults", "Restaurar valores predeterminados"},
    {"Abort", "Interrumpir"},
    {"Retry", "Reintentar"},
    {"Ignore", "Ignorar"},
    {"Help", "Ayuda"},
};

}  // namespace

QString TBotonesEspanol::translate(const char* contexto, const char* texto, const char*, int) const {
    // The same word asked for in another context, such as a window's own "Open", is left alone.
    if (!contexto || !texto || std::strcmp(contexto, "QPlatformTheme") != 0) return {};
    for (const TBoton& b : kBotones)
        if (std::strcmp(texto, b.ingles) == 0) return QString::fromUtf8(b.espanol);
    return {};
}
