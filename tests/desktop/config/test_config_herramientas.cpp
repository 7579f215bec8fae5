// The settings window's tools against the stand-in servers: the functional
// test of the PrestaShop web service, the test mail, the immediate
// dynamic-DNS update and the link checks of the utilities page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/config/ControladorConfig.h"
#include "desktop/config/HerramientasAvisos.h"
#include "desktop/config/PruebasConexion.h"
#include "desktop/config/UtilidadesConfig.h"
#include "platform/rtl/TaskPool.h"
#include "tests/desktop/config/ConfigPrueba.h"
#include "tests/support/DnsUpdateStandIn.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/SmtpStandIn.h"
#include "tests/support/WooCommerceStandIn.h"

using configprueba::TEmpresa;
using configprueba::TUIConfigFalsa;
using testsupport::PrestaShopStandIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The log lines without their time.
std::vector<std::string> SinHora(const std::vector<std::string>& lineas) {
    std::vector<std::string> r;
    // Drops the first 11 characters of a line, so one of 12 keeps its last character only. A line
    // of 11 or fewer stays whole instead of turning into an empty string, so an unexpectedly short
    // line still shows in a failed comparison.
    for (const auto& l : lineas) r.push_back(l.size() > 11 ? l.substr(11) : l);
    return r;
}

struct TTiendaPS {
    TTiendaPS() {
        inst.Ini("[Ecommerce]\nCMS=0\n[PrestaShop]\nURL PrestaShop=" + shop.ShopUrl() + "\n");
        dm = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
        c = std::make_unique<TControladorConfig>(*dm, ui);
        c->Cargar();
        // The key is set after Cargar, as if typed: it is on screen but not in the settings file,
        // so the tests that use it show that the tools work with the values in the window. Set
        // earlier, it would be replaced by what Cargar reads.
        c->SetValor("edWebserviceAPIKey", shop.Key());
    }
    instalacion::TInstalacion inst;
    PrestaShopStandIn shop;
    std::unique_ptr<TPrestaShopServerData> dm;
    TUIConfigFalsa ui;
    std::unique_ptr<TControladorConfig> c;
};

}  // namespace

// A complete run logs its steps and no error, and leaves no product behind;
// a refused read-back is an error, and the product still goes.
TEST(PruebasConexion, FunctionalTestCountsEveryFailureAndDeletesTheProduct) {
    for (const bool rechazarLectura : {false, true}) {
        for (const char* enUrl : {"0", "1"}) {
            SCOPED_TRACE(std::string(rechazarLectura ? "read-back refused" : "complete") + ", key in URL " + enUrl);
            // A new shop for each of the four combinations, so a fault added in one run cannot
            // reach the next.
            TTiendaPS t;
            t.c->SetValor("cbWebserviceUrl", enUrl);
            const auto antes = t.shop.Ids("products");
            if (rechazarLectura)
                t.ui.alLogTest = [&](const std::string& l) {
                    // The fault is added only when the log announces the read-back. The blank
                    // template is also a GET under /api/products, so a fault present from the
                    // start would break the run at its first step and no product would be created.
                    if (l.find("Consultando que todas") != std::string::npos) {
                        testsupport::Fault f;
                        // Only GET is refused. The deletion uses another method and still gets
                        // through, which is what lets the test ask for the product to be gone in
                        // the failing run too.
                        f.method = "GET";
                        f.pathPrefix = "/api/products";
                        f.status = 500;
                        t.shop.AddFault(f);
                    }
                };
            TPruebasConexion p(*t.c);
            // The return value is the number of errors, the same figure that the last log line
            // gives: 1 with the read-back refused, 0 otherwise.
            EXPECT_EQ(p.TestFuncionamiento(), rechazarLectura ? 1 : 0);
            const auto log = SinHora(t.ui.logTest);
            // Stops here on an empty log, since back() and front() need at least one line.
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), rechazarLectura ? "Total errores: 1" : "Total errores: 0");
            EXPECT_EQ(log.front(), "Comenzando test de funcionamiento de la tienda online...");
            // The expected address is the same in both modes: even when the key travels in the
            // URL, the logged one ends at the schema parameter.
            EXPECT_EQ(log[2], "Obteniendo plantilla para insertar producto a la url: " + t.shop.ShopUrl() +
                                  "/api/products/?schema=blank");
            // Checked on the lines as logged, time included. It matters most with the key in the
            // URL, where logging the request address unchanged would show it.
            for (const auto& l : t.ui.logTest) EXPECT_THAT(l, ::testing::Not(HasSubstr(t.shop.Key())));
            // The whole list of ids is compared with the one taken before the run, so a leftover
            // test product or the loss of one of the shop's own would both fail.
            EXPECT_EQ(t.shop.Ids("products"), antes) << "the test product is gone";
            EXPECT_THAT(log, ::testing::Contains(HasSubstr("ha sido eliminado correctamente.")));
            if (rechazarLectura) {
                EXPECT_THAT(log, ::testing::Contains(HasSubstr("No se ha podido consultar el producto")));
            } else {
                EXPECT_THAT(log, ::testing::Contains("Las modificaciones han sido correctas, procedemos a eliminar el "
                                                     "articulo de pruebas"));
            }
        }
    }
}

// A wrong address or key: the test says so, counts it and creates nothing.
TEST(PruebasConexion, ConnectionTestsAndARefusedTemplate) {
    TTiendaPS t;
    TPruebasConexion p(*t.c);
    p.TestConexion();
    EXPECT_THAT(t.ui.mensajes, ElementsAre("Conexión correcta con PrestaShop!"));
    // From here on the key is wrong. The connection test reports it as an error message, while the
    // functional test below returns a count and logs it.
    t.c->SetValor("edWebserviceAPIKey", "CLAVEMALA");
    p.TestConexion();
    EXPECT_THAT(t.ui.errores, ElementsAre("Error de conexión con PrestaShop!"));
    const auto antes = t.shop.Ids("products");
    // A refused template counts as one error and ends with the same total line as a full run. The
    // unchanged ids show that nothing was inserted.
    EXPECT_EQ(p.TestFuncionamiento(), 1);
    EXPECT_EQ(SinHora(t.ui.logTest).back(), "Total errores: 1");
    EXPECT_EQ(t.shop.Ids("products"), antes);
    t.c->SetValor("edURLPrestaShop", "");
    EXPECT_EQ(p.TestFuncionamiento(), 1) << "an empty address is an error too";
    t.c->SetValor("edWebserviceAPIKey", "");
    // ElementsAre compares the complete list, so the messages of the earlier steps must go first.
    // With address and key both empty, the user is asked for the data instead of being told that
    // the connection failed.
    t.ui.errores.clear();
    p.TestConexion();
    EXPECT_THAT(t.ui.errores,
                ElementsAre("Es necesario el WebserviceKey y la URL de la tienda para realizar el test de conexión"));
}

// "Probar" saves the mail page and the notice-mail task sends the test line.
TEST(HerramientasAvisos, TestMailReachesTheServer) {
    testsupport::SmtpStandIn smtp({});
    smtp.Start();
    instalacion::TInstalacion inst;
    // Sending starts disabled in the file and is ticked only on screen below. The final read of
    // HabilitarEnvio as true therefore proves that ProbarCorreo stored the page.
    inst.Ini("[Email avisos]\nHabilitarEnvio=0\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    c.SetValor("cbEnvioMail", "1");
    c.SetValor("edDestinatarios", "admin@ejemplo.test");
    c.SetValor("edDirRemitente", "tienda@ejemplo.test");
    c.SetValor("edSMTP", "127.0.0.1");
    c.SetValor("edPuerto", std::to_string(smtp.Port()));
    rtl::TaskPool pool(1);
    THerramientasAvisos h(c, pool);
    h.ProbarCorreo();
    // The mail is sent by a task of the pool, so the test waits for it to finish; looking at the
    // server's messages straight away could find none.
    pool.WaitIdle();
    // Exactly one message, and a stop if there is none, because the next line reads the first one.
    ASSERT_EQ(smtp.Messages().size(), 1u);
    EXPECT_THAT(smtp.Messages()[0].Body(), HasSubstr(THerramientasAvisos::kLineaPrueba));
    EXPECT_TRUE(dm.Ini()->ReadBool("Email avisos", "HabilitarEnvio", false));
    EXPECT_TRUE(ui.errores.empty());
}

// "Actualizar ahora" with the account on screen: a changed address, the
// same address again, and a refused account give their three messages.
TEST(HerramientasAvisos, DynamicDnsUpdateMessages) {
    testsupport::StandInServer servidor;
    testsupport::DnsUpdateStandIn dns(servidor, {});
    servidor.Start();
    instalacion::TInstalacion inst;
    inst.Ini("[No-Ip]\nServidorActualizacion=" + servidor.BaseUrl() + "\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    c.SetValor("ednoipHost", "tienda.ddns.test");
    c.SetValor("ednoipUsuario", "cuenta@ejemplo.test");
    c.SetValor("ednoipPassword", "clave dns");
    // No pool is passed here: the messages are compared right after the calls, with nothing to
    // wait for.
    THerramientasAvisos h(c);
    h.ActualizarNoIp();
    h.ActualizarNoIp();
    c.SetValor("ednoipPassword", "otra");
    h.ActualizarNoIp();
    EXPECT_THAT(ui.mensajes, ElementsAre("Servidor No-ip actualizado: La IP ha cambiado a 127.0.0.1",
                                         "Servidor No-ip actualizado: La IP no ha cambiado.",
                                         "No se ha podido actualizar la IP. Error: badauth"));
    // Looks for the first word of the password "clave dns" only, so it would be found in a request
    // address however the space were encoded.
    for (const auto& r : servidor.Requests()) EXPECT_THAT(r.target, ::testing::Not(HasSubstr("clave")));
}

// The products link check clears the link of a product the shop no longer
// has, keeps the others, skips a link without an id, and clears nothing
// when the shop's base address does not answer as a shop.
TEST(UtilidadesConfig, ProductsLinkCheck) {
    for (const bool direccionMala : {false, true}) {
        SCOPED_TRACE(direccionMala ? "wrong base address" : "right base address");
        PrestaShopStandIn shop;
        // Product 5 is taken out of the shop while article A5 still links to it below: this is the
        // one link the check has to clear.
        shop.Remove("products", 5);
        std::string registro = *shop.Record("products", 7);
        // Makes product 6 from the record of product 7 by changing its id. The replaced text is 13
        // characters long: 9 for the opening, 1 for the digit and 3 for the closing. If the id
        // were not written this way, find would return npos and replace would throw, so the test
        // could not go on with a wrong record.
        registro.replace(registro.find("<![CDATA[7]]>"), 13, "<![CDATA[6]]>");
        shop.Seed("<prestashop><products>" + registro + "</products></prestashop>");
        TEmpresa e("2.4.1.1", "URL PrestaShop=" + shop.ShopUrl() + "\n");
        for (const char* a : {"A5", "A6", "A0"}) e.bd.Exec(std::string("INSERT INTO ARTICULO (ARTICULO_) VALUES ('") + a + "');");
        // The three kinds of link: A5 to a product that is gone, A6 to one that exists, and A0
        // without an id.
        e.bd.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('A5', 5, 'S', 'N');");
        e.bd.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('A6', 6, 'S', 'N');");
        e.bd.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('A0', NULL, 'N', 'N');");
        TUIConfigFalsa ui;
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        c.SetValor("edWebserviceAPIKey", shop.Key());
        // Below this address even product 6 gets a 404. If a 404 alone were taken as "product
        // gone", the check would clear the links of A5 and A6 alike.
        if (direccionMala) c.SetValor("edURLPrestaShop", shop.ShopUrl() + "/tienda");
        TUtilidadesConfig u(c);
        u.ComprobarProductos();
        // The commit ends any transaction left open by the inserts, so the query below does not
        // read from a view of the table older than the check.
        e.bd.Tr().Commit();
        const auto filas = esquemaprueba::Filas(e.bd.Db(), e.bd.Tr(),
                                                "SELECT ARTICULO_, ID_PRODUCT, ENLAZADO FROM PS_ARTICULO ORDER BY 1");
        // One line in both cases: the cleared link of A5, or a single notice for the whole check,
        // not one for each article.
        ASSERT_EQ(ui.logUtilidades.size(), 1u);
        if (direccionMala) {
            // Columns are joined with "|" and a null shows as "~". All three rows are as inserted.
            EXPECT_THAT(filas, ElementsAre("A0|~|N", "A5|5|S", "A6|6|S"));
            EXPECT_THAT(ui.logUtilidades[0], HasSubstr("No se ha comprobado ninguna asociación"));
            EXPECT_THAT(ui.logUtilidades[0], HasSubstr("404"));
        } else {
            // A cleared link loses its id and has ENLAZADO set to N, so A5 goes from "A5|5|S" to
            // "A5|~|N". The row itself stays.
            EXPECT_THAT(filas, ElementsAre("A0|~|N", "A5|~|N", "A6|6|S"));
            EXPECT_EQ(SinHora(ui.logUtilidades)[0], "Eliminada asociación del artículo con ID 5 (A5)");
        }
        // A null id read as a number would be 0, so a request for /products/0 would mean that A0
        // had not been skipped.
        for (const auto& r : shop.Requests()) EXPECT_THAT(r.target, ::testing::Not(HasSubstr("/products/0")));
        EXPECT_TRUE(ui.errores.empty()) << (ui.errores.empty() ? "" : ui.errores[0]);
    }
}

// Answering no changes nothing and logs nothing.
TEST(UtilidadesConfig, AnsweringNoChangesNothing) {
    TEmpresa e("2.4.1.1");
    e.bd.Exec("INSERT INTO ARTICULO (ARTICULO_, ARTWEB) VALUES ('A1', 0);");
    TUIConfigFalsa ui;
    TControladorConfig c(*e.dm, ui);
    c.Cargar();
    TUtilidadesConfig u(c);
    ui.respuesta = false;
    u.MarcarArticulosWeb();
    EXPECT_TRUE(ui.logUtilidades.empty());
    // The same tool on the same data, now with a yes, does mark the article and log it, so the
    // empty log above comes from the answer and not from a tool that does nothing.
    ui.respuesta = true;
    u.MarcarArticulosWeb();
    e.bd.Tr().Commit();
    EXPECT_THAT(esquemaprueba::Filas(e.bd.Db(), e.bd.Tr(), "SELECT ARTWEB FROM ARTICULO WHERE ARTICULO_ = 'A1'"),
                ElementsAre("1"));
    EXPECT_THAT(SinHora(ui.logUtilidades),
                ElementsAre("Todos los artículos de la base de datos se han marcado como ARTÍCULOS WEB"));
}

// "Autoconfigurar SMTP" fills the SMTP fields from the directory's document
// of the sender's domain, and says why when it cannot.
TEST(HerramientasAvisos, SmtpAutoConfiguration) {
    testsupport::StandInServer directorio;
    directorio.Mount("/isp/v1.1", [](const testsupport::StandInRequest& r) {
        testsupport::StandInResponse resp;
        // The directory knows one domain, asked for as the last part of the path; any other gets
        // the 404 that becomes "Dominio no encontrado".
        if (r.path != "/isp/v1.1/ejemplo.test") {
            resp.status = 404;
            resp.body = "Not Found";
            return resp;
        }
        resp.contentType = "application/xml";
        resp.body =
            "<?xml version=\"1.0\"?><clientConfig version=\"1.1\"><emailProvider id=\"ejemplo.test\">"
            "<outgoingServer type=\"smtp\"><hostname>smtp.ejemplo.test</hostname><port>465</port>"
            "<socketType>SSL</socketType><username>%EMAILLOCALPART%</username></outgoingServer>"
            "<outgoingServer type=\"smtp\"><hostname>otro.ejemplo.test</hostname><port>25</port></outgoingServer>"
            "</emailProvider></clientConfig>";
        return resp;
    });
    directorio.Start();
    instalacion::TInstalacion inst;
    inst.Ini("[Email avisos]\nDirectorioAutoconfig=" + directorio.BaseUrl() + "\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    THerramientasAvisos h(c);
    struct Caso {
        const char* remitente;
        const char* smtp;
        const char* usuario;
        bool estadoVisible;
        const char* estado;
    };
    const Caso casos[] = {
        {"ana@ejemplo.test", "smtp.ejemplo.test", "ana", false, nullptr},
        {"ana@otro.test", "", "", true, "Dominio no encontrado"},
        {"sin-arroba", "", "", true, "Dominio incorrecto.\nRevise dirección remitente."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.remitente);
        // Both fields are emptied before each case. Otherwise the host and user found for the
        // first sender would still be there when the next two expect nothing.
        c.SetValor("edSMTP", "");
        c.SetValor("edUsuario", "");
        c.SetValor("edDirRemitente", caso.remitente);
        h.AutoconfigurarSMTP();
        EXPECT_EQ(c.Valor("edSMTP"), caso.smtp);
        EXPECT_EQ(c.Valor("edUsuario"), caso.usuario);
        EXPECT_EQ(ui.visibles["lbSMTPEstado"], caso.estadoVisible);
        // The first case has no text to compare, because its status label is hidden.
        if (caso.estado) {
            EXPECT_EQ(ui.etiquetas["lbSMTPEstado"], caso.estado);
        }
    }
    // The last case of the loop failed, so the known sender is looked up again before checking the
    // rest of what it fills in: SSL in the document ticks the TLS box.
    c.SetValor("edDirRemitente", "ana@ejemplo.test");
    h.AutoconfigurarSMTP();
    EXPECT_EQ(c.Valor("edPuerto"), "465");
    EXPECT_EQ(c.Valor("cbTLS"), "1");
}

// The WooCommerce combinations check over HTTPS with the site's own CA:
// a variation the site no longer has loses its link, the others keep
// theirs; a refused key clears nothing.
TEST(UtilidadesConfig, WooCommerceCombinationsLinkCheck) {
    for (const bool claveMala : {false, true}) {
        SCOPED_TRACE(claveMala ? "refused key" : "right key");
        testsupport::WooCommerceStandIn wc;
        TEmpresa e("2.4.1.1", "URL PrestaShop=" + wc.SiteUrl() + "\nFichero CA=" + wc.CaFile() +
                                  "\n[Ecommerce]\nCMS=1\n");
        e.bd.Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('A1');");
        for (int d = 1; d <= 3; ++d)
            e.bd.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (" + std::to_string(d) + ", 'A1');");
        e.bd.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('A1', 1201, 'S', 'S');");
        // Three combinations of one article: 1202 exists on the site, 99999 does not, and the
        // third has no id.
        e.bd.Exec("INSERT INTO PS_COMBINACION (DESGLOSE_, ARTICULO_, ID_COMBINACION, PS_SINC) VALUES (1, 'A1', 1202, 'N');");
        e.bd.Exec("INSERT INTO PS_COMBINACION (DESGLOSE_, ARTICULO_, ID_COMBINACION, PS_SINC) VALUES (2, 'A1', 99999, 'N');");
        e.bd.Exec("INSERT INTO PS_COMBINACION (DESGLOSE_, ARTICULO_, ID_COMBINACION, PS_SINC) VALUES (3, 'A1', NULL, 'N');");
        TUIConfigFalsa ui;
        TControladorConfig c(*e.dm, ui);
        c.Cargar();
        c.SetValor("edWebserviceAPIKey", wc.GetOptions().consumerKey);
        c.SetValor("edKeySecret", claveMala ? "cs_mala" : wc.GetOptions().consumerSecret);
        TUtilidadesConfig u(c);
        u.ComprobarCombinaciones();
        e.bd.Tr().Commit();
        const auto filas = esquemaprueba::Filas(e.bd.Db(), e.bd.Tr(),
                                                "SELECT DESGLOSE_, ID_COMBINACION FROM PS_COMBINACION ORDER BY 1");
        EXPECT_TRUE(ui.errores.empty()) << (ui.errores.empty() ? "" : ui.errores[0]);
        ASSERT_EQ(ui.logUtilidades.size(), 1u);
        if (claveMala) {
            // A 401 says nothing about whether a variation exists, so even the link to 99999
            // stays.
            EXPECT_THAT(filas, ElementsAre("1|1202", "2|99999", "3|~"));
            EXPECT_THAT(ui.logUtilidades[0], HasSubstr("401"));
            // The error text goes to the log, but the secret used in the request must not be part
            // of it.
            EXPECT_THAT(ui.logUtilidades[0], ::testing::Not(HasSubstr("cs_mala")));
        } else {
            // Only 99999 is cleared. The third row was null from the start and adds no log line,
            // hence the single line expected above.
            EXPECT_THAT(filas, ElementsAre("1|1202", "2|~", "3|~"));
            EXPECT_EQ(SinHora(ui.logUtilidades)[0],
                      "Eliminada asociación de la combinación con ID 99999 ( Desglose 2 del artículo A1)");
        }
    }
}

// "Test conexión" for WooCommerce over HTTPS with the site's own CA, with
// the keys as Basic credentials or in the query.
TEST(PruebasConexion, WooCommerceConnectionTest) {
    testsupport::WooCommerceStandIn wc;
    instalacion::TInstalacion inst;
    inst.Ini("[Ecommerce]\nCMS=1\n[PrestaShop]\nURL PrestaShop=" + wc.SiteUrl() + "\nFichero CA=" + wc.CaFile() + "\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    c.SetValor("edWebserviceAPIKey", wc.GetOptions().consumerKey);
    TPruebasConexion p(c);
    // The secret is still empty, so the test asks for the missing data instead of trying to
    // connect.
    p.TestConexion();
    EXPECT_THAT(ui.errores, ElementsAre("Es necesario la clave cliente, secreta y la URL de la tienda para realizar el "
                                        "test de conexión"));
    ui.errores.clear();
    for (const char* enUrl : {"0", "1"}) {
        c.SetValor("cbWebserviceUrl", enUrl);
        // The right secret is set again on each pass because the previous one ended with the wrong
        // one. Two modes with one good and one bad secret give the two messages and two errors
        // expected below.
        c.SetValor("edKeySecret", wc.GetOptions().consumerSecret);
        p.TestConexion();
        c.SetValor("edKeySecret", "cs_mala");
        p.TestConexion();
    }
    EXPECT_THAT(ui.mensajes, ElementsAre("Conexión correcta con WordPress!", "Conexión correcta con WordPress!"));
    EXPECT_THAT(ui.errores, ElementsAre("Error de conexión con WordPress!", "Error de conexión con WordPress!"));
    // The wrong secret is still on screen: the 0 means that no test was run for this kind of shop,
    // not that one passed.
    EXPECT_EQ(p.TestFuncionamiento(), 0);
    EXPECT_EQ(ui.mensajes.back(), "El test de funcionamiento solamente está disponible para tiendas online PrestaShop.");
}

// "Test login" sends the WordPress user on screen with this request only.
TEST(PruebasConexion, WordPressLoginTest) {
    testsupport::WooCommerceStandIn wc;
    instalacion::TInstalacion inst;
    inst.Ini("[Ecommerce]\nCMS=1\n[PrestaShop]\nURL PrestaShop=" + wc.SiteUrl() + "\nFichero CA=" + wc.CaFile() + "\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TUIConfigFalsa ui;
    TControladorConfig c(dm, ui);
    c.Cargar();
    TPruebasConexion p(c);
    c.SetValor("edUserWP", wc.GetOptions().wpUser);
    p.TestLoginWP();
    EXPECT_THAT(ui.errores, ElementsAre("Es necesario la URL de la tienda, usuario y contraseña WP para realizar el "
                                        "test de conexión"));
    // With the password missing the check ends before any request leaves, so the site has seen
    // none.
    EXPECT_TRUE(wc.Requests().empty());
    ui.errores.clear();
    c.SetValor("edPassWP", wc.GetOptions().wpPassword);
    p.TestLoginWP();
    // Same user with another password: the site's refusal must come out as an error, so the single
    // success message belongs to the call before.
    c.SetValor("edPassWP", "otra");
    p.TestLoginWP();
    EXPECT_THAT(ui.mensajes, ElementsAre("Conexión correcta con WordPress!"));
    EXPECT_THAT(ui.errores, ElementsAre("Error de conexión con WordPress!"));
}
