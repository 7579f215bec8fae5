#pragma once
// The service's data folder, one of its logs or the database engine's lock
// folder cannot be used by the account it runs as (files left with another
// account's numbers, a folder closed to it). Trying again changes nothing:
// the service ends at once, saying so, instead of retrying with nowhere to
// log.
#include <string>

#include "platform/rtl/Exception.h"

class TDatosInaccesibles : public rtl::Exception {
public:
    using rtl::Exception::Exception;

    // The refusal of `ruta` (named by `que`), which the account could not
    // open with `error`: whose the entry is (or, for a file not there, the
    // folder meant to hold it) and what gives it back to the account. A
    // folder the installation makes (`datos`, the installation's data
    // folder, and its Log/, Temp/ and Firebird/) is mended by the install;
    // anything else by the commands named.
    static TDatosInaccesibles Para(const std::string& que, const std::string& ruta, int error,
                                   const std::string& datos);

    // The refusal of the log `ruta`: as Para, but when what stands at that
    // name (or where a link there leads) is not a regular file (a named
    // pipe, a device, a folder), what it is and the command that takes it
    // away, as the account: the service makes the log again.
    static TDatosInaccesibles ParaRegistro(const std::string& ruta, int error, const std::string& datos);
};
