#pragma once
// The elements of one name under a parent, handled as a list: the items of
// the auto-configuration document's lists.
#include <pugixml.hpp>

namespace ListaElementosXML {

int Cuenta(pugi::xml_node padre, const char* nombre);
// rtl::Exception when there is no item at `indice`.
pugi::xml_node Elemento(pugi::xml_node padre, const char* nombre, int indice);
// A new element after the last item (at the end when there is none).
pugi::xml_node Agregar(pugi::xml_node padre, const char* nombre);
// A new element before the item at `indice`; after the last item when
// there is no such item.
pugi::xml_node Insertar(pugi::xml_node padre, const char* nombre, int indice);

}  // namespace ListaElementosXML
