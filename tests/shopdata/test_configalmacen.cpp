/*
 * Pins down how the warehouse settings object gathers its values from two sources: a store of rows
 * addressed as "Section\Name" and the ERP's INI file. The store cases run both on a map in memory,
 * which shows what was asked of it, and on a CONFIG table, which adds transactions, NULL and
 * database errors. A load copies rows into the object's fields and falls back to a default where a
 * row is missing; for some settings that default is the field's present value, so the order of
 * loads matters. The INI cases cover the database folder, the ePadInk switch, the server addresses
 * and the choice of the default connection, whose index comes from a second INI.
 */
#include <gtest/gtest.h>

#include <map>

#include "business/masterdata/ConfigAlmacen.h"
#include "shopdata/ConfigBD.h"
#include "tests/shopdata/Instalacion.h"

using testsupport::TestDatabase;

namespace {

// A store held in memory, counting its reads.
class TAlmacenMemoria : public TAlmacenConfig {
public:
    // Joins section and name with the same "\" the tests use in their keys, so a map key reads
    // like the path given to ReadString. A name without a section is therefore found under a key
    // that starts with "\". The read is counted before the search, so a miss counts too; nullopt
    // is what makes the inherited readers answer their default.
    std::optional<std::string> LeerValor(const std::string& seccion, const std::string& nombre) override {
        ++lecturas;
        auto it = valores.find(seccion + "\\" + nombre);
        if (it == valores.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> valores;
    int lecturas = 0;
};

// Writes the text to a new temporary file and returns its path, which the caller keeps when it
// needs to rewrite or reopen the file. It serves for the connections INI as well as for the ERP's.
std::string IniERP(const std::string& texto) {
    const std::string ruta = testsupport::NewTempPath(".ini");
    instalacion::Escribir(ruta, texto);
    return ruta;
}

// The values set by the constructor are not the readers' defaults: decimals start at 0 but read as
// 2. Code that uses the fields before a load sees the first set.
TEST(ConfigAlmacen, ConstructionDefaultsAndSearchModes) {
    TConfigAlmacen c(testsupport::NewTempPath(".ini"));
    EXPECT_EQ(c.FNDecimales, 0);
    EXPECT_FALSE(c.FAjustarDecimalesVentas);
    EXPECT_TRUE(c.FIvaIncPrecios);
    EXPECT_FALSE(c.FRecIncPrecios);
    EXPECT_EQ(c.AlmacenEmpresa(), nullptr);
    EXPECT_EQ(c.FModosBusqueda, (std::vector<std::string>{"\"por Código\",COD", "\"por Descripción\",DES",
                                                          "\"por Código de Barras\",BAR",
                                                          "\"por Referencia de Proveedor\",PRO"}));
    // Without a store every reader gives its default.
    EXPECT_EQ(c.LeerNDecimales(), 2);
    // LeerConfiguracion answers false without a store, yet the field holds the default 2
    // afterwards. A false result therefore does not mean that the fields were left as constructed.
    EXPECT_TRUE(c.LeerAjustarDecimalesCompras());
    EXPECT_TRUE(c.LeerStockNegPropDinManual());
    EXPECT_FALSE(c.LeerConfiguracion());
    EXPECT_EQ(c.FNDecimales, 2);
}

// An empty CONFIG table gives the same false as having no store. Here the fields are checked after
// the load: FAjustarDecimalesVentas, false at construction, is now true.
TEST(ConfigAlmacen, NoRowsAtAll) {
    TestDatabase erp;
    db::Transaction tr(erp.Db());
    TConfigBD store(erp.Db(), tr);
    TConfigAlmacen c(testsupport::NewTempPath(".ini"), &store);
    EXPECT_FALSE(c.LeerConfiguracion());
    EXPECT_EQ(c.FNDecimales, 2);
    EXPECT_TRUE(c.FAjustarDecimalesVentas);
    EXPECT_TRUE(c.FAjustarDecimalesCompras);
    EXPECT_FALSE(c.FRedondearLineasVentas);
    EXPECT_FALSE(c.FRedondearLineasCompras);
    EXPECT_FALSE(c.FRedondearTotalesVentas);
    EXPECT_FALSE(c.FRedondearTotalesCompras);
    EXPECT_TRUE(c.FIvaIncPrecios);
    EXPECT_FALSE(c.FRecIncPrecios);
    EXPECT_FALSE(c.FIvaIncPreciosCompras);
    EXPECT_FALSE(c.FRecIncPreciosCompras);
    EXPECT_FALSE(c.FActualizarPrecioCoste);
    EXPECT_FALSE(c.FActivarOfertasAlmacen);
    EXPECT_TRUE(c.LeerStockNegPropDinManual());
    EXPECT_FALSE(tr.InTransaction());  // each read ends its transaction
}

// The expected values are the opposite of the ones an empty table gives, for example 3 decimals
// instead of 2 and FIvaIncPrecios false instead of true, so a setting that was not read would
// show. The rows also spread the accepted words: NO, n and FALSE for false; YES, Y, true and TRUE
// for true.
TEST(ConfigAlmacen, LoadsEverySettingFromTheCompanyStore) {
    TAlmacenMemoria empresa, instalacion;
    empresa.valores = {
        {"General\\NDecimales", "3"},           {"Ventas\\AjustarDecimales", "NO"},
        {"Compras\\AjustarDecimales", "n"},     {"Ventas\\RedondearLineas", "YES"},
        {"Compras\\RedondearLineas", "Y"},      {"Ventas\\RedondearTotales", "true"},
        {"Compras\\RedondearTotales", "TRUE"},  {"General\\IvaIncPrecios", "FALSE"},
        {"General\\RecIncPrecios", "TRUE"},     {"General\\IvaIncPreciosCompras", "TRUE"},
        {"Compras\\ActualizarPrecioCoste", "TRUE"}, {"General\\ActivarOfertasAlmacen", "TRUE"},
        {"Stock\\StockNegPropDinManual", "FALSE"},
    };
    // Both stores hold equal rows, so the loaded values cannot tell which one was asked; only the
    // read counter of the second can.
    instalacion.valores = empresa.valores;
    TConfigAlmacen c(IniERP("[ePadInk]\nEnabled=1\n[Sistema]\nRutaBD=D:\\Quilto\\BD\n"), &empresa, &instalacion);
    EXPECT_TRUE(c.LeerConfiguracion());
    EXPECT_EQ(c.FNDecimales, 3);
    EXPECT_FALSE(c.FAjustarDecimalesVentas);
    EXPECT_FALSE(c.FAjustarDecimalesCompras);
    EXPECT_TRUE(c.FRedondearLineasVentas);
    EXPECT_TRUE(c.FRedondearLineasCompras);
    EXPECT_TRUE(c.FRedondearTotalesVentas);
    EXPECT_TRUE(c.FRedondearTotalesCompras);
    EXPECT_FALSE(c.FIvaIncPrecios);
    EXPECT_TRUE(c.FRecIncPrecios);
    EXPECT_TRUE(c.FIvaIncPreciosCompras);
    // No "RecIncPreciosCompras" row: it follows the surcharge in sale prices.
    EXPECT_TRUE(c.FRecIncPreciosCompras);
    EXPECT_TRUE(c.FActualizarPrecioCoste);
    EXPECT_TRUE(c.FActivarOfertasAlmacen);
    // This one comes from the INI, where Enabled=1 counts as true, and not from the store.
    EXPECT_TRUE(c.FEPadInkActivo);
    EXPECT_FALSE(c.LeerStockNegPropDinManual());
    EXPECT_EQ(c.GetRutaBD(), "D:\\Quilto\\BD");
    EXPECT_EQ(instalacion.lecturas, 0);  // the installation's store is not read here
}

// Two kinds of default meet here. A missing IvaIncPrecios or ActivarOfertasAlmacen row leaves the
// field as it was, while a missing RedondearLineas row sets the field back to false.
TEST(ConfigAlmacen, ALaterLoadKeepsEarlierValuesOfMissingRows) {
    TestDatabase erp;
    db::Transaction tr(erp.Db());
    TConfigBD store(erp.Db(), tr);
    TConfigAlmacen c(testsupport::NewTempPath(".ini"), &store);
    erp.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', 'FALSE');"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ActivarOfertasAlmacen', 'TRUE');"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Ventas', 'RedondearLineas', 'TRUE');");
    c.LeerConfiguracion();
    EXPECT_FALSE(c.FIvaIncPrecios);
    EXPECT_TRUE(c.FActivarOfertasAlmacen);
    EXPECT_TRUE(c.FRedondearLineasVentas);
    // The same object loads again from the emptied table, so what survives can only come from its
    // own fields.
    erp.Exec("DELETE FROM CONFIG");
    c.LeerConfiguracion();
    EXPECT_FALSE(c.FIvaIncPrecios);        // default is the current value
    EXPECT_TRUE(c.FActivarOfertasAlmacen);
    EXPECT_FALSE(c.FRedondearLineasVentas);  // a fixed default
}

// Exercises the conversions inherited by the stores. A missing row gives the default, and so does
// an unknown word read as a boolean, but a number that cannot be converted raises an error; blanks
// around a number are accepted.
TEST(ConfigAlmacen, StoreValueRules) {
    TAlmacenMemoria s;
    s.valores = {{"General\\A", "TRUE"}, {"General\\B", "no"},  {"General\\C", "1"},
                 {"General\\N", " 7 "},  {"General\\X", "siete"}, {"Sec\\Sub\\Nombre", "hondo"},
                 {"\\SinSeccion", "s"}};
    EXPECT_TRUE(s.ReadBoolean("General\\A", false));
    EXPECT_FALSE(s.ReadBoolean("General\\B", true));
    EXPECT_TRUE(s.ReadBoolean("General\\C", true));  // not a word of either list: the default
    EXPECT_FALSE(s.ReadBoolean("General\\C", false));
    EXPECT_FALSE(s.ReadBoolean("General\\Falta", false));
    EXPECT_EQ(s.ReadInteger("General\\N", 0), 7);
    EXPECT_EQ(s.ReadInteger("General\\Falta", 9), 9);
    EXPECT_THROW(s.ReadInteger("General\\X", 0), rtl::ConvertError);
    EXPECT_EQ(s.ReadString("Sec\\Sub\\Nombre", ""), "hondo");  // the section is all before the last "\"
    // A path without "\" has an empty section, which the map holds as "\SinSeccion".
    EXPECT_EQ(s.ReadString("SinSeccion", "d"), "s");
}

// Two sections hold the same name with 4 and 1, so the section must take part in the search. It is
// compared with its case: "general" finds nothing and gives the default 2. A NULL value counts as
// missing.
TEST(ConfigAlmacen, DatabaseStoreReadsItsRow) {
    TestDatabase erp;
    erp.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'NDecimales', '4');"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Otra', 'NDecimales', '1');"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'Nulo', NULL);");
    db::Transaction tr(erp.Db());
    TConfigBD store(erp.Db(), tr);
    EXPECT_EQ(store.ReadInteger("General\\NDecimales", 2), 4);
    EXPECT_EQ(store.ReadInteger("Otra\\NDecimales", 2), 1);
    EXPECT_EQ(store.ReadInteger("general\\NDecimales", 2), 2);
    EXPECT_EQ(store.ReadString("General\\Nulo", "def"), "def");
    // Errors of the database reach the caller.
    db::Database cerrada;
    db::Transaction trCerrada(cerrada);
    TConfigBD sinBase(cerrada, trCerrada);
    TConfigAlmacen c(testsupport::NewTempPath(".ini"), &sinBase);
    // A database that is not open must not look like an empty table, which would silently load the
    // defaults.
    EXPECT_THROW(c.LeerConfiguracion(), db::Error);
}

// Section and key names match in upper or lower case, and both "1" and "true" switch ePadInk on.
TEST(ConfigAlmacen, ErpIniFile) {
    struct Case {
        const char* ini;
        const char* rutaBD;
        bool epad;
    } cases[] = {
        {"[ePadInk]\nEnabled=0\n", "", false},
        {"[sistema]\nrutabd=C:\\Q\\Datos\n[EPADINK]\nenabled=true\n", "C:\\Q\\Datos", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        TConfigAlmacen conf(IniERP(c.ini));
        EXPECT_EQ(conf.GetRutaBD(), c.rutaBD) << c.ini;
        EXPECT_EQ(conf.LeerEPadInkActivo(), c.epad) << c.ini;
        // After the call to the reader the field holds the same answer.
        EXPECT_EQ(conf.FEPadInkActivo, c.epad);
    }
    // A file that does not exist reads like an empty one, without an error.
    TConfigAlmacen sinFichero(testsupport::ProcessTempDir() + "/no/existe.ini");
    EXPECT_EQ(sinFichero.GetRutaBD(), "");
    EXPECT_FALSE(sinFichero.LeerEPadInkActivo());
    // GetRutaBD reads the file at each call.
    const std::string ruta = IniERP("[Sistema]\nRutaBD=uno\n");
    TConfigAlmacen conf(ruta);
    EXPECT_EQ(conf.GetRutaBD(), "uno");
    instalacion::Escribir(ruta, "[Sistema]\nRutaBD=otro valor\n");
    EXPECT_EQ(conf.GetRutaBD(), "otro valor");
}

// The entries C1, C2 are numbered from 1 but ConexionDefecto counts from 0, so 1 picks C2 and 2 is
// already past a list of two. An entry is name, server and database path; the folder keeps
// everything up to the last separator, and a drive colon counts as one: "C:EMPRESA.GDB" gives
// "C:". Without a list the index is not used, so even 4 raises no error.
TEST(ConfigAlmacen, DefaultConnection) {
    const std::string general = "[General]\nIPServidorBD=10.0.0.5\nRutaBDAlmacen=D:\\Datos\\EMPRESA.GDB\n";
    const std::string dos = "[DATOS]\nC1=\"Central,192.168.1.2,C:\\Quilto\\Datos\\CENTRAL.GDB\"\n"
                            "C2=\"Tienda,srv-tienda,E:\\Bases\\TIENDA.GDB\"\n";
    struct Case {
        std::string ini;
        std::string conexiones;  // "" : no connections INI
        std::string servidor;
        std::string carpeta;
        std::string error;  // part of the message when it raises
    } cases[] = {
        // No list: the company database's server and folder.
        {general, "", "10.0.0.5", "D:\\Datos\\", ""},
        {"[General]\nRutaBDAlmacen=EMPRESA.GDB\n", "", "", "", ""},
        {"[General]\nRutaBDAlmacen=/srv/quilto/datos/EMPRESA.GDB\n", "", "", "/srv/quilto/datos/", ""},
        {"", "[DATOS]\nConexionDefecto=4\n", "", "", ""},
        // The index picks the entry; absent or negative is the first.
        {general + dos, "[DATOS]\nConexionDefecto=1\n", "srv-tienda", "E:\\Bases\\", ""},
        {general + dos, "", "192.168.1.2", "C:\\Quilto\\Datos\\", ""},
        {general + dos, "[DATOS]\nConexionDefecto=-3\n", "192.168.1.2", "C:\\Quilto\\Datos\\", ""},
        {"[DATOS]\nC1=\"Central,127.0.0.1,C:EMPRESA.GDB\"\n", "", "127.0.0.1", "C:", ""},
        // A name in quotes may hold commas and blanks.
        {"[DATOS]\nC1=\"\"Mi tienda, S.L.\",10.0.0.9,D:\\X\\Y.GDB\"\n", "", "10.0.0.9", "D:\\X\\", ""},
        // Unusable entries.
        {general + dos, "[DATOS]\nConexionDefecto=2\n", "", "", "La conexión por defecto (2) no existe"},
        {"[DATOS]\nC1=\"Central,192.168.1.2\"\n", "", "", "", "no indica servidor y base de datos"},
        {"[DATOS]\nC1=\n", "", "", "", "no indica servidor y base de datos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini + "|" + c.conexiones);
        const std::string rutaIni = IniERP(c.ini);
        TConfigAlmacen conf(rutaIni);
        if (!c.conexiones.empty()) conf.SetRutaConexiones(IniERP(c.conexiones));
        // The outputs start with a text no case expects, so a value the call fails to write, even
        // an empty one, shows as "antes".
        std::string servidor = "antes", carpeta = "antes";
        if (c.error.empty()) {
            conf.ObtenerConexionDefecto(servidor, carpeta);
            EXPECT_EQ(servidor, c.servidor);
            EXPECT_EQ(carpeta, c.carpeta);
        } else {
            try {
                conf.ObtenerConexionDefecto(servidor, carpeta);
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
                // The message must name the ERP's INI, where the list of connections is, also when
                // the wrong index came from the other file.
                EXPECT_NE(std::string(e.what()).find(rutaIni), std::string::npos) << e.what();
            }
        }
    }
}

TEST(ConfigAlmacen, DatabaseAddressesOfTheErpIni) {
    const std::string ruta = IniERP("[Sistema]\nRutaBD=C:\\Q\\Datos\n");
    TConfigAlmacen conf(ruta);
    EXPECT_EQ(conf.LeerConexionDefecto(), -1);  // no connections INI
    conf.SetRutaConexiones(testsupport::ProcessTempDir() + "/no/existe.ini");
    EXPECT_EQ(conf.LeerConexionDefecto(), -1);
    // LeerIPServidor answers the local address when the key is missing, so only ExisteIPServidor
    // tells a configured server from that default.
    EXPECT_FALSE(conf.ExisteIPServidor());
    EXPECT_EQ(conf.LeerIPServidor(), "127.0.0.1");
    EXPECT_EQ(conf.LeerIPServidorBD(), "");
    EXPECT_EQ(conf.LeerRutaBDAlmacen(), "");

    // The server address written here is IPServidor in [Sistema], a different key from the
    // IPServidorBD of [General] that the default connection uses.
    conf.EscribirIPServidor("10.0.0.5");
    conf.EscribirRutaBD("D:\\Datos\\");
    conf.EscribirRutaBDAlmacen("/var/lib/Varnelia/Quilto ERP/Data/QUILTO.GDB");
    // Another reader of the file sees the values in their sections.
    rtl::IniFile otro(ruta);
    EXPECT_EQ(otro.ReadString("Sistema", "IPServidor", ""), "10.0.0.5");
    EXPECT_EQ(otro.ReadString("Sistema", "RutaBD", ""), "D:\\Datos\\");
    EXPECT_EQ(otro.ReadString("General", "RutaBDAlmacen", ""), "/var/lib/Varnelia/Quilto ERP/Data/QUILTO.GDB");
    EXPECT_TRUE(conf.ExisteIPServidor());
    EXPECT_EQ(conf.GetRutaBD(), "D:\\Datos\\");
}

}  // namespace
