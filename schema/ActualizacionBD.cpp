/*
 * Checks the ERP database version and updates the connector schema by taking a backup and then
 * running the pending migration scripts in name order. FVersionBD has to be set, normally by
 * LeerVersionBD, before ActualizarBaseDatos compares it with the row in PS_APP_VERSION, and that
 * table has to exist by then, which AsegurarTablaVersion sees to. Queries and scripts share the
 * one connection and transaction of the environment. A failed backup or script is logged and
 * returned as false, while an error reading the stored version is thrown.
 */
#include "schema/ActualizacionBD.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// ObtenerScriptsBD compares these names exactly, case included, and leaves the matching components
// out of the update.
const char* const kExcluidos[] = {"APP_VERSION_SCRIPT", "BD_SCRIPT_ERROR", "ScriptBDSistema"};

// Firebird pads the names in its system tables with blanks, which would make the comparison in
// ExisteTablaVersion fail.
std::string SinBlancosFinales(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The file name part of a path (after the last "/").
std::string NombreFichero(const std::string& ruta) {
    size_t barra = ruta.find_last_of('/');
    return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

// A file that cannot be opened gives an empty text; ProgramaEnEjecucion then gets an empty name,
// which matches no program.
std::string LeerFichero(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEntornoActualizacion TEntornoActualizacion::DeServerData(TPrestaShopServerData& datos) {
    TEntornoActualizacion e;
    e.AlmacenDB = &datos.AlmacenDB;
    e.TranSIS = &datos.TranSIS;
    // The log writer holds a reference to the data module, and the two pointers above point into
    // it, so the module must outlive the environment and whatever is built from it.
    e.EscribirLog = [&datos](uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                             const std::string& mensaje) { datos.EscribirLog(nivel, alUsuario, usuario, bbdd, mensaje); };
    e.UsuarioBD = datos.AlmacenDB.User();
    e.PasswordBD = datos.LeerCredencial("PrestaShop", TPrestaShopServerData::kClavePasswordBD);
    return e;
}

// Both pointers are checked once here because the other methods dereference them without a test.
TActualizacionBD::TActualizacionBD(TEntornoActualizacion entorno) : FEntorno(std::move(entorno)) {
    if (!FEntorno.AlmacenDB || !FEntorno.TranSIS)
        throw rtl::Exception("La actualización de la base de datos necesita la conexión y la transacción del ERP");
}

void TActualizacionBD::Log(uint8_t nivel, bool alUsuario, const std::string& mensaje) {
    if (FEntorno.EscribirLog) FEntorno.EscribirLog(nivel, alUsuario, "Sistema", "-", mensaje);
}

// The data module's ERP connection stays open once opened (the jobs use it);
// the checks open it when it is not.
void TActualizacionBD::AbrirAlmacenDB() {
    if (!FEntorno.AlmacenDB->Connected()) FEntorno.AlmacenDB->Open();
}

TVersion TActualizacionBD::LeerVersionTabla(const std::string& tabla, bool& hayFila) {
    db::Query q(*FEntorno.AlmacenDB, *FEntorno.TranSIS);
    q.SQL().Add("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM " + tabla);
    q.Open();
    hayFila = !q.IsEmpty();
    if (!hayFila) return TVersion(0, 0, 0, 0);
    return TVersion(q.FieldByName("V_MAYOR").AsInteger(), q.FieldByName("V_MENOR").AsInteger(),
                    q.FieldByName("V_RELEASE").AsInteger(), q.FieldByName("V_COMPILACION").AsInteger());
}

bool TActualizacionBD::ExisteTablaVersion() {
    AbrirAlmacenDB();
    Log(2, false, "Comprobando PS_APP_VERSION.");
    db::Query q(*FEntorno.AlmacenDB, *FEntorno.TranSIS);
    // A null system flag counts as 0, so that user tables carrying no flag are listed too.
    q.SQL().Add("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        if (rtl::SameText(SinBlancosFinales(q.Fields(0).AsString()), "PS_APP_VERSION")) {
            Log(2, false, "PS_APP_VERSION existe.");
            return true;
        }
    }
    return false;
}

void TActualizacionBD::AsegurarTablaVersion() {
    if (ExisteTablaVersion()) return;
    db::ExecuteScript(*FEntorno.AlmacenDB, *FEntorno.TranSIS, FScriptsDB::APP_VERSION_SCRIPT);
    // Firebird needs the table's creation committed before later statements can use it.
    FEntorno.TranSIS->Commit();
}

TVersion TActualizacionBD::VersionDeTexto(const std::string& texto) {
    std::vector<std::string> partes;
    size_t desde = 0;
    for (int i = 0; i < 3; ++i) {
        size_t punto = texto.find('.', desde);
        if (punto == std::string::npos) throw rtl::ConvertError("Versión no válida: '" + texto + "'");
        partes.push_back(texto.substr(desde, punto - desde));
        desde = punto + 1;
    }
    partes.push_back(texto.substr(desde));
    return TVersion(rtl::StrToInt(partes[0]), rtl::StrToInt(partes[1]), rtl::StrToInt(partes[2]),
                    rtl::StrToInt(partes[3]));
}

void TActualizacionBD::LeerVersionBD(const std::string& texto) {
    try {
        FVersionBD = VersionDeTexto(texto);
        Log(2, false, "La versión de la bbdd : " + texto);
    } catch (const rtl::Exception& e) {
        FVersionBD = TVersion(1, 0, 0, 0);
        Log(0, true, e.Message());
    }
}

bool TActualizacionBD::ComprobarVersionBDERP(const std::string& minima) {
    try {
        AbrirAlmacenDB();
        bool hayFila = false;
        TVersion erp = LeerVersionTabla("APP_VERSION", hayFila);
        if (hayFila) Log(2, false, "VersionERPDB: " + erp.TextoPuntos());
        TVersion minimo = VersionDeTexto(minima);
        if (!erp.MayorOIgual(minimo)) {
            Log(0, true, "No es posible iniciar el servicio. La versión mínima de la BD de ERP debe de ser: " + minima);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // A failed connection, a missing table and an unreadable minimum all end here, so the
        // caller sees one false for them.
        Log(0, true, std::string("Error al comprobar la versión de DB del ERP: ") + e.what());
        return false;
    }
}

std::vector<TScriptBD> TActualizacionBD::ObtenerScriptsBD(const TFScriptsDB& scripts) {
    std::vector<TScriptBD> lista;
    for (const auto& c : scripts.Componentes()) {
        if (std::any_of(std::begin(kExcluidos), std::end(kExcluidos), [&](const char* n) { return c.Nombre == n; }))
            continue;
        lista.push_back(c);
    }
    // Sorting by name gives version order because the names pad their numbers with zeros:
    // V_1_02_00_000 comes before V_1_10_00_000, which unpadded numbers would not ensure.
    std::stable_sort(lista.begin(), lista.end(), [](const TScriptBD& a, const TScriptBD& b) {
        return rtl::UpperCase(a.Nombre) < rtl::UpperCase(b.Nombre);
    });
    return lista;
}

int64_t TActualizacionBD::NumeroScript(const std::string& nombre) {
    // substr(2) throws on a name shorter than two characters, so such names leave here as not
    // numbered.
    if (nombre.size() < 2) return -1;
    std::string digitos;
    for (char c : nombre.substr(2))
        if (c != '_') digitos += c;
    auto v = rtl::TryStrToInt(digitos);
    return v ? *v : -1;
}

bool TActualizacionBD::ProgramaEnEjecucion(const std::string& programa) {
    DIR* proc = opendir("/proc");
    // Without /proc the program counts as not running, and the update goes on without the wait.
    if (!proc) return false;
    bool encontrado = false;
    while (dirent* e = readdir(proc)) {
        std::string pid = e->d_name;
        // Only the entries made of digits alone are processes; /proc holds other files and folders
        // as well.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // The executable's file; a process of another user hides it, and
        // then the program's own first argument names it.
        char destino[4096];
        // readlink writes no terminating zero, so the name is built from the returned length.
        ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), destino, sizeof destino - 1);
        std::string nombre;
        if (n > 0) {
            nombre = NombreFichero(std::string(destino, static_cast<size_t>(n)));
            // Linux adds this suffix to the link when the executable was removed or replaced while
            // the process runs; without cutting it, a program reinstalled under a running copy
            // would not be found.
            const std::string borrado = " (deleted)";
            if (nombre.size() > borrado.size() && nombre.compare(nombre.size() - borrado.size(), borrado.size(), borrado) == 0)
                nombre.erase(nombre.size() - borrado.size());
        } else {
            std::string cmdline = LeerFichero("/proc/" + pid + "/cmdline");
            // The arguments in cmdline are separated by zero bytes, so the text before the first
            // one is the program as it was started.
            nombre = NombreFichero(cmdline.substr(0, cmdline.find('\0')));
        }
        if (nombre == programa) {
            encontrado = true;
            break;
        }
    }
    closedir(proc);
    return encontrado;
}

std::string TActualizacionBD::NombreFicheroBackup(const std::string& databaseName, rtl::TDateTime momento) {
    std::string servidor, puerto, ruta;
    TFIBBackup::SepararConexion(databaseName, servidor, puerto, ruta);
    // The extension of the file name only: a folder whose name holds the
    // same text keeps it.
    size_t inicioNombre = ruta.find_last_of("/\\");
    inicioNombre = inicioNombre == std::string::npos ? 0 : inicioNombre + 1;
    size_t punto = ruta.rfind('.');
    // In "/datos/erp.v2/TIENDA" the last dot is at 10 and the name starts at 14, so nothing is
    // cut; "/datos/TIENDA.FDB" becomes "/datos/TIENDA".
    if (punto != std::string::npos && punto >= inicioNombre) ruta.erase(punto);
    return ruta + rtl::FormatDateTime(".yyyymmdd.HHmmss", momento) + ".FBK";
}

bool TActualizacionBD::ActualizarBaseDatos() {
    TFScriptsDB scripts;
    return ActualizarBaseDatos(scripts);
}

bool TActualizacionBD::ActualizarBaseDatos(const TFScriptsDB& scripts) {
    db::Database& bd = *FEntorno.AlmacenDB;
    db::Transaction& tr = *FEntorno.TranSIS;

    Log(2, false, "Comprobando versión base datos del Tendalia");
    AbrirAlmacenDB();
    bool hayFila = false;
    TVersion almacenada = LeerVersionTabla("PS_APP_VERSION", hayFila);
    if (!hayFila)
        Log(2, false, "Version pq no hay: " + almacenada.TextoPuntos());
    else
        Log(2, false, almacenada.TextoPuntos());
    // A stored version equal to or above the required one ends the update here, before any backup
    // is made.
    if (!FVersionBD.MayorQue(almacenada)) return true;

    // Every script newer than the stored version runs, also one newer than
    // the required version.
    std::vector<TScriptBD> lista = ObtenerScriptsBD(scripts);
    const int64_t valor = almacenada.ValorComparable(3);
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [valor](const TScriptBD& s) { return NumeroScript(s.Nombre) <= valor; }),
                lista.end());
    if (lista.empty()) return true;

    std::string actual;  // the script that runs, for the failure record
    try {
        auto enEjecucion = FEntorno.ProgramaEnEjecucion ? FEntorno.ProgramaEnEjecucion : &ProgramaEnEjecucion;
        const bool escritorio = enEjecucion(ProgramaEscritorio);
        if (escritorio) {
            // One hundred pauses of 50 ms make five seconds; afterwards the update goes on whether
            // or not the desktop program has closed.
            for (int i = 0; i < 100; ++i) {
                if (FEntorno.Pausa)
                    FEntorno.Pausa(50);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }

        // No script runs on a database that could not be backed up.
        try {
            std::string fichero = NombreFicheroBackup(bd.DatabaseName(), FEntorno.Ahora ? FEntorno.Ahora() : rtl::Now());
            Log(2, true, "Realizando backup de la base de datos... No pare el servicio");
            // The backup is made by the constructor, as no other call follows, and a failure
            // arrives as an exception. Returning false from the handler leaves before any script
            // has touched the schema.
            TFIBBackup backup(bd.DatabaseName(), fichero, FEntorno.UsuarioBD, FEntorno.PasswordBD, FEntorno.EscribirLog);
        } catch (const std::exception& e) {
            Log(0, true, "Error al realizar el backup de la base de datos.");
            Log(0, true, "No se ha actualizado la base de datos a la versión " + FVersionBD.TextoPuntos() +
                             ": no hay copia de seguridad. " + e.what());
            return false;
        }

        // A script that an earlier update left halfway goes on after the
        // statements it committed then.
        TEjecutorScripts ejecutor(bd, tr, FEntorno.TrasSentencia);
        ejecutor.Preparar();
        for (const auto& s : lista) {
            // Set before the script starts, so that the outer handler can name the script that
            // failed.
            actual = s.Nombre;
            Log(2, true, "Ejecutando script " + s.Nombre);
            try {
                const TEjecutorScripts::TAvance avance = ejecutor.Avance(s);
                if (avance.OtroTexto)
                    Log(2, true,
                        "El avance guardado del script " + s.Nombre +
                            " es de otra versión del script: se ejecuta desde su primera sentencia.");
                if (avance.Hechas > 0)
                    Log(2, true,
                        "El script " + s.Nombre + " ya había aplicado " + std::to_string(avance.Hechas) +
                            " sentencias en un intento anterior: se sigue por la siguiente.");
                // Hechas is the number of statements already applied: with 3, execution goes on at
                // the fourth, and with 0 it starts at the first.
                ejecutor.Ejecutar(s, avance.Hechas);
            } catch (const db::ScriptError& e) {
                // The rollback drops only the work not yet committed. Statements committed before
                // the failure stay, and the next update continues after them. Returning here also
                // keeps the later scripts from running on a schema that lacks this one.
                if (tr.InTransaction()) tr.Rollback();
                Log(0, true,
                    "Ha habido un problema actualizando la Base de Datos a la nueva versión " + s.Nombre + "\n" +
                        e.Message() + "\nSentencia (línea " + std::to_string(e.Line()) + "): " + e.FailedStatement());
                return false;
            }
            if (s.Nombre == "V_1_02_00_000") {
                if (FEntorno.MarcarTodasImagenesSincronizadas) FEntorno.MarcarTodasImagenesSincronizadas();
                Log(2, true, "Marcando todas las imágenes como sincronizadas...");
            }
        }

        try {
            // Its failure is caught separately because the scripts are already applied: the update
            // still counts as done and the record is only informative.
            ejecutor.Terminar();
        } catch (const db::Error& e) {
            // every script ran; an empty table of the advance stays behind
            if (tr.InTransaction()) tr.Rollback();
            Log(2, false, std::string("No se ha podido borrar la tabla ") + TEjecutorScripts::TablaAvance + ": " +
                              e.Message());
        }

        // The desktop program was running on the old schema. The service
        // starts no desktop program on this system: the user restarts it.
        if (escritorio)
            Log(2, true,
                "Se ha actualizado la base de datos a la versión " + FVersionBD.TextoPuntos() +
                    ". Reinicie el programa de escritorio " + ProgramaEscritorio + ".");
    } catch (const std::exception& e) {
        // The rollback can fail as well, for instance on a lost connection; catching that here
        // lets the first error still be logged and false be returned.
        try {
            if (tr.InTransaction()) tr.Rollback();
        } catch (const std::exception&) {
            // the failure being reported is the one that matters
        }
        Log(0, true, "Ha habido un problema actualizando la Base de Datos a la nueva versión " + actual + "\n" + e.what());
        return false;
    }
    return true;
}
