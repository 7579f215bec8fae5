#pragma once
// The installer that is verified is the one that runs: before its signature
// is checked, the downloaded installer and its signature are copied, read
// without following links, into a new folder beside them that only this
// user may enter; the copy is verified and the copy is run, so nothing that
// changes the downloaded file between the check and the start is run.
#include <string>

class TCopiaInstalador {
public:
    // The path of the copy of `ruta` (with "<copy>.sig" beside it when the
    // signature exists). Raises rtl::Exception when the installer is not a
    // plain file or cannot be copied.
    static std::string Crear(const std::string& ruta);
};
