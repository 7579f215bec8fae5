#pragma once
// What an incoming and an outgoing server of the mail auto-configuration
// document have alike: "type" and the five text children.
#include "shopdata/XMLNodoTipado.h"

class TXMLServidorType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    std::string Get_type() const { return Atributo("type"); }
    std::string Get_hostname() const { return Texto("hostname"); }
    // rtl::ConvertError when "port" is absent, empty or not a number.
    int Get_port() const { return Entero("port"); }
    // "SSL", "STARTTLS" or anything else for no encryption.
    std::string Get_socketType() const { return Texto("socketType"); }
    std::string Get_authentication() const { return Texto("authentication"); }
    // May be "%EMAILADDRESS%" or "%EMAILLOCALPART%".
    std::string Get_username() const { return Texto("username"); }
    void Set_type(const std::string& v) { SetAtributo("type", v); }
    void Set_hostname(const std::string& v) { SetTexto("hostname", v); }
    void Set_port(int v) { SetEntero("port", v); }
    void Set_socketType(const std::string& v) { SetTexto("socketType", v); }
    void Set_authentication(const std::string& v) { SetTexto("authentication", v); }
    void Set_username(const std::string& v) { SetTexto("username", v); }
};
