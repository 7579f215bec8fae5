/*
 * Describes the program's ini settings in one table and reads, checks and writes them by its rows.
 * A row gives the section, key, type and default of a setting and, where the window shows it, its
 * page, control and label. Construir fills the table once, Tabla keeps it, and Buscar and
 * PorControl return pointers into it. Leer, Comprobar and Escribir choose what to do by the row's
 * type and exchange values as text; LeerEntero, LeerTexto and LeerBool look the row up themselves.
 * A value should pass Comprobar before it reaches Escribir, which does not check it again and
 * refuses credentials.
 */
#include "shopdata/TablaAjustes.h"

#include <charconv>
#include <limits>

#include "platform/net/HttpClient.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"

namespace TablaAjustes {

namespace {

using T = TTipoAjuste;
using P = TPaginaAjuste;
using S = TTiendaAjuste;

// Settings of type Indice store the position in the list, not the text: 0 is "Tarifa 1" and 1 is
// "Tarifa 1 especial". Reordering or inserting entries would change the meaning of values already
// saved.
const std::vector<std::string> kTarifas{"Tarifa 1", "Tarifa 1 especial", "Tarifa 2",
                                        "Tarifa 2 especial", "Tarifa 3", "Tarifa 3 especial"};
// The unit of an interval doubles as its switch: position 1 is stored when the interval is off.
const std::vector<std::string> kIntervalo{"Minutos", "Desactivado"};
// Unlike the options of "ProtocoloSSL", this list has no blank first entry, so positions differ
// between the two: "TLSv1_2" is 5 here and 6 there.
const std::vector<std::string> kSSLMail{"SSLv2", "SSLv23", "SSLv3", "TLSv1", "TLSv1_1", "TLSv1_2"};

// Makes a row from the values common to all settings. Options, shop, list mark, dependency and the
// defaults for particular readers keep what TAjuste gives them until one of the helpers below, or
// the caller, sets them. Without a page and control the row belongs to no part of the window.
TAjuste K(std::string seccion, std::string clave, T tipo, std::string defecto, P pagina = P::Ninguna,
          std::string control = {}, std::string etiqueta = {}) {
    TAjuste a;
    a.seccion = std::move(seccion);
    a.clave = std::move(clave);
    a.tipo = tipo;
    a.defecto = std::move(defecto);
    a.pagina = pagina;
    a.control = std::move(control);
    a.etiqueta = std::move(etiqueta);
    return a;
}

// This and the next two helpers take a row by value and return it changed, so they can be nested
// around K: Tienda(Con(K(...), {...}), S::SoloWooCommerce). The number of options given here is
// also the upper limit that Comprobar applies to an index.
TAjuste Con(TAjuste a, std::vector<std::string> opciones) {
    a.opciones = std::move(opciones);
    return a;
}
// Ties the row to one kind of shop. Nothing in the reading or writing functions looks at it, so a
// value can be read whichever shop is chosen.
TAjuste Tienda(TAjuste a, S tienda) {
    a.tienda = tienda;
    return a;
}
// Marks a row whose choices are not written in the table. Its options stay empty, so Comprobar can
// only check the type of the value.
TAjuste Lista(TAjuste a) {
    a.lista = true;
    return a;
}

// Defaults are written as text whatever the type, and Leer or Defecto's callers convert them. A
// section and key must not be repeated, even with other capitals, nor a control name: the searches
// stop at the first match and a second row would never be found.
std::vector<TAjuste> Construir() {
    const std::string ps = "PrestaShop";
    std::vector<TAjuste> t;
    t.push_back(Con(K("Ecommerce", "CMS", T::Indice, "0", P::General, "cbCMS", "CMS eCommerce:"),
                    {"PrestaShop", "WooCommerce (WordPress)"}));
    // Database page.
    t.push_back(K(ps, "BD Quilto ERP", T::Texto, "", P::BaseDatos, "edRutaBDQuiltoERPPrestaShop", "Base de datos:"));
    t.push_back(K(ps, "IpServidor", T::Texto, "127.0.0.1", P::BaseDatos, "EIPSistema", "IP BD Sistema:"));
    // NumeroTexto keeps digits as text: Leer returns them as they are stored, and Comprobar also
    // accepts an empty value, which Numero would refuse.
    t.push_back(K(ps, "PuertoServidor", T::NumeroTexto, "3050", P::BaseDatos, "edPuertoSistema", "Puerto BD Sistema:"));
    t.push_back(K(ps, "IpEmpresa", T::Texto, "127.0.0.1", P::BaseDatos, "EIPEmpresa", "IP BD Empresa:"));
    t.push_back(K(ps, "PuertoEmpresa", T::NumeroTexto, "3050", P::BaseDatos, "edPuertoEmpresa", "Puerto BD Empresa:"));
    // The default is position 1, "Tarifa 1 especial", whereas the export below starts at position
    // 0, "Tarifa 1".
    t.push_back(Con(K(ps, "Tarifa importar", T::Indice, "1", P::BaseDatos, "cbTarifaImportacion",
                      "Tarifa ERP para importación:"),
                    kTarifas));
    t.push_back(Con(K(ps, "Tarifa exportar", T::Indice, "0", P::BaseDatos, "cbTarifaExportacion",
                      "Tarifa ERP para exportación:"),
                    kTarifas));
    // One picker fills two settings, the id here and the code in the next row, whose control name
    // adds ".codigo". PorControl compares whole names, so each of the two is found on its own. The
    // series below works the same way.
    t.push_back(Lista(K(ps, "Id Almacen PrestaShop", T::Numero, "-1", P::BaseDatos, "cbAlmacenPs", "Almacén e-Commerce: ")));
    t.push_back(Lista(K(ps, "Almacen PrestaShop", T::Texto, "", P::BaseDatos, "cbAlmacenPs.codigo", "Almacén e-Commerce: ")));
    t.push_back(Lista(K(ps, "Id Serie PrestaShop", T::Numero, "-1", P::BaseDatos, "cbSeriePrestaShop", "Serie e-Commerce:")));
    t.push_back(Lista(K(ps, "Serie PrestaShop", T::Texto, "", P::BaseDatos, "cbSeriePrestaShop.codigo", "Serie e-Commerce:")));
    t.push_back(Lista(K(ps, "Stock a Exportar", T::Numero, "-1", P::BaseDatos, "cbStockExportar", "Stock a exportar:")));
    t.push_back(K(ps, "Usuario BD", T::Texto, "SYSDBA", P::BaseDatos, "edUsuarioBD", "Usuario BD:"));
    t.push_back(K(ps, "Password BD", T::Protegido, "", P::BaseDatos, "edPasswordBD", "Contraseña BD:"));
    // General page.
    t.push_back(K(ps, "URL PrestaShop", T::Texto, "", P::General, "edURLPrestaShop", "URL tienda online:"));
    // Read together with the next row, which gives the unit or turns the interval off: 30 with
    // position 0 means every 30 minutes.
    t.push_back(K(ps, "Intervalo pedidos", T::Numero, "30", P::General, "edIntervaloPedidos",
                  "Comprobar y recibir pedidos pendientes en Quilto ERP cada:"));
    t.push_back(Con(K(ps, "Tipo intervalo pedidos", T::Indice, "0", P::General, "cbIntervaloPedidos",
                      "Intervalo de pedidos:"),
                    kIntervalo));
    t.push_back(K(ps, "Intervalo productos", T::Numero, "30", P::General, "edIntervaloActualizarProductos",
                  "Actualizar productos y combinaciones en la tienda online cada:"));
    t.push_back(Con(K(ps, "Tipo intervalo productos", T::Indice, "0", P::General, "cbIntervaloProductos",
                      "Intervalo de productos:"),
                    kIntervalo));
    t.push_back(K(ps, "Timeout", T::Numero, "30", P::General, "edTimeout", "Tiempo de espera en la conexión con la tienda: "));
    t.push_back(Tienda(Con(K(ps, "Version PrestaShop", T::Indice, "0", P::General, "cbVersionPrestaShop",
                             "Versión PrestaShop:"),
                           {"1.6.X.X", "1.7.X.X o posterior"}),
                       S::SoloPrestaShop));
    // RestWC::Base adds one to this position to get the REST version: 0 gives v1, 1 gives v2 and
    // the default 2 gives v3. A new option has to keep that relation, and the default must agree
    // with the one that RestWC::LeerAjustes passes itself.
    t.push_back(Tienda(Con(K("WooCommerce", "Version WC", T::Indice, "2", P::General, "cbVersionWP",
                             "Versión WooCommerce:"),
                           {"2.6.X o posterior", "3.0.X o posterior", "3.5.X o posterior"}),
                       S::SoloWooCommerce));
    // The section appears as "Woocommerce" in some rows and "WooCommerce" in others. Buscar
    // ignores case, so both spellings are found, but each row is read and written with its own.
    t.push_back(Tienda(K("Woocommerce", "PreciosIvaIncl", T::Flag, "0", P::General, "cbPreciosIvaIncl",
                         "Precios en WooCommerce con IVA incl."),
                       S::SoloWooCommerce));
    t.push_back(Tienda(K(ps, "Id lang", T::NumeroTexto, "1", P::General, "edIdLang", "ID idioma PrestaShop:"),
                       S::ActivoPrestaShop));
    t.push_back(K(ps, "Url webservice", T::Flag, "0", P::General, "cbWebserviceUrl",
                  "Enviar el WebService API Key a través de la URL"));
    t.push_back(K(ps, "Webservice API Key", T::Protegido, "", P::General, "edWebserviceAPIKey", "Webservice API Key:"));
    // Position 0 is the blank choice, which shifts the names by one: "SSLv2" is 1 and "TLSv1" is
    // 4.
    t.push_back(Con(K(ps, "ProtocoloSSL", T::Indice, "0", P::General, "cbSSL", "Protocolo:"),
                    {"", "SSLv2", "SSLv23", "SSLv3", "TLSv1", "TLSv1_1", "TLSv1_2"}));
    t.push_back(Tienda(K("Woocommerce", "Client secret", T::Protegido, "", P::General, "edKeySecret", "Clave secreta:"),
                       S::SoloWooCommerce));
    t.push_back(Tienda(K("Woocommerce", "User Wordpress", T::Texto, "", P::General, "edUserWP", "Usuario WordPress:"),
                       S::SoloWooCommerce));
    t.push_back(Tienda(K("Woocommerce", "Pass Wordpress", T::Protegido, "", P::General, "edPassWP",
                         "Contraseña WordPress:"),
                       S::SoloWooCommerce));
    // Export page.
    struct F {
        const char* clave;
        const char* defecto;
        const char* control;
        const char* etiqueta;
    };
    // Only for flags in the PrestaShop section that apply to both shops, since the loop below
    // fixes the section, the type and the page. A setting that needs Tienda or another type gets a
    // row of its own after the loop.
    const F exportacion[] = {
        {"Productos Visibles", "0", "cbProductosVisibles", "Productos visibles en la web"},
        {"Imagen Stream", "0", "cbExportImageStream", "Exportar imágenes como stream"},
        {"Automatizar valores", "0", "cbValoresPropiedadAutom",
         "Importar/Exportar automáticamente valores de propiedad al importar/exportar propiedades"},
        {"Actualizar descripciones", "0", "cbActualizarDescripciones",
         "Actualizar nombre, referencia, descripción corta y descripción larga al actualizar productos en la tienda "
         "online"},
        {"Actualizar categoria", "0", "cbActualizarCategoria",
         "Actualizar categoría al actualizar productos a la tienda online"},
        {"Subfamilia asociada", "0", "cbSubfamiliaNoAsociada",
         "Aviso en la exportación de artículos si existen productos con subfamilias sin asociar"},
        {"Imagenes Combinaciones", "1", "cbAsociarImgCombinaciones", "Asociar imágenes al exportar combinaciones"},
        {"Eliminar Imagenes", "0", "cbEliminarImagenes",
         "Eliminar imágenes/documentos de artículos en la tienda online no existentes en la carpeta de documentación"},
        {"ExportarCB", "0", "cbExportarCodigosBarras", "Traspasar códigos de barras a la tienda online"},
    };
    // K turns each pointer into a std::string, so the rows do not depend on the local array once
    // it is gone.
    for (const F& f : exportacion) t.push_back(K(ps, f.clave, T::Flag, f.defecto, P::Exportacion, f.control, f.etiqueta));
    t.push_back(Tienda(K(ps, "MantenerCategorias", T::Flag, "0", P::Exportacion, "cbMantenerCategorias",
                         "Mantener categorías existentes al actualizar productos en la tienda online"),
                       S::ActivoPrestaShop));
    t.push_back(K(ps, "TraspasarTarifaAdicional", T::Flag, "0", P::Exportacion, "cbTraspasarTarifaAdicional",
                  "Traspasar tarifa adicional"));
    // Saved apart from the flag of the row above, so the chosen tariff stays in the ini while the
    // transfer is off.
    t.push_back(Con(K(ps, "TarifaAdicional", T::Indice, "0", P::Exportacion, "cbTarifaAdicional", "Tarifa ERP:"), kTarifas));
    // WooCommerce reads the role as text (none when absent), PrestaShop the
    // group as a number (an empty text is 0 to it too).
    t.push_back(K(ps, "GrupoClienteTarifaAdicional", T::Texto, "", P::Exportacion, "edGrupoClienteTarifaAdicional",
                  "Grupo de clientes:"));
    t.push_back(Tienda(K("WooCommerce", "ExportarDocumentos", T::Flag, "0", P::Exportacion, "cbExportarDocumentos",
                         "Exportación de documentos PDF a WooCommerce"),
                       S::SoloWooCommerce));
    t.push_back(Tienda(K("WooCommerce", "EtiquetaDocumentos", T::Texto, "Documentos", P::Exportacion,
                         "edEtiquetaDocumentos", "Etiqueta de la pestaña de documentos: "),
                       S::SoloWooCommerce));
    // Import page.
    t.push_back(K(ps, "Importar Stock", T::Flag, "0", P::Importacion, "cbImportStock",
                  "Importar stock al importar productos a Quilto ERP"));
    t.push_back(K(ps, "Importar Pedidos Pendientes", T::Flag, "0", P::Importacion, "cbImportarPedidosPendientes",
                  "Importar pedidos pendientes automáticamente al recibir uno nuevo"));
    t.push_back(K(ps, "Notificaciones", T::Flag, "0", P::Importacion, "cbNotificaciones",
                  "Notificar en Windows al recibir nuevos pedidos"));
    t.push_back(K(ps, "Pedido minimo", T::Numero, "1", P::Importacion, "edPedidoMinimo", "ID pedido mínimo a importar:"));
    // Position 0, the default, is "FIFO" and position 1 is "LIFO".
    t.push_back(Con(K(ps, "Propiedades dinamicas", T::Indice, "0", P::Importacion, "cbPropiedadesDinamicas",
                      "Método de stock en pedidos con propiedades dinámicas:"),
                    {"FIFO", "LIFO"}));
    t.push_back(K(ps, "Pedidos propiedades dinamicas", T::Flag, "1", P::Importacion, "cbPedidosServidosTotal",
                  "Importar pedidos con propiedades dinámicas que puedan servirse completamente"));
    t.push_back(K(ps, "Calcular IVA Pedidos", T::Flag, "0", P::Importacion, "cbCalcularIVAPedidos",
                  "Calcular % de IVA a partir de precios en la importación de pedidos  "));
    t.push_back(K(ps, "ActualizarDatosCliente", T::Flag, "0", P::Importacion, "cbActualizarDatosCliente",
                  "Actualizar datos de cliente en ERP al recibir nuevos pedidos"));
    t.push_back(K(ps, "Pedidos estado", T::Flag, "0", P::Importacion, "cbRecibirPedidosEstado",
                  "Recibir solamente pedidos de la tienda online con los siguientes estados:"));
    // NumeroTexto rather than Numero because the default is empty: with Numero, Comprobar would
    // refuse a blank field and Leer would turn it into "0".
    t.push_back(Tienda(K("WooCommerce", "Cliente Defecto", T::NumeroTexto, "", P::Importacion, "edClienteDefecto",
                         "Cliente para pedidos como invitado:"),
                       S::ActivoWooCommerce));
    t.push_back(Tienda(K(ps, "ArticuloEnvoltorioRegalo", T::Texto, "", P::Importacion, "edArtEnvoltorioRegalo",
                         "Código de artículo para envoltorio regalo:"),
                       S::ActivoPrestaShop));
    t.push_back(K(ps, "ConceptoCobro", T::NumeroTexto, "", P::Importacion, "edConceptoCobro",
                  "Concepto de cobro por defecto:"));
    t.push_back(K(ps, "TipoVenta", T::Texto, "", P::Importacion, "edTipoVentaDefecto",
                  "Tipo de venta por defecto en albaranes:"));
    t.push_back(Tienda(K(ps, "PerfilRE", T::Texto, "", P::Importacion, "edPerfilRE", "Perfil/Grupo de usuario con R.E.:"),
                       S::ActivoWooCommerce));
    t.push_back(K(ps, "ArtComisiones", T::Texto, "", P::Importacion, "edArtComisiones",
                  "Código de artículo para comisiones:"));
    // Additional page.
    const F adicional[] = {
        {"No servir pedidos", "0", "cbNoServirPedidos", "No servir pedidos a albarán automáticamente "},
        {"Litros Observaciones", "0", "cbLitrosObservaciones", "Añadir total de litros en las observaciones del pedido"},
        {"Aplicar Tarifa Cliente", "0", "cbAplicarTarifaCliente",
         "Aplicar tarifa y descuento del cliente al importar pedidos a Quilto ERP"},
        {"Aplicar Forma Pago", "0", "cbAplicarFormaPago",
         "Aplicar forma de pago del cliente al importar pedidos a Quilto ERP"},
        {"Actualizar Pedido Min", "1", "cbActualizarIdPedidoMinimo",
         "Actualizar el ID del pedido mínimo a importar automáticamente"},
    };
    // Same scheme as the export flags, so the same limits apply to what can go in the array.
    for (const F& f : adicional) t.push_back(K(ps, f.clave, T::Flag, f.defecto, P::Adicional, f.control, f.etiqueta));
    t.push_back(Tienda(K(ps, "Calcular Portes IVA", T::Flag, "0", P::Adicional, "bCalcularPortesPrecioIva",
                         "Añadir portes como línea en pedido y calcular a partir del importe con IVA"),
                       S::ActivoPrestaShop));
    {
        // Built in a local variable because none of the helpers sets dependeDe.
        TAjuste a = Tienda(K(ps, "ArtPortes", T::Texto, "", P::Adicional, "edArtPortes", "* Código de artículo para portes:"),
                           S::ActivoPrestaShop);
        // Holds the name of a control, not an ini key. It must match the control of the "Calcular
        // Portes IVA" row letter by letter, so a change there has to be repeated here.
        a.dependeDe = "bCalcularPortesPrecioIva";
        t.push_back(a);
    }
    t.push_back(K(ps, "VerificarClientes", T::Flag, "0", P::Adicional, "cbVerificarClientes",
                  "Asociación automática de clientes al importar pedidos de clientes existentes en Quilto ERP"));
    t.push_back(K(ps, "EvitarArticulosDuplicados", T::Flag, "1", P::Adicional, "cbEvitarArticulosDuplicados",
                  "Evitar duplicidad de artículos en la tienda online comprobando ref. (PS) o SKU (WC)"));
    t.push_back(K(ps, "Debug", T::Flag, "0", P::Adicional, "cbDebugMode",
                  "Modo depuración (Solamente activar para detectar una incidencia concreta)"));
    // Test page.
    t.push_back(K(ps, "UserAgent", T::Texto, net::HttpClient::kDefaultUserAgent, P::Test, "edUserAgent",
                  "User-Agent peticiones HTTP:"));
    // Service page.
    const std::string ds = "DataSnap Server";
    t.push_back(K(ds, "HttpPort", T::Numero, "8085", P::Servicio, "edHttpPort", "Puerto servidor http:   "));
    t.push_back(K(ds, "MaxMBDoc", T::Numero, "5", P::Servicio, "edMaxMBDoc", "Tamaño máximo de documentos a enviar (MB):   "));
    t.push_back(K(ds, "MaxMem", T::Numero, "500", P::Servicio, "edMaxMem", "Máxima memoria a utilizar (MB):   "));
    // Booleano goes through ReadBool and WriteBool, while Flag is read and written as an integer.
    // Changing the type of a row changes how its key is read from ini files that already exist.
    t.push_back(K("No-Ip", "HabilitarNoIp", T::Booleano, "0", P::Servicio, "cbnoip", "Habilitar IP dinámica"));
    t.push_back(K("No-Ip", "Host", T::Texto, "", P::Servicio, "ednoipHost", "Host:"));
    // "Usuario" and "Password" are keys of the mail section too, so a key alone does not identify
    // a setting; the searches compare the section as well.
    t.push_back(K("No-Ip", "Usuario", T::Texto, "", P::Servicio, "ednoipUsuario", "Usuario:"));
    t.push_back(K("No-Ip", "Password", T::ProtegidoUU, "", P::Servicio, "ednoipPassword", "Password:"));
    // Mail page.
    const std::string em = "Email avisos";
    t.push_back(K(em, "HabilitarEnvio", T::Booleano, "0", P::Correo, "cbEnvioMail", "Habilitar envío de avisos por mail"));
    t.push_back(K(em, "Cantidad", T::Numero, "1", P::Correo, "edRepeticionMail", "Enviar cada:"));
    // The unit for "Cantidad": with the defaults, 1 and position 0, the interval is one minute.
    // Comprobar names this key to refuse -1, so renaming it here means changing it there.
    t.push_back(Con(K(em, "Medida", T::Indice, "0", P::Correo, "cbMedidaRepeticion", "Unidad de envío:"),
                    {"Minutos", "Horas", "Dias"}));
    t.push_back(K(em, "Destinatarios", T::Texto, "", P::Correo, "edDestinatarios", "Emails destinatarios:"));
    t.push_back(K(em, "Remitente", T::Texto, "Tendalia", P::Correo, "edRemitente", "Nombre del remitente:"));
    t.push_back(K(em, "DirRemitente", T::Texto, "", P::Correo, "edDirRemitente", "Dirección del remitente:"));
    t.push_back(K(em, "SMTP", T::Texto, "", P::Correo, "edSMTP", "Nombre servidor SMTP:"));
    // 0: the mail client's own port (25, or 465 with implicit TLS).
    t.push_back(K(em, "SMTPPort", T::NumeroTexto, "0", P::Correo, "edPuerto", "Puerto:"));
    t.push_back(K(em, "Usuario", T::Texto, "", P::Correo, "edUsuario", "Usuario:"));
    t.push_back(K(em, "Password", T::ProtegidoUU, "", P::Correo, "edPassword", "Password:"));
    t.push_back(K(em, "TLS", T::Booleano, "0", P::Correo, "cbTLS", "Usar TLS:"));
    t.push_back(Con(K(em, "Version SSL", T::Indice, "0", P::Correo, "cbVersionSSL", "Versión TLS:"), kSSLMail));
    t.push_back(K(em, "Autenticacion", T::Booleano, "0", P::Correo, "cbAutenticacion", "Usar autenticación:"));
    t.push_back(K(em, "NotificarSoloErrores", T::Booleano, "0", P::Correo, "cbNotificarSoloErrores",
                  "Notificar sólo errores:"));
    // Keys that the window neither shows nor writes.
    t.push_back(K(ds, "HttpIp", T::Texto, "127.0.0.1"));
    t.push_back(K(ds, "Habilitar https", T::Booleano, "0"));
    t.push_back(K(ds, "HttpsPort", T::Numero, "8086"));
    // Kept as text because 50000000000 does not fit in the int32_t that EsNumero fills, whose
    // maximum is 2147483647. As Numero, the default would be read as 0.
    t.push_back(K(ps, "Pedido maximo", T::Texto, "50000000000"));
    t.push_back(K(ps, "MinutosPedido", T::Numero, "2"));
    t.push_back(K(ps, "DtoFamilia", T::Texto, ""));
    t.push_back(K(ps, "Fichero CA", T::Texto, ""));
    t.push_back(K("No-Ip", "ServidorIP", T::Texto, ""));
    t.push_back(K("No-Ip", "ServidorActualizacion", T::Texto, "dynupdate.no-ip.com"));
    t.push_back(K(em, "Fichero CA", T::Texto, ""));
    t.push_back(K(em, "DireccionInicioSesion", T::Texto, "https://accounts.google.com/signin/continue"));
    t.push_back(K(em, "DirectorioAutoconfig", T::Texto, "https://autoconfig.thunderbird.net"));
    t.push_back(K(em, "ContactoUserAgent", T::Texto, ""));
    return t;
}

// True only when the whole text, apart from blanks around it, is an int32_t: " 12 " gives 12,
// while "", "+5", "12a" and "3000000000" give false. On an empty or out-of-range text n is left
// alone, which is why callers that ignore the result set it to 0 first.
bool EsNumero(const std::string& v, int32_t& n) {
    const std::string s = rtl::Trim(v);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Built on the first call, which C++ makes safe between threads, and never changed afterwards.
// References and pointers to its rows therefore stay valid for the rest of the program.
const std::vector<TAjuste>& Tabla() {
    static const std::vector<TAjuste> tabla = Construir();
    return tabla;
}

// Ignores case in both names, so "Woocommerce" and "WooCommerce" lead to the same row. Gives
// nullptr when there is none; the search is linear.
const TAjuste* Buscar(std::string_view seccion, std::string_view clave) {
    for (const auto& a : Tabla())
        if (rtl::SameText(a.seccion, seccion) && rtl::SameText(a.clave, clave)) return &a;
    return nullptr;
}

// Compares with case, unlike Buscar. Rows without a control are skipped, otherwise an empty name
// would return the first of them.
const TAjuste* PorControl(std::string_view control) {
    for (const auto& a : Tabla())
        if (!a.control.empty() && a.control == control) return &a;
    return nullptr;
}

// A row may hold another default for a particular reader; without a reader, or when the row has
// nothing for it, the general default applies. The result refers to text inside the row, so the
// row must outlive it.
const std::string& Defecto(const TAjuste& a, std::optional<TLectorAjuste> lector) {
    if (lector)
        for (const auto& [l, d] : a.otrosDefectos)
            if (l == *lector) return d;
    return a.defecto;
}

// Returns the value in the text form that Comprobar and Escribir work with, using the default when
// the key is absent.
std::string Leer(const rtl::IniFile& ini, const TAjuste& a, std::optional<TLectorAjuste> lector) {
    const std::string& def = Defecto(a, lector);
    switch (a.tipo) {
        case T::Numero:
        case T::Indice: {
            int32_t d = 0;
            // The result can be ignored: an empty default leaves d at 0.
            EsNumero(def, d);
            return std::to_string(ini.ReadInteger(a.seccion, a.clave, d));
        }
        // Any integer other than 0 counts as set, so a stored 5 is read as "1". A default other
        // than "1" means off.
        case T::Flag: return ini.ReadInteger(a.seccion, a.clave, def == "1" ? 1 : 0) != 0 ? "1" : "0";
        case T::Booleano: return ini.ReadBool(a.seccion, a.clave, def == "1") ? "1" : "0";
        // Covers text, digits kept as text and credentials. A credential comes back as it is
        // stored, without being decoded here.
        default: return ini.ReadString(a.seccion, a.clave, def);
    }
}

// Reads as an integer whatever the row's type, so it also serves NumeroTexto rows:
// "PuertoServidor" gives 3050 when the key is absent.
int LeerEntero(const rtl::IniFile& ini, std::string_view seccion, std::string_view clave,
               std::optional<TLectorAjuste> lector) {
    const TAjuste* a = Buscar(seccion, clave);
    // A missing row is a mistake in the calling code, not in the ini, so it raises instead of
    // falling back to some value that would hide it.
    if (!a) throw std::logic_error("Clave sin entrada en la tabla de ajustes: " + std::string(clave));
    int32_t d = 0;
    EsNumero(Defecto(*a, lector), d);
    return ini.ReadInteger(a->seccion, a->clave, d);
}

// Returns the stored text whatever the type, without the normalising that Leer does for numbers
// and flags.
std::string LeerTexto(const rtl::IniFile& ini, std::string_view seccion, std::string_view clave,
                      std::optional<TLectorAjuste> lector) {
    const TAjuste* a = Buscar(seccion, clave);
    if (!a) throw std::logic_error("Clave sin entrada en la tabla de ajustes: " + std::string(clave));
    return ini.ReadString(a->seccion, a->clave, Defecto(*a, lector));
}

// Uses ReadBool even if the row is a Flag, and takes the default as true only when it is exactly
// "1".
bool LeerBool(const rtl::IniFile& ini, std::string_view seccion, std::string_view clave,
              std::optional<TLectorAjuste> lector) {
    const TAjuste* a = Buscar(seccion, clave);
    if (!a) throw std::logic_error("Clave sin entrada en la tabla de ajustes: " + std::string(clave));
    return ini.ReadBool(a->seccion, a->clave, Defecto(*a, lector) == "1");
}

// Returns an empty text when the value is valid, otherwise a message ready to show to the user. It
// changes nothing, so a whole page can be checked before the first value is written.
std::string Comprobar(const TAjuste& a, const std::string& valor) {
    // Some labels end in blanks, which are trimmed for the message; a row without a label is named
    // by its key.
    const std::string campo = "\"" + rtl::Trim(a.etiqueta.empty() ? a.clave : a.etiqueta) + "\"";
    int32_t n = 0;
    switch (a.tipo) {
        case T::Numero:
            if (!EsNumero(valor, n))
                return "El valor \"" + valor + "\" de " + campo + " no es un número entero.";
            return {};
        case T::NumeroTexto:
            // An empty text passes, since there is no character to refuse. A blank does not: " 80"
            // fails here, although Numero would accept it.
            for (char c : valor)
                if (c < '0' || c > '9') return "El valor \"" + valor + "\" de " + campo + " solo admite dígitos.";
            return {};
        case T::Indice:
            // An index may be -1, the usual position of a list with nothing chosen, except for
            // "Medida", which must have a unit. With three options the valid values are -1 to 2,
            // so "3" is refused. A row without options has only the lower limit.
            if (!EsNumero(valor, n) || n < -1 || (!a.opciones.empty() && n >= static_cast<int32_t>(a.opciones.size())) ||
                (n == -1 && !a.opciones.empty() && a.clave == "Medida"))
                return "El valor \"" + valor + "\" de " + campo + " no es ninguna de sus opciones.";
            return {};
        case T::Flag:
        case T::Booleano:
            if (valor != "0" && valor != "1") return "El valor \"" + valor + "\" de " + campo + " no es 0 ni 1.";
            return {};
        // Text and credentials are free, so nothing is checked.
        default: return {};
    }
}

// Expects a value that Comprobar has accepted, because it reports no bad input itself.
void Escribir(rtl::IniFile& ini, const TAjuste& a, const std::string& valor) {
    int32_t n = 0;
    switch (a.tipo) {
        case T::Numero:
        case T::Indice:
            // The result is ignored, so a text that is no number at all would be stored as 0.
            EsNumero(valor, n);
            ini.WriteInteger(a.seccion, a.clave, n);
            break;
        // Anything but "1" is stored as off, in the integer form that Leer expects for a Flag.
        case T::Flag: ini.WriteInteger(a.seccion, a.clave, valor == "1" ? 1 : 0); break;
        case T::Booleano: ini.WriteBool(a.seccion, a.clave, valor == "1"); break;
        // Raising here keeps a credential from being written to the ini as plain text; callers
        // must separate these two types before calling.
        case T::Protegido:
        case T::ProtegidoUU: throw std::logic_error("Una credencial se guarda con EscribirCredencial");
        default: ini.WriteString(a.seccion, a.clave, valor); break;
    }
}

}  // namespace TablaAjustes
