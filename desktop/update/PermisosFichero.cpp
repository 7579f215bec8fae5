/*
 * Checks by owner and mode bits whether other accounts could change a file or folder. Ajeno
 * returns the reason for a refusal as text and leaves the decision to its caller, while
 * CarpetaPrivada creates the folder first and raises when the result does not meet its rules.
 */
#include "desktop/update/PermisosFichero.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace {

// The mask drops the file type bits: a mode of 0100664 gives "0664".
std::string Modo(mode_t modo) {
    char texto[8];
    std::snprintf(texto, sizeof texto, "%04o", static_cast<unsigned>(modo & 07777));
    return texto;
}

}  // namespace

std::string TPermisosFichero::Ajeno(const std::string& ruta, const std::string& que) {
    struct stat st {};
    // stat follows links, so the owner and mode judged are those of the target.
    if (::stat(ruta.c_str(), &st) != 0) return "";
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return que + " (" + ruta + ") pertenece a otro usuario del equipo: no se usa.";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "otros usuarios del equipo pueden modificar " + que + " (" + ruta + ", permisos " + Modo(st.st_mode) +
               "): no se usa. Quite ese permiso con \"chmod go-w " + ruta + "\".";
    return "";
}

void TPermisosFichero::CarpetaPrivada(const std::string& carpeta) {
    std::string ruta = carpeta;
    while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
    // Each missing folder of the path is made for this user alone.
    for (std::size_t p = ruta.find('/', 1); ; p = ruta.find('/', p + 1)) {
        // "/a/b" tries "/a" and then "/a/b"; the search starts at 1 to skip the root slash.
        const std::string parte = p == std::string::npos ? ruta : ruta.substr(0, p);
        if (!parte.empty() && ::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST)
            throw rtl::Exception("No se puede crear la carpeta de descargas " + parte + ": " + std::strerror(errno));
        if (p == std::string::npos) break;
    }
    struct stat st {};
    // lstat does not follow a link, so a link to a folder is refused as the last part of the path.
    if (::lstat(ruta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw rtl::Exception("La carpeta de descargas " + ruta + " no es una carpeta: no se descarga en ella.");
    // Stricter than Ajeno: a folder owned by root is refused as well, unless the program itself
    // runs as root.
    if (st.st_uid != ::geteuid())
        throw rtl::Exception("La carpeta de descargas " + ruta +
                             " pertenece a otro usuario del equipo: no se descarga en ella.");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw rtl::Exception("La carpeta de descargas " + ruta + " la pueden modificar otros usuarios del equipo (permisos " +
                             Modo(st.st_mode) + "): no se descarga en ella. Quite ese permiso con \"chmod 700 " + ruta + "\".");
}
