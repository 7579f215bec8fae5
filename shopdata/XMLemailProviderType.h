/*
 * Gives typed access to one provider element, with its simple values read directly and its servers
 * reached through further views. Both lists are built on the provider's own node, because their
 * items lie directly under it with no enclosing element.
 */
#pragma once
// <emailProvider id="...">: the provider's names, domains and servers.
#include "shopdata/XMLdocumentationType.h"
#include "shopdata/XMLincomingServerTypeList.h"
#include "shopdata/XMLoutgoingServerType.h"
#include "shopdata/XMLstringList.h"

class TXMLemailProviderType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    std::string Get_id() const { return Atributo("id"); }
    TXMLstringList Get_domain() const { return TXMLstringList(Documento(), Nodo()); }
    std::string Get_displayName() const { return Texto("displayName"); }
    std::string Get_displayShortName() const { return Texto("displayShortName"); }
    TXMLincomingServerTypeList Get_incomingServer() const { return TXMLincomingServerTypeList(Documento(), Nodo()); }
    // Asking for this view appends an empty outgoingServer when there is none, so even a plain
    // read can alter the document.
    TXMLoutgoingServerType Get_outgoingServer() const { return Vista<TXMLoutgoingServerType>("outgoingServer"); }
    TXMLdocumentationType Get_documentation() const { return Vista<TXMLdocumentationType>("documentation"); }
    void Set_id(const std::string& v) { SetAtributo("id", v); }
    void Set_displayName(const std::string& v) { SetTexto("displayName", v); }
    void Set_displayShortName(const std::string& v) { SetTexto("displayShortName", v); }
};
