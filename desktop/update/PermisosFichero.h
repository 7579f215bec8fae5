#pragma once
// Who may change the files that decide what the program downloads and runs:
// the update server's settings ("zema.ini"), the updates' public key and the
// folder the installers are saved in. A file or folder that another account
// of the machine may write is refused, with the way to mend it.
#include <string>

class TPermisosFichero {
public:
    // "" when only its owner (this user or root) may write the file at
    // `ruta` (or it does not exist); otherwise why it is refused. `que`
    // names it for the message ("el fichero zema.ini").
    static std::string Ajeno(const std::string& ruta, const std::string& que);
    // Creates the folder (and the missing ones above it) readable and
    // writable by this user alone; raises rtl::Exception when it is not a
    // folder of this user's that nobody else may write.
    static void CarpetaPrivada(const std::string& carpeta);
};
