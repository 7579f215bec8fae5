/*
 * Describes a login form, with the page address as an attribute, the user name as text and the
 * form's controls as child views. Reading the texts leaves the document as it is, whereas asking
 * for a control appends its element when absent.
 */
#pragma once
// <loginPageInfo url="...">: how the web mail's login page is filled.
#include "shopdata/XMLloginButtonType.h"
#include "shopdata/XMLpasswordFieldType.h"
#include "shopdata/XMLusernameFieldType.h"

class TXMLloginPageInfoType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    std::string Get_url() const { return Atributo("url"); }
    std::string Get_username() const { return Texto("username"); }
    // Not the same as username: this is a separate element that carries an id.
    TXMLusernameFieldType Get_usernameField() const { return Vista<TXMLusernameFieldType>("usernameField"); }
    TXMLpasswordFieldType Get_passwordField() const { return Vista<TXMLpasswordFieldType>("passwordField"); }
    TXMLloginButtonType Get_loginButton() const { return Vista<TXMLloginButtonType>("loginButton"); }
    void Set_url(const std::string& v) { SetAtributo("url", v); }
    void Set_username(const std::string& v) { SetTexto("username", v); }
};
