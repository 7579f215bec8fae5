#pragma once
// <incomingServer type="..."> of an email provider.
#include "shopdata/XMLServidorType.h"

class TXMLincomingServerType : public TXMLServidorType {
public:
    using TXMLServidorType::TXMLServidorType;
};
