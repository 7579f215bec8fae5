#pragma once
// The <domain> elements of an email provider, read and written as texts.
#include "shopdata/XMLNodoTipado.h"

class TXMLstringList : public TXMLNodoTipado {
public:
    // `nodo` is the email provider that holds the items.
    using TXMLNodoTipado::TXMLNodoTipado;
    void Add(const std::string& texto);
    // Before the item at `indice` (at the end when there is no such item).
    void Insert(int indice, const std::string& texto);
    // rtl::Exception when there is no item at `indice`.
    std::string Get_Item(int indice) const;
    int Count() const;
};
