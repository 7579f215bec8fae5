/*
 * Treats the children of one name under a parent as a zero-based list, walking siblings of that
 * name so that other elements between them don't count. Buscar and Ultimo locate positions; a null
 * node means no item, which Elemento turns into an exception and Insertar into an append.
 */
#include "shopdata/ListaElementosXML.h"

#include <string>

#include "platform/rtl/Exception.h"

namespace ListaElementosXML {

namespace {

pugi::xml_node Buscar(pugi::xml_node padre, const char* nombre, int indice) {
    if (indice < 0) return {};
    int i = 0;
    for (pugi::xml_node n = padre.child(nombre); n; n = n.next_sibling(nombre), ++i)
        if (i == indice) return n;
    return {};
}

pugi::xml_node Ultimo(pugi::xml_node padre, const char* nombre) {
    pugi::xml_node ultimo;
    for (pugi::xml_node n = padre.child(nombre); n; n = n.next_sibling(nombre)) ultimo = n;
    return ultimo;
}

}  // namespace

int Cuenta(pugi::xml_node padre, const char* nombre) {
    int i = 0;
    for (pugi::xml_node n = padre.child(nombre); n; n = n.next_sibling(nombre)) ++i;
    return i;
}

pugi::xml_node Elemento(pugi::xml_node padre, const char* nombre, int indice) {
    pugi::xml_node n = Buscar(padre, nombre, indice);
    if (!n)
        throw rtl::Exception("Índice de lista fuera de límites (" + std::to_string(indice) + ")");
    return n;
}

pugi::xml_node Agregar(pugi::xml_node padre, const char* nombre) {
    pugi::xml_node ultimo = Ultimo(padre, nombre);
    // Among children item, item, other, the new item goes in third place, before other, so the
    // list stays together.
    return ultimo ? padre.insert_child_after(nombre, ultimo) : padre.append_child(nombre);
}

pugi::xml_node Insertar(pugi::xml_node padre, const char* nombre, int indice) {
    pugi::xml_node antes = Buscar(padre, nombre, indice);
    // Index 1 of two items puts the new one between them; index 2 or -1 finds none and appends.
    return antes ? padre.insert_child_before(nombre, antes) : Agregar(padre, nombre);
}

}  // namespace ListaElementosXML
