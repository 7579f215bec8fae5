#pragma once
// <usernameField id="..."> of the web mail's login page.
#include "shopdata/XMLNodoTipado.h"

class TXMLusernameFieldType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    std::string Get_id() const { return Atributo("id"); }
    void Set_id(const std::string& v) { SetAtributo("id", v); }
};
