// The single-order call's session: the ERP's INI files in the all-users
// company folder, the ERP's system database found through them, and the ERP
// database with the store settings, on embedded databases reached through
// the data module's path map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <filesystem>

#include "service/ShopBridgeSessionData.h"
#include "shopdata/VistaPaths.h"
#include "tests/service/IniSesion.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/BaseRetenida.h"
#include "tests/support/ErpDatabase.h"

using avisos::TEntorno;
using avisos::TRegistro;

namespace {

namespace fs = std::filesystem;

// A data module of the service on an ERP database and a system database;
// `mapa`: further lines of its path map.
struct BancoSesion {
    explicit BancoSesion(const std::string& mapa = "") {
        env = std::make_unique<TEntorno>(instalacion::IniConBases(erp.Path(), sistema.carpeta) + mapa,
                                         TTipoPrograma::Servicio);
        env->Marcar();
    }
    std::string Valor(const std::string& seccion, const std::string& clave) {
        return rtl::IniFile(inisesion::RutaIniERP()).ReadString(seccion, clave, "(ausente)");
    }

    testsupport::TestDatabase erp;
    instalacion::TBDSistema sistema;
    std::unique_ptr<TEntorno> env;
};

// The folder of the ERP's databases that the session uses on a machine
// without any.
std::string CarpetaDatos() { return inisesion::CarpetaEmpresa() + "/Data"; }

}  // namespace

TEST(ShopBridgeSessionData, FindsTheSystemDatabaseThroughTheErpIni) {
    instalacion::TBDSistema sistema;
    const std::string carpeta = sistema.carpeta;
    struct Caso {
        std::string nombre;
        std::string iniERP;
        std::string conexiones;
        std::string mapa;  // path-map lines of the data module's settings
        std::string ipServidor, rutaBD, rutaBDAlmacen;
    } casos[] = {
        {"IPServidor 0.0.0.0: a path on this machine", inisesion::SistemaLocal(carpeta) +
             "[General]\nRutaBDAlmacen=C:\\Q\\EMPRESA.GDB\n", "", "", "0.0.0.0", carpeta, "C:\\Q\\EMPRESA.GDB"},
        // No list of connections: the company database's server and folder;
        // the folder keeps its "\" and the file name gets another one.
        {"no IPServidor, no list", "[General]\nIPServidorBD=10.0.0.5\nRutaBDAlmacen=D:\\Datos\\EMPRESA.GDB\n", "",
         "10.0.0.5:D:\\Datos\\=" + carpeta + "\n", "10.0.0.5", "D:\\Datos\\", "D:\\Datos\\EMPRESA.GDB"},
        {"no IPServidor, the listed default connection",
         "[DATOS]\nC1=\"Central,10.9.9.9,X:\\CENTRAL.GDB\"\nC2=\"Tienda,0.0.0.0," + carpeta + "/EMPRESA.FDB\"\n",
         "[DATOS]\nConexionDefecto=1\n", "", "0.0.0.0", carpeta + "/", ""},
        // A machine without the ERP's INI: the company folder's "Data".
        {"no ERP INI", "", "", "127.0.0.1:" + CarpetaDatos() + "=" + carpeta + "\n", "127.0.0.1", CarpetaDatos(),
         CarpetaDatos() + "/QUILTO.GDB"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        BancoSesion b(c.mapa);
        inisesion::Escribir(c.iniERP, c.conexiones);
        TShopBridgeSessionData s(*b.env->dm);
        EXPECT_EQ(s.RutaIniERP(), inisesion::RutaIniERP());
        EXPECT_EQ(s.RutaIniConexiones(), inisesion::RutaConexiones());
        EXPECT_EQ(b.Valor("Sistema", "IPServidor"), c.ipServidor);
        EXPECT_EQ(b.Valor("Sistema", "RutaBD"), c.rutaBD);
        if (!c.rutaBDAlmacen.empty()) {
            EXPECT_EQ(b.Valor("General", "RutaBDAlmacen"), c.rutaBDAlmacen);
        }
        EXPECT_TRUE(s.BDSISTEMA.Connected());
        EXPECT_EQ(s.FConfigAlmacen->AlmacenEmpresa(), &s.DBStorage);
        EXPECT_EQ(s.FConfigAlmacen->AlmacenInstalacion(), &s.APPStorage);
        EXPECT_TRUE(b.env->Nuevos().empty());
        EXPECT_NE(s.FUsuario, nullptr);
    }
    EXPECT_TRUE(fs::is_directory(CarpetaDatos()));
}

// The company folder, its "Data" folder and the ERP's INI file that a first
// call makes lie in the data folder, which the service shares with the
// administrators' group: they are made as the rest of it (folders 2770,
// files 0660), whatever the service's umask.
TEST(ShopBridgeSessionData, WhatTheFirstCallMakesInTheDataFolderIsTheGroups) {
    instalacion::TBDSistema sistema;
    BancoSesion b("127.0.0.1:" + CarpetaDatos() + "=" + sistema.carpeta + "\n");
    fs::remove_all(inisesion::CarpetaEmpresa());
    inisesion::Escribir("", "");
    const std::string datos = fs::path(inisesion::CarpetaEmpresa()).parent_path().string();
    ASSERT_EQ(::chmod(datos.c_str(), 02770), 0);
    const mode_t umaskAnterior = ::umask(022);
    {
        TShopBridgeSessionData s(*b.env->dm);
        EXPECT_TRUE(s.BDSISTEMA.Connected());
    }
    ::umask(umaskAnterior);
    auto modo = [](const std::string& ruta) {
        struct stat st {};
        return ::stat(ruta.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(modo(inisesion::CarpetaEmpresa()), 02770u);
    EXPECT_EQ(modo(CarpetaDatos()), 02770u);
    EXPECT_EQ(modo(inisesion::RutaIniERP()), 0660u);
    EXPECT_EQ(b.Valor("General", "RutaBDAlmacen"), CarpetaDatos() + "/QUILTO.GDB");
}

TEST(ShopBridgeSessionData, ASystemDatabaseThatDoesNotOpenIsLoggedAndTheSessionGoesOn) {
    const std::string vacia = testsupport::NewTempPath("-vacia");
    fs::create_directories(vacia);
    const std::string rota = testsupport::NewTempPath("-rota");
    std::string basura;
    while (basura.size() < 65536) basura += "esto no es una base de datos, ni lo era\n";
    instalacion::Escribir(rota + "/QUILTOERP.SISTEMA.FDB", basura);
    // A sound system database another engine holds: not missing either.
    const std::string retenidaEn = testsupport::NewTempPath("-retenida");
    fs::create_directories(retenidaEn);
    fs::copy_file(testsupport::ErpTemplatePath(), retenidaEn + "/QUILTOERP.SISTEMA.FDB");
    testsupport::TBaseRetenida retenida(retenidaEn + "/QUILTOERP.SISTEMA.FDB");
    ASSERT_TRUE(retenida.Retenida()) << retenida.Salida();
    struct Caso {
        std::string carpeta;
        std::string mensaje;  // the log line begins with it
    } casos[] = {
        {vacia, "No existe la base de datos de sistema   Ejecute Quilto ERP para recrearla."},
        {rota, std::string(TShopBridgeSessionData::kNoAbreSistema) + ": "},
        {retenidaEn, std::string(TShopBridgeSessionData::kNoAbreSistema) + ": "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.carpeta);
        BancoSesion b;
        b.erp.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'NDecimales', '4')");
        inisesion::Escribir(inisesion::SistemaLocal(c.carpeta));
        TShopBridgeSessionData s(*b.env->dm);
        EXPECT_FALSE(s.BDSISTEMA.Connected());
        EXPECT_EQ(s.FConfigAlmacen->AlmacenEmpresa(), nullptr);
        for (const auto& registros : {b.env->Nuevos(), b.env->NuevosUsuario()}) {
            ASSERT_EQ(registros.size(), 1u);
            EXPECT_EQ(registros[0].nivel, 0);
            EXPECT_EQ(registros[0].usuario, "Sistema");
            EXPECT_EQ(registros[0].mensaje.rfind(c.mensaje, 0), 0u) << registros[0].mensaje;
            // The engine's message follows the second one.
            if (c.mensaje.back() == ' ') {
                EXPECT_GT(registros[0].mensaje.size(), c.mensaje.size() + 5);
            }
            EXPECT_EQ(registros[0].mensaje.find(','), std::string::npos);
        }
        // The ERP database still opens; the store settings keep their defaults.
        EXPECT_TRUE(s.AbrirBaseDatos(b.env->dm->ServidorEmpresa(), "C:\\QuiltoERP\\Datos\\EMPRESA.FDB", ""));
        EXPECT_EQ(s.FConfigAlmacen->FNDecimales, 0);
    }
}

TEST(ShopBridgeSessionData, AnUnusableDefaultConnectionEndsTheConstruction) {
    BancoSesion b;
    inisesion::Escribir("[DATOS]\nC1=\"Central,10.0.0.5,D:\\E.GDB\"\n", "[DATOS]\nConexionDefecto=1\n");
    EXPECT_THROW(TShopBridgeSessionData s(*b.env->dm), rtl::Exception);
    inisesion::Escribir("[DATOS]\nC1=\"Central,10.0.0.5\"\n");
    EXPECT_THROW(TShopBridgeSessionData s(*b.env->dm), rtl::Exception);
    EXPECT_EQ(b.Valor("Sistema", "IPServidor"), "(ausente)");
}

TEST(ShopBridgeSessionData, OpensTheErpDatabaseAndLoadsTheStoreSettings) {
    BancoSesion b;
    b.erp.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'NDecimales', '4')");
    inisesion::Escribir(inisesion::SistemaLocal(b.sistema.carpeta));
    TShopBridgeSessionData s(*b.env->dm);

    // At the data module's address: the database the jobs use.
    ASSERT_TRUE(s.AbrirBaseDatos(b.env->dm->ServidorEmpresa(), "C:\\QuiltoERP\\Datos\\EMPRESA.FDB", ""));
    EXPECT_EQ(s.AlmacenDB.DatabaseName(), b.env->dm->AlmacenDB.DatabaseName());
    EXPECT_EQ(s.FConfigAlmacen->FNDecimales, 4);
    s.IBQuery.SQL().Add("SELECT COUNT(*) FROM CONFIG");
    s.IBQuery.Open();
    EXPECT_EQ(s.IBQuery.Fields(0).AsInteger(), 1);
    s.IBQuery.Close();
    EXPECT_EQ(s.FConfigAlmacen->RutaIniPrograma(), inisesion::CarpetaEmpresa() + "/QORM.ini");
    EXPECT_EQ(s.FConfigAlmacen->RutaIniProgramaUsuario(),
              instalacion::Raiz() + "/home/.local/share/Varnelia/Quilto ERP/QORM.ini");

    // "0.0.0.0": the path on this machine.
    ASSERT_TRUE(s.AbrirBaseDatos("0.0.0.0", b.erp.Path(), "T"));
    EXPECT_EQ(s.AlmacenDB.DatabaseName(), b.erp.Path());
    EXPECT_EQ(s.FConfigAlmacen->RutaIniPrograma(), inisesion::CarpetaEmpresa() + "/TQORM.ini");
    EXPECT_TRUE(b.env->Nuevos().empty());

    // A database that does not open: both logs, the connection closed.
    EXPECT_FALSE(s.AbrirBaseDatos("0.0.0.0", testsupport::NewTempPath("/NO.FDB"), ""));
    EXPECT_FALSE(s.AlmacenDB.Connected());
    for (const auto& registros : {b.env->Nuevos(), b.env->NuevosUsuario()}) {
        ASSERT_EQ(registros.size(), 1u);
        EXPECT_EQ(registros[0].nivel, 0);
        EXPECT_EQ(registros[0].mensaje.rfind("Error abriendo BD: ", 0), 0u) << registros[0].mensaje;
        EXPECT_EQ(registros[0].mensaje.find(','), std::string::npos);
    }
}

TEST(ShopBridgeSessionData, ChangesNothingProcessWide) {
    BancoSesion b;
    inisesion::Escribir(inisesion::SistemaLocal(b.sistema.carpeta));
    const std::string subcarpeta = TVistaPaths::GetInstancia().GetSubcarpeta();
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    {
        TShopBridgeSessionData s(*b.env->dm);
        s.AbrirBaseDatos(b.env->dm->ServidorEmpresa(), "C:\\QuiltoERP\\Datos\\EMPRESA.FDB", "");
    }
    EXPECT_EQ(subcarpeta, "/Varnelia/" + b.env->inst.nombreERP);
    EXPECT_EQ(TVistaPaths::GetInstancia().GetSubcarpeta(), subcarpeta);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}
