// The typed view over a mail auto-configuration document.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/rtl/Exception.h"
#include "shopdata/ISPmailAutoConfig.h"

namespace {

// Checks reading and writing of a clientConfig document through typed views over a pugixml tree.
// ObtenerClientConfig takes a shared document and gives the root view, or nothing when the root is
// another element; the provider, server and web mail views are reached from it. The views work on
// the document itself, so a setter changes the tree, and a getter may add an element that was
// missing. This sample has two outgoing servers, repeated incoming ones and some left-out fields,
// so that the choice of element and the empty defaults can be seen.
const char* const kEjemplo = R"(<?xml version="1.0" encoding="UTF-8"?>
<clientConfig version="1.1">
  <emailProvider id="correo.ejemplo.test">
    <domain>correo.ejemplo.test</domain>
    <domain>ejemplo.test</domain>
    <displayName>Correo de Ejemplo</displayName>
    <displayShortName>Ejemplo</displayShortName>
    <incomingServer type="imap">
      <hostname>imap.ejemplo.test</hostname>
      <port>993</port>
      <socketType>SSL</socketType>
      <authentication>password-cleartext</authentication>
      <username>%EMAILADDRESS%</username>
    </incomingServer>
    <incomingServer type="pop3">
      <hostname>pop.ejemplo.test</hostname>
      <port>995</port>
      <socketType>SSL</socketType>
      <username>%EMAILADDRESS%</username>
    </incomingServer>
    <incomingServer type="pop3">
      <hostname>pop3.ejemplo.test</hostname>
      <port>110</port>
    </incomingServer>
    <outgoingServer type="smtp">
      <hostname>smtp.ejemplo.test</hostname>
      <port>587</port>
      <socketType>STARTTLS</socketType>
      <authentication>password-cleartext</authentication>
      <username>%EMAILLOCALPART%</username>
    </outgoingServer>
    <outgoingServer type="smtp">
      <hostname>smtp2.ejemplo.test</hostname>
      <port>465</port>
    </outgoingServer>
    <documentation url="https://ayuda.ejemplo.test/correo"/>
  </emailProvider>
  <webMail>
    <loginPage url="https://web.ejemplo.test/"/>
    <loginPageInfo url="https://web.ejemplo.test/entrar">
      <username>%EMAILADDRESS%</username>
      <usernameField id="usuario"/>
      <passwordField id="clave"/>
      <loginButton id="entrar"/>
    </loginPageInfo>
  </webMail>
</clientConfig>)";

// Parses the text into a document that the views can share. pugixml copies the text while loading,
// so the caller's string need not outlive the call. EXPECT is used because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::shared_ptr<pugi::xml_document> Documento(const char* texto) {
    auto doc = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(texto));
    return doc;
}

TEST(ISPmailAutoConfig, ReadsTheOutgoingServerAndTheRestOfTheDocument) {
    const auto cfg = ISPmailAutoConfig::ObtenerClientConfig(Documento(kEjemplo));
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->Get_version(), "1.1");
    // The views are returned by value, yet each one refers to the same document.
    const TXMLemailProviderType proveedor = cfg->Get_emailProvider();
    // Two outgoing servers: the first one is read.
    const TXMLoutgoingServerType smtp = proveedor.Get_outgoingServer();
    EXPECT_EQ(smtp.Get_type(), "smtp");
    EXPECT_EQ(smtp.Get_hostname(), "smtp.ejemplo.test");
    EXPECT_EQ(smtp.Get_port(), 587);
    EXPECT_EQ(smtp.Get_socketType(), "STARTTLS");
    EXPECT_EQ(smtp.Get_username(), "%EMAILLOCALPART%");
    EXPECT_EQ(smtp.Get_authentication(), "password-cleartext");

    EXPECT_EQ(proveedor.Get_id(), "correo.ejemplo.test");
    EXPECT_EQ(proveedor.Get_displayName(), "Correo de Ejemplo");
    EXPECT_EQ(proveedor.Get_displayShortName(), "Ejemplo");
    ASSERT_EQ(proveedor.Get_domain().Count(), 2);
    // Positions start at zero, so 1 is the second domain.
    EXPECT_EQ(proveedor.Get_domain().Get_Item(1), "ejemplo.test");
    const TXMLincomingServerTypeList entrada = proveedor.Get_incomingServer();
    ASSERT_EQ(entrada.Count(), 3);
    EXPECT_EQ(entrada.Get_Item(0).Get_hostname(), "imap.ejemplo.test");
    EXPECT_EQ(entrada.Get_Item(1).Get_port(), 995);
    EXPECT_EQ(entrada.Get_Item(2).Get_hostname(), "pop3.ejemplo.test");
    // The third incoming server has no socketType; a missing text reads as empty and raises
    // nothing.
    EXPECT_EQ(entrada.Get_Item(2).Get_socketType(), "");
    // With three servers the valid positions are 0 to 2, so a position equal to the count raises
    // an exception instead of adding an element.
    EXPECT_THROW(entrada.Get_Item(3), rtl::Exception);
    EXPECT_EQ(proveedor.Get_documentation().Get_url(), "https://ayuda.ejemplo.test/correo");

    // `username` here belongs to the login page and is a separate element from those of the mail
    // servers.
    const TXMLloginPageInfoType info = cfg->Get_webMail().Get_loginPageInfo();
    EXPECT_EQ(cfg->Get_webMail().Get_loginPage().Get_url(), "https://web.ejemplo.test/");
    EXPECT_EQ(info.Get_url(), "https://web.ejemplo.test/entrar");
    EXPECT_EQ(info.Get_username(), "%EMAILADDRESS%");
    EXPECT_EQ(info.Get_usernameField().Get_id(), "usuario");
    EXPECT_EQ(info.Get_passwordField().Get_id(), "clave");
    EXPECT_EQ(info.Get_loginButton().Get_id(), "entrar");
}

TEST(ISPmailAutoConfig, APortThatIsNotANumberRaisesAConversionError) {
    struct Caso {
        const char* nombre;
        const char* servidor;
    };
    // Unlike missing texts, a missing or empty port has no default and must raise. The last value
    // is 2 to the power 32, which would become 0 if it were cut to 32 bits, so it has to be
    // rejected and not wrapped.
    const Caso casos[] = {
        {"sin port", "<outgoingServer type=\"smtp\"><hostname>h</hostname></outgoingServer>"},
        {"port vacío", "<outgoingServer><port></port></outgoingServer>"},
        {"port no numérico", "<outgoingServer><port>abc</port></outgoingServer>"},
        {"port fuera de 32 bits", "<outgoingServer><port>4294967296</port></outgoingServer>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string xml = std::string("<clientConfig><emailProvider>") + c.servidor + "</emailProvider></clientConfig>";
        const auto cfg = ISPmailAutoConfig::ObtenerClientConfig(Documento(xml.c_str()));
        // The document itself is accepted in every case; the error comes only when the port is
        // read.
        ASSERT_TRUE(cfg);
        EXPECT_THROW(cfg->Get_emailProvider().Get_outgoingServer().Get_port(), rtl::ConvertError);
    }
}

TEST(ISPmailAutoConfig, MissingPartsReadEmptyAndAnotherRootGivesNothing) {
    // No outgoing server: empty texts, and the element now exists empty.
    const auto conProveedor = ISPmailAutoConfig::ObtenerClientConfig(
        Documento("<clientConfig version=\"1.1\"><emailProvider id=\"x\"/></clientConfig>"));
    ASSERT_TRUE(conProveedor);
    // This read has a side effect: asking for the missing outgoing server adds it to the tree, as
    // the next check shows.
    EXPECT_EQ(conProveedor->Get_emailProvider().Get_outgoingServer().Get_hostname(), "");
    EXPECT_TRUE(conProveedor->Documento()->child("clientConfig").child("emailProvider").child("outgoingServer"));

    // No root element: one named "clientConfig" is added.
    auto vacio = std::make_shared<pugi::xml_document>();
    // The caller keeps its own pointer to the document, so the root added by this call can be seen
    // through `vacio`.
    const auto nuevo = ISPmailAutoConfig::ObtenerClientConfig(vacio);
    ASSERT_TRUE(nuevo);
    EXPECT_STREQ(vacio->document_element().name(), "clientConfig");
    EXPECT_EQ(nuevo->Get_version(), "");
    EXPECT_EQ(nuevo->Get_emailProvider().Get_displayName(), "");
    // A missing list counts zero, so callers can loop over it without first testing whether it
    // exists.
    EXPECT_EQ(nuevo->Get_emailProvider().Get_incomingServer().Count(), 0);

    // An error page instead of the document.
    EXPECT_FALSE(ISPmailAutoConfig::ObtenerClientConfig(Documento("<html><body>404</body></html>")));
}

TEST(ISPmailAutoConfig, SettersWriteTheDocument) {
    auto doc = std::make_shared<pugi::xml_document>();
    // Starting from an empty document means that every element checked below was created by the
    // calls in this test.
    auto cfg = ISPmailAutoConfig::ObtenerClientConfig(doc);
    ASSERT_TRUE(cfg);
    cfg->Set_version("1.1");
    // A copy of the view, not of the data: what is set through `proveedor` shows up in `doc`.
    TXMLemailProviderType proveedor = cfg->Get_emailProvider();
    proveedor.Set_id("ejemplo.test");
    TXMLoutgoingServerType smtp = proveedor.Get_outgoingServer();
    smtp.Set_type("smtp");
    smtp.Set_hostname("smtp.ejemplo.test");
    smtp.Set_port(465);
    smtp.Set_socketType("SSL");
    // The list is taken while it is still empty and used again after the additions. Its count
    // follows the document, so it reads 2 at the end.
    TXMLincomingServerTypeList entrada = proveedor.Get_incomingServer();
    entrada.Add().Set_hostname("segundo");
    // Inserting at 0 puts "primero" ahead of the element added before it, so the final order is
    // the reverse of the calls.
    entrada.Insert(0).Set_hostname("primero");
    TXMLstringList dominios = proveedor.Get_domain();
    // A list of plain texts takes the value directly, whereas the server list returns the new
    // element to be filled in.
    dominios.Add("b.test");
    dominios.Insert(0, "a.test");

    // pugixml returns a C string; wrapping the expected value in std::string makes this compare
    // the text and not two pointers.
    EXPECT_EQ(doc->child("clientConfig").attribute("version").value(), std::string("1.1"));
    const pugi::xml_node p = doc->child("clientConfig").child("emailProvider");
    // The number is stored as text in the tree, and the typed getter below converts it back to
    // 465.
    EXPECT_EQ(p.child("outgoingServer").child("port").text().get(), std::string("465"));
    EXPECT_EQ(smtp.Get_port(), 465);
    ASSERT_EQ(entrada.Count(), 2);
    EXPECT_EQ(entrada.Get_Item(0).Get_hostname(), "primero");
    EXPECT_EQ(entrada.Get_Item(1).Get_hostname(), "segundo");
    ASSERT_EQ(dominios.Count(), 2);
    EXPECT_EQ(dominios.Get_Item(0), "a.test");
    EXPECT_EQ(dominios.Get_Item(1), "b.test");
}

}  // namespace
