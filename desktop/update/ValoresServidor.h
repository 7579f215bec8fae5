#pragma once
// An answer of the update server: its items by name (compared without
// regard to case); an absent name reads as empty text, and an answer
// without items means the server has no data.
#include <map>
#include <string>

#include "platform/rtl/Strings.h"

class TValoresServidor {
public:
    void Poner(const std::string& nombre, const std::string& valor) { FValores[Clave(nombre)] = valor; }
    std::string Valor(const std::string& nombre) const {
        auto it = FValores.find(Clave(nombre));
        return it == FValores.end() ? std::string() : it->second;
    }
    bool Vacio() const { return FValores.empty(); }

private:
    static std::string Clave(const std::string& nombre) { return rtl::LowerCase(nombre); }
    std::map<std::string, std::string> FValores;
};
