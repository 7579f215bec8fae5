#pragma once
// The update check that the main window triggers: it asks the update server
// for a newer version of this program and hands back the path of a
// downloaded installer, or the empty text.
#include <string>

#include "platform/rtl/IniFile.h"
#include "shopdata/Version.h"

class TComprobacionActualizacion {
public:
    virtual ~TComprobacionActualizacion() = default;
    // Silent mode: shows its window only when the check calls for it.
    virtual std::string Comprobar(rtl::IniFile& ini, const std::string& codigoPrograma, const TVersion& version) = 0;
};
