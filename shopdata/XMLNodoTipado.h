#pragma once
// Base of the typed views over the mail auto-configuration document: one
// element of a document that the view keeps alive. Attributes and text
// children read as "" when absent; element children are created empty on
// access, as the typed views of the document promise.
#include <memory>
#include <string>

#include <pugixml.hpp>

class TXMLNodoTipado {
public:
    TXMLNodoTipado(std::shared_ptr<pugi::xml_document> documento, pugi::xml_node nodo)
        : FDocumento(std::move(documento)), FNodo(nodo) {}
    pugi::xml_node Nodo() const { return FNodo; }
    const std::shared_ptr<pugi::xml_document>& Documento() const { return FDocumento; }

protected:
    std::string Atributo(const char* nombre) const;
    void SetAtributo(const char* nombre, const std::string& valor);
    std::string Texto(const char* hijo) const;
    void SetTexto(const char* hijo, const std::string& valor);
    // The child's text as a 32-bit integer; rtl::ConvertError when it is
    // absent, empty or not a number.
    int Entero(const char* hijo) const;
    void SetEntero(const char* hijo, int valor);
    // The first child of that name, appended empty when there is none.
    pugi::xml_node Hijo(const char* nombre) const;
    template <class T>
    T Vista(const char* nombre) const {
        return T(FDocumento, Hijo(nombre));
    }

private:
    std::shared_ptr<pugi::xml_document> FDocumento;
    pugi::xml_node FNodo;
};
