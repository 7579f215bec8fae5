// The settings window's controller: the settings table read and written
// whole, values refused before anything is written, the shop-kind and
// dependent enabling, and the accepted order states and export warehouses
// behind the schema gate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "desktop/config/ControladorConfig.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProtectedValue.h"
#include "shopdata/TablaAjustes.h"
#include "tests/desktop/config/ConfigPrueba.h"

using configprueba::TEmpresa;
using configprueba::TUIConfigFalsa;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using configprueba::ValorDistinto;

// Every key of the table, set to a value that is not its default, survives
// a load and an unchanged acceptance; credentials written by earlier
// versions come back protected. The WooCommerce keys, written under both
// spellings of their section, stay in one section.
TEST(ControladorConfig, RoundTripOfEveryKeyOfTheTable) {
    instalacion::TInstalacion inst;
    std::map<std::string, std::string> secciones;
    std::vector<std::string> orden;
    for (const auto& a : TablaAjustes::Tabla()) {
        std::string seccion = a.seccion == "WooCommerce" ? "Woocommerce" : a.seccion;
        if (!secciones.count(seccion)) orden.push_back(seccion);
        std::string valor = ValorDistinto(a);
        if (a.tipo == TTipoAjuste::ProtegidoUU) valor = rtl::UUEncode(valor, ' ');
        secciones[seccion] += a.clave + "=" + valor + "\n";
    }
    std::string texto;
    for (const auto& s : orden) texto += "[" + s + "]\n" + secciones[s];
    inst.Ini(texto);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    {
        TControladorConfig c(dm, ui);
        c.Cargar();
        for (const auto& a : TablaAjustes::Tabla()) {
            if (!a.control.empty() && a.control.find('.') == std::string::npos && !a.lista) {
                EXPECT_EQ(c.Valor(a.control), ValorDistinto(a)) << a.clave;
            }
        }
        ASSERT_TRUE(c.Aceptar());
    }
    rtl::IniFile ini(dm.FRutaIni);
    for (const auto& a : TablaAjustes::Tabla()) {
        SCOPED_TRACE(a.seccion + "/" + a.clave);
        if (configprueba::EsCredencial(a)) {
            EXPECT_TRUE(rtl::ValueProtector::IsProtected(ini.ReadString(a.seccion, a.clave, "")));
            EXPECT_EQ(dm.LeerCredencial(a.seccion, a.clave), ValorDistinto(a));
        } else {
            EXPECT_EQ(ini.ReadString(a.seccion, a.clave, "?"), ValorDistinto(a));
        }
    }
    const std::string fichero = instalacion::Leer(dm.FRutaIni);
    EXPECT_EQ(rtl::LowerCase(fichero).find("[woocommerce]"), rtl::LowerCase(fichero).rfind("[woocommerce]"));
    EXPECT_THAT(fichero, ::testing::Not(HasSubstr("valor Password BD")));
}

// Another process (the service) writes its own keys while the window
// accepts: neither loses the other's keys.
TEST(ControladorConfig, TheServiceWritingMeanwhileLosesNothing) {
    instalacion::TInstalacion inst;
    inst.Ini("[PrestaShop]\nURL PrestaShop=https://tienda.test\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    c.SetValor("edURLPrestaShop", "https://otra.test");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::close(go[1]);
        char x;
        int codigo = ::read(go[0], &x, 1) == 1 ? 0 : 2;
        try {
            rtl::IniFile ini(dm.FRutaIni);
            for (int i = 0; i < 100 && codigo == 0; ++i) ini.WriteInteger("Servicio", "k" + std::to_string(i), i);
        } catch (...) {
            codigo = 1;
        }
        ::_exit(codigo);
    }
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(c.Aceptar());
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    rtl::IniFile ini(dm.FRutaIni);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ini.ReadInteger("Servicio", "k" + std::to_string(i), -1), i);
    EXPECT_EQ(ini.ReadString("PrestaShop", "URL PrestaShop", ""), "https://otra.test");
    for (const auto& a : TablaAjustes::Tabla()) {
        if (!a.control.empty() && !a.lista) {
            EXPECT_TRUE(ini.ValueExists(a.seccion, a.clave)) << a.clave;
        }
    }
}

// A value that cannot be stored is refused with its field's name before
// anything is written: the file stays exactly as it was.
TEST(ControladorConfig, ARefusedValueNamesItsFieldAndNothingIsSaved) {
    struct Caso {
        const char* control;
        const char* valor;
        const char* campo;
    };
    const Caso casos[] = {
        {"edTimeout", "", "Tiempo de espera en la conexión con la tienda"},
        {"edHttpPort", "80a", "Puerto servidor http"},
        {"edPedidoMinimo", "-", "ID pedido mínimo a importar"},
        {"edRepeticionMail", "99999999999", "Enviar cada"},
        {"cbMedidaRepeticion", "-1", "Unidad de envío"},
        {"cbMedidaRepeticion", "Semanas", "Unidad de envío"},
        {"edPuerto", "58 7", "Puerto"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.control) + "=" + caso.valor);
        instalacion::TInstalacion inst;
        inst.Ini("[PrestaShop]\nURL PrestaShop=https://tienda.test\n");
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        const std::string antes = instalacion::Leer(dm.FRutaIni);
        TUIConfigFalsa ui;
        TControladorConfig c(dm, ui);
        c.Cargar();
        c.SetValor("edURLPrestaShop", "https://otra.test");
        c.SetValor(caso.control, caso.valor);
        EXPECT_FALSE(c.Aceptar());
        ASSERT_EQ(ui.errores.size(), 1u);
        EXPECT_THAT(ui.errores[0], HasSubstr(caso.campo));
        EXPECT_THAT(ui.errores[0], HasSubstr("No se ha guardado ningún ajuste."));
        EXPECT_EQ(instalacion::Leer(dm.FRutaIni), antes);
    }
}

// A value the service would refuse at its start is refused by "Aceptar" in
// the window's words, one wording whether the text is no number or out of
// range: the box's label and both limits; nothing is written. A range
// counts only where the service's does (the interval of a timer switched
// on, the repeat of mails that are sent).
TEST(ControladorConfig, AValueTheServiceRefusesIsRefusedInItsWords) {
    struct Caso {
        const char* control;
        const char* valor;
        std::vector<std::pair<const char*, const char*>> otros;
        const char* error;  // nullptr: accepted
    };
    const std::string minutos = "\" no es válido: debe ser un número entero de 1 a 10000000.";
    const std::string puerto = "\" de \"Puerto servidor http:\" no es válido: debe ser un número entero de 0 a 65535.";
    const std::string etiquetaPedidos = "Comprobar y recibir pedidos pendientes en Quilto ERP cada:";
    const std::string pedidos = "El valor \"0\" de \"" + etiquetaPedidos + minutos;
    const std::string productos =
        "El valor \"0\" de \"Actualizar productos y combinaciones en la tienda online cada:" + minutos;
    const std::string alto = "El valor \"65536" + puerto;
    const std::string negativo = "El valor \"-1" + puerto;
    const std::string bajo = "El valor \"-7\" de \"" + etiquetaPedidos + minutos;
    const std::string encima = "El valor \"10000001\" de \"" + etiquetaPedidos + minutos;
    const std::string letras = "El valor \"cinco\" de \"" + etiquetaPedidos + minutos;
    const std::string puertoLetras = "El valor \"80a" + puerto;
    const Caso casos[] = {
        {"edIntervaloPedidos", "0", {{"cbIntervaloPedidos", "0"}}, pedidos.c_str()},
        {"edIntervaloPedidos", " -7 ", {{"cbIntervaloPedidos", "0"}}, bajo.c_str()},
        {"edIntervaloPedidos", "10000001", {{"cbIntervaloPedidos", "0"}}, encima.c_str()},
        {"edIntervaloPedidos", "cinco", {{"cbIntervaloPedidos", "0"}}, letras.c_str()},
        {"edIntervaloActualizarProductos", "0", {{"cbIntervaloProductos", "0"}}, productos.c_str()},
        {"edHttpPort", "65536", {}, alto.c_str()},
        {"edHttpPort", "-1", {}, negativo.c_str()},
        {"edHttpPort", "80a", {}, puertoLetras.c_str()},
        {"edRepeticionMail", "0", {{"cbEnvioMail", "1"}},
         "El valor \"0\" de \"Enviar cada:\" no es válido: debe ser un número entero de 1 a 10000000."},
        {"edTimeout", "-5", {},
         "El valor \"-5\" de \"Tiempo de espera en la conexión con la tienda:\" no es válido: debe ser un número "
         "entero de 0 a 2147483647."},
        // What the service takes.
        {"edIntervaloPedidos", "0", {{"cbIntervaloPedidos", "1"}}, nullptr},
        {"edRepeticionMail", "0", {{"cbEnvioMail", "0"}}, nullptr},
        {"edHttpPort", "65535", {}, nullptr},
        {"edHttpPort", "0", {}, nullptr},
        {"edTimeout", "0", {}, nullptr},
        {"edIntervaloPedidos", "1", {{"cbIntervaloPedidos", "0"}}, nullptr},
        {"edIntervaloPedidos", "10000000", {{"cbIntervaloPedidos", "0"}}, nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.control) + "=" + caso.valor);
        instalacion::TInstalacion inst;
        inst.Ini("[PrestaShop]\nURL PrestaShop=https://tienda.test\n");
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        const std::string antes = instalacion::Leer(dm.FRutaIni);
        TUIConfigFalsa ui;
        TControladorConfig c(dm, ui);
        c.Cargar();
        for (const auto& [control, valor] : caso.otros) c.SetValor(control, valor);
        c.SetValor(caso.control, caso.valor);
        if (!caso.error) {
            EXPECT_TRUE(c.Aceptar());
            EXPECT_TRUE(ui.errores.empty()) << (ui.errores.empty() ? "" : ui.errores[0]);
            continue;
        }
        EXPECT_FALSE(c.Aceptar());
        ASSERT_EQ(ui.errores.size(), 1u);
        EXPECT_EQ(ui.errores[0], std::string(caso.error) + " No se ha guardado ningún ajuste.");
        EXPECT_EQ(instalacion::Leer(dm.FRutaIni), antes);
    }
}

// The shop kind shows and enables its own controls; the shipping article
// field follows the box whose label names it, the interval fields their
// combos.
TEST(ControladorConfig, ShopKindAndDependentControls) {
    instalacion::TInstalacion inst;
    inst.Ini("[Ecommerce]\nCMS=0\n[PrestaShop]\nCalcular IVA Pedidos=1\nTipo intervalo productos=1\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    EXPECT_TRUE(ui.visibles["cbVersionPrestaShop"]);
    EXPECT_FALSE(ui.visibles["edKeySecret"]);
    EXPECT_FALSE(ui.activos["edArtPortes"]) << "box of the shipping line unticked";
    EXPECT_TRUE(ui.activos["edIntervaloPedidos"]) << "absent type reads Minutos, as the service reads it";
    EXPECT_EQ(c.Valor("cbIntervaloPedidos"), "0");
    EXPECT_FALSE(ui.activos["edIntervaloActualizarProductos"]) << "type Desactivado";
    c.SetValor("bCalcularPortesPrecioIva", "1");
    c.Cambiado("bCalcularPortesPrecioIva");
    EXPECT_TRUE(ui.activos["edArtPortes"]);
    c.SetValor("cbCMS", "1");
    c.Cambiado("cbCMS");
    EXPECT_FALSE(ui.visibles["cbVersionPrestaShop"]);
    EXPECT_TRUE(ui.visibles["edKeySecret"]);
    EXPECT_FALSE(ui.activos["edArtPortes"]);
    EXPECT_TRUE(ui.activos["edClienteDefecto"]);
    EXPECT_EQ(ui.etiquetas["edGrupoClienteTarifaAdicional"], "Rol de usuario:");
    EXPECT_FALSE(ui.activos["cbNotificaciones"]);
}

// A picker that is accepted without a choice leaves the field as it was.
TEST(ControladorConfig, PickersTakeOnlyAChosenCode) {
    instalacion::TInstalacion inst;
    inst.Ini("[WooCommerce]\nCliente Defecto=12\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    ui.clientes = {std::string("0"), std::nullopt, std::string("35")};
    c.ElegirClienteDefecto();
    c.ElegirClienteDefecto();
    EXPECT_EQ(c.Valor("edClienteDefecto"), "12");
    c.ElegirClienteDefecto();
    EXPECT_EQ(c.Valor("edClienteDefecto"), "35");
}

// States and warehouses are stored in PS_CONFIG and read back by the order
// job's and the stock export's look-ups.
TEST(ControladorConfig, StatesAndWarehousesReachTheService) {
    TEmpresa e("2.4.1.1");
    TUIConfigFalsa ui;
    {
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        ASSERT_THAT(c.Almacenes(), ElementsAre("01", "02", "03"));
        ui.estados = {std::make_pair(std::string("2"), std::string("Pago aceptado")),
                      std::make_pair(std::string("3"), std::string("En preparación")),
                      std::make_pair(std::string("2"), std::string("Pago aceptado"))};
        c.AnadirEstado();
        c.AnadirEstado();
        c.AnadirEstado();
        EXPECT_THAT(ui.errores, ElementsAre(TControladorConfig::kMensajeEstadoRepetido));
        c.MarcarAlmacen(0, true);
        c.MarcarAlmacen(1, false);
        c.MarcarAlmacen(2, true);
        ASSERT_TRUE(c.Aceptar());
    }
    EXPECT_THAT(e.Config(), ElementsAre("ALMACEN_EXP|01", "ALMACEN_EXP|03", "ESTADOSPEDIDOS|2*Pago aceptado",
                                        "ESTADOSPEDIDOS|3*En preparación"));
    db::Query q(e.dm->AlmacenDB, e.dm->TranSIS);
    EXPECT_TRUE(e.dm->EstadoPedidoImportable(q, 2));
    EXPECT_TRUE(e.dm->EstadoPedidoImportable(q, 3));
    EXPECT_FALSE(e.dm->EstadoPedidoImportable(q, 4));
    EXPECT_THAT(e.dm->ObtenerAlmacenesExportacion(q), ElementsAre("01", "03"));

    // Loaded again, the window shows what it stored.
    TUIConfigFalsa ui2;
    TControladorConfig c(*e.dm, ui2);
    c.Cargar();
    c.Cargar();
    EXPECT_EQ(c.Estados().size(), 2u);
    EXPECT_EQ(c.Estados()[1].second, "En preparación");
    EXPECT_EQ(c.AlmacenesMarcados(), (std::vector<bool>{true, false, true}));
}

// Below the schema versions the rows are left as they were: the acceptance
// with the message of its gate, the warehouses also when only the states
// can be stored.
TEST(ControladorConfig, SchemaGateLeavesPSConfigAsItWas) {
    struct Caso {
        const char* version;
        std::vector<std::string> mensajesCarga;
        std::vector<std::string> mensajesAceptar;
        std::vector<std::string> filas;
    };
    const Caso casos[] = {
        {"1.2.0.0",
         {TControladorConfig::kMensajeVersionEstados, TControladorConfig::kMensajeVersionAlmacenes},
         {TControladorConfig::kMensajeVersionGuardar},
         {"ALMACEN_EXP|02", "ESTADOSPEDIDOS|5*Enviado"}},
        {"1.2.1.1",
         {TControladorConfig::kMensajeVersionAlmacenes},
         {},
         {"ALMACEN_EXP|02", "ESTADOSPEDIDOS|5*Enviado", "ESTADOSPEDIDOS|7*Nuevo"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.version);
        TEmpresa e(caso.version);
        e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '5*Enviado');");
        e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '02');");
        TUIConfigFalsa ui;
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        EXPECT_EQ(ui.errores, caso.mensajesCarga);
        ui.errores.clear();
        ui.estados = {std::make_pair(std::string("7"), std::string("Nuevo"))};
        c.AnadirEstado();
        ASSERT_TRUE(c.Aceptar());
        EXPECT_EQ(ui.errores, caso.mensajesAceptar);
        EXPECT_EQ(e.Config(), caso.filas);
    }
}

// Without the version table the acceptance says the service must run
// first and changes nothing; WooCommerce stores its ticked statuses.
TEST(ControladorConfig, WithoutVersionTableAndWooCommerceStatuses) {
    {
        TEmpresa e("");
        e.bd.Exec("DROP TABLE PS_APP_VERSION;");
        e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '02');");
        TUIConfigFalsa ui;
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        EXPECT_TRUE(ui.errores.empty());
        ASSERT_TRUE(c.Aceptar());
        EXPECT_THAT(ui.errores, ElementsAre(TControladorConfig::kMensajeSinTabla));
        EXPECT_THAT(e.Config(), ElementsAre("ALMACEN_EXP|02"));
    }
    TEmpresa e("2.4.1.1", "");
    TUIConfigFalsa ui;
    TControladorConfig c(*e.dm, ui);
    c.Cargar();
    c.SetValor("cbCMS", "1");
    c.MarcarEstadoWC(TControladorConfig::IndiceEstadoWC("completed"), true);
    c.MarcarEstadoWC(TControladorConfig::IndiceEstadoWC("processing"), true);
    ASSERT_TRUE(c.Aceptar());
    EXPECT_THAT(e.Config(), ElementsAre("ESTADOSPEDIDOS|completed*completed", "ESTADOSPEDIDOS|processing*processing"));
}

// A credential written by an earlier version is read and, at that first
// reading, stored protected; one that does not decode is left alone.
TEST(ControladorConfig, EarlierCredentialsAreStoredProtectedAtTheirFirstReading) {
    instalacion::TInstalacion inst;
    inst.Ini("[PrestaShop]\nWebservice API Key=CLAVEPLANA\n[No-Ip]\nPassword=" + rtl::UUEncode("clave dns", ' ') +
             "\n[Email avisos]\nPassword=no es uu\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_EQ(dm.LeerCredencial("PrestaShop", "Webservice API Key"), "CLAVEPLANA");
    EXPECT_EQ(dm.LeerCredencial("No-Ip", "Password", rtl::ValueProtector::Legacy::UUEncoded), "clave dns");
    dm.LeerCredencial("Email avisos", "Password", rtl::ValueProtector::Legacy::UUEncoded);
    const std::string fichero = instalacion::Leer(dm.FRutaIni);
    EXPECT_THAT(fichero, ::testing::Not(HasSubstr("CLAVEPLANA")));
    EXPECT_THAT(fichero, HasSubstr("Password=no es uu"));
    rtl::IniFile ini(dm.FRutaIni);
    EXPECT_TRUE(rtl::ValueProtector::IsProtected(ini.ReadString("PrestaShop", "Webservice API Key", "")));
    EXPECT_TRUE(rtl::ValueProtector::IsProtected(ini.ReadString("No-Ip", "Password", "")));
    EXPECT_EQ(dm.LeerCredencial("PrestaShop", "Webservice API Key"), "CLAVEPLANA");
    EXPECT_EQ(dm.LeerCredencial("No-Ip", "Password", rtl::ValueProtector::Legacy::UUEncoded), "clave dns");
}

// A save of PS_CONFIG that fails half-way leaves every row as it was.
TEST(ControladorConfig, AFailingSaveOfPSConfigChangesNothing) {
    TEmpresa e("2.4.1.1");
    e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '5*Enviado');");
    e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '02');");
    e.bd.Exec("CREATE EXCEPTION E_PRUEBA_CONFIG 'fila rechazada';");
    e.bd.Exec(
        "SET TERM ^ ;\nCREATE TRIGGER T_PRUEBA_CONFIG FOR PS_CONFIG BEFORE INSERT AS BEGIN "
        "IF (NEW.OPTION_VALUE STARTING WITH '9') THEN EXCEPTION E_PRUEBA_CONFIG; END^\nSET TERM ; ^\n");
    TUIConfigFalsa ui;
    TControladorConfig c(*e.dm, ui);
    c.Cargar();
    ui.estados = {std::make_pair(std::string("3"), std::string("Bien")),
                  std::make_pair(std::string("9"), std::string("Roto"))};
    c.AnadirEstado();
    c.AnadirEstado();
    c.MarcarAlmacen(0, true);
    ASSERT_TRUE(c.Aceptar());
    ASSERT_EQ(ui.errores.size(), 1u);
    EXPECT_THAT(ui.errores[0], HasSubstr("fila rechazada"));
    EXPECT_THAT(e.Config(), ElementsAre("ALMACEN_EXP|02", "ESTADOSPEDIDOS|5*Enviado"));
}

// A path changed to a database that cannot be opened empties the lists; an
// acceptance then leaves the stored rows of the first database alone.
TEST(ControladorConfig, AChangedPathNeverStoresAnUnreadList) {
    TEmpresa e("2.4.1.1");
    e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '02');");
    TUIConfigFalsa ui;
    TControladorConfig c(*e.dm, ui);
    c.Cargar();
    ASSERT_EQ(c.AlmacenesMarcados(), (std::vector<bool>{false, true, false}));
    c.SetValor("edRutaBDQuiltoERPPrestaShop", "\"/no/existe/OTRA.FDB\"");
    c.Cambiado("edRutaBDQuiltoERPPrestaShop");
    EXPECT_TRUE(c.Almacenes().empty());
    EXPECT_FALSE(ui.errores.empty());
    c.Aceptar();
    EXPECT_THAT(e.Config(), ElementsAre("ALMACEN_EXP|02"));
    EXPECT_EQ(e.dm->Ini()->ReadString("PrestaShop", "BD Quilto ERP", ""), "\"/no/existe/OTRA.FDB\"");
}

// An ERP database that cannot be opened: one box says so, with the path
// and the database's own message (not one box per list it could not fill).
// A reload with the path emptied drops the lists of the database read
// before.
TEST(ControladorConfig, AnUnopenableDatabaseSaysWhyAndAnEmptyPathEmptiesTheLists) {
    TEmpresa e("2.4.1.1");
    {
        TUIConfigFalsa ui;
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        EXPECT_EQ(c.Almacenes().size(), 3u);
        EXPECT_EQ(c.Series().size(), 2u);
        // "&Recargar" after the stored path was emptied.
        e.dm->Ini()->WriteString("PrestaShop", "BD Quilto ERP", "");
        c.Cargar();
        EXPECT_TRUE(c.Almacenes().empty());
        EXPECT_TRUE(c.Series().empty());
    }
    e.dm->Ini()->WriteString("PrestaShop", "BD Quilto ERP", "/no/existe/EMPRESA.FDB");
    TUIConfigFalsa ui;
    TControladorConfig c(*e.dm, ui);
    c.Cargar();
    // One box, in the user's words, naming the file; the engine's own
    // message after it.
    ASSERT_EQ(ui.errores.size(), 1u);
    const std::string& error = ui.errores[0];
    EXPECT_THAT(error, ::testing::StartsWith("No se puede abrir la base de datos del ERP \"/no/existe/EMPRESA.FDB\""));
    EXPECT_THAT(error, HasSubstr("compruebe \"Base de datos\""));
    const std::string motor = "El motor de la base de datos dice: ";
    ASSERT_NE(error.find(motor), std::string::npos);
    EXPECT_GT(error.size(), error.find(motor) + motor.size());
    EXPECT_TRUE(c.Almacenes().empty());
    // A path typed in later that cannot be opened either: one box again.
    ui.errores.clear();
    c.SetValor("edRutaBDQuiltoERPPrestaShop", "/no/existe/OTRA.FDB");
    c.Cambiado("edRutaBDQuiltoERPPrestaShop");
    ASSERT_EQ(ui.errores.size(), 1u);
    EXPECT_THAT(ui.errores[0], ::testing::StartsWith("No se puede abrir la base de datos del ERP \"/no/existe/OTRA.FDB\""));
}

// The e-commerce warehouse and series are chosen by their stored codes; the
// stored position only counts when no code is stored, since the ERP's list
// can change under it. Accepting without a change keeps both codes.
TEST(ControladorConfig, WarehouseAndSeriesFollowTheirStoredCodes) {
    struct Caso {
        const char* nombre;
        std::string ini;
        std::string almacen, idAlmacen, serie, idSerie;  // expected after "Aceptar"
    };
    const std::vector<Caso> casos{
        {"codes only", "Almacen PrestaShop=02\nSerie PrestaShop=2\n", "02", "1", "2", "1"},
        {"positions pointing elsewhere", "Almacen PrestaShop=03\nId Almacen PrestaShop=0\nSerie PrestaShop=1\nId Serie PrestaShop=1\n",
         "03", "2", "1", "0"},
        {"positions only", "Id Almacen PrestaShop=1\nId Serie PrestaShop=0\n", "02", "1", "1", "0"},
        // A code the list no longer holds selects nothing and is kept as stored.
        {"code not in the list", "Almacen PrestaShop=09\nId Almacen PrestaShop=0\nSerie PrestaShop=2\n", "09", "0", "2", "1"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TEmpresa e("2.4.1.1", caso.ini);
        TUIConfigFalsa ui;
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        ASSERT_THAT(c.Almacenes(), ElementsAre("01", "02", "03"));
        ASSERT_TRUE(c.Aceptar()) << ::testing::PrintToString(ui.errores);
        const auto ini = e.dm->Ini();
        EXPECT_EQ(ini->ReadString("PrestaShop", "Almacen PrestaShop", "?"), caso.almacen);
        EXPECT_EQ(ini->ReadString("PrestaShop", "Id Almacen PrestaShop", "?"), caso.idAlmacen);
        EXPECT_EQ(ini->ReadString("PrestaShop", "Serie PrestaShop", "?"), caso.serie);
        EXPECT_EQ(ini->ReadString("PrestaShop", "Id Serie PrestaShop", "?"), caso.idSerie);
    }
}
