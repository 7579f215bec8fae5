#pragma once
// <outgoingServer type="smtp">: the SMTP server of an email provider.
#include "shopdata/XMLServidorType.h"

class TXMLoutgoingServerType : public TXMLServidorType {
public:
    using TXMLServidorType::TXMLServidorType;
};
