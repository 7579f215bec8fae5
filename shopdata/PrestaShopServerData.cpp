/*
 * Builds and holds the state that the shop programs share: paths, log, settings, protected
 * credentials, database connections and HTTP clients. The constructor publishes the object
 * globally and then runs Crear, which goes from folders to log, settings and databases, each step
 * using what the earlier ones left. Settings are read through a shared pointer that can be swapped
 * under a mutex, and credentials pass through a protector tied to a key file. Messages logged
 * through the module have the shop's credentials removed first. Deshacer withdraws the global
 * registrations, both on destruction and when creation fails.
 */
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TablaAjustes.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "business/pos/RegistroTicketBai.h"
#include "platform/db/Error.h"
#include "platform/os/FileVersion.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/ServiceControl.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/ColorAplicacion.h"
#include "shopdata/DatosInaccesibles.h"
#include "shopdata/MotorInstalado.h"
#include "shopdata/TextoRespuesta.h"
#include "shopdata/VistaPaths.h"

TPrestaShopServerData* PrestaShopServerData = nullptr;

namespace {

const std::vector<std::string> kParametrosTransaccion{"read_committed", "rec_version", "nowait"};
const char* const kFicheroSistema = "QUILTOERP.SISTEMA.FDB";
const char* const kEjecutableERP = "Quilto_ERP.exe";

// A local database file (a path, not a server's address) that does not
// open: when this process could not share such files with the other
// programs, the message says why.
std::string PorQueNoSeComparte(const db::Database& bd) {
    // Only a name that starts with "/" is taken as a local file; a server address gets an empty
    // text. The leading space lets callers append the result directly to their message.
    const std::string& nombre = bd.DatabaseName();
    if (nombre.empty() || nombre[0] != '/') return {};
    const std::string motivo = TMotorInstalado::Motivo();
    return motivo.empty() ? std::string() : " " + motivo;
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. Replacing ", " by " " in "a, , b" gives "a , b" and then "a  b". The
// searched text must not be empty, since it would match at every position and the loop would not
// end.
std::string Reemplazar(std::string texto, const std::string& de, const std::string& a) {
    size_t pos = 0;
    while ((pos = texto.find(de, pos)) != std::string::npos) {
        texto.replace(pos, de.size(), a);
        pos += a.size();
    }
    return texto;
}

// A folder of the ERP and a file name in it: with "\" after a Windows folder
// (the path map turns it into "/"), with "/" after a Linux one.
std::string Unir(const std::string& carpeta, const std::string& fichero) {
    // A folder that mixes both separators, or has neither, counts as a Windows one: "/srv/datos"
    // is joined with "/", while "C:\Datos" and "Datos" are joined with "\".
    const bool estiloLinux = carpeta.find('/') != std::string::npos && carpeta.find('\\') == std::string::npos;
    return carpeta + (estiloLinux ? "/" : "\\") + fichero;
}

// Any number outside 1 to 6, 0 included, gives SinCambio, which both callers take as an order to
// keep the method already set.
TMetodoSSL MetodoDeProtocoloSSL(int valor) {
    switch (valor) {
        case 1: return TMetodoSSL::SSLv2;
        case 2: return TMetodoSSL::SSLv23;
        case 3: return TMetodoSSL::SSLv3;
        case 4: return TMetodoSSL::TLSv1;
        case 5: return TMetodoSSL::TLSv1_1;
        case 6: return TMetodoSSL::TLSv1_2;
        default: return TMetodoSSL::SinCambio;
    }
}

}  // namespace

// Each transaction groups the work of what is built on it: QueryShopBridge and Query share
// TranSIS, so a commit or rollback there covers both, while orders and articles have their own.
// TranSIS runs on AlmacenDB, and it is TranSISBD that belongs to BDSISTEMA. With "nowait", a lock
// conflict is reported at once instead of waiting for the other transaction to end.
TPrestaShopServerData::TPrestaShopServerData(TTipoPrograma tipo, TAmpliacionesServerData ampliaciones)
    : FTipo(tipo),
      TranSIS(AlmacenDB, kParametrosTransaccion),
      TranPed(AlmacenDB, kParametrosTransaccion),
      TranArt(AlmacenDB, kParametrosTransaccion),
      TranCfgBD(AlmacenDB, kParametrosTransaccion),
      TranSISBD(BDSISTEMA, kParametrosTransaccion),
      QueryShopBridge(AlmacenDB, TranSIS),
      Query(AlmacenDB, TranSIS),
      QueryPedidos(AlmacenDB, TranPed),
      QueryArticulos(AlmacenDB, TranArt),
      FConexiones(std::make_shared<net::ConnectionShare>()),
      DBStorage(AlmacenDB, TranCfgBD),
      APPStorage(BDSISTEMA, TranSISBD),
      FAmpliaciones(std::move(ampliaciones)),
      FEscritorLog(std::make_unique<TEscritorLog>(tipo == TTipoPrograma::Servicio)),
      FReporterLog(std::make_unique<TReporterLog>([this](uint8_t nivel, bool alUsuario, const std::string& mensaje) {
          EscribirLog(nivel, alUsuario, "Sistema", "-", mensaje);
      })) {
    // The module is reachable before its creation steps run: they log and
    // read settings through it.
    PrestaShopServerData = this;
    // The three clients use one connection share, the same one that UnirCliente gives to further
    // clients.
    for (net::HttpClient* cliente : {&IdHTTP, &IdHTTP1, &NetHTTPClient1}) cliente->SetConnectionShare(FConexiones);
    FContextoAnterior = ContextoNegocio::Instalar(this);
    // Invoices loaded by either program read their stored TicketBAI record.
    TRegistroTicketBai::Instalar();
    // The destructor does not run for an object whose constructor throws, so the global
    // registrations made above and in Crear are withdrawn here before the exception goes on.
    // Otherwise the global pointer would be left on a destroyed object.
    try {
        Crear();
    } catch (...) {
        Deshacer();
        throw;
    }
}

// The observer is wrapped so that it runs only on the thread that installed it; transfers on other
// threads call the wrapper, which does nothing there. An empty observer leaves the wrapper empty
// too, and that is how QuitarEspera removes it. FEspera keeps a copy for the clients that join
// later through UnirCliente, and the mutex covers that copy alone.
void TPrestaShopServerData::InstalarEspera(net::HttpClient::Progress observador) {
    net::HttpClient::Progress enHilo;
    if (observador) {
        enHilo = [observador = std::move(observador), hilo = std::this_thread::get_id()](std::uint64_t esperado,
                                                                                        std::uint64_t recibidos) {
            if (std::this_thread::get_id() == hilo) observador(esperado, recibidos);
        };
    }
    {
        std::lock_guard<std::mutex> lock(FMutexEspera);
        FEspera = enHilo;
    }
    for (net::HttpClient* cliente : {&IdHTTP, &IdHTTP1, &NetHTTPClient1}) cliente->SetProgress(enHilo);
}

void TPrestaShopServerData::QuitarEspera() { InstalarEspera({}); }

// The client receives the observer installed at this moment, if there is one. A later
// InstalarEspera or QuitarEspera updates only the module's own three clients, so a joined client
// keeps what it was given here.
void TPrestaShopServerData::UnirCliente(net::HttpClient& cliente) {
    cliente.SetConnectionShare(FConexiones);
    std::lock_guard<std::mutex> lock(FMutexEspera);
    if (FEspera) cliente.SetProgress(FEspera);
}

// The registrations go first, so that the reporter no longer sends messages to the log when it is
// closed.
TPrestaShopServerData::~TPrestaShopServerData() {
    Deshacer();
    FEscritorLog->Cerrar();
}

// Each registration is withdrawn only if it is still this object's own, so that one installed
// later by somebody else stays in place. A second call finds nothing left to withdraw.
void TPrestaShopServerData::Deshacer() noexcept {
    if (FReporterInstalado && &rtl::CurrentReporter() == FReporterLog.get()) rtl::SetReporter(nullptr);
    FReporterInstalado = false;
    if (&ContextoNegocio::Actual() == this) ContextoNegocio::Instalar(nullptr);
    if (PrestaShopServerData == this) PrestaShopServerData = nullptr;
}

// The order of the steps matters: the ERP's name gives the data folder, the folder gives the log
// and the settings file, and the settings give the database addresses. An exception that leaves
// this method makes the constructor fail.
void TPrestaShopServerData::Crear() {
    // Numbers are converted with "." everywhere by the rtl readers and
    // writers; the process locale is never changed.
    FMemoriaMaxima = 500000;
    FMemoriaLibreMinima = 100000;
    FErrorCorreoNotificado = false;
    FTimerMemoryStatusActivo = FTipo == TTipoPrograma::Servicio;

    FCodigoAplicacion = "QSYN";
    ColorAplicacion::SetCodigoAplicacion(FCodigoAplicacion);
    FNombreServicio = "ShopBridge Server";

    FCarpetaPrograma = os::ProgramFolder();

    const os::FileVersionInfo& propia = os::OwnVersionInfo();
    FVersionPrograma = std::make_unique<TVersion>(propia.productVersion[0], propia.productVersion[1],
                                                  propia.productVersion[2], propia.productVersion[3]);

    FVersionERP = std::make_unique<TVersion>(0, 0, 0, 0);
    if (auto erp = os::ReadFileVersionInfo(FCarpetaPrograma + kEjecutableERP)) {
        FCodigoERP = rtl::UpperCase(rtl::FirstUtf8Chars(erp->ProductName(), 4));
        FNombreERP = erp->FileDescription();
        FVersionERP->FMayor = erp->productVersion[0];
        FVersionERP->FMenor = erp->productVersion[1];
        FVersionERP->FRelease = erp->productVersion[2];
        FVersionERP->FCompilacion = 0;
    }

    TVistaPaths& paths = TVistaPaths::GetInstancia();
    paths.SetSubcarpeta("\\Varnelia\\" + FNombreERP);
    FRutaDatos = paths.GetCommonAppData() + paths.GetSubcarpeta();

    FCarpetaLog = FRutaDatos + "/Log";
    // The log is opened before the service's checks because they ask it for its opening errors.
    FEscritorLog->Abrir(FCarpetaLog, FCodigoAplicacion);
    FRutaLog = FEscritorLog->RutaLog();
    FRutaLogUsuario = FEscritorLog->RutaLogUsuario();
    if (FTipo == TTipoPrograma::Servicio) ComprobarDatosServicio();
    // The reporter is installed only once the checks have passed, and only in the service. The
    // flag tells Deshacer that there is something to withdraw.
    if (FTipo == TTipoPrograma::Servicio) {
        rtl::SetReporter(FReporterLog.get());
        FReporterInstalado = true;
    }

    FCarpetaTemp = FRutaDatos + "/Temp";
    if (!os::FolderExists(FCarpetaTemp)) os::CreateFolder(FCarpetaTemp);
    FRutaCorreoPendiente = FCarpetaTemp + "/temp_ps_mail.eml";

    FRutaIni = FRutaDatos + "/ShopBridge.ini";
    FRutaIniConfig = FRutaDatos + "/ShopBridge_Config.ini";
    FRutaClave = FRutaDatos + "/ShopBridge.key";
    {
        std::lock_guard<std::mutex> lock(FMutexIni);
        FIni = std::make_shared<rtl::IniFile>(FRutaIni);
    }
    // A missing key is never replaced while the settings hold values
    // protected under it.
    FProtector = std::make_unique<rtl::ValueProtector>(
        FRutaClave, [this] { return rtl::ValueProtector::HoldsProtectedValues(*Ini()); });

    // This copy of the pointer keeps the same settings object alive for the whole creation, even
    // if AbrirIni puts another in its place.
    auto ini = Ini();
    constexpr auto D = TLectorAjuste::Datos;
    FIpServidor = TablaAjustes::LeerTexto(*ini, "PrestaShop", "IpServidor", D);
    FIpEmpresa = TablaAjustes::LeerTexto(*ini, "PrestaShop", "IpEmpresa", D);
    FPuertoServidor = TablaAjustes::LeerEntero(*ini, "PrestaShop", "PuertoServidor", D);
    FPuertoEmpresa = TablaAjustes::LeerEntero(*ini, "PrestaShop", "PuertoEmpresa", D);
    FUserAgent = rtl::Utf8ToWin1252(TablaAjustes::LeerTexto(*ini, "PrestaShop", "UserAgent", D));

    FRutaIniERP = FRutaDatos + "/" + FCodigoERP + ".ini";

    // The setting is kept multiplied by 1000 and replaces the value assigned at the start of this
    // method; a setting of 500 gives 500000.
    FMemoriaMaxima = TablaAjustes::LeerEntero(*ini, "DataSnap Server", "MaxMem", D) * 1000;

    // A failure while assigning either protocol is logged and the start goes on, since neither is
    // needed to open the databases.
    try {
        AsignarProtocoloSSL(TablaAjustes::LeerEntero(*ini, "PrestaShop", "ProtocoloSSL", D));
    } catch (const std::exception& e) {
        EscribirLog(0, false, "Sistema", "-", std::string("Error al asignar protocolo SSL: ") + e.what());
    }
    try {
        // The default (0, SSL 2) is mapped as any old value, but only a value
        // written in the settings is worth a warning at every start.
        AsignarProtocoloSSLMail(TablaAjustes::LeerEntero(*ini, "Email avisos", "Version SSL", D),
                                ini->ValueExists("Email avisos", "Version SSL"));
    } catch (const std::exception& e) {
        EscribirLog(0, false, "Sistema", "-", std::string("Error al asignar protocolo SSL del e-mail: ") + e.what());
    }

    // It must exist before AbrirBDSistema, which asks it for the folder of the system database and
    // hands it the two stores.
    FConfigAlmacen = std::make_unique<TConfigAlmacen>(FRutaIniERP);

    AbrirBDSistema();

    // With no ERP database configured, neither the opening nor the hook runs. With one configured,
    // the hook is called even if the opening failed and learns the result from its second
    // argument.
    if (!ini->ReadString("PrestaShop", "BD Quilto ERP", "").empty()) {
        const bool abierta = AbrirAlmacenDB();
        if (abierta) {
            LeerNDecimales();
            // The company store lives on the ERP database itself: without the
            // system database it is attached here, so that the ERP's own
            // settings (VAT in prices, rounding) are still loaded.
            if (!FConfigAlmacen->AlmacenEmpresa()) FConfigAlmacen->SetAlmacenEmpresa(&DBStorage);
            FConfigAlmacen->LeerConfiguracion();
        }
        if (FAmpliaciones.TrasAbrirAlmacenDB) FAmpliaciones.TrasAbrirAlmacenDB(*this, abierta);
    }
}

void TPrestaShopServerData::ComprobarDatosServicio() const {
    const std::string datos = TVistaPaths::GetInstancia().GetCommonAppData() + "/Varnelia";
    const auto no = [&](const std::string& que, const std::string& ruta, int error) {
        throw TDatosInaccesibles::Para(que, ruta, error, datos);
    };
    // AT_EACCESS checks the rights of the effective user, the one that file operations run with,
    // instead of the real user. On a folder, X_OK is the right to reach the files inside it.
    if (::faccessat(AT_FDCWD, FRutaDatos.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        no("su carpeta de datos", FRutaDatos, errno);
    // Both logs are checked before the lock folder, because the last check writes its reason to
    // the log as well as throwing it.
    if (const int error = FEscritorLog->ErrorLog()) throw TDatosInaccesibles::ParaRegistro(FRutaLog, error, datos);
    if (const int error = FEscritorLog->ErrorLogUsuario())
        throw TDatosInaccesibles::ParaRegistro(FRutaLogUsuario, error, datos);
    // Without its lock folder the engine would open the databases for this
    // process alone, and the start would retry for ever against the
    // desktop programs that hold them. The log works: the reason goes there
    // too.
    if (const auto bloqueos = TMotorInstalado::BloqueosCerrados()) {
        const TDatosInaccesibles e = TDatosInaccesibles::Para("la carpeta de bloqueos del motor de base de datos",
                                                              bloqueos->carpeta, bloqueos->error, datos);
        FEscritorLog->EscribirLog(0, true, "Sistema", "-", e.what());
        throw e;
    }
}

// --- business context ----------------------------------------------------------

int TPrestaShopServerData::NDecimales() const {
    // A negative count stands for one that has not been read, and is answered as 2 decimals.
    // LeerNDecimales stores the real count.
    const int n = FNDecimalesContexto.load();
    return n < 0 ? 2 : n;
}

std::string TPrestaShopServerData::LeerAjuste(const std::string& seccion, const std::string& clave,
                                              const std::string& defecto) const {
    return Ini()->ReadString(seccion, clave, defecto);
}

// --- settings file ---------------------------------------------------------------

std::shared_ptr<rtl::IniFile> TPrestaShopServerData::Ini() const {
    // The caller gets its own share of the settings object, taken under the mutex. It can go on
    // using it after AbrirIni has installed a new one, and the old object is freed when its last
    // holder lets go.
    std::lock_guard<std::mutex> lock(FMutexIni);
    return FIni;
}

// The file is loaded before the mutex is taken, so other threads wait only for the swap of the
// pointer.
void TPrestaShopServerData::AbrirIni() {
    TVistaPaths& paths = TVistaPaths::GetInstancia();
    paths.SetSubcarpeta("\\Varnelia\\" + FNombreERP);
    auto nuevo = std::make_shared<rtl::IniFile>(paths.GetCommonAppData() + paths.GetSubcarpeta() + "/ShopBridge.ini");
    std::lock_guard<std::mutex> lock(FMutexIni);
    FIni = std::move(nuevo);
}

// Answers the plain value of a stored credential. One that cannot be unprotected is logged and
// comes back as an empty text instead of an exception, so callers such as PrepararConexion go on
// with it. If only the protected rewriting fails, the value that was read is still returned and
// the next reading tries again.
std::string TPrestaShopServerData::LeerCredencial(const std::string& seccion, const std::string& clave,
                                                  rtl::ValueProtector::Legacy antiguo) {
    const std::string guardado = Ini()->ReadString(seccion, clave, "");
    try {
        std::string valor = FProtector->Unprotect(guardado, antiguo);
        // A value written by an earlier version (plain, or UU-encoded) is
        // stored again protected at its first reading. One that did not
        // decode stays as it is: rewriting it would keep a wrong password.
        const bool noDecodificado = antiguo == rtl::ValueProtector::Legacy::UUEncoded && valor == guardado;
        if (!guardado.empty() && !rtl::ValueProtector::IsProtected(guardado) && !noDecodificado) {
            try {
                Ini()->WriteString(seccion, clave, FProtector->Protect(valor));
            } catch (const std::exception& e) {
                EscribirLog(1, false, "Sistema", "-",
                            "No se ha podido guardar protegido el valor \"" + clave + "\" de la sección \"" + seccion +
                                "\": " + e.what());
            }
        }
        return valor;
    } catch (const std::exception& e) {
        EscribirLog(0, false, "Sistema", "-",
                    "No se puede leer el valor protegido \"" + clave + "\" de la sección \"" + seccion + "\": " + e.what());
        return {};
    }
}

// The failure is shown to the user and then thrown again, so that the caller does not take the
// credential as saved.
void TPrestaShopServerData::EscribirCredencial(const std::string& seccion, const std::string& clave,
                                               const std::string& valor) {
    try {
        Ini()->WriteString(seccion, clave, FProtector->Protect(valor));
    } catch (const std::exception& e) {
        EscribirLogUsuario(0, "Sistema", "-",
                           "No se puede guardar el valor protegido \"" + clave + "\" de la sección \"" + seccion +
                               "\": " + e.what());
        throw;
    }
}

os::PathMap TPrestaShopServerData::MapaRutas() const {
    os::PathMap mapa;
    // The map is built from the settings on every call, so a changed entry takes effect the next
    // time a connection is prepared.
    for (const auto& [de, a] : Ini()->ReadSectionValues(kSeccionMapaRutas)) mapa.Add(de, a);
    return mapa;
}

// --- databases ---------------------------------------------------------------------

void TPrestaShopServerData::PrepararConexion(db::Database& bd, const std::string& direccion) {
    // Only sets the address, user and password; the caller opens the database afterwards. The
    // address goes through the path map first, so the name kept in the database object may differ
    // from the configured one.
    bd.SetDatabaseName(MapaRutas().MapDatabaseAddress(direccion));
    bd.SetUser(Ini()->ReadString("PrestaShop", kClaveUsuarioBD, "SYSDBA"));
    bd.SetPassword(LeerCredencial("PrestaShop", kClavePasswordBD));
}

std::string TPrestaShopServerData::ServidorEmpresa() const {
    return (FIpEmpresa != "0.0.0.0" ? FIpEmpresa : "127.0.0.1") + "/" + rtl::IntToStr(FPuertoEmpresa);
}

// Any earlier connection is closed first, so this also serves to reopen with changed settings. The
// hook runs inside the try: a database error in it closes the connection again and counts as a
// failed opening. Exceptions of other types are not caught and reach the caller.
bool TPrestaShopServerData::AbrirAlmacenDB() {
    const std::string ruta = Ini()->ReadString("PrestaShop", "BD Quilto ERP", "");
    try {
        AlmacenDB.Close();
        PrepararConexion(AlmacenDB, ServidorEmpresa() + ":" + ruta);
        AlmacenDB.Open();
        if (FAmpliaciones.AlAbrirAlmacenDB) FAmpliaciones.AlAbrirAlmacenDB(*this);
        return true;
    } catch (const db::Error& e) {
        try {
            AlmacenDB.Close();
        } catch (const db::Error&) {
        }
        // The system's words first, the engine's (English) after them.
        const char* motivo = e.FileMissing() ? "no existe el fichero de la base de datos del ERP"
                                             : "no se puede abrir la base de datos del ERP";
        EscribirLogUsuario(0, "Sistema", "-",
                           std::string("Error abriendo BD: ") + motivo + ". El motor de la base de datos dice: " +
                               e.Message() + PorQueNoSeComparte(AlmacenDB));
        return false;
    }
}

void TPrestaShopServerData::SoltarBases() {
    // Transactions still active are rolled back before the connections are rested, so uncommitted
    // work is lost. Each has its own try, so that a failure in one does not keep the others from
    // being ended.
    for (db::Transaction* tr : {&TranSIS, &TranPed, &TranArt, &TranCfgBD, &TranSISBD}) {
        try {
            if (tr->InTransaction()) tr->Rollback();
        } catch (const std::exception&) {
            // the attachment was lost: the next use attaches again
        }
    }
    AlmacenDB.Rest();
    BDSISTEMA.Rest();
}

std::string TPrestaShopServerData::RutaBDSistema(const std::string& carpeta) { return Unir(carpeta, kFicheroSistema); }

// Both the ERP database and the system database's folder must be unset. While FConfigAlmacen does
// not exist yet the answer is false.
bool TPrestaShopServerData::SinConfiguracion() {
    return Ini()->ReadString("PrestaShop", "BD Quilto ERP", "").empty() && FConfigAlmacen &&
           FConfigAlmacen->GetRutaBD().empty();
}

void TPrestaShopServerData::AbrirBDSistema() {
    const std::string fichero = kFicheroSistema;
    FIpServidor = Ini()->ReadString("PrestaShop", "IpServidor", "127.0.0.1");
    // A desktop program that has not been configured yet leaves the system database closed and
    // logs no error; the service goes on and tries to open it.
    if (FTipo == TTipoPrograma::Escritorio && SinConfiguracion()) {
        if (BDSISTEMA.Connected()) BDSISTEMA.Close();
        BDSISTEMA.SetDatabaseName("");
        return;
    }
    try {
        if (BDSISTEMA.Connected()) BDSISTEMA.Close();
        const bool local = FIpServidor == "0.0.0.0" || FIpServidor.empty() || FIpServidor == "127.0.0.1";
        const std::string servidor = local ? "127.0.0.1" : FIpServidor;
        const std::string carpeta = FConfigAlmacen->GetRutaBD();
        PrepararConexion(BDSISTEMA, servidor + "/" + rtl::IntToStr(FPuertoServidor) + ":" + RutaBDSistema(carpeta));
        BDSISTEMA.Open();
        // The stores are handed over only after a successful opening. When it fails, Crear can
        // still attach the company store, which lives on the ERP database.
        FConfigAlmacen->SetAlmacenEmpresa(&DBStorage);
        FConfigAlmacen->SetAlmacenInstalacion(&APPStorage);
    } catch (const db::Error& e) {
        // This must come before the name is cleared, because PorQueNoSeComparte decides by the
        // database name and answers nothing for an empty one.
        const std::string motivo = PorQueNoSeComparte(BDSISTEMA);
        BDSISTEMA.SetDatabaseName("");
        std::string mensaje = "Error abriendo BD de sistema: ";
        // A file another engine holds locked fails with the same code as a
        // missing one: only the system's own "no such file" says it is not there.
        if (e.FileMissing())
            mensaje += "No existe la base de datos de sistema";
        else
            mensaje += "BDSistema: " + fichero + ";\nErrorCode: " + std::to_string(e.Code()) + ";\nError: " + e.Message();
        EscribirLog(0, true, "Sistema", "-", mensaje + motivo);
    }
}

// Keeps the count twice: in FNDecimales and in FNDecimalesContexto, the copy that NDecimales
// answers from. Without a configured ERP database, or without the row in CONFIG, the count is 2.
// The query needs AlmacenDB open, so Crear calls this only after a successful opening.
void TPrestaShopServerData::LeerNDecimales() {
    if (Ini()->ReadString("PrestaShop", "BD Quilto ERP", "").empty()) {
        FNDecimales = 2;
        FNDecimalesContexto = FNDecimales;
        return;
    }
    QueryShopBridge.Close();
    QueryShopBridge.SQL().Clear();
    QueryShopBridge.SQL().Add("SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :OPTIONNAME");
    QueryShopBridge.ParamByName("OPTIONNAME").SetString("NDecimales");
    QueryShopBridge.Open();
    FNDecimales = QueryShopBridge.IsEmpty() ? 2 : rtl::StrToInt(QueryShopBridge.Fields(0).AsString());
    FNDecimalesContexto = FNDecimales;
}

// --- log -------------------------------------------------------------------------------

void TPrestaShopServerData::EscribirLog(uint8_t nivel, bool alUsuario, const std::string& usuario,
                                        const std::string& bbdd, const std::string& mensaje) noexcept {
    FEscritorLog->EscribirLog(nivel, alUsuario, usuario, bbdd, SinClavesTienda(mensaje));
}

std::string TPrestaShopServerData::SinClavesTienda(const std::string& mensaje) noexcept {
    try {
        const auto ini = Ini();
        if (!ini) return mensaje;
        // The values are compared as they are stored, still protected, so the keys are unprotected
        // again only after one of the four has changed and not for every log record.
        const std::array<std::string, 4> guardadas = {
            ini->ReadString("PrestaShop", "Webservice API Key", ""), ini->ReadString("Woocommerce", "Client secret", ""),
            ini->ReadString("Woocommerce", "User Wordpress", ""), ini->ReadString("Woocommerce", "Pass Wordpress", "")};
        // Held until the message has been cleaned, because another thread's record could replace
        // FClavesLog while it is being used.
        std::lock_guard<std::mutex> lock(FMutexClavesLog);
        if (!FClavesLog || guardadas != FGuardadasLog) {
            // Read without LeerCredencial: it logs what it cannot read, and
            // rewrites earlier plain values, neither of which a log record
            // may start.
            auto leer = [this](const std::string& guardada) {
                // A value that cannot be unprotected counts as empty, so that the other
                // credentials are still removed from the message.
                try {
                    return FProtector->Unprotect(guardada);
                } catch (const std::exception&) {
                    return std::string();
                }
            };
            FClavesLog = TextoRespuesta::Claves(leer(guardadas[0]), leer(guardadas[1]), guardadas[2], leer(guardadas[3]));
            FGuardadasLog = guardadas;
        }
        return TextoRespuesta::SinClaves(mensaje, *FClavesLog);
    } catch (...) {
        // Without the stored values, at least what a label or an address
        // shows as a credential goes; a record that cannot be cleaned at
        // all is not written in the clear.
        try {
            return TextoRespuesta::SinClaves(mensaje, {});
        } catch (...) {
            return std::string();
        }
    }
}

void TPrestaShopServerData::EscribirLogUsuario(uint8_t nivel, const std::string& usuario, const std::string& bbdd,
                                               const std::string& mensaje) noexcept {
    // Each ", " of the message becomes a space, so "uno, dos" is logged as "uno dos". The
    // replacement allocates memory and may throw; in a noexcept method that would end the program,
    // so the record is dropped instead.
    try {
        EscribirLog(nivel, true, usuario, bbdd, Reemplazar(mensaje, ", ", " "));
    } catch (...) {
    }
}

// --- service --------------------------------------------------------------------------

int TPrestaShopServerData::ObtenerEstadoServicio() noexcept {
    // Any failure to ask the service manager is answered as 0, because no exception may leave this
    // method.
    try {
        return static_cast<int>(os::CreateServiceManager()->QueryState(kServicio));
    } catch (...) {
        return 0;
    }
}

std::string TPrestaShopServerData::ObtenerVersionServicio() noexcept {
    try {
        std::string ruta = os::CreateServiceManager()->ExecutablePath(kServicio);
        // A service's executable path may be stored in quotes, which are not part of the file's
        // name and have to go before the file is looked up.
        ruta = Reemplazar(ruta, "\"", "");
        auto info = os::ReadFileVersionInfo(ruta);
        if (!info || !info->hasFixedInfo) return {};
        return os::VersionText(info->fileVersion);
    } catch (...) {
        return {};
    }
}

// --- TLS ----------------------------------------------------------------------------------

bool TPrestaShopServerData::MetodoObsoleto(TMetodoSSL metodo) {
    // SSLv23 is left out because, in spite of its name, it negotiates the version with the server
    // instead of fixing an old one.
    return metodo == TMetodoSSL::SSLv2 || metodo == TMetodoSSL::SSLv3 || metodo == TMetodoSSL::TLSv1 ||
           metodo == TMetodoSSL::TLSv1_1;
}

const char* TPrestaShopServerData::NombreMetodo(TMetodoSSL metodo) {
    // There is no default case, so a compiler can warn when a new method has no name here.
    switch (metodo) {
        case TMetodoSSL::SinCambio: return "por defecto";
        case TMetodoSSL::SSLv2: return "SSLv2";
        case TMetodoSSL::SSLv23: return "SSLv23";
        case TMetodoSSL::SSLv3: return "SSLv3";
        case TMetodoSSL::TLSv1: return "TLS 1.0";
        case TMetodoSSL::TLSv1_1: return "TLS 1.1";
        case TMetodoSSL::TLSv1_2: return "TLS 1.2";
    }
    return "";
}

// An obsolete method is still stored as configured; besides storing it, this method only logs the
// warning.
void TPrestaShopServerData::AsignarProtocoloSSL(int protocoloSSL) {
    const TMetodoSSL metodo = MetodoDeProtocoloSSL(protocoloSSL);
    if (metodo == TMetodoSSL::SinCambio) return;
    FMetodoSSL = metodo;
    if (MetodoObsoleto(metodo))
        EscribirLog(1, false, "Sistema", "-",
                    std::string("El protocolo ") + NombreMetodo(metodo) +
                        " de \"ProtocoloSSL\" ya no es seguro: se usará TLS 1.2 como versión mínima");
}

// The mail setting counts from 0 where MetodoDeProtocoloSSL counts from 1: 0 becomes 1 (SSLv2) and
// 5 becomes 6 (TLS 1.2). The range is checked before adding, so that the largest int cannot
// overflow.
void TPrestaShopServerData::AsignarProtocoloSSLMail(int versionSSL, bool avisar) {
    const TMetodoSSL metodo = versionSSL >= 0 && versionSSL <= 5 ? MetodoDeProtocoloSSL(versionSSL + 1)
                                                                 : TMetodoSSL::SinCambio;
    if (metodo == TMetodoSSL::SinCambio) return;
    FMetodoSSLMail = metodo;
    if (avisar && MetodoObsoleto(metodo))
        EscribirLog(1, false, "Sistema", "-",
                    std::string("El protocolo ") + NombreMetodo(metodo) +
                        " de \"Version SSL\" ya no es seguro: se usará TLS 1.2 como versión mínima");
}
