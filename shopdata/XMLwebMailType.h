/*
 * Leads to two child elements, loginPage and loginPageInfo; either is appended empty when first
 * asked for, even through a const view.
 */
#pragma once
// <webMail>: the provider's web mail.
#include "shopdata/XMLloginPageInfoType.h"
#include "shopdata/XMLloginPageType.h"

class TXMLwebMailType : public TXMLNodoTipado {
public:
    using TXMLNodoTipado::TXMLNodoTipado;
    TXMLloginPageType Get_loginPage() const { return Vista<TXMLloginPageType>("loginPage"); }
    TXMLloginPageInfoType Get_loginPageInfo() const { return Vista<TXMLloginPageInfoType>("loginPageInfo"); }
};
