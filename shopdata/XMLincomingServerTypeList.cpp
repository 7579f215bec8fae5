/*
 * Finds, adds and counts the provider's incomingServer children through ListaElementosXML and
 * wraps each element in a typed view. Each view shares ownership of the document, so it stays
 * usable after the list object is gone.
 */
#include "shopdata/XMLincomingServerTypeList.h"

#include "shopdata/ListaElementosXML.h"

TXMLincomingServerType TXMLincomingServerTypeList::Add() {
    return TXMLincomingServerType(Documento(), ListaElementosXML::Agregar(Nodo(), "incomingServer"));
}

TXMLincomingServerType TXMLincomingServerTypeList::Insert(int indice) {
    return TXMLincomingServerType(Documento(), ListaElementosXML::Insertar(Nodo(), "incomingServer", indice));
}

TXMLincomingServerType TXMLincomingServerTypeList::Get_Item(int indice) const {
    return TXMLincomingServerType(Documento(), ListaElementosXML::Elemento(Nodo(), "incomingServer", indice));
}

int TXMLincomingServerTypeList::Count() const { return ListaElementosXML::Cuenta(Nodo(), "incomingServer"); }
