/*
 * Reads go straight to the pugixml node, where a missing attribute or child is a null handle that
 * gives empty text, so they leave the document unchanged. Writes find or create their target
 * first.
 */
#include "shopdata/XMLNodoTipado.h"

#include "platform/rtl/Number.h"

std::string TXMLNodoTipado::Atributo(const char* nombre) const { return FNodo.attribute(nombre).value(); }

void TXMLNodoTipado::SetAtributo(const char* nombre, const std::string& valor) {
    pugi::xml_attribute a = FNodo.attribute(nombre);
    if (!a) a = FNodo.append_attribute(nombre);
    a.set_value(valor.c_str());
}

std::string TXMLNodoTipado::Texto(const char* hijo) const { return FNodo.child(hijo).text().get(); }

void TXMLNodoTipado::SetTexto(const char* hijo, const std::string& valor) { Hijo(hijo).text().set(valor.c_str()); }

int TXMLNodoTipado::Entero(const char* hijo) const { return rtl::StrToInt(Texto(hijo)); }

void TXMLNodoTipado::SetEntero(const char* hijo, int valor) { SetTexto(hijo, std::to_string(valor)); }

// Const, yet it can change the document: a missing child is appended, and the next call finds that
// same element.
pugi::xml_node TXMLNodoTipado::Hijo(const char* nombre) const {
    pugi::xml_node nodo = FNodo;  // a handle: the element itself is not const
    pugi::xml_node n = nodo.child(nombre);
    return n ? n : nodo.append_child(nombre);
}
