#pragma once
// The service's data folder or one of its logs cannot be opened by the
// account it runs as (files left with another account's numbers, a folder
// closed to it). Trying again changes nothing: the service ends at once,
// saying so, instead of retrying with nowhere to log.
#include <string>

#include "platform/rtl/Exception.h"

class TDatosInaccesibles : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
