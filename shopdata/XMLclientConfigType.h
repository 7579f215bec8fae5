#pragma once
// <clientConfig version="1.1">: the root of a mail auto-configuration
// document (ISPmailAutoConfig::ObtenerClientConfig gives it).
#include "shopdata/XMLemailProviderType.h"
#include "shopdata/XMLwebMailType.h"

class TXMLclientConfigType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    std::string Get_version() const { return Atributo("version"); }
    TXMLemailProviderType Get_emailProvider() const { return Vista<TXMLemailProviderType>("emailProvider"); }
    TXMLwebMailType Get_webMail() const { return Vista<TXMLwebMailType>("webMail"); }
    void Set_version(const std::string& v) { SetAtributo("version", v); }
};
