#pragma once
// Raised from the observer a window installed for the module's requests
// (TPrestaShopServerData::InstalarEspera) when the user ended the wait:
// the request ends, and the work that made it ends with it. A look-up that
// answers what it has when the shop fails lets this one through, so that a
// cancelled order is never stored without what the look-up would have
// given it.
#include "platform/rtl/Exception.h"

class TEsperaTerminada : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
