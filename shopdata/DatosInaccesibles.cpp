/*
 * Composes the message for a service that cannot open one of its files or folders: the error, who
 * owns the entry, and the commands that would make it usable. ParaRegistro deals with a log path
 * occupied by something other than a regular file and leaves other cases to Para. Para describes
 * the entry, or its folder when the entry cannot be examined, and picks the remedy from its type,
 * owner, mode and link count. The commands are only text in the message; nothing on disk is
 * changed here.
 */
#include "shopdata/DatosInaccesibles.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns an empty name both when the uid has no account and when the lookup fails; callers then
// show the number instead.
std::string NombreCuenta(uid_t uid) {
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* r = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &r) == 0 && r && r->pw_name) return r->pw_name;
    return {};
}

std::string NombreGrupo(gid_t gid) {
    std::vector<char> buf(16384);
    struct group gr {};
    struct group* r = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &r) == 0 && r && r->gr_name) return r->gr_name;
    return {};
}

std::string Octal(mode_t modo) {
    char texto[8];
    // The mask removes the file type bits and keeps setuid, setgid and sticky: a folder with
    // st_mode 042770 is shown as "2770", a file with 0100640 as "0640".
    std::snprintf(texto, sizeof texto, "%04o", static_cast<unsigned>(modo & 07777));
    return texto;
}

// The same path without a trailing "/" or "/.": the installation's folders
// compare as written.
std::string Normal(const std::string& ruta) {
    // Works on the text alone, without resolving links: "/d/./Log/" becomes "/d/Log", and "/"
    // stays as it is.
    std::string r = fs::path(ruta).lexically_normal().string();
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

// What an entry that is not a regular file is, in the log's words.
std::string Tipo(mode_t modo) {
    if (S_ISFIFO(modo)) return "una tubería con nombre (FIFO)";
    if (S_ISSOCK(modo)) return "un socket";
    if (S_ISCHR(modo)) return "un dispositivo de caracteres";
    if (S_ISBLK(modo)) return "un dispositivo de bloques";
    if (S_ISDIR(modo)) return "una carpeta";
    return "algo que no es un fichero";
}

std::string CuentaPropia() {
    const std::string n = NombreCuenta(::geteuid());
    return n.empty() ? std::to_string(::geteuid()) : n;
}

}  // namespace

TDatosInaccesibles TDatosInaccesibles::ParaRegistro(const std::string& ruta, int error, const std::string& datos) {
    struct stat st {};
    // stat follows links, so a link to a regular file goes to Para, as does a path that is missing
    // or whose link leads nowhere.
    if (::stat(ruta.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return Para("su registro", ruta, error, datos);
    struct stat propio {};
    // st describes the target; this second look at the entry itself tells whether the message must
    // speak of a link.
    const bool enlace = ::lstat(ruta.c_str(), &propio) == 0 && S_ISLNK(propio.st_mode);
    // The account may take away any entry of its log folder; a folder may
    // hold someone's files and is set aside instead.
    const std::string orden = "sudo -u " + CuentaPropia() +
                              (S_ISDIR(st.st_mode) ? " mv " + ruta + " " + ruta + ".anterior" : " rm -f " + ruta);
    return TDatosInaccesibles("El servicio no puede abrir su registro " + ruta + ": no es un fichero, es " +
                              (enlace ? "un enlace a " : "") + Tipo(st.st_mode) +
                              ". No se inicia hasta que se quite de ahí (el servicio vuelve a crear su registro): " +
                              orden + ".");
}

TDatosInaccesibles TDatosInaccesibles::Para(const std::string& que, const std::string& ruta, int error,
                                            const std::string& datos) {
    // The error comes as a parameter because the calls below may overwrite errno.
    std::string texto = "El servicio no puede abrir " + que + " " + ruta + ": " + std::strerror(error) +
                        ". No se inicia hasta que la cuenta con la que se ejecuta pueda leer y escribir en su "
                        "carpeta de datos y en lo que hay dentro.";
    std::string entrada = ruta;
    struct stat st {};
    if (::lstat(entrada.c_str(), &st) != 0) {
        // When "/d/Log/x" cannot be examined, "/d/Log" is described instead, since creating or
        // reaching the file depends on its folder. Only one level is climbed; if that fails too,
        // the general text is all there is.
        entrada = fs::path(ruta).parent_path().string();
        if (::lstat(entrada.c_str(), &st) != 0) return TDatosInaccesibles(texto);
    }
    const std::string cuenta = CuentaPropia();
    const std::string grupoCuenta = [] {
        const std::string n = NombreGrupo(::getegid());
        return n.empty() ? std::to_string(::getegid()) : n;
    }();
    const std::string dueno = NombreCuenta(st.st_uid);
    const std::string grupo = NombreGrupo(st.st_gid);
    texto += " " + entrada + " es " +
             (dueno.empty() ? "del uid " + std::to_string(st.st_uid) + ", que no es de ninguna cuenta"
                            : "de " + dueno) +
             " (grupo " + (grupo.empty() ? std::to_string(st.st_gid) : grupo) + ", modo " + Octal(st.st_mode) + ")";
    // Owner and mode here are the link's own and say nothing about its target, so no command is
    // offered.
    if (S_ISLNK(st.st_mode)) return TDatosInaccesibles(texto + ", un enlace.");

    const bool carpeta = S_ISDIR(st.st_mode);
    const std::string normal = Normal(entrada), raiz = Normal(datos);
    const bool deLaInstalacion = carpeta && (normal == raiz || normal == raiz + "/Log" || normal == raiz + "/Temp" ||
                                             normal == raiz + "/Firebird");
    const bool suya = st.st_uid == ::geteuid();
    // A folder needs the execute bit as well, to reach what is inside. For a file, 0640 holds both
    // bits of 0600 and passes, while 0440 lacks the write bit.
    const mode_t necesarios = carpeta ? S_IRWXU : (S_IRUSR | S_IWUSR);
    const bool conPermisos = (st.st_mode & necesarios) == necesarios;
    // The installation's folders must match owner, group and mode exactly, so even 0770 is sent to
    // the install script: the setgid bit in 2770 makes new entries take the folder's group.
    if (deLaInstalacion && !(suya && st.st_gid == ::getegid() && (st.st_mode & 07777) == 02770))
        return TDatosInaccesibles(texto + ": sudo scripts/install se la devuelve a la cuenta " + cuenta + " (" +
                                  cuenta + ":" + grupoCuenta + ", modo 2770).");
    std::vector<std::string> ordenes;
    // Folders are left out because their link count commonly exceeds 1 just from having
    // subfolders.
    if (!carpeta && st.st_nlink > 1) {
        // Another name of the same file may lie anywhere (a hard link): it
        // is set aside, never changed, and the service starts a new one.
        ordenes.push_back("sudo mv " + entrada + " " + entrada + ".anterior");
    } else {
        // The order matters: the chmod runs as the account, which can change the mode only once it
        // owns the entry.
        if (!suya) ordenes.push_back("sudo chown -h " + cuenta + ":" + grupoCuenta + " " + entrada);
        if (!conPermisos)
            ordenes.push_back("sudo -u " + cuenta + " chmod " + (carpeta ? "u+rwx " : "u+rw ") + entrada);
    }
    // Owner and mode already suffice, so the cause lies elsewhere and the message ends with the
    // error and the description.
    if (ordenes.empty()) return TDatosInaccesibles(texto + ".");
    texto += "; para que la cuenta " + cuenta + " pueda usarlo: " + ordenes[0];
    for (size_t i = 1; i < ordenes.size(); ++i) texto += " y " + ordenes[i];
    return TDatosInaccesibles(texto + ".");
}
