#pragma once
// The service's checks of the ERP database and the update of the connector
// schema: the ERP database must be recent enough for this build, and the
// connector schema is brought to the version that the build requires by a
// backup of the ERP database followed by every migration script newer than
// the version stored in PS_APP_VERSION, in version order.
//
// It works on the data module's ERP connection and its transaction TranSIS,
// which the service's jobs use too: the caller makes sure that no job and no
// second update runs on them meanwhile.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/rtl/DateTime.h"
#include "schema/EjecutorScripts.h"
#include "schema/FIBBackup.h"
#include "schema/FScriptsDB.h"
#include "shopdata/Version.h"

class TPrestaShopServerData;

// What the update needs of the data module.
struct TEntornoActualizacion {
    db::Database* AlmacenDB = nullptr;  // the ERP database (its name is the connection string)
    db::Transaction* TranSIS = nullptr;
    TEscribirLog EscribirLog;           // the data module's log writer
    std::string UsuarioBD;              // login of the server's service manager for the backup
    std::string PasswordBD;
    // Records every picture already in the article folders as uploaded; run
    // once, after the script that creates PS_IMAGEN_ARTICULO. Without it
    // nothing is marked.
    std::function<void()> MarcarTodasImagenesSincronizadas;
    // Overridable for tests; empty means the real one.
    std::function<bool(const std::string& programa)> ProgramaEnEjecucion;
    std::function<rtl::TDateTime()> Ahora;
    std::function<void(int milisegundos)> Pausa;
    // Called after each statement of a migration script has run, before it
    // is committed (tests stop an update there).
    TEjecutorScripts::TTrasSentencia TrasSentencia;

    // The environment on the data module: AlmacenDB, TranSIS, EscribirLog
    // and the database login of the settings.
    static TEntornoActualizacion DeServerData(TPrestaShopServerData& datos);
};

class TActualizacionBD {
public:
    // The values of the program's version block: the schema version that
    // the build requires and the lowest ERP database version it accepts.
    static constexpr const char* DBVersion = FScriptsDB::VersionEsquema;
    static constexpr const char* DBVersionERP = "9.0.3.2";
    // The desktop program, as its executable is named on this system.
    static constexpr const char* ProgramaEscritorio = "ShopSyncGui";

    explicit TActualizacionBD(TEntornoActualizacion entorno);

    // Whether the ERP database holds the table PS_APP_VERSION (any case).
    bool ExisteTablaVersion();
    // Creates PS_APP_VERSION, empty, when it is missing.
    void AsegurarTablaVersion();
    // True when APP_VERSION is at least `minima` ("DBVersionERP"). False,
    // after a level-0 record in both logs, when it is lower or cannot be
    // read; the caller then ends the program.
    bool ComprobarVersionBDERP(const std::string& minima = DBVersionERP);
    // FVersionBD from the version text ("DBVersion"); 1.0.0.0 after a
    // level-0 record when the text is not four dotted numbers.
    void LeerVersionBD(const std::string& texto = DBVersion);
    // Brings the connector schema to FVersionBD. True when the schema is at
    // least at that version afterwards (also when nothing had to be done);
    // false when the backup or a script failed, which is logged at level 0.
    // An error reading PS_APP_VERSION reaches the caller.
    bool ActualizarBaseDatos();
    bool ActualizarBaseDatos(const TFScriptsDB& scripts);

    // The migration scripts of the scripts module, without the data
    // module's own scripts, sorted by name without regard to case.
    static std::vector<TScriptBD> ObtenerScriptsBD(const TFScriptsDB& scripts);
    // A script's number: its name without its first two characters and
    // without "_", as an integer (V_2_04_01_000 gives 20401000, the
    // comparable value of 2.4.1.0); -1 when that is not a number.
    static int64_t NumeroScript(const std::string& nombre);
    // Whether a running process's executable file is named exactly so.
    static bool ProgramaEnEjecucion(const std::string& programa);
    // The backup file beside the database: the database path on its server
    // without its extension, then ".yyyymmdd.HHmmss" and ".FBK".
    static std::string NombreFicheroBackup(const std::string& databaseName, rtl::TDateTime momento);
    // Four dotted whole numbers ("2.4.1.0"); throws rtl::Exception otherwise.
    static TVersion VersionDeTexto(const std::string& texto);

    // The version that the build requires (LeerVersionBD).
    TVersion FVersionBD;

private:
    void Log(uint8_t nivel, bool alUsuario, const std::string& mensaje);
    void AbrirAlmacenDB();
    TVersion LeerVersionTabla(const std::string& tabla, bool& hayFila);

    TEntornoActualizacion FEntorno;
};
