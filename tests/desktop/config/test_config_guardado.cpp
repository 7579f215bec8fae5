// The settings window's controller accepted without a change leaves what
// the service reads as it was: the export warehouses (also none stored,
// which means "every warehouse" or the e-commerce warehouse), the accepted
// order states (also states the window's lists do not know, with their
// stored names) and the keys the settings file lacks. What the user does
// change is still saved, and nothing more.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "desktop/config/ControladorConfig.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/IniFile.h"
#include "shopdata/TablaAjustes.h"
#include "tests/desktop/config/ConfigPrueba.h"

namespace config_guardado {

using configprueba::TEmpresa;
using configprueba::TUIConfigFalsa;
using ::testing::ElementsAre;

void Fila(TEmpresa& e, const std::string& opcion, const std::string& valor) {
    e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('" + opcion + "', '" + valor + "');");
}

// With no export warehouse stored the window ticks the warehouses the stock
// rule of the settings file makes (every one, or the e-commerce warehouse),
// but an untouched acceptance stores none of them: a warehouse added later
// still counts. A tick the user changes stores the list as shown, with the
// stored warehouses the ERP no longer lists.
TEST(ConfigGuardado, ExportWarehousesChangeOnlyWhenTheUserChangesATick) {
    struct Caso {
        const char* nombre;
        std::string ini;
        std::vector<std::string> guardados;
        std::vector<bool> mostrados;
        // Ticks the user sets (index, ticked), in order.
        std::vector<std::pair<int, bool>> marcas;
        std::vector<std::string> filas;  // PS_CONFIG afterwards
    };
    const std::vector<Caso> casos{
        {"none stored, every warehouse", "Stock a Exportar=0\n", {}, {true, true, true}, {}, {}},
        {"none stored, the e-commerce warehouse", "Stock a Exportar=1\nAlmacen PrestaShop=02\n", {}, {false, true, false},
         {}, {}},
        {"none stored, no stock rule", "Almacen PrestaShop=02\n", {}, {false, true, false}, {}, {}},
        {"none stored, a tick taken back", "Stock a Exportar=0\n", {}, {true, true, true}, {{1, false}, {1, true}}, {}},
        {"none stored, one unticked", "Stock a Exportar=0\n", {}, {true, true, true}, {{1, false}},
         {"ALMACEN_EXP|01", "ALMACEN_EXP|03"}},
        {"none stored, one ticked", "", {}, {false, false, false}, {{2, true}}, {"ALMACEN_EXP|03"}},
        {"stored, one more ticked", "", {"02"}, {false, true, false}, {{0, true}}, {"ALMACEN_EXP|01", "ALMACEN_EXP|02"}},
        {"stored, one no longer listed", "", {"01", "09"}, {true, false, false}, {{2, true}},
         {"ALMACEN_EXP|01", "ALMACEN_EXP|03", "ALMACEN_EXP|09"}},
        {"stored, untouched", "Stock a Exportar=0\n", {"01", "09"}, {true, false, false}, {},
         {"ALMACEN_EXP|01", "ALMACEN_EXP|09"}},
    };
    for (const int cms : {0, 1})
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.nombre) + (cms == 0 ? " (PrestaShop)" : " (WooCommerce)"));
        TEmpresa e("2.4.1.1", caso.ini + "[Ecommerce]\nCMS=" + std::to_string(cms) + "\n[PrestaShop]\n");
        for (const auto& g : caso.guardados) Fila(e, "ALMACEN_EXP", g);
        TUIConfigFalsa ui;
        {
            TControladorConfig c(*e.dm, ui);
            c.Cargar();
            ASSERT_THAT(c.Almacenes(), ElementsAre("01", "02", "03"));
            EXPECT_EQ(c.AlmacenesMarcados(), caso.mostrados);
            for (const auto& [i, marcado] : caso.marcas) c.MarcarAlmacen(i, marcado);
            ASSERT_TRUE(c.Aceptar());
        }
        EXPECT_THAT(ui.errores, ElementsAre());
        EXPECT_EQ(e.Config(), caso.filas);
        // The stock export reads what was stored: with nothing stored, a
        // warehouse added now is counted by the rule of the settings file.
        db::Query q(e.dm->AlmacenDB, e.dm->TranSIS);
        std::vector<std::string> esperados;
        for (const auto& f : caso.filas) esperados.push_back(f.substr(f.find('|') + 1));
        EXPECT_EQ(e.dm->ObtenerAlmacenesExportacion(q), esperados);
    }
}

// With no export warehouse stored the export counts what "Stock a
// Exportar" says: a change of it (or of the e-commerce warehouse it names)
// shows the ticks it now means, and accepting still stores no list. Stored
// warehouses, or ticks the user set, stay as they are.
TEST(ConfigGuardado, TheTicksFollowTheStockToExport) {
    struct Caso {
        const char* nombre;
        std::string ini;
        std::vector<std::string> guardados;
        std::vector<std::pair<int, bool>> marcas;  // ticks set before the change
        const char* control;
        const char* valor;
        std::vector<bool> mostrados;     // the ticks after the change
        std::vector<std::string> filas;  // PS_CONFIG after "Aceptar"
    };
    const std::string almacen = "Almacen PrestaShop=02\n";
    const std::vector<Caso> casos{
        {"every warehouse to the e-commerce one", "Stock a Exportar=0\n" + almacen, {}, {}, "cbStockExportar", "1",
         {false, true, false}, {}},
        {"the e-commerce one to every warehouse", "Stock a Exportar=1\n" + almacen, {}, {}, "cbStockExportar", "0",
         {true, true, true}, {}},
        {"another e-commerce warehouse", "Stock a Exportar=1\n" + almacen, {}, {}, "cbAlmacenPs", "2",
         {false, false, true}, {}},
        {"stored warehouses stay", "Stock a Exportar=0\n" + almacen, {"01"}, {}, "cbStockExportar", "1",
         {true, false, false}, {"ALMACEN_EXP|01"}},
        {"the user's ticks stay", "Stock a Exportar=1\n" + almacen, {}, {{2, true}}, "cbStockExportar", "0",
         {false, true, true}, {"ALMACEN_EXP|02", "ALMACEN_EXP|03"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TEmpresa e("2.4.1.1", caso.ini + "[Ecommerce]\nCMS=0\n[PrestaShop]\n");
        for (const auto& g : caso.guardados) Fila(e, "ALMACEN_EXP", g);
        TUIConfigFalsa ui;
        {
            TControladorConfig c(*e.dm, ui);
            c.Cargar();
            ASSERT_THAT(c.Almacenes(), ElementsAre("01", "02", "03"));
            for (const auto& [i, marcado] : caso.marcas) c.MarcarAlmacen(i, marcado);
            c.SetValor(caso.control, caso.valor);
            c.Cambiado(caso.control);
            EXPECT_EQ(c.AlmacenesMarcados(), caso.mostrados);
            ASSERT_TRUE(c.Aceptar());
        }
        EXPECT_THAT(ui.errores, ElementsAre());
        EXPECT_EQ(e.Config(), caso.filas);
    }
}

// The accepted states of both shops: an untouched acceptance leaves every
// row as stored, the states neither list knows and the stored names
// included; a change stores that change and keeps the rest as it was.
TEST(ConfigGuardado, OrderStatesChangeOnlyWhereTheUserChangesThem) {
    const std::vector<std::string> guardadosWC{"processing*Procesando", "wc-enviado*Enviado", "completed*completed"};
    const std::vector<std::string> guardadosPS{"5*Enviado", "7", "processing*Procesando"};
    struct Caso {
        const char* nombre;
        int cms;
        std::function<void(TControladorConfig&, TUIConfigFalsa&)> cambio;
        std::vector<std::string> filas;  // ESTADOSPEDIDOS afterwards, as the query sorts them
    };
    const int completed = TControladorConfig::IndiceEstadoWC("completed");
    const int pending = TControladorConfig::IndiceEstadoWC("pending");
    const int processing = TControladorConfig::IndiceEstadoWC("processing");
    const std::vector<Caso> casos{
        {"WooCommerce untouched", 1, nullptr, {"completed*completed", "processing*Procesando", "wc-enviado*Enviado"}},
        {"WooCommerce, a tick taken back", 1,
         [&](TControladorConfig& c, TUIConfigFalsa&) {
             c.MarcarEstadoWC(completed, false);
             c.MarcarEstadoWC(completed, true);
         },
         {"completed*completed", "processing*Procesando", "wc-enviado*Enviado"}},
        {"WooCommerce, one unticked", 1,
         [&](TControladorConfig& c, TUIConfigFalsa&) { c.MarcarEstadoWC(completed, false); },
         {"processing*Procesando", "wc-enviado*Enviado"}},
        {"WooCommerce, one ticked", 1,
         [&](TControladorConfig& c, TUIConfigFalsa&) { c.MarcarEstadoWC(pending, true); },
         {"completed*completed", "pending*pending", "processing*Procesando", "wc-enviado*Enviado"}},
        {"WooCommerce, the named one unticked", 1,
         [&](TControladorConfig& c, TUIConfigFalsa&) { c.MarcarEstadoWC(processing, false); },
         {"completed*completed", "wc-enviado*Enviado"}},
        {"PrestaShop untouched", 0, nullptr, {"5*Enviado", "7", "processing*Procesando"}},
        {"PrestaShop, the shop kind switched to WooCommerce", 0,
         [](TControladorConfig& c, TUIConfigFalsa&) {
             c.SetValor("cbCMS", "1");
             c.Cambiado("cbCMS");
         },
         {"5*Enviado", "7", "processing*Procesando"}},
        {"PrestaShop, one added", 0,
         [](TControladorConfig& c, TUIConfigFalsa& ui) {
             ui.estados = {std::make_pair(std::string("3"), std::string("En preparación"))};
             c.AnadirEstado();
         },
         {"3*En preparación", "5*Enviado", "7", "processing*Procesando"}},
        {"PrestaShop, one removed", 0,
         [](TControladorConfig& c, TUIConfigFalsa&) {
             for (size_t i = 0; i < c.Estados().size(); ++i)
                 if (c.Estados()[i].first == "5") c.EliminarEstado(static_cast<int>(i));
         },
         {"7", "processing*Procesando"}},
        {"PrestaShop, added and removed again", 0,
         [](TControladorConfig& c, TUIConfigFalsa& ui) {
             ui.estados = {std::make_pair(std::string("3"), std::string("En preparación"))};
             c.AnadirEstado();
             c.EliminarEstado(static_cast<int>(c.Estados().size()) - 1);
         },
         {"5*Enviado", "7", "processing*Procesando"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TEmpresa e("2.4.1.1", "Pedidos estado=1\n[Ecommerce]\nCMS=" + std::to_string(caso.cms) + "\n[PrestaShop]\n");
        for (const auto& g : caso.cms == 1 ? guardadosWC : guardadosPS) Fila(e, "ESTADOSPEDIDOS", g);
        Fila(e, "ALMACEN_EXP", "02");
        TUIConfigFalsa ui;
        {
            TControladorConfig c(*e.dm, ui);
            c.Cargar();
            if (caso.cambio) caso.cambio(c, ui);
            ASSERT_TRUE(c.Aceptar());
        }
        EXPECT_THAT(ui.errores, ElementsAre());
        std::vector<std::string> filas{"ALMACEN_EXP|02"};
        for (const auto& f : caso.filas) filas.push_back("ESTADOSPEDIDOS|" + f);
        EXPECT_EQ(e.Config(), filas);
    }
    // The orders of a state the list does not know are still imported.
    TEmpresa e("2.4.1.1", "Pedidos estado=1\n[Ecommerce]\nCMS=1\n[PrestaShop]\n");
    for (const auto& g : guardadosWC) Fila(e, "ESTADOSPEDIDOS", g);
    TUIConfigFalsa ui;
    {
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        ASSERT_TRUE(c.Aceptar());
    }
    db::Query q(e.dm->AlmacenDB, e.dm->TranSIS);
    EXPECT_TRUE(e.dm->EstadoPedidoImportableWC(q, "wc-enviado"));
}

// How a program reads a key of the settings file, and what it gets when
// the key is absent.
enum class TLectura { Ninguna, Entero, Texto, Booleano, Credencial };
struct TLector {
    TLectura lectura;
    std::string ausente;
};

// Every key the settings window writes, with the reading of the programs
// that use it (the service's timers and mail, the jobs, the connectors, the
// data module, the export and import windows) and their value for an
// absent key. A key that nothing but the window reads has no reading.
const std::map<std::pair<std::string, std::string>, TLector>& Lectores() {
    using L = TLectura;
    static const std::map<std::pair<std::string, std::string>, TLector> m{
        {{"Ecommerce", "CMS"}, {L::Entero, "0"}},
        {{"PrestaShop", "BD Quilto ERP"}, {L::Texto, ""}},
        {{"PrestaShop", "IpServidor"}, {L::Texto, "127.0.0.1"}},
        {{"PrestaShop", "PuertoServidor"}, {L::Entero, "3050"}},
        {{"PrestaShop", "IpEmpresa"}, {L::Texto, "127.0.0.1"}},
        {{"PrestaShop", "PuertoEmpresa"}, {L::Entero, "3050"}},
        {{"PrestaShop", "Tarifa importar"}, {L::Entero, "1"}},
        {{"PrestaShop", "Tarifa exportar"}, {L::Entero, "0"}},
        {{"PrestaShop", "Id Almacen PrestaShop"}, {L::Ninguna, ""}},
        {{"PrestaShop", "Almacen PrestaShop"}, {L::Texto, ""}},
        {{"PrestaShop", "Id Serie PrestaShop"}, {L::Ninguna, ""}},
        {{"PrestaShop", "Serie PrestaShop"}, {L::Texto, ""}},
        {{"PrestaShop", "Stock a Exportar"}, {L::Entero, "-1"}},
        {{"PrestaShop", "Usuario BD"}, {L::Texto, "SYSDBA"}},
        {{"PrestaShop", "Password BD"}, {L::Credencial, ""}},
        {{"PrestaShop", "URL PrestaShop"}, {L::Texto, ""}},
        {{"PrestaShop", "Intervalo pedidos"}, {L::Entero, "30"}},
        {{"PrestaShop", "Tipo intervalo pedidos"}, {L::Entero, "0"}},
        {{"PrestaShop", "Intervalo productos"}, {L::Entero, "30"}},
        {{"PrestaShop", "Tipo intervalo productos"}, {L::Entero, "0"}},
        {{"PrestaShop", "Timeout"}, {L::Entero, "30"}},
        {{"PrestaShop", "Version PrestaShop"}, {L::Entero, "0"}},
        {{"WooCommerce", "Version WC"}, {L::Entero, "2"}},
        {{"Woocommerce", "PreciosIvaIncl"}, {L::Entero, "0"}},
        {{"PrestaShop", "Id lang"}, {L::Texto, "1"}},
        {{"PrestaShop", "Url webservice"}, {L::Entero, "0"}},
        {{"PrestaShop", "Webservice API Key"}, {L::Credencial, ""}},
        {{"PrestaShop", "ProtocoloSSL"}, {L::Entero, "0"}},
        {{"Woocommerce", "Client secret"}, {L::Credencial, ""}},
        {{"Woocommerce", "User Wordpress"}, {L::Texto, ""}},
        {{"Woocommerce", "Pass Wordpress"}, {L::Credencial, ""}},
        {{"PrestaShop", "Productos Visibles"}, {L::Entero, "0"}},
        {{"PrestaShop", "Imagen Stream"}, {L::Entero, "0"}},
        {{"PrestaShop", "Automatizar valores"}, {L::Entero, "0"}},
        {{"PrestaShop", "Actualizar descripciones"}, {L::Entero, "0"}},
        {{"PrestaShop", "Actualizar categoria"}, {L::Entero, "0"}},
        {{"PrestaShop", "Subfamilia asociada"}, {L::Entero, "0"}},
        {{"PrestaShop", "Imagenes Combinaciones"}, {L::Entero, "1"}},
        {{"PrestaShop", "Eliminar Imagenes"}, {L::Entero, "0"}},
        {{"PrestaShop", "ExportarCB"}, {L::Entero, "0"}},
        {{"PrestaShop", "MantenerCategorias"}, {L::Entero, "0"}},
        {{"PrestaShop", "TraspasarTarifaAdicional"}, {L::Entero, "0"}},
        {{"PrestaShop", "TarifaAdicional"}, {L::Entero, "0"}},
        // WooCommerce reads the role as text; PrestaShop the group as a
        // number, which an empty text also is (0).
        {{"PrestaShop", "GrupoClienteTarifaAdicional"}, {L::Texto, ""}},
        {{"WooCommerce", "ExportarDocumentos"}, {L::Entero, "0"}},
        {{"WooCommerce", "EtiquetaDocumentos"}, {L::Texto, "Documentos"}},
        {{"PrestaShop", "Importar Stock"}, {L::Entero, "0"}},
        {{"PrestaShop", "Importar Pedidos Pendientes"}, {L::Entero, "0"}},
        {{"PrestaShop", "Notificaciones"}, {L::Ninguna, ""}},
        {{"PrestaShop", "Pedido minimo"}, {L::Entero, "1"}},
        {{"PrestaShop", "Propiedades dinamicas"}, {L::Texto, "0"}},
        {{"PrestaShop", "Pedidos propiedades dinamicas"}, {L::Texto, "1"}},
        {{"PrestaShop", "Calcular IVA Pedidos"}, {L::Entero, "0"}},
        {{"PrestaShop", "ActualizarDatosCliente"}, {L::Entero, "0"}},
        {{"PrestaShop", "Pedidos estado"}, {L::Entero, "0"}},
        {{"WooCommerce", "Cliente Defecto"}, {L::Texto, ""}},
        {{"PrestaShop", "ArticuloEnvoltorioRegalo"}, {L::Texto, ""}},
        {{"PrestaShop", "ConceptoCobro"}, {L::Texto, ""}},
        {{"PrestaShop", "TipoVenta"}, {L::Texto, ""}},
        {{"PrestaShop", "PerfilRE"}, {L::Texto, ""}},
        {{"PrestaShop", "ArtComisiones"}, {L::Texto, ""}},
        {{"PrestaShop", "No servir pedidos"}, {L::Entero, "0"}},
        {{"PrestaShop", "Litros Observaciones"}, {L::Entero, "0"}},
        {{"PrestaShop", "Aplicar Tarifa Cliente"}, {L::Entero, "0"}},
        {{"PrestaShop", "Aplicar Forma Pago"}, {L::Entero, "0"}},
        {{"PrestaShop", "Actualizar Pedido Min"}, {L::Entero, "1"}},
        {{"PrestaShop", "Calcular Portes IVA"}, {L::Entero, "0"}},
        {{"PrestaShop", "ArtPortes"}, {L::Texto, ""}},
        {{"PrestaShop", "VerificarClientes"}, {L::Entero, "0"}},
        {{"PrestaShop", "EvitarArticulosDuplicados"}, {L::Entero, "1"}},
        {{"PrestaShop", "Debug"}, {L::Entero, "0"}},
        {{"PrestaShop", "UserAgent"}, {L::Texto, net::HttpClient::kDefaultUserAgent}},
        {{"DataSnap Server", "HttpPort"}, {L::Entero, "8085"}},
        {{"DataSnap Server", "MaxMBDoc"}, {L::Ninguna, ""}},
        {{"DataSnap Server", "MaxMem"}, {L::Entero, "500"}},
        {{"No-Ip", "HabilitarNoIp"}, {L::Booleano, "0"}},
        {{"No-Ip", "Host"}, {L::Texto, ""}},
        {{"No-Ip", "Usuario"}, {L::Texto, ""}},
        {{"No-Ip", "Password"}, {L::Credencial, ""}},
        {{"Email avisos", "HabilitarEnvio"}, {L::Booleano, "0"}},
        {{"Email avisos", "Cantidad"}, {L::Entero, "1"}},
        {{"Email avisos", "Medida"}, {L::Entero, "0"}},
        {{"Email avisos", "Destinatarios"}, {L::Texto, ""}},
        {{"Email avisos", "Remitente"}, {L::Texto, "Tendalia"}},
        {{"Email avisos", "DirRemitente"}, {L::Texto, ""}},
        {{"Email avisos", "SMTP"}, {L::Texto, ""}},
        // Port 0: the mail client's own choice (25, or 465 with implicit TLS).
        {{"Email avisos", "SMTPPort"}, {L::Entero, "0"}},
        {{"Email avisos", "Usuario"}, {L::Texto, ""}},
        {{"Email avisos", "Password"}, {L::Credencial, ""}},
        {{"Email avisos", "TLS"}, {L::Booleano, "0"}},
        {{"Email avisos", "Version SSL"}, {L::Entero, "0"}},
        {{"Email avisos", "Autenticacion"}, {L::Booleano, "0"}},
        {{"Email avisos", "NotificarSoloErrores"}, {L::Booleano, "0"}},
    };
    return m;
}

// The value the programs read, as text.
std::string Leido(TPrestaShopServerData& dm, const std::string& seccion, const std::string& clave,
                  const TLector& l) {
    const auto ini = dm.Ini();
    switch (l.lectura) {
        case TLectura::Entero: return std::to_string(ini->ReadInteger(seccion, clave, std::stoi(l.ausente)));
        case TLectura::Booleano: return ini->ReadBool(seccion, clave, l.ausente == "1") ? "1" : "0";
        case TLectura::Texto: return ini->ReadString(seccion, clave, l.ausente);
        case TLectura::Credencial:
            return dm.LeerCredencial(seccion, clave,
                                     clave == "Password" && seccion != "PrestaShop"
                                         ? rtl::ValueProtector::Legacy::UUEncoded
                                         : rtl::ValueProtector::Legacy::Plain);
        default: return {};
    }
}

// A settings file that holds only the database's path (and the shop kind):
// the window shows each absent key as the programs read it, so an untouched
// acceptance changes nothing they read, for either kind of shop. Every key
// the window writes has its reading here.
TEST(ConfigGuardado, AbsentKeysAreShownAndWrittenAsTheProgramsReadThem) {
    for (const auto& a : TablaAjustes::Tabla()) {
        if (a.control.empty()) continue;
        EXPECT_TRUE(Lectores().count({a.seccion, a.clave}))
            << a.seccion << "/" << a.clave << ": a key the window writes needs its reading here";
        // Another reader's own default would differ from what the window writes.
        EXPECT_TRUE(a.otrosDefectos.empty()) << a.seccion << "/" << a.clave;
    }
    for (const int cms : {0, 1}) {
        SCOPED_TRACE(cms == 0 ? "PrestaShop" : "WooCommerce");
        TEmpresa e("2.4.1.1", cms == 0 ? "" : "[Ecommerce]\nCMS=1\n[PrestaShop]\n");
        std::map<std::string, std::string> antes;
        for (const auto& [k, l] : Lectores()) antes[k.first + "/" + k.second] = Leido(*e.dm, k.first, k.second, l);
        TUIConfigFalsa ui;
        {
            TControladorConfig c(*e.dm, ui);
            c.Cargar();
            for (const auto& [k, l] : Lectores()) {
                const TAjuste* a = TablaAjustes::Buscar(k.first, k.second);
                ASSERT_TRUE(a) << k.second;
                // The box or field shows what the programs read.
                if (l.lectura == TLectura::Ninguna || a->lista || configprueba::EsCredencial(*a) ||
                    a->clave == "BD Quilto ERP" || a->clave == "CMS")
                    continue;
                EXPECT_EQ(c.Valor(a->control), l.ausente) << k.first << "/" << k.second;
            }
            ASSERT_TRUE(c.Aceptar());
        }
        EXPECT_THAT(ui.errores, ElementsAre());
        for (const auto& [k, l] : Lectores()) {
            SCOPED_TRACE(k.first + "/" + k.second);
            EXPECT_EQ(Leido(*e.dm, k.first, k.second, l), antes[k.first + "/" + k.second]);
        }
    }
}

}  // namespace config_guardado
