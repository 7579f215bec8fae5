/*
 * Works on the provider's domain children through ListaElementosXML and hands out copies of their
 * text, so changing a returned string leaves the document alone.
 */
#include "shopdata/XMLstringList.h"

#include "shopdata/ListaElementosXML.h"

void TXMLstringList::Add(const std::string& texto) {
    ListaElementosXML::Agregar(Nodo(), "domain").text().set(texto.c_str());
}

void TXMLstringList::Insert(int indice, const std::string& texto) {
    ListaElementosXML::Insertar(Nodo(), "domain", indice).text().set(texto.c_str());
}

std::string TXMLstringList::Get_Item(int indice) const {
    return ListaElementosXML::Elemento(Nodo(), "domain", indice).text().get();
}

int TXMLstringList::Count() const { return ListaElementosXML::Cuenta(Nodo(), "domain"); }
