#pragma once
// The <incomingServer> elements of an email provider, in document order.
#include "shopdata/XMLincomingServerType.h"

class TXMLincomingServerTypeList : public TXMLNodoTipado {
public:
    // `nodo` is the email provider that holds the items.
    using TXMLNodoTipado::TXMLNodoTipado;
    // A new empty <incomingServer> after the last one.
    TXMLincomingServerType Add();
    // A new empty <incomingServer> before the item at `indice` (at the end
    // when there is no such item).
    TXMLincomingServerType Insert(int indice);
    // rtl::Exception when there is no item at `indice`.
    TXMLincomingServerType Get_Item(int indice) const;
    int Count() const;
};
