// The server methods over HTTP, on a data module of the service against the
// ERP database with the connector schema and the stand-in PrestaShop shop;
// the order import itself is a fake that writes the link row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include "platform/db/Script.h"
#include "platform/net/HttpClient.h"
#include "service/PrestaShopServerMethods.h"
#include "service/ServidorREST.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/VistaPaths.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/IniSesion.h"
#include "tests/service/LlamadorInsistente.h"
#include "tests/service/TrabajosFalsos.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/Espera.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/TestPki.h"

using avisos::TEntorno;
using avisos::TRegistro;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/";
const rtl::TDateTime kAlta41 = rtl::EncodeDateTime(2024, 3, 1, 18, 20, 0);

struct Respuesta {
    int status = 0;
    std::string body;
};

// The service's data module on the ERP database, the stand-in shop and the
// server methods on a free port of 127.0.0.1. `prestashop`: more keys of
// section "PrestaShop"; `secciones`: further sections.
struct Banco {
    explicit Banco(const std::string& prestashop = "", const std::string& secciones = "") {
        inisesion::Escribir(inisesion::SistemaLocal(sistema.carpeta));
        env = std::make_unique<TEntorno>(
            instalacion::IniConBases(erp.Path(), sistema.carpeta,
                                     "URL PrestaShop=" + shop.ShopUrl() + "\nWebservice API Key=" + shop.Key() + "\n" +
                                         prestashop + "[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n" + secciones),
            TTipoPrograma::Servicio);
        contexto.dm = env->dm.get();
        contexto.bloqueoTrabajos = &bloqueo;
        contexto.trabajos = &trabajos;
        contexto.parada = &parada;
        contexto.ahora = [this] { return ahora; };
        servidor = std::make_unique<TServidorREST>(contexto);
        servidor->Iniciar();
        env->Marcar();
    }
    ~Banco() { servidor->Detener(); }

    Respuesta Llamar(const std::string& metodo, const std::string& autorizacion = "") {
        net::HttpClient cliente;
        cliente.SetRaiseOnErrorStatus(false);
        net::Headers h;
        if (!autorizacion.empty()) h.Set("Authorization", autorizacion);
        const auto r = cliente.Get("http://127.0.0.1:" + std::to_string(servidor->Puerto()) + kRuta + metodo, h);
        return {r.status, r.body};
    }
    // The call as a shop makes it: answered 503 ("Retry-After"), it comes
    // back until it gets another answer (sooner than the header asks; for
    // two minutes at most).
    Respuesta LlamarComoLaTienda(const std::string& metodo) {
        const auto tope = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            const Respuesta r = Llamar(metodo);
            if (r.status != 503 || std::chrono::steady_clock::now() > tope) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The call from another address of this machine, on a connection of
    // its own: its status (0 without an answer within a minute).
    int LlamarDesde(const std::string& desde, const std::string& metodo) {
        const int fd = conexionescrudas::Conectar(desde, servidor->Puerto());
        if (fd < 0) return 0;
        conexionescrudas::EnviarTodo(fd, std::string("GET ") + kRuta + metodo +
                                             " HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n");
        const std::string r = conexionescrudas::LeerHastaCierre(fd, std::chrono::milliseconds(60000));
        close(fd);
        return r.rfind("HTTP/1.1 ", 0) == 0 && r.size() >= 12 ? std::stoi(r.substr(9, 3)) : 0;
    }
    // An order the ERP holds already.
    void Enlazado(int id, int numero) {
        erp.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, " + std::to_string(numero) +
                 ");\nINSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (" + std::to_string(id) +
                 ", 1, 1, " + std::to_string(numero) + ");\n");
    }
    // The server again, with the context as the test has changed it.
    void Reiniciar() {
        servidor->Detener();
        servidor = std::make_unique<TServidorREST>(contexto);
        servidor->Iniciar();
    }
    int PedidosEnlazados() {
        return std::stoi(esquemaprueba::Filas(erp.Db(), erp.Tr(), "SELECT COUNT(*) FROM PS_PEDIDO")[0]);
    }
    // The pending notice, as UTF-8 (the file is Windows-1252).
    std::string Aviso() { return rtl::Win1252ToUtf8(instalacion::Leer(env->dm->FRutaCorreoPendiente)); }

    esquemaprueba::BaseConEsquema erp;
    instalacion::TBDSistema sistema;
    testsupport::PrestaShopStandIn shop;
    std::unique_ptr<TEntorno> env;
    std::timed_mutex bloqueo;
    std::atomic<bool> parada{false};
    TTrabajosFalsos trabajos;
    rtl::TDateTime ahora = rtl::EncodeDateTime(2024, 3, 5, 10, 0, 0);
    TContextoServidor contexto;
    std::unique_ptr<TServidorREST> servidor;
};

const std::string kImportado41 = "Pedido 41 importado correctamente a Quilto ERP. (01/0000345)";

// A socket that takes connections into the system's queue and never
// answers, as a database server that hangs does.
struct ServidorMudo {
    ServidorMudo() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = conexionescrudas::Direccion("127.0.0.1", 0);
        socklen_t n = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd, 64) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        puerto = ntohs(a.sin_port);
    }
    ~ServidorMudo() { close(fd); }
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;
    int fd = -1;
    uint16_t puerto = 0;
};

}  // namespace

TEST(ServidorREST, ConectadoAnswersTrueWhateverTheCaseOfThePath) {
    Banco b;
    for (const char* ruta : {"/datasnap/rest/TPrestaShopServerMethods/Conectado",
                             "/datasnap/rest/TPrestaShopServermethods/conectado",
                             "/DATASNAP/REST/tprestashopservermethods/CONECTADO/"}) {
        SCOPED_TRACE(ruta);
        net::HttpClient cliente;
        const auto r = cliente.Get("http://127.0.0.1:" + std::to_string(b.servidor->Puerto()) + ruta);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(nlohmann::json::parse(r.body), nlohmann::json::parse(R"({"result":[true]})"));
    }
    EXPECT_EQ(b.Llamar("Desconocido").status, 404);
}

// "Direccion" empty means what an absent one means: every address of the
// machine (127.0.0.2 reaches only a server listening on every address).
TEST(ServidorREST, AnEmptyAddressListensOnEveryAddress) {
    Banco b;
    struct Caso {
        const char* direccion;
        bool todas;
    };
    for (const Caso& c : {Caso{"", true}, Caso{"  ", true}, Caso{"0.0.0.0", true}, Caso{"127.0.0.1", false}}) {
        SCOPED_TRACE(std::string("\"") + c.direccion + "\"");
        b.servidor->Detener();
        b.env->Ajuste(TServidorREST::kSeccion, "Direccion", c.direccion);
        b.servidor = std::make_unique<TServidorREST>(b.contexto);
        ASSERT_NO_THROW(b.servidor->Iniciar());
        for (const std::string desde : {"127.0.0.1", "127.0.0.2"}) {
            net::HttpClient cliente;
            cliente.SetRaiseOnErrorStatus(false);
            int status = 0;
            try {
                status = cliente.Get("http://" + desde + ":" + std::to_string(b.servidor->Puerto()) + kRuta + "Conectado")
                             .status;
            } catch (const net::HttpError&) {
            }
            EXPECT_EQ(status, desde == "127.0.0.1" || c.todas ? 200 : 0) << desde;
        }
    }
}

TEST(ServidorREST, RecibirPedidoImportsTheOrderOnItsOwnConnectionOnce) {
    Banco b;
    b.shop.Seed("<prestashop><order><id>123</id><current_state>2</current_state>"
                "<date_add>2024-03-01 18:20:00</date_add><module>ps_checkpayment</module></order></prestashop>");
    const db::Database* global = &b.env->dm->AlmacenDB;
    b.trabajos.alImportar = [&](pugi::xml_node pedido, db::Query& query) {
        EXPECT_NE(&query.GetDatabase(), global);  // the call's own connection
        EXPECT_FALSE(b.bloqueo.try_lock());       // under the job lock
        EXPECT_STREQ(pedido.child("module").text().get(), "ps_checkpayment");
    };
    const Respuesta r = b.Llamar("RecibirPedido/123");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(nlohmann::json::parse(r.body), nlohmann::json::parse(R"({"result":[]})"));
    EXPECT_THAT(b.trabajos.Importados(), ElementsAre("123"));
    const std::string linea = "Pedido 123 importado correctamente a Quilto ERP. (01/0000345)";
    EXPECT_THAT(b.env->Nuevos(), ElementsAre(TRegistro{3, "Sistema", "-", linea}));
    EXPECT_EQ(b.Aviso(), linea + "\r\n");
    EXPECT_EQ(b.PedidosEnlazados(), 1);
    EXPECT_THAT(b.trabajos.Ejecutados(), IsEmpty());  // "Importar Pedidos Pendientes" absent

    // Already imported: nothing is written, nothing imported again.
    b.env->Marcar();
    EXPECT_EQ(b.Llamar("recibirpedido/123").status, 200);
    EXPECT_THAT(b.trabajos.Importados(), ElementsAre("123"));
    EXPECT_THAT(b.env->Nuevos(), IsEmpty());
}

TEST(ServidorREST, AnIdThatIsNotDigitsIsRefusedAndImportsNothing) {
    Banco b;
    // A minute between the calls: each is the first refusal of its minute.
    auto ahora = std::chrono::steady_clock::now();
    b.servidor->SetReloj([&ahora] { return ahora; });
    for (const char* id : {"41%3B1", "41%2C42", "-41", "%2E%2E%2F41", "41x", "4%0A1", "1234567890123456789"}) {
        SCOPED_TRACE(id);
        ahora += std::chrono::minutes(1);
        b.shop.ClearRequests();
        b.env->Marcar();
        EXPECT_EQ(b.Llamar(std::string("RecibirPedido/") + id).status, 400);
        EXPECT_THAT(b.shop.Requests(), IsEmpty());
        const auto regs = b.env->Nuevos();
        ASSERT_EQ(regs.size(), 1u);
        EXPECT_EQ(regs[0].usuario, "RecibirPedido");
        EXPECT_THAT(regs[0].mensaje, HasSubstr(":El identificador del pedido debe ser un número"));
        EXPECT_EQ(regs[0].mensaje.find(','), std::string::npos);
    }
    EXPECT_EQ(b.Llamar("RecibirPedido").status, 400);
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    EXPECT_EQ(b.PedidosEnlazados(), 0);
}

// An id of digits beyond what the ERP's order column holds (a 32-bit
// integer) names no order the ERP can have: refused as the ids that are not
// numbers are, before the shop or the database is asked (the database
// refused the value: 500 and a record each), and a flood of them of every
// kind leaves one record a minute in each log.
TEST(ServidorREST, AnIdBeyondTheErpsRangeIsRefusedOnceAMinuteWithTheOtherBadIds) {
    Banco b;
    auto ahora = std::chrono::steady_clock::now();
    b.servidor->SetReloj([&ahora] { return ahora; });
    const std::string kMotivo = ":El identificador del pedido no puede ser mayor que 2147483647";
    for (const char* id : {"2147483648", "4294967295", "9223372036854775807", "999999999999999999",
                           "000000002147483648"}) {
        SCOPED_TRACE(id);
        ahora += std::chrono::minutes(1);
        b.shop.ClearRequests();
        b.env->Marcar();
        const Respuesta r = b.Llamar(std::string("RecibirPedido/") + id);
        if (std::string(id).size() > 18) {
            EXPECT_EQ(r.status, 400);  // not 1 to 18 digits: the older refusal
            continue;
        }
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_THAT(r.body, HasSubstr("no puede ser mayor que 2147483647"));
        EXPECT_THAT(b.shop.Requests(), IsEmpty());
        EXPECT_THAT(b.env->Nuevos(), ElementsAre(TRegistro{0, "RecibirPedido", "-",
                                                           std::string("Error al recibir pedido ") + id + kMotivo}));
        EXPECT_EQ(b.env->NuevosUsuario(), b.env->Nuevos());
    }
    // The largest id the column holds is an order's: the shop is asked.
    b.shop.ClearRequests();
    EXPECT_EQ(b.Llamar("RecibirPedido/2147483647").status, 200);
    EXPECT_EQ(b.shop.Requests().size(), 1u);

    // Two hundred bad ids of both kinds in a minute: the first written, the
    // others counted in one record once the minute is over.
    ahora += std::chrono::minutes(1);
    b.env->Marcar();
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(b.Llamar(i % 2 ? "RecibirPedido/" + std::to_string(2147483648LL + i) : "RecibirPedido/x" +
                                                                                            std::to_string(i))
                      .status,
                  400);
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()), ElementsAre("Error al recibir pedido x0:El identificador del "
                                                               "pedido debe ser un número"));
    EXPECT_EQ(b.env->NuevosUsuario(), b.env->Nuevos());
    ahora += std::chrono::minutes(1);
    b.env->Marcar();
    EXPECT_EQ(b.Llamar("RecibirPedido/3000000000").status, 400);
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()),
                ElementsAre("Se han rechazado 199 llamadas más en ese minuto con un identificador de pedido no válido "
                            "(la última, con 2147483847)",
                            "Error al recibir pedido 3000000000" + kMotivo));
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    EXPECT_EQ(b.PedidosEnlazados(), 0);
}

TEST(ServidorREST, OutcomesOfOneOrder) {
    struct Caso {
        const char* nombre;
        std::string prestashop;
        std::string secciones;
        const char* id;
        rtl::TDateTime ahora;  // 0: days after the order
        const char* fallo;     // of the import
        std::vector<TRegistro> lineas;
        std::string aviso;
        bool importado;
        bool pendientes;  // the pending-order job ran after it
    };
    const Caso casos[] = {
        {"too young", "MinutosPedido=2\nImportar Pedidos Pendientes=1\n", "", "41", kAlta41 + 1.0 / 1440, nullptr,
         {{1, "Sistema", "-",
           "El Pedido 41 no se importa. Debe de llevar al menos 2 minutos guardado en la tienda online."}},
         "", false, false},
        // The shop's clock ahead of the service's: the order is not old at all.
        {"dated in the future", "MinutosPedido=2\n", "", "41", kAlta41 - 10.0 / 1440, nullptr,
         {{1, "Sistema", "-",
           "El Pedido 41 no se importa. Debe de llevar al menos 2 minutos guardado en la tienda online."}},
         "", false, false},
        {"exactly old enough", "MinutosPedido=2\n", "", "41", kAlta41 + 2.0 / 1440, nullptr,
         {{3, "Sistema", "-", kImportado41}}, kImportado41 + "\r\n", true, false},
        {"only errors notified", "Importar Pedidos Pendientes=1\n", "[Email avisos]\nNotificarSoloErrores=1\n", "41", 0,
         nullptr, {{3, "Sistema", "-", kImportado41}}, "", true, true},
        {"import fails", "Importar Pedidos Pendientes=1\n", "", "42", 0, "Falta la serie, revise\nla configuración",
         {{0, "RecibirPedido", "-", "Error al recibir pedido 42:Falta la serie  revise la configuración"}},
         "Falta la serie  revise la configuración\r\n", false, true},
        {"order the shop does not hold", "Importar Pedidos Pendientes=1\n", "", "999", 0, nullptr,
         {{0, "RecibirPedido", "-", "Error al recibir pedido 999:HTTP/1.1 404 Not Found"}}, "", false, false},
        {"state not accepted", "Pedidos estado=1\nImportar Pedidos Pendientes=1\n", "", "41", 0, nullptr, {}, "", false,
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Banco b(c.prestashop, c.secciones);
        if (c.ahora) b.ahora = c.ahora;
        if (c.fallo) b.trabajos.alImportar = [&c](pugi::xml_node, db::Query&) { throw rtl::Exception(c.fallo); };
        EXPECT_EQ(b.Llamar(std::string("RecibirPedido/") + c.id).status, 200);
        EXPECT_EQ(b.env->Nuevos(), c.lineas);
        EXPECT_EQ(b.trabajos.Importados().empty(), !c.importado);
        EXPECT_EQ(b.trabajos.Ejecutados(),
                  c.pendientes ? std::vector<TTrabajo>{TTrabajo::PedidosPS} : std::vector<TTrabajo>{});
        EXPECT_EQ(b.Aviso(), c.aviso);
    }
}

// With "Importar Pedidos Pendientes" on, the call runs the pending-order
// pass on the jobs' data module: once it answers, the module holds nothing
// on the ERP's databases, as after a timer's pass, so that another program
// can alter a procedure the pass used.
TEST(ServidorREST, AfterThePendingOrderPassOfACallTheServiceHoldsNothingOnTheErp) {
    Banco b("Importar Pedidos Pendientes=1\n");
    b.erp.Exec("SET TERM ^ ;\nCREATE PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * 2; SUSPEND; END^\n"
               "SET TERM ; ^\n");
    std::vector<int> valores;
    b.trabajos.conDatos = [&](TTrabajo, TPrestaShopServerData& dm) {
        // as an order pass does: statements kept for its length
        dm.AlmacenDB.SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
        dm.QueryPedidos.SQL().SetText("SELECT Y FROM DOBLE(2)");
        dm.QueryPedidos.Open();
        valores.push_back(dm.QueryPedidos.Fields(0).AsInteger());
        dm.TranPed.Commit();
        dm.AlmacenDB.SetStatementCacheLimit(0);
    };
    const std::string kAlterar =
        "SET TERM ^ ;\nALTER PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * %; SUSPEND; END^\n"
        "SET TERM ; ^\n";
    // two orders (one already in the ERP is answered without a pass)
    for (const auto& [id, factor] : {std::pair{"41", "20"}, std::pair{"42", "200"}}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(b.Llamar(std::string("RecibirPedido/") + id).status, 200);
        // as an upgrade of the ERP runs it: without waiting for locks
        db::Transaction tr(b.erp.Db(), {"read_committed", "rec_version", "nowait"});
        std::string script = kAlterar;
        script.replace(script.find('%'), 1, factor);
        EXPECT_NO_THROW(db::ExecuteScript(b.erp.Db(), tr, script));
        tr.Commit();
    }
    EXPECT_EQ(valores, (std::vector<int>{4, 40}));
    EXPECT_EQ(b.trabajos.Ejecutados(), (std::vector<TTrabajo>{TTrabajo::PedidosPS, TTrabajo::PedidosPS}));
}

TEST(ServidorREST, UpdateOnlyFromThisMachineOrWithTheSecret) {
    Banco b;
    auto peticion = [](const std::string& metodo, const std::string& desde, const std::string& autorizacion) {
        net::HttpServer::Request r;
        r.method = "GET";
        r.path = std::string(kRuta) + metodo;
        r.peerAddress = desde;
        if (!autorizacion.empty()) r.headers.Set("Authorization", autorizacion);
        return r;
    };
    // Without a secret: update from another machine is refused, from this one it runs.
    EXPECT_EQ(b.servidor->Atender(peticion("update", "192.0.2.7", "")).status, 403);
    EXPECT_EQ(b.servidor->Atender(peticion("Conectado", "192.0.2.7", "")).status, 200);
    EXPECT_EQ(b.Llamar("update").status, 200);
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()), ::testing::Contains("Llamada rechazada a update desde 192.0.2.7"));

    // With the secret set, every call but Conectado must carry it, from anywhere.
    b.env->dm->EscribirCredencial(TServidorREST::kSeccion, TServidorREST::kClaveSecreto, "s3cr3t-compartido");
    EXPECT_EQ(b.Llamar("update").status, 403);
    EXPECT_EQ(b.Llamar("RecibirPedido/41").status, 403);
    EXPECT_EQ(b.Llamar("RecibirPedido/41", "Bearer otro-secreto").status, 403);
    EXPECT_EQ(b.Llamar("Conectado").status, 200);
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    EXPECT_EQ(b.servidor->Atender(peticion("update", "192.0.2.7", "Bearer s3cr3t-compartido")).status, 200);
    EXPECT_EQ(b.Llamar("RecibirPedido/41", "Bearer s3cr3t-compartido").status, 200);
    EXPECT_THAT(b.trabajos.Importados(), ElementsAre("41"));
    // The secret is stored protected, and no log record carries it.
    EXPECT_EQ(b.env->dm->Ini()->ReadString(TServidorREST::kSeccion, TServidorREST::kClaveSecreto, "").find("s3cr3t"),
              std::string::npos);
    EXPECT_EQ(b.env->inst.Log().find("s3cr3t"), std::string::npos);
}

TEST(ServidorREST, HttpsWhenACertificateIsConfigured) {
    testsupport::TestPki pki;
    const std::string carpeta = testsupport::NewTempPath("-certificados");
    std::filesystem::create_directories(carpeta);
    std::filesystem::copy_file(pki.serverCert, carpeta + "/server.crt");
    std::filesystem::copy_file(pki.serverKey, carpeta + "/server.key");
    // A key every account can read is refused, naming the file and the mend.
    namespace fs = std::filesystem;
    fs::permissions(carpeta + "/server.key", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                 fs::perms::others_read);
    try {
        Banco rechazado("", "Habilitar https=1\nHttpsPort=0\nCarpeta certificados=" + carpeta + "\n");
        ADD_FAILURE() << "a key readable by all was taken";
    } catch (const rtl::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("chmod o-rwx " + carpeta + "/server.key"));
    }
    fs::permissions(carpeta + "/server.key", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Banco b("", "Habilitar https=1\nHttpsPort=0\nCarpeta certificados=" + carpeta + "\n");
    EXPECT_TRUE(b.servidor->Https());
    net::HttpClient cliente;
    cliente.SetCaFile(pki.caCert);
    const auto r = cliente.Get("https://127.0.0.1:" + std::to_string(b.servidor->Puerto()) + kRuta + "Conectado");
    EXPECT_EQ(r.body, R"({"result":[true]})");
    // Plain HTTP gets no answer on that port.
    net::HttpClient plano;
    EXPECT_THROW(plano.Get("http://127.0.0.1:" + std::to_string(b.servidor->Puerto()) + kRuta + "Conectado"),
                 net::HttpError);
}

TEST(ServidorREST, AMissingCertificateStopsTheStart) {
    const std::string carpeta = testsupport::NewTempPath("-sin-certificados");
    EXPECT_THROW(Banco("", "Habilitar https=1\nHttpsPort=0\nCarpeta certificados=" + carpeta + "\n"), rtl::Exception);
}

TEST(ServidorREST, ACallThatWaitedForAStoppingServiceImportsNothing) {
    Banco b;
    b.parada = true;
    EXPECT_EQ(b.Llamar("RecibirPedido/41").status, 200);
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    EXPECT_THAT(b.env->Nuevos(), ElementsAre(TRegistro{0, "RecibirPedido", "-",
                                                       "Error al recibir pedido 41:El servicio se está deteniendo"}));
}

TEST(ServidorREST, ASessionThatCannotBeBuiltReachesTheCallerAndImportsNothing) {
    Banco b;
    b.shop.Seed("<prestashop><order><id>41</id><current_state>2</current_state>"
                "<date_add>2024-03-01 18:20:00</date_add></order></prestashop>");
    // The default connection names no server and database.
    inisesion::Escribir("[DATOS]\nC1=\"Central\"\n");
    const Respuesta r = b.Llamar("RecibirPedido/41");
    EXPECT_EQ(r.status, 500);
    // The caller learns that the call failed, not the machine's paths or
    // settings: those stay in the log.
    EXPECT_EQ(nlohmann::json::parse(r.body)["error"], TServidorREST::kErrorInterno);
    EXPECT_THAT(r.body, ::testing::Not(HasSubstr("conexión")));
    EXPECT_THAT(b.shop.Requests(), IsEmpty());
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    const auto regs = b.env->Nuevos();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].mensaje.rfind("Server Error: La conexión por defecto (0)", 0), 0u) << regs[0].mensaje;
}

TEST(ServidorREST, RecibirPedidoChangesNeitherTheNumberFormatNorTheKnownFolders) {
    Banco b;
    b.shop.Seed("<prestashop><order><id>41</id><current_state>2</current_state>"
                "<date_add>2024-03-01 18:20:00</date_add></order></prestashop>");
    const std::string subcarpeta = TVistaPaths::GetInstancia().GetSubcarpeta();
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    const std::string decimal = std::localeconv()->decimal_point;
    EXPECT_EQ(b.Llamar("RecibirPedido/41").status, 200);
    EXPECT_THAT(b.env->Nuevos(), ElementsAre(TRegistro{3, "Sistema", "-", kImportado41}));
    EXPECT_EQ(TVistaPaths::GetInstancia().GetSubcarpeta(), subcarpeta);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
    EXPECT_EQ(std::localeconv()->decimal_point, decimal);
}

// While a long pass holds the job lock: Conectado answers at once, an order
// already in the ERP is answered without waiting, a new order waits a
// bounded time and is told to come back, and beyond a few waiting order
// calls the rest are told so at once.
TEST(ServidorREST, TheJobLockNeverBlocksTheDoor) {
    Banco b;
    b.servidor->Detener();
    b.contexto.esperaMaxima = std::chrono::milliseconds(1500);
    b.servidor = std::make_unique<TServidorREST>(b.contexto);
    b.servidor->Iniciar();
    b.shop.Seed("<prestashop><order><id>41</id><current_state>2</current_state>"
                "<date_add>2024-03-01 18:20:00</date_add></order></prestashop>");
    b.erp.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);\n"
               "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (77, 1, 1, 900);\n");
    std::unique_lock<std::timed_mutex> pasada(b.bloqueo);  // a pass that goes on and on

    // Ten order calls at once: two wait for the lock, one for a place, the
    // others are told at once to come back.
    std::vector<std::future<Respuesta>> nuevos;
    for (int i = 0; i < 10; ++i)
        nuevos.push_back(std::async(std::launch::async, [&b] { return b.Llamar("RecibirPedido/41"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(b.Llamar("Conectado").status, 200);
    const Respuesta yaImportado = b.Llamar("RecibirPedido/77");
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
    EXPECT_EQ(yaImportado.status, 200);

    int ocupados = 0;
    for (auto& f : nuevos) {
        const Respuesta r = f.get();
        EXPECT_EQ(r.status, 503) << r.body;
        if (r.status == 503) ++ocupados;
    }
    EXPECT_EQ(ocupados, 10);
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());

    // The answer tells when to come back.
    net::HttpClient cliente;
    cliente.SetRaiseOnErrorStatus(false);
    const auto r = cliente.Get("http://127.0.0.1:" + std::to_string(b.servidor->Puerto()) + kRuta + "RecibirPedido/41");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.headers.Get("Retry-After"), std::to_string(TServidorREST::kReintentarTras));

    // Once the pass ends, the order is imported.
    pasada.unlock();
    EXPECT_EQ(b.Llamar("RecibirPedido/41").status, 200);
    EXPECT_THAT(b.trabajos.Importados(), ElementsAre("41"));
}

// Without a server key anyone may call for orders: sixteen connections from
// one address calling for fresh ids back to back (each id a look-up in the
// shop) leave the shop's call for an order the ERP holds answered, since
// that one is answered before it takes a place, and the flood's address
// holds at most its share of the places.
TEST(ServidorREST, FreshIdsFromOneAddressDoNotKeepAnImportedOrderWaiting) {
    Banco b;
    b.Enlazado(77, 900);
    std::atomic<bool> fin{false};
    std::atomic<long> inundacion{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 16; ++h)
        hilos.emplace_back([&, h] {
            std::mt19937 azar(static_cast<uint32_t>(h) + 1);
            std::uniform_int_distribution<int> ids(1000000, 2147483647);
            while (!fin) {
                b.LlamarDesde("127.0.0.3", "RecibirPedido/" + std::to_string(ids(azar)));
                ++inundacion;
            }
        });
    struct Unir {
        std::atomic<bool>& fin;
        std::vector<std::thread>& hilos;
        ~Unir() {
            fin = true;
            for (auto& h : hilos) h.join();
        }
    } unir{fin, hilos};
    // The flood runs: every connection has had an answer.
    ASSERT_TRUE(testsupport::Esperar([&] { return inundacion.load() >= 32; }, std::chrono::seconds(120)));
    int respondidas = 0;
    std::vector<int> otras;
    for (int i = 0; i < 100; ++i) {
        const int status = b.LlamarDesde("127.0.0.1", "RecibirPedido/77");
        if (status == 200) ++respondidas;
        else otras.push_back(status);
    }
    const long durante = inundacion.load();
    EXPECT_GE(respondidas, 95) << ::testing::PrintToString(otras);
    // The flood went on throughout, and was still served.
    EXPECT_GT(durante, 32);
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
}

// Callers from many addresses, each on connections it keeps, calling for
// fresh ids back to back: the shop's calls for an order the ERP holds
// (imported by the desktop program, so that nothing of this service has seen
// it) are all answered, since they need neither a place nor a turn that the
// flood's calls take.
TEST(ServidorREST, FreshIdsFromManyAddressesOnKeptConnectionsDoNotKeepAnImportedOrderWaiting) {
    struct Caso {
        int direcciones;
        int porDireccion;
    };
    for (const Caso c : {Caso{16, 1}, Caso{16, 4}, Caso{64, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.direcciones << " addresses, " << c.porDireccion << " each");
        Banco b;
        b.Enlazado(77, 900);
        std::atomic<bool> fin{false};
        std::atomic<long> inundacion{0};
        std::vector<std::thread> hilos;
        const auto desde = conexionescrudas::Direcciones(c.direcciones);
        for (int h = 0; h < c.direcciones * c.porDireccion; ++h)
            hilos.emplace_back([&, h] {
                llamadorinsistente::Llamar(b.servidor->Puerto(), desde[static_cast<size_t>(h % c.direcciones)],
                                           static_cast<uint32_t>(h) + 1, fin, inundacion);
            });
        struct Unir {
            std::atomic<bool>& fin;
            std::vector<std::thread>& hilos;
            ~Unir() {
                fin = true;
                for (auto& h : hilos) h.join();
            }
        } unir{fin, hilos};
        // The flood runs: its callers have had answers.
        ASSERT_TRUE(testsupport::Esperar([&] { return inundacion.load() >= 64; }, std::chrono::seconds(120)));
        std::vector<int> estados;
        for (int i = 0; i < 60; ++i) estados.push_back(b.LlamarDesde("127.0.0.2", "RecibirPedido/77"));
        const long durante = inundacion.load();
        EXPECT_EQ(estados, std::vector<int>(60, 200));
        // The flood went on throughout, and was still served.
        EXPECT_GT(durante, 64);
        EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
        EXPECT_EQ(b.PedidosEnlazados(), 1);
    }
}

// What the service remembers of the orders the ERP holds only ever answers
// "imported": an order that a call found missing and that another program
// links afterwards (below the newest link rows the service has read) is
// asked of the database again, found, and not imported a second time.
TEST(ServidorREST, AnOrderLinkedByAnotherProgramAfterACallFoundItMissingIsNotImportedAgain) {
    // Too young to be imported by a call: the call ends with the warning.
    Banco b("MinutosPedido=100000\n");
    b.shop.Seed("<prestashop><order><id>41</id><current_state>2</current_state>"
                "<date_add>2024-03-01 18:20:00</date_add></order></prestashop>");
    b.Enlazado(90, 900);
    EXPECT_EQ(b.Llamar("RecibirPedido/90").status, 200);
    EXPECT_EQ(b.Llamar("RecibirPedido/41").status, 200);
    EXPECT_EQ(b.shop.Requests().size(), 1u);
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    // The desktop program imports it meanwhile.
    b.Enlazado(41, 901);
    b.shop.ClearRequests();
    for (const char* id : {"41", "0041", "90"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(b.Llamar(std::string("RecibirPedido/") + id).status, 200);
    }
    EXPECT_THAT(b.shop.Requests(), IsEmpty());
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    EXPECT_EQ(b.PedidosEnlazados(), 2);
}

// The ERP's database server hangs (it takes the connection and never
// answers) under both of the call's databases: the "already imported?"
// check and the session's two attaches share the call's one wait, so the
// call is told to come back once that wait is over, not after one wait per
// attach (what is counted is the connect time each attach is given, not how
// long the call took); an order the service knows the ERP holds is answered
// meanwhile without a database.
TEST(ServidorREST, AHungDatabaseServerIsWaitedForOnceInAllBeforeTheCallIsToldToComeBack) {
    Banco b;
    ServidorMudo mudo;
    ASSERT_NE(mudo.puerto, 0);
    std::mutex m;
    std::vector<int> dados;
    b.contexto.segundosConexion = 2;
    b.contexto.alConectar = [&](int segundos) {
        std::lock_guard<std::mutex> lock(m);
        dados.push_back(segundos);
    };
    b.Reiniciar();
    // An order the service has seen in the ERP before the server hangs.
    b.Enlazado(77, 900);
    EXPECT_EQ(b.Llamar("RecibirPedido/77").status, 200);
    b.env->dm->FIpEmpresa = "127.0.0.1";
    b.env->dm->FPuertoEmpresa = mudo.puerto;
    inisesion::Escribir("[Sistema]\nIPServidor=127.0.0.1/" + std::to_string(mudo.puerto) +
                        "\nRutaBD=C:\\QuiltoERP\\Datos\n");

    for (int llamada = 0; llamada < 2; ++llamada) {
        SCOPED_TRACE(llamada);
        {
            std::lock_guard<std::mutex> lock(m);
            dados.clear();
        }
        const Respuesta r = b.Llamar("RecibirPedido/41");
        EXPECT_EQ(r.status, 503);
        EXPECT_THAT(r.body, HasSubstr("No se puede abrir la base de datos del ERP"));
        std::lock_guard<std::mutex> lock(m);
        int total = 0;
        for (int d : dados) total += d;
        EXPECT_FALSE(dados.empty());
        EXPECT_LE(total, b.contexto.segundosConexion) << ::testing::PrintToString(dados);
    }
    EXPECT_THAT(b.env->inst.Log(), HasSubstr("Error abriendo BD: "));
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
    // That order is still answered, without waiting for the server.
    {
        std::lock_guard<std::mutex> lock(m);
        dados.clear();
    }
    EXPECT_EQ(b.Llamar("RecibirPedido/77").status, 200);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_THAT(dados, IsEmpty());
}

// update during a long job waits for the job lock as an order call does,
// a bounded time, and then tells the caller to come back; meanwhile the
// waiting updates leave the order calls answered.
TEST(ServidorREST, UpdatesWaitingForALongJobNeitherWaitWithoutEndNorShutOutOrderCalls) {
    Banco b;
    b.contexto.esperaMaxima = std::chrono::milliseconds(3000);
    b.Reiniciar();
    b.Enlazado(77, 900);
    // Declared before the pass, so that a failing test ends the pass before
    // it waits for the updates.
    std::vector<std::future<Respuesta>> updates;
    std::unique_lock<std::timed_mutex> pasada(b.bloqueo);  // a pass that goes on and on
    for (int i = 0; i < 4; ++i)
        updates.push_back(std::async(std::launch::async, [&b] {
            net::HttpClient cliente;
            cliente.SetRaiseOnErrorStatus(false);
            const auto r = cliente.Get("http://127.0.0.1:" + std::to_string(b.servidor->Puerto()) + kRuta + "update");
            return Respuesta{r.status, r.headers.Get("Retry-After")};
        }));
    // The updates hold what they may: two places and one waiting for one
    // (the fourth is told at once to come back).
    // (Or they have given up already on a very slow machine: the calls
    // below then prove less, never fail wrongly.)
    const TPlazasPorDireccion& plazas = b.servidor->PlazasBaseDatos();
    testsupport::Esperar(
        [&] {
            return (plazas.Ocupadas() == 2 && plazas.Esperando() == 1) ||
                   std::all_of(updates.begin(), updates.end(), [](const std::future<Respuesta>& f) {
                       return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                   });
        },
        std::chrono::seconds(60));
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.Llamar("RecibirPedido/77").status, 200);
        EXPECT_EQ(b.LlamarDesde("127.0.0.4", "RecibirPedido/77"), 200);
    }
    // While the pass goes on, each update ends with a 503 (far sooner than
    // this deadline, which only keeps the test from hanging).
    for (auto& f : updates) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "update waited without end";
        const Respuesta r = f.get();
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.body, std::to_string(TServidorREST::kReintentarTras));
    }
    EXPECT_EQ(plazas.Ocupadas(), 0);
    pasada.unlock();
    EXPECT_EQ(b.Llamar("update").status, 200);
}

// A flood of refused calls writes one record for the first of a minute and
// one summary for the rest of that minute, not a record each.
TEST(ServidorREST, RefusedCallsAreSummedUpOncePerMinute) {
    Banco b;
    auto reloj = std::chrono::steady_clock::now();
    b.servidor->SetReloj([&reloj] { return reloj; });
    auto rechazada = [&b](const std::string& desde) {
        net::HttpServer::Request r;
        r.method = "GET";
        r.path = std::string(kRuta) + "update";
        r.peerAddress = desde;
        EXPECT_EQ(b.servidor->Atender(r).status, 403);
    };
    for (int i = 0; i < 500; ++i) rechazada("192.0.2.7");
    reloj += std::chrono::seconds(59);
    rechazada("192.0.2.8");
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()), ElementsAre("Llamada rechazada a update desde 192.0.2.7"));
    reloj += std::chrono::seconds(2);
    b.env->Marcar();
    rechazada("192.0.2.9");
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()),
                ElementsAre("Se han rechazado 500 llamadas más en ese minuto (la última a update desde 192.0.2.8)",
                            "Llamada rechazada a update desde 192.0.2.9"));
    // Nothing of the last minute is lost when the server stops.
    b.env->Marcar();
    rechazada("192.0.2.10");
    b.servidor->Detener();
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()),
                ElementsAre("Se han rechazado 1 llamadas más en ese minuto (la última a update desde 192.0.2.10)"));
}

// The methods are reached GET or POST, as clients send them: a small body
// (a form, the parameters as JSON, one announced with "Expect:
// 100-continue", a few bytes on a GET) is read and dropped and the call
// answered; one beyond the service's limit is refused 413 before it is
// read.
TEST(ServidorREST, ASmallBodyIsReadAndDroppedALargerOneRefused) {
    Banco b;
    const std::string ruta = std::string(kRuta) + "Conectado";
    struct Caso {
        const char* nombre;
        std::string peticion;
        int status;
    };
    const std::string grande(TServidorREST::kLimiteCuerpo + 1, 'x');
    const std::vector<Caso> casos = {
        {"formulario",
         "POST " + ruta +
             " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
             "11\r\nConnection: close\r\n\r\nid_order=41",
         200},
        {"json",
         "POST " + ruta +
             " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: 22\r\nConnection: "
             "close\r\n\r\n{\"_parameters\":[\"41\"]}",
         200},
        {"continue",
         "POST " + ruta +
             " HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: 3000\r\nConnection: "
             "close\r\n\r\n" + std::string(3000, 'c'),
         200},
        {"get", "GET " + ruta + " HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhola!",
         200},
        {"fragmentado",
         "POST " + ruta +
             " HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhola!\r\n0\r\n\r\n",
         200},
        {"grande",
         "POST " + ruta + " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(grande.size()) +
             "\r\nConnection: close\r\n\r\n" + grande,
         413},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const int fd = conexionescrudas::Conectar("127.0.0.1", b.servidor->Puerto());
        ASSERT_GE(fd, 0);
        conexionescrudas::EnviarTodo(fd, c.peticion);
        const std::string r = conexionescrudas::LeerHastaCierre(fd, std::chrono::milliseconds(60000));
        close(fd);
        // An announced body is told to come first (100 Continue), then the
        // answer.
        std::string ultima = r;
        if (ultima.rfind("HTTP/1.1 100 ", 0) == 0) ultima = ultima.substr(ultima.find("\r\n\r\n") + 4);
        ASSERT_GE(ultima.size(), 12u) << r;
        EXPECT_EQ(std::stoi(ultima.substr(9, 3)), c.status) << r;
        if (c.status == 200) {
            EXPECT_THAT(ultima, HasSubstr(R"({"result":[true]})"));
        }
    }
    EXPECT_EQ(b.Llamar("Conectado").status, 200);
}

// A caller that repeats RecibirPedido for an order the shop does not have
// costs one shop request and one record, not one each: calls at the same
// time share the look-up, later ones are answered from memory for a while,
// and the refusals of a minute are written as one count.
TEST(ServidorREST, AFloodOfCallsForAMissingOrderCostsOneShopRequestAndACount) {
    Banco b;
    std::atomic<int> segundos{0};
    const auto origen = std::chrono::steady_clock::now();
    b.servidor->SetReloj([&] { return origen + std::chrono::seconds(segundos.load()); });
    b.shop.ClearRequests();
    std::atomic<int> respondidas{0}, ocupadas{0};
    std::vector<std::thread> hilos;
    for (int t = 0; t < 8; ++t)
        hilos.emplace_back([&] {
            for (int i = 0; i < 125; ++i) {
                const int status = b.Llamar("RecibirPedido/999").status;
                if (status == 200) ++respondidas;
                if (status == 503) ++ocupadas;
            }
        });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(respondidas + ocupadas, 1000);
    EXPECT_EQ(b.shop.Requests().size(), 1u);
    EXPECT_THAT(b.env->Nuevos(),
                ElementsAre(TRegistro{0, "RecibirPedido", "-", "Error al recibir pedido 999:HTTP/1.1 404 Not Found"}));

    // Once the memory is over the shop is asked again; the count of the
    // minute is written once a refusal comes after it, or at the stop.
    segundos = 40;
    EXPECT_EQ(b.Llamar("RecibirPedido/999").status, 200);
    EXPECT_EQ(b.shop.Requests().size(), 2u);
    EXPECT_EQ(b.env->Nuevos().size(), 1u);
    segundos = 61;
    b.env->Marcar();
    EXPECT_EQ(b.Llamar("RecibirPedido/999").status, 200);
    EXPECT_EQ(b.shop.Requests().size(), 2u);
    const auto resumen = b.env->Nuevos();
    ASSERT_EQ(resumen.size(), 1u);
    EXPECT_EQ(resumen[0].usuario, "RecibirPedido");
    EXPECT_EQ(resumen[0].mensaje, "Se han rechazado " + std::to_string(respondidas.load()) +
                                      " llamadas más en ese minuto por pedidos que la tienda no tiene (la última, "
                                      "del pedido 999)");
    b.env->Marcar();
    b.servidor->Detener();
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()),
                ElementsAre("Se han rechazado 1 llamadas más en ese minuto por pedidos que la tienda no tiene (la "
                            "última, del pedido 999)"));
    EXPECT_THAT(b.trabajos.Importados(), IsEmpty());
}

// One address that holds 600 half-sent requests (more than the service's
// connections in all) does not shut out another caller: its Conectado is
// answered within a second.
TEST(ServidorREST, OneAddressHoldingHalfSentRequestsDoesNotShutOutAnother) {
    namespace asio = boost::asio;
    Banco b;
    asio::io_context io;
    auto desde = [&](const std::string& origen) {
        asio::ip::tcp::socket s(io);
        s.open(asio::ip::tcp::v4());
        s.bind({asio::ip::make_address(origen), 0});
        s.connect({asio::ip::make_address("127.0.0.1"), b.servidor->Puerto()});
        return s;
    };
    const std::string medio = std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n";
    std::vector<asio::ip::tcp::socket> inundacion;
    for (int i = 0; i < 600; ++i) {
        inundacion.push_back(desde("127.0.0.1"));
        boost::system::error_code ec;
        asio::write(inundacion.back(), asio::buffer(medio), ec);
    }
    const auto inicio = std::chrono::steady_clock::now();
    auto otro = desde("127.0.0.2");
    boost::system::error_code ec;
    asio::write(otro, asio::buffer(medio + "Connection: close\r\n\r\n"), ec);
    std::string respuesta;
    char trozo[4096];
    for (;;) {
        const size_t n = otro.read_some(asio::buffer(trozo), ec);
        if (ec) break;
        respuesta.append(trozo, n);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
    EXPECT_THAT(respuesta, ::testing::StartsWith("HTTP/1.1 200 "));
    EXPECT_THAT(respuesta, HasSubstr(R"({"result":[true]})"));
}

// With the system database down, a flood of order calls (no secret set)
// writes its failure once, then once a minute with the count of the calls
// since, not a record per call in each log.
TEST(ServidorREST, ASystemDatabaseDownIsLoggedOncePerMinuteUnderAFlood) {
    Banco b("Pedidos estado=1\n");
    std::atomic<int> segundos{0};
    const auto origen = std::chrono::steady_clock::now();
    b.servidor->SetReloj([&] { return origen + std::chrono::seconds(segundos.load()); });
    // Eight orders of the shop in a state the ERP does not take, one for
    // each caller: every call builds its session, reads its order and
    // imports nothing (a call beyond those the service lets work on the
    // databases at once is told to come back before its session, and the
    // caller does).
    for (int t = 0; t < 8; ++t)
        b.shop.Seed("<prestashop><order><id>7" + std::to_string(t) +
                    "</id><current_state>2</current_state><date_add>2024-03-01 18:20:00</date_add></order></prestashop>");
    inisesion::Escribir(inisesion::SistemaLocal(b.sistema.carpeta + "/no-existe"));
    b.env->Marcar();
    std::atomic<int> respondidas{0};
    std::vector<std::thread> hilos;
    for (int t = 0; t < 8; ++t)
        hilos.emplace_back([&, t] {
            for (int i = 0; i < 125; ++i)
                respondidas += b.LlamarComoLaTienda("RecibirPedido/7" + std::to_string(t)).status == 200;
        });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(respondidas.load(), 1000);
    const auto primero = b.env->Nuevos();
    ASSERT_EQ(primero.size(), 1u);
    EXPECT_EQ(primero[0].nivel, 0);
    EXPECT_THAT(primero[0].mensaje, HasSubstr("base de datos de sistema"));
    EXPECT_EQ(b.env->NuevosUsuario(), primero);

    // After the minute the next call writes the count, then its own record.
    segundos = 61;
    b.env->Marcar();
    EXPECT_EQ(b.Llamar("RecibirPedido/70").status, 200);
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()),
                ElementsAre("La base de datos de sistema no se ha podido abrir 999 veces más en ese minuto (la "
                            "última: " + primero[0].mensaje + ")",
                            primero[0].mensaje));
    // Nothing of the last minute is lost when the server stops.
    EXPECT_EQ(b.Llamar("RecibirPedido/70").status, 200);
    b.env->Marcar();
    b.servidor->Detener();
    EXPECT_THAT(avisos::Mensajes(b.env->Nuevos()),
                ElementsAre("La base de datos de sistema no se ha podido abrir 1 veces más en ese minuto (la última: " +
                            primero[0].mensaje + ")"));
}
