#include "service/ShopBridgeSessionData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/db/Error.h"
#include "platform/os/KnownFolders.h"
#include "platform/rtl/Exception.h"
#include "service/PlazoBaseDatos.h"
#include "service/RegistroPorMinuto.h"
#include "shopdata/TextoLog.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/VistaPaths.h"

namespace {

const std::vector<std::string> kParametrosTransaccion{"read_committed", "rec_version", "nowait"};
// The ERP's company folder under each application-data folder, whatever
// subfolder the process's data module has chosen.
const char* const kSubcarpeta = "/Varnelia/Quilto ERP";
const char* const kFicheroIni = "/ZWTP.ini";
// One folder for the ERP's databases, which the ERP's Windows installation
// spells "Data" and "data" alike.
const char* const kCarpetaDatos = "/Data";

std::string Direccion(const std::string& servidor, const std::string& ruta) {
    return servidor == "0.0.0.0" ? ruta : servidor + ":" + ruta;
}

// The folders and the file the session makes lie in the data folder, which
// the service shares with the desktop program of every member of its group:
// made as the rest of it (folders 2770, files 0660), whatever the umask.
void CrearCarpetaDelGrupo(const std::string& carpeta) {
    if (carpeta.empty() || os::FolderExists(carpeta)) return;
    const std::string padre = carpeta.substr(0, carpeta.find_last_of('/'));
    if (!padre.empty() && padre != carpeta) CrearCarpetaDelGrupo(padre);
    if (::mkdir(carpeta.c_str(), 02770) == 0) ::chmod(carpeta.c_str(), 02770);
}

void CrearFicheroDelGrupo(const std::string& ruta) {
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0) return;  // there already, or the write that follows says why not
    ::fchmod(fd, 0660);
    ::close(fd);
}

}  // namespace

TShopBridgeSessionData::TShopBridgeSessionData(TPrestaShopServerData& dm, TRegistroPorMinuto* sistemaNoAbre,
                                               int segundosConexion, const TPlazoBaseDatos* plazo)
    : IBTransaction(AlmacenDB, kParametrosTransaccion),
      IBTransactionAux(AlmacenDB, kParametrosTransaccion),
      TranCfgBD(AlmacenDB, kParametrosTransaccion),
      TranSIS(BDSISTEMA, kParametrosTransaccion),
      IBQuery(AlmacenDB, IBTransaction),
      IBSQL(AlmacenDB, IBTransaction),
      IBQueryAux(AlmacenDB, IBTransactionAux),
      IBSQLAux(AlmacenDB, IBTransactionAux),
      DBStorage(AlmacenDB, TranCfgBD),
      APPStorage(BDSISTEMA, TranSIS),
      FDm(dm),
      FSistemaNoAbre(sistemaNoAbre),
      FPlazo(plazo) {
    AlmacenDB.SetConnectTimeout(segundosConexion);
    BDSISTEMA.SetConnectTimeout(segundosConexion);
    const TVistaPaths& paths = TVistaPaths::GetInstancia();
    const std::string comun = paths.GetCommonAppData();
    if (comun.empty())
        throw rtl::Exception("No se encuentra la carpeta de datos de la aplicación para todos los usuarios");
    FCarpetaEmpresa = comun + kSubcarpeta;
    CrearCarpetaDelGrupo(FCarpetaEmpresa);
    if (!paths.GetAppData().empty()) {
        FCarpetaEmpresaUsuario = paths.GetAppData() + kSubcarpeta;
        CrearCarpetaDelGrupo(FCarpetaEmpresaUsuario);
    }
    FRutaIniERP = FCarpetaEmpresa + kFicheroIni;
    FRutaIniConexiones = comun + kFicheroIni;
    CrearFicheroDelGrupo(FRutaIniERP);

    FConfigAlmacen = std::make_unique<TConfigAlmacen>(FRutaIniERP);
    FConfigAlmacen->SetRutaConexiones(FRutaIniConexiones);

    AbrirBaseDatosSistema();

    if (FConfigAlmacen->LeerRutaBDAlmacen().empty()) {
        const std::string datos = FCarpetaEmpresa + kCarpetaDatos;
        CrearCarpetaDelGrupo(datos);
        FConfigAlmacen->EscribirRutaBDAlmacen(datos + "/QUILTO.GDB");
    }

    FUsuario = std::make_unique<TUsuario>();
}

TShopBridgeSessionData::~TShopBridgeSessionData() {
    for (db::Query* q : {&IBQuery, &IBQueryAux}) {
        try {
            q->Close();
        } catch (...) {
        }
    }
    for (db::Transaction* tr : {&IBTransaction, &IBTransactionAux, &TranCfgBD, &TranSIS}) {
        try {
            if (tr->InTransaction()) tr->Rollback();
        } catch (...) {
        }
    }
    for (db::Database* bd : {&AlmacenDB, &BDSISTEMA}) {
        try {
            bd->Close();
        } catch (...) {
        }
    }
}

void TShopBridgeSessionData::Abrir(db::Database& bd) {
    if (FPlazo)
        FPlazo->Abrir(bd);
    else
        bd.Open();
}

void TShopBridgeSessionData::AbrirBaseDatosSistema() {
    if (!FConfigAlmacen->ExisteIPServidor()) {
        std::string servidor, carpeta;
        FConfigAlmacen->ObtenerConexionDefecto(servidor, carpeta);
        if (carpeta.empty()) carpeta = FCarpetaEmpresa + kCarpetaDatos;
        // An empty server would make the address ":folder", which no engine
        // opens: it stands for the key's default.
        if (servidor.empty()) servidor = "127.0.0.1";
        FConfigAlmacen->EscribirIPServidor(servidor);
        FConfigAlmacen->EscribirRutaBD(carpeta);
    }
    std::string servidor = FConfigAlmacen->LeerIPServidor();
    if (servidor.empty()) servidor = "127.0.0.1";
    const std::string fichero = TPrestaShopServerData::RutaBDSistema(FConfigAlmacen->GetRutaBD());
    try {
        BDSISTEMA.Close();
        FDm.PrepararConexion(BDSISTEMA, Direccion(servidor, fichero));
        Abrir(BDSISTEMA);
        FConfigAlmacen->SetAlmacenEmpresa(&DBStorage);
        FConfigAlmacen->SetAlmacenInstalacion(&APPStorage);
    } catch (const db::Error& e) {
        FConfigAlmacen->SetAlmacenEmpresa(nullptr);
        FConfigAlmacen->SetAlmacenInstalacion(nullptr);
        const std::string mensaje =
            e.FileMissing() ? std::string(kNoExisteSistema) : std::string(kNoAbreSistema) + ": " + e.Message();
        // The service has no one to show it to: it goes to both logs. Every
        // call meets the same database down, so a flood of calls writes it
        // once a minute with a count, not once each.
        const std::string limpio = TextoLog::Limpio(mensaje);
        if (FSistemaNoAbre)
            FSistemaNoAbre->Registrar(limpio, limpio);
        else
            FDm.EscribirLog(0, true, "Sistema", "-", limpio);
    }
}

bool TShopBridgeSessionData::AbrirBaseDatos(const std::string& servidor, const std::string& ruta,
                                            const std::string& prefijo) {
    try {
        AlmacenDB.Close();
        FDm.PrepararConexion(AlmacenDB, Direccion(servidor, ruta));
        Abrir(AlmacenDB);
        const std::string ini = "/" + prefijo + "QORM.ini";
        FConfigAlmacen->SetRutasIniPrograma(FCarpetaEmpresa + ini,
                                            FCarpetaEmpresaUsuario.empty() ? "" : FCarpetaEmpresaUsuario + ini);
        if (FConfigAlmacen->AlmacenEmpresa()) FConfigAlmacen->LeerConfiguracion();
        return true;
    } catch (const db::Error& e) {
        try {
            AlmacenDB.Close();
        } catch (const db::Error&) {
        }
        FDm.EscribirLogUsuario(0, "Sistema", "-", "Error abriendo BD: " + TextoLog::Limpio(e.Message()));
        return false;
    }
}
