/*
 * Keeps an address in the element's url attribute, which Set_url creates when it is missing.
 */
#pragma once
// <documentation url="...">
#include "shopdata/XMLNodoTipado.h"

class TXMLdocumentationType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    std::string Get_url() const { return Atributo("url"); }
    void Set_url(const std::string& v) { SetAtributo("url", v); }
};
