/*
 * Searches a room's places for an exact code, passing over null entries.
 */
#include "business/pos/Salon.h"

#include "business/pos/Localizador.h"

bool TSalon::TieneLocalizador(const std::string& codigo) const {
    for (const TLocalizador* l : Localizadores)
        if (l && l->GetCodigo() == codigo) return true;
    return false;
}
