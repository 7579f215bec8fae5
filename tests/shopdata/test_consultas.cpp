// The data module's look-ups on the link tables, the ERP tables and the
// settings rows, on a copy of the ERP database that holds the connector
// schema and a few rows per table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/shopdata/Instalacion.h"

using instalacion::IniConBases;
using instalacion::TBDSistema;
using instalacion::TInstalacion;

namespace {

// The rows the look-ups are asked about. Where several rows answer one
// question they are inserted highest key first, so that an answer that
// relied on the order of delivery would differ from the stated one.
// Codes carry a prefix of their own where other fixtures may add rows;
// tables read as a whole (IVA, CONFIG, countries, provinces) are emptied.
const char* const kFilas = R"SQL(
DELETE FROM CONFIG;
DELETE FROM IVA;
DELETE FROM PROVINCIA;
DELETE FROM PAIS;

INSERT INTO IVA (IVA_, IVA, REC) VALUES (8, 10.01, 0);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (7, NULL, NULL);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (6, 21, 5.2);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (5, 26.2, 0);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (4, 0, 0);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (3, 4, 0.5);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);

INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (9999, 'ESX', 'ES', 'Duplicado');
INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (724, 'ESP', 'ES', 'España');
INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (250, 'FRA', 'FR', 'Francia');
INSERT INTO PROVINCIA (PROVINCIA_, PROVINCIA, PAIS_) VALUES (8, 'Barcelona', 724);
INSERT INTO PROVINCIA (PROVINCIA_, PROVINCIA, PAIS_) VALUES (8, 'Otra', 250);
INSERT INTO PROVINCIA (PROVINCIA_, PROVINCIA, PAIS_) VALUES (5, 'Ávila', 724);
INSERT INTO PROVINCIA (PROVINCIA_, PROVINCIA, PAIS_) VALUES (28, 'Madrid', 724);

INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('Q9', 'Prestashop');
INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('Q3', 'prestashop');
INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('Q2', 'Ecommerce');
INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('Q1', 'Prestashop');
INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('CS3', 'Q2', 'Tres');
INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('CS2', NULL, 'Dos');
INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('CS1', 'Q1', 'Uno');
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('CS-M1', 'Uno');
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('CS-M0', 'Cero');

INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('CS-A1', 1);
INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('CS-A2', 2);
INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('CS-A3', NULL);
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'CS-A1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'CS-A1');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('1', 'Uno');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('3', 'Tres');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('7', 'Siete');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('O''B', 'Con comilla');

INSERT INTO TASAS (TASA_, NOMBRE_TASA, IMPORTE_TASA, TASA_INCLUIDA) VALUES (64, 'Otra', 0.37, 's');
INSERT INTO TASAS (TASA_, NOMBRE_TASA, IMPORTE_TASA, TASA_INCLUIDA) VALUES (63, 'Incluida', 0.37, 'S');
INSERT INTO TASAS (TASA_, NOMBRE_TASA, IMPORTE_TASA, TASA_INCLUIDA) VALUES (62, 'Incluida bis', 0.37, 'S');
INSERT INTO TASAS (TASA_, NOMBRE_TASA, IMPORTE_TASA, TASA_INCLUIDA) VALUES (61, 'Aparte', 0.42, 'N');

INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (1, 'C', 'Cobro');
INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (2, 'P', 'Pago');
INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (3, 'P', 'Pago anticipado');
INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (3, 'C', 'Anticipo');

INSERT INTO CLIENTE (CLIENTE_, NIF, EMAIL, ACTIVO) VALUES (6005, NULL, 'ana@example.com', 'S');
INSERT INTO CLIENTE (CLIENTE_, NIF, EMAIL, ACTIVO) VALUES (6004, 'B1234567', 'otro@example.com', 'S');
INSERT INTO CLIENTE (CLIENTE_, NIF, EMAIL, ACTIVO) VALUES (6003, '87654321X', 'nulo@example.com', NULL);
INSERT INTO CLIENTE (CLIENTE_, NIF, EMAIL, ACTIVO) VALUES (6002, 'X0000000T', 'baja@example.com', 'N');
INSERT INTO CLIENTE (CLIENTE_, NIF, EMAIL, ACTIVO) VALUES (6001, '12345678z', 'Ana@Example.com', 'S');

INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 1);
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('CS-TAL', 'Talla');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('CS-COL', 'Color');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('CS-PES', 'Peso');

INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (100, 1, 1, 1);
INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_) VALUES (10, 6001);
INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_) VALUES (NULL, 6004);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (500, 'CS-A1', '2024-03-01 10:00:00.5000');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (NULL, 'CS-A2', NULL);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (502, 'CS-A3', NULL);
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (700, 1, 'CS-A1');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (NULL, 2, 'CS-A1');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (30, 'CS-TAL');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (35, 'CS-COL');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (NULL, 'CS-PES');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (31, 'CS-TAL', 'XL');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (32, 'CS-TAL', 'Manga_larga');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (33, 'CS-COL', 'Azul marino');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (NULL, 'CS-TAL', 'S');
INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (6, '3');
INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (2, 'reduced-rate');
INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (3, NULL);
INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (1, '3');
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (40, 'CS-M1');
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (40, 'CS-M0');
INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (50, 'CS3');
INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (50, 'CS1');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (500, 901, 'foto.jpg');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (500, 900, 'foto.jpg');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (500, 902, 'foto.png');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (500, -905, 'foto.jpg');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (500, -906, 'pendiente.jpg');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (500, 0, 'marcada.jpg');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_) VALUES (60, 1, 'CS-A1');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_) VALUES (NULL, 2, 'CS-A1');
INSERT INTO PS_FORMAPAGO (FORMAPAGO_, MODULE, ANTICIPO) VALUES (4, 'ps_wirepayment', 'N');
INSERT INTO PS_FORMAPAGO (FORMAPAGO_, MODULE, ANTICIPO) VALUES (1, 'ps_wirepayment', 'S');
INSERT INTO PS_FORMAPAGO (FORMAPAGO_, MODULE, ANTICIPO) VALUES (2, 'ps_checkpayment', 's');
INSERT INTO PS_FORMAPAGO (FORMAPAGO_, MODULE, ANTICIPO) VALUES (3, 'cod', NULL);
INSERT INTO PS_FORMAENVIO (FORMAENVIO_, COD_ENVIO) VALUES ('E9', '12');
INSERT INTO PS_FORMAENVIO (FORMAENVIO_, COD_ENVIO) VALUES ('E1', '12');
INSERT INTO PS_FORMAENVIO (FORMAENVIO_, COD_ENVIO) VALUES ('E2', 'flat_rate:3');
)SQL";

// Each kind of answer written as text: the tables compare texts.
std::string Txt(bool v) { return v ? "true" : "false"; }
// The overload is picked by the return type of the look-up. A float is promoted to double, but a
// 64-bit integer would be ambiguous, and a const char* would turn into a bool rather than a
// string, so a look-up with another return type needs an overload of its own.
std::string Txt(int32_t v) { return std::to_string(v); }
// A whole rate is written without decimals, so 21 is expected as "21" and 10.01 as "10.01".
std::string Txt(double v) { return rtl::FloatToStr(v); }
std::string Txt(const std::string& v) { return v; }
// The brackets keep an empty list, "[]", apart from an empty text, and the bar keeps the elements
// apart: 1, 3 and O'B give "[1|3|O'B]".
std::string Txt(const std::vector<std::string>& v) {
    std::string t = "[";
    for (size_t i = 0; i < v.size(); ++i) t += (i ? "|" : "") + v[i];
    return t + "]";
}

using Operacion = std::function<std::string(TPrestaShopServerData&, db::Query&)>;

// One row of a table of look-ups. CASO fills it from a single expression: the text of the call
// becomes the label, and the call itself goes into a lambda that receives the module and the query
// as dm and q. That lambda captures nothing, so the arguments of a call can be literals, q and
// functions such as Marzo, but not local variables of the test. The commas inside the call are
// harmless to the macro because the call's own parentheses enclose them.
struct Caso {
    const char* operacion;  // the call, as written
    Operacion ejecutar;
    std::string esperado;
};

// A case of the table: the call on the module `dm` with the query `q`.
#define CASO(llamada, esperado) \
    Caso { #llamada, [](TPrestaShopServerData& dm, db::Query& q) { return Txt(dm.llamada); }, esperado }

// Year and month are fixed to those of the link row of product 500, dated 2024-03-01 10:00:00.5,
// so a case varies only the day and the time.
rtl::TDateTime Marzo(int dia, int hora, int minuto, int segundo, int milisegundo) {
    return rtl::EncodeDateTime(2024, 3, dia, hora, minuto, segundo, milisegundo);
}

// Whether the log holds a level-0 record of "Sistema" and "-" whose message
// starts with the text.
bool RegistroNivel0(const std::string& log, const std::string& mensaje) {
    // The record's separator stands right before the message, which ties the text to the message's
    // start; what follows it is free. The log holds Windows-1252 while the literals of the tests
    // are UTF-8, so without the conversion a message with an accent, such as "válido", would not
    // be found.
    return log.find(", 0, Sistema, -, " + rtl::Utf8ToWin1252(mensaje)) != std::string::npos;
}

// A data module in an installation of its own (no ERP database: the
// look-ups work on the test's queries), and a copy of the ERP database with
// the connector schema and the rows above.
class Consultas : public ::testing::Test {
protected:
    // The INI is written before the module is created, so the module starts with its installation
    // in place. The query is bound to the test's own database and transaction, and the look-ups
    // receive it as an argument; that is why the module itself needs no ERP database here.
    void SetUp() override {
        inst_.Ini(IniConBases("", sistema_.carpeta));
        dm_ = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
        bd_.Exec(kFilas);
        q_ = std::make_unique<db::Query>(bd_.Db(), bd_.Tr());
    }
    // The module is released here because the order of the members would destroy it after bd_. The
    // query goes first, and both end while the database and the installation still exist.
    void TearDown() override {
        q_.reset();
        dm_.reset();
    }

    // The cases run one after another on the same query, so each look-up also has to cope with the
    // statement and parameters left by the one before it. A wrong answer is reported and the table
    // goes on. An exception ends the table, since the ASSERT returns from this function, but the
    // test that called it continues with its next line.
    void Comprobar(const std::vector<Caso>& casos) {
        for (const Caso& c : casos) {
            // Names the call in the report of an exception, which would otherwise not say which
            // row of the table raised it.
            SCOPED_TRACE(c.operacion);
            std::string obtenido;
            ASSERT_NO_THROW(obtenido = c.ejecutar(*dm_, *q_));
            EXPECT_EQ(obtenido, c.esperado) << c.operacion;
        }
    }
    // Replaces the PS_CONFIG rows of one name by the values given.
    void FilasConfig(const std::string& nombre, const std::vector<std::string>& valores) {
        // The name and the values go in as parameters, so a value with a quote, such as O'B, is
        // stored as it is. An empty list only deletes, which is how a test sets up an option
        // without rows.
        db::Statement st(bd_.Db(), bd_.Tr());
        st.SQL().Add("DELETE FROM PS_CONFIG WHERE OPTION_NAME = :N");
        st.ParamByName("N").SetString(nombre);
        st.ExecQuery();
        for (const std::string& v : valores) {
            db::Statement ins(bd_.Db(), bd_.Tr());
            ins.SQL().Add("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES (:N, :V)");
            ins.ParamByName("N").SetString(nombre);
            ins.ParamByName("V").SetString(v);
            ins.ExecQuery();
        }
        // Ends the transaction that q_ works in too. A look-up made after this call sees the new
        // rows, but a result that was open before it should not be read any further.
        bd_.Tr().Commit();
    }

    // The order of these members matters: the installation and the system database stand before
    // the module whose INI refers to them, and bd_ stands before the query, which is built on its
    // database and transaction.
    TInstalacion inst_;
    TBDSistema sistema_;
    std::unique_ptr<TPrestaShopServerData> dm_;
    esquemaprueba::BaseConEsquema bd_;
    std::unique_ptr<db::Query> q_;
};

// The answer for "nothing found" differs between look-ups, and callers depend on it. An unlinked
// customer gives 0, a product an empty text, a combination or a specific price -1. For the last
// three, a link row whose shop id is NULL gives the same answer as no row. Properties and their
// values tell the two apart: CS-PES has a row without an id and gives 0, CS-XXX has no row and
// gives -1. Where several rows answer, the lowest key is expected, as with VAT codes 6 and 1,
// which share group 3 and give 1.
TEST_F(Consultas, LinkTables) {
    // The link time of product 500 is 10:00:00.5. A shop time of 10:00:00.9 is cut to 10:00:00,
    // which is not later, so the product is up to date; 10:00:01 is later and makes it outdated.
    // For images, the path is reduced to the file name after the last slash of either kind, and
    // the article is taken to its product id. foto.jpg then has the rows 901, 900 and -905, and
    // the lowest positive one, 900, is the answer; a name with only a negative or zero id gives
    // -1.
    Comprobar({
        // orders and customers
        CASO(ExistePedido(q, "100"), "true"),
        CASO(ExistePedido(q, "101"), "false"),
        CASO(ExisteIdCliente(q, "10"), "true"),
        CASO(ExisteIdCliente(q, "11"), "false"),
        CASO(ObtenerCliente(q, "10"), "6001"),
        CASO(ObtenerCliente(q, "11"), "0"),
        // products
        CASO(ExisteIdProducto(q, "500"), "true"),
        CASO(ExisteIdProducto(q, "501"), "false"),
        CASO(ObtenerArticulo(q, "500"), "CS-A1"),
        CASO(ObtenerArticulo(q, "501"), ""),
        CASO(ObtenerIdProducto(q, "CS-A1"), "500"),
        CASO(ObtenerIdProducto(q, "CS-A2"), ""),  // link row without a shop id
        CASO(ObtenerIdProducto(q, "CS-A9"), ""),
        CASO(ObtenerIdProducto(q, "cs-a1"), ""),  // case-sensitive, as the database compares
        // the link time (10:00:00.5) against a time cut to whole seconds
        CASO(ProductoDesactualizado(q, "500", Marzo(1, 10, 0, 0, 900)), "false"),
        CASO(ProductoDesactualizado(q, "500", Marzo(1, 10, 0, 0, 400)), "false"),
        CASO(ProductoDesactualizado(q, "500", Marzo(1, 10, 0, 1, 0)), "true"),
        CASO(ProductoDesactualizado(q, "500", Marzo(2, 0, 0, 0, 0)), "true"),
        CASO(ProductoDesactualizado(q, "502", Marzo(2, 0, 0, 0, 0)), "false"),  // no link time
        CASO(ProductoDesactualizado(q, "501", Marzo(2, 0, 0, 0, 0)), "false"),
        // combinations
        CASO(ExisteIdCombinacion(q, "700"), "true"),
        CASO(ExisteIdCombinacion(q, "701"), "false"),
        CASO(ObtenerDesglose(q, 700, "CS-A1"), "1"),
        CASO(ObtenerDesglose(q, 700, "CS-A2"), "-1"),
        CASO(ObtenerDesglose(q, 701, "CS-A1"), "-1"),
        CASO(ObtenerIdCombinacion(q, 1, "CS-A1"), "700"),
        CASO(ObtenerIdCombinacion(q, 2, "CS-A1"), "-1"),  // link row without a shop id
        CASO(ObtenerIdCombinacion(q, 3, "CS-A1"), "-1"),
        // properties and values
        CASO(ExisteIdPropiedad(q, "30"), "true"),
        CASO(ExisteIdPropiedad(q, "31"), "false"),
        CASO(ObtenerPropiedad(q, "30"), "CS-TAL"),  // CHAR(8) column, without its padding
        CASO(ObtenerPropiedad(q, "99"), ""),
        CASO(ObtenerIdPropiedad(q, "CS-TAL"), "30"),
        CASO(ObtenerIdPropiedad(q, "CS-PES"), "0"),  // link row without a shop id
        CASO(ObtenerIdPropiedad(q, "CS-XXX"), "-1"),
        CASO(ExisteIdValorPropiedad(q, "31"), "true"),
        CASO(ExisteIdValorPropiedad(q, "30"), "false"),
        CASO(ObtenerValorPropiedad(q, "32"), "Manga_larga"),
        CASO(ObtenerValorPropiedad(q, "99"), ""),
        CASO(ObtenerIdValorPropiedad(q, "CS-TAL", "XL"), "31"),
        CASO(ObtenerIdValorPropiedad(q, "CS-TAL", "xl"), "-1"),
        CASO(ObtenerIdValorPropiedad(q, "CS-TAL", "S"), "0"),  // link row without a shop id
        CASO(ObtenerIdValorPropiedad(q, "CS-COL", "XL"), "-1"),
        CASO(ObtenerIdValorPropiedadPorNombre(q, "Manga larga", "30"), "true"),  // stored with "_"
        CASO(ObtenerIdValorPropiedadPorNombre(q, "Manga_larga", "30"), "true"),
        CASO(ObtenerIdValorPropiedadPorNombre(q, "Manga larga", "35"), "false"),  // another option
        CASO(ObtenerIdValorPropiedadPorNombre(q, "Azul marino", "35"), "true"),
        CASO(ObtenerIdValorPropiedadPorNombre(q, "Azul_marino", "35"), "false"),
        CASO(ObtenerIdValorPropiedadPorNombre(q, "xl", "30"), "false"),
        // VAT and taxes
        CASO(IvaEnlazado(q, 1), "true"),
        CASO(IvaEnlazado(q, 3), "false"),  // row without a shop tax
        CASO(IvaEnlazado(q, 5), "false"),
        CASO(ObtenerGrupoImpuestos(q, 1), "3"),
        CASO(ObtenerGrupoImpuestos(q, 3), "0"),
        CASO(ObtenerGrupoImpuestos(q, 5), "0"),
        CASO(ObtenerClaseImpuesto(q, 2), "reduced-rate"),
        CASO(ObtenerClaseImpuesto(q, 3), ""),
        CASO(ObtenerClaseImpuesto(q, 5), ""),
        CASO(ExisteCodIva(q, "3"), "true"),
        CASO(ExisteCodIva(q, "reduced-rate"), "true"),
        CASO(ExisteCodIva(q, "Reduced-rate"), "false"),
        CASO(ObtenerIvaDeGrupoImpuestos(q, 3), "1"),  // codes 6 and 1 share the group
        CASO(ObtenerIvaDeGrupoImpuestos(q, 4), "0"),
        CASO(ObtenerIvaDeClaseImpuesto(q, "reduced-rate"), "2"),
        CASO(ObtenerIvaDeClaseImpuesto(q, "3"), "1"),
        CASO(ObtenerIvaDeClaseImpuesto(q, ""), "0"),
        // brands, categories, images, specific prices
        CASO(ObtenerMarca(q, "40"), "CS-M0"),
        CASO(ObtenerMarca(q, "41"), ""),
        CASO(ObtenerSubfamilia(q, 50), "CS1"),
        CASO(ObtenerSubfamilia(q, 51), ""),
        // uploaded twice: 900, 901; -905 an upload not yet attached
        CASO(ObtenerIdImagen(q, "C:\\Fotos\\CS-A1\\foto.jpg", "CS-A1"), "900"),
        CASO(ObtenerIdImagen(q, "pendiente.jpg", "CS-A1"), "-1"),
        CASO(ObtenerIdImagen(q, "marcada.jpg", "CS-A1"), "-1"),  // recorded without its id in the shop
        CASO(ObtenerIdImagen(q, "/srv/fotos/foto.png", "CS-A1"), "902"),
        CASO(ObtenerIdImagen(q, "foto.png", "CS-A1"), "902"),
        CASO(ObtenerIdImagen(q, "C:\\Fotos\\foto", "CS-A1"), "-1"),  // the extension counts
        CASO(ObtenerIdImagen(q, "foto.jpg", "CS-A2"), "-1"),
        CASO(ObtenerIdImagen(q, "foto.jpg", "CS-A9"), "-1"),
        CASO(ObtenerIdPrecioEspecifico(q, 1, "CS-A1"), "60"),
        CASO(ObtenerIdPrecioEspecifico(q, 2, "CS-A1"), "-1"),  // link row without a shop id
        CASO(ObtenerIdPrecioEspecifico(q, 1, "CS-A2"), "-1"),
        // payment and shipping methods
        CASO(ObtenerFormaPago(q, "ps_wirepayment"), "1"),  // methods 4 and 1 share the module
        CASO(ObtenerFormaPago(q, "PS_WIREPAYMENT"), "0"),
        CASO(ObtenerFormaPago(q, "cod"), "3"),
        CASO(ObtenerFormaEnvio(q, 12), "E1"),  // E9 and E1 share the carrier; CHAR(8) unpadded
        CASO(ObtenerFormaEnvio(q, 13), ""),
        CASO(ObtenerFormaEnvioWC(q, "flat_rate:3"), "E2"),
        CASO(ObtenerFormaEnvioWC(q, "Flat_rate:3"), ""),
        CASO(ObtenerFormaEnvioWC(q, "12"), "E1"),
    });
}

TEST_F(Consultas, ErpTables) {
    // The province is the number formed by the first two characters of the postal code: "08001"
    // gives 8 and "28080" gives 28. A single digit stands for itself, so "5" gives 5. A letter,
    // blank or sign among those characters gives 0, as in "8A" or " 8001", and so does a number
    // without a row: "50001" asks for province 50. Province number 8 exists in two countries,
    // which must not disturb the answer. A VAT percentage of 0 can mean a rate of zero, a NULL
    // rate or an unknown code, so it does not show whether the code exists.
    Comprobar({
        // rates: 1 and 6 are 21 + 5.2, 2 is 10 + 1.4, 3 is 4 + 0.5, 4 is 0,
        // 5 is 26.2 without surcharge, 7 has none, 8 is 10.01
        CASO(ObtenerIvaMasCercano(q, 20.0f), "1"),
        CASO(ObtenerIvaMasCercano(q, 2.0f), "3"),  // 4 and 0 equally near: the lower code
        CASO(ObtenerIvaMasCercano(q, 10.4f), "8"),
        CASO(ObtenerIvaMasCercano(q, -3.0f), "4"),
        CASO(ObtenerIvaMasCercano(q, 100.0f), "5"),
        CASO(ObtenerIvaPorPorcentaje(q, 21.0f), "1"),
        CASO(ObtenerIvaPorPorcentaje(q, 20.999f), "1"),
        CASO(ObtenerIvaPorPorcentaje(q, 21.004f), "1"),
        CASO(ObtenerIvaPorPorcentaje(q, 10.005f), "8"),  // 10.01
        CASO(ObtenerIvaPorPorcentaje(q, 10.004f), "2"),
        CASO(ObtenerIvaPorPorcentaje(q, 0.0f), "4"),
        CASO(ObtenerIvaPorPorcentaje(q, 26.0f), "-1"),
        CASO(ObtenerIvaConRecargo(q, 26.2f), "1"),  // not 5, which has no surcharge
        CASO(ObtenerIvaConRecargo(q, 11.4f), "2"),
        CASO(ObtenerIvaConRecargo(q, 4.5f), "3"),
        CASO(ObtenerIvaConRecargo(q, 26.19f), "-1"),
        CASO(ObtenerIvaConRecargo(q, 0.0f), "-1"),
        CASO(ObtenerIvaConRecargo(q, 10.01f), "-1"),
        CASO(ObtenerIvaArticulo(q, "CS-A1"), "1"),
        CASO(ObtenerIvaArticulo(q, "CS-A3"), "0"),
        CASO(ObtenerIvaArticulo(q, "CS-A9"), "0"),
        CASO(ObtenerPorcentajeIva(q, 1), "21"),
        CASO(ObtenerPorcentajeIva(q, 8), "10.01"),
        CASO(ObtenerPorcentajeIva(q, 7), "0"),
        CASO(ObtenerPorcentajeIva(q, 99), "0"),
        // countries and provinces
        CASO(ObtenerPaisPorIso("ES", q), "724"),  // 9999 carries ES too
        CASO(ObtenerPaisPorIso("FR", q), "250"),
        CASO(ObtenerPaisPorIso("es", q), ""),
        CASO(ObtenerPaisPorIso("XX", q), ""),
        CASO(ObtenerProvinciaDeCodigoPostal("08001", q), "8"),
        CASO(ObtenerProvinciaDeCodigoPostal("28080", q), "28"),
        CASO(ObtenerProvinciaDeCodigoPostal("05001", q), "5"),
        CASO(ObtenerProvinciaDeCodigoPostal("5", q), "5"),
        CASO(ObtenerProvinciaDeCodigoPostal("8", q), "8"),
        CASO(ObtenerProvinciaDeCodigoPostal("50001", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal("0", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal("", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal("AB123", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal("8A", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal(" 8001", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal("E-28", q), "0"),
        CASO(ObtenerProvinciaDeCodigoPostal("SW1A 1AA", q), "0"),
        // families and special taxes
        CASO(ObtenerFamiliaDeSubfamilia(q, "CS1"), "Q1"),
        CASO(ObtenerFamiliaDeSubfamilia(q, "CS2"), ""),
        CASO(ObtenerFamiliaDeSubfamilia(q, "ZZZ"), ""),
        CASO(ObtenerFamiliaPrestashop(q), "Q1"),  // Q9 has the name too, Q3 in lower case
        CASO(ObtenerFamiliaEcommerce(q), "Q2"),
        CASO(ObtenerTasaPorImporte(q, 0.37), "62"),  // 63 too; 64 is marked "s"
        CASO(ObtenerTasaPorImporte(q, 0.42), "-1"),  // not included in the price
        CASO(ObtenerTasaPorImporte(q, 1.0), "-1"),
    });
}

// While there are rates, even 100 and -3 find a nearest code. This test covers the remaining case,
// the empty table, where -1 tells the caller that there is no code to use.
TEST_F(Consultas, NearestVatWithoutRates) {
    bd_.Exec("DELETE FROM IVA;");
    EXPECT_EQ(dm_->ObtenerIvaMasCercano(*q_, 21.0f), -1);
    EXPECT_EQ(dm_->ObtenerIvaPorPorcentaje(*q_, 21.0f), -1);
}

// The e-mail is compared without regard to case and decides first: tax id B1234567 belongs to
// 6004, yet together with Ana's e-mail the answer is 6001. The tax id is tried only when the
// e-mail finds nobody. In both searches ACTIVO must be "S", so a customer with "N" or NULL is not
// found by either. Only the tax id passed in is upper-cased; for that reason the stored
// "12345678z" does not match even its own text.
TEST_F(Consultas, CustomerByEmailOrTaxId) {
    Comprobar({
        // 6001 and 6005 are active with ana@example.com in different case
        CASO(BuscarCliente("", "ana@example.com", q), "6001"),
        CASO(BuscarCliente("", "ANA@EXAMPLE.COM", q), "6001"),
        CASO(BuscarCliente("B1234567", "ana@example.com", q), "6001"),  // the e-mail first
        CASO(BuscarCliente("", "otro@example.com", q), "6004"),
        CASO(BuscarCliente("b1234567", "nadie@example.com", q), "6004"),  // NIF upper-cased
        CASO(BuscarCliente("12345678z", "nadie@example.com", q), "0"),   // stored NIF as it is
        CASO(BuscarCliente("", "baja@example.com", q), "0"),             // inactive
        CASO(BuscarCliente("X0000000T", "baja@example.com", q), "0"),
        CASO(BuscarCliente("", "nulo@example.com", q), "0"),             // ACTIVO NULL
        CASO(BuscarCliente("87654321X", "nadie@example.com", q), "0"),
        CASO(BuscarCliente("", "nadie@example.com", q), "0"),
    });
    // Without a tax id no second statement runs: the query holds the e-mail's.
    dm_->BuscarCliente("", "nadie@example.com", *q_);
    // The query keeps the text of the last statement it ran, which makes it possible to tell from
    // outside which of the two searches came last.
    EXPECT_NE(q_->SQL().Text().find("EMAIL"), std::string::npos);
    EXPECT_EQ(q_->SQL().Text().find("NIF"), std::string::npos);
}

// ANTICIPO has to be exactly "S"; a lower-case "s", a NULL and an unknown method all give false.
// Concept 3 exists once as a payment and once as a collection, so the type must be part of the
// search: concept 2, a payment only, gives false.
TEST_F(Consultas, PaymentMethodsAndCollectionConcepts) {
    // Taken before the look-ups, because creating the module may already have written to the log.
    const std::string logAntes = inst_.Log();
    Comprobar({
        CASO(FormaPagoEsAnticipo(1, q), "true"),
        CASO(FormaPagoEsAnticipo(4, q), "false"),
        CASO(FormaPagoEsAnticipo(2, q), "false"),  // "s"
        CASO(FormaPagoEsAnticipo(3, q), "false"),  // NULL
        CASO(FormaPagoEsAnticipo(9, q), "false"),
        CASO(ExisteConceptoCobro("1", q), "true"),
        CASO(ExisteConceptoCobro("2", q), "false"),  // a payment concept only
        CASO(ExisteConceptoCobro("3", q), "true"),
        CASO(ExisteConceptoCobro("4", q), "false"),
    });
    EXPECT_EQ(inst_.Log(), logAntes);  // finding nothing is not an error
}

// Shows which part of a CONFIG row each setting depends on. IvaIncPrecios is accepted from more
// than one section, and one row with TRUE is enough even beside another with FALSE. The account
// length is taken from section A3 and the VAT of new articles from Compras; the same name in
// another section gives 0. The value must be exactly "TRUE": "True" counts as false, although the
// settings store's ReadBoolean also takes the word in lower case.
TEST_F(Consultas, Settings) {
    struct CasoConfig {
        // A row needs its three elements, since the loop below reads them by position; a nullptr
        // in the third is stored as NULL.
        std::vector<std::vector<const char*>> filas;  // SECTION, OPTIONNAME, OPTIONVALUE (nullptr: NULL)
        Caso caso;
    };
    const std::vector<CasoConfig> casos = {
        {{}, CASO(IvaIncluidoEnPrecios(q), "false")},
        {{{"General", "IvaIncPrecios", "TRUE"}}, CASO(IvaIncluidoEnPrecios(q), "true")},
        {{{"Ventas", "IvaIncPrecios", "TRUE"}}, CASO(IvaIncluidoEnPrecios(q), "true")},
        {{{"General", "IvaIncPrecios", "True"}}, CASO(IvaIncluidoEnPrecios(q), "false")},
        {{{"General", "IvaIncPrecios", "FALSE"}}, CASO(IvaIncluidoEnPrecios(q), "false")},
        {{{"General", "IvaIncPrecios", "FALSE"}, {"Otra", "IvaIncPrecios", "TRUE"}},
         CASO(IvaIncluidoEnPrecios(q), "true")},
        {{}, CASO(ObtenerLongitudCuenta(q), "0")},
        {{{"A3", "LongCtaCon", "10"}}, CASO(ObtenerLongitudCuenta(q), "10")},
        {{{"Contabilidad", "LongCtaCon", "9"}}, CASO(ObtenerLongitudCuenta(q), "0")},
        {{{"A3", "LongCtaCon", nullptr}}, CASO(ObtenerLongitudCuenta(q), "0")},
        {{{"Compras", "IVAAltaArticulo", "2"}}, CASO(ObtenerIvaAltaArticulo(q), "2")},
        {{{"Ventas", "IVAAltaArticulo", "2"}}, CASO(ObtenerIvaAltaArticulo(q), "0")},
    };
    for (const CasoConfig& c : casos) {
        // The table is emptied for each case, because a TRUE row left by an earlier case would
        // decide the next one.
        bd_.Exec("DELETE FROM CONFIG;");
        for (const auto& f : c.filas) {
            db::Statement st(bd_.Db(), bd_.Tr());
            st.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES (:S, :N, :V)");
            st.ParamByName("S").SetString(f[0]);
            st.ParamByName("N").SetString(f[1]);
            if (f[2])
                st.ParamByName("V").SetString(f[2]);
            else
                st.ParamByName("V").SetNull();
            st.ExecQuery();
        }
        bd_.Tr().Commit();
        // The case goes through Comprobar as a table of one, so it gets the same trace and the
        // same check for exceptions.
        Comprobar({c.caso});
    }
    // A length that is not a whole number reaches the caller.
    bd_.Exec("DELETE FROM CONFIG; INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', 'diez');");
    // A NULL length gives 0, but a text such as "diez" is an error: answering 0 for it would hide
    // a wrong setting.
    EXPECT_THROW(dm_->ObtenerLongitudCuenta(*q_), rtl::ConvertError);
}

// A row of accepted states holds the state's id, optionally followed by "*" and a name. What
// stands before the "*" is compared as text with the id asked for, without trimming or conversion.
// So "5*Pagado" accepts 5, while "05", "+5" and "5 *" do not, although they would convert to 5 as
// numbers. "15" and "5-Pagado" make sure that a match at the end or at the start of the text is
// not enough, and "*5" that the name is not searched.
TEST_F(Consultas, AcceptedOrderStates) {
    struct CasoEstado {
        std::vector<std::string> filas;
        int32_t id;
        bool esperado;
    };
    const std::vector<CasoEstado> prestashop = {
        {{"5"}, 5, true},
        {{"5*Pagado"}, 5, true},
        {{"5*"}, 5, true},
        {{"05"}, 5, false},
        {{"5 *"}, 5, false},
        {{"5 *Pagado"}, 5, false},
        {{" 5"}, 5, false},
        {{"+5"}, 5, false},
        {{"15"}, 5, false},
        {{"*5"}, 5, false},
        {{"5-Pagado"}, 5, false},
        {{"12*Enviado"}, 12, true},
        {{"3*Pendiente", "5*Pagado"}, 5, true},
        {{"3*Pendiente", "5*Pagado"}, 4, false},
        {{}, 5, false},
    };
    // FilasConfig replaces the rows of the previous case, so the list given is the complete set of
    // accepted states. With several rows one match is enough: 5 is accepted as the second of two.
    for (const CasoEstado& c : prestashop) {
        SCOPED_TRACE(::testing::PrintToString(c.filas) + " " + std::to_string(c.id));
        FilasConfig("ESTADOSPEDIDOS", c.filas);
        EXPECT_EQ(dm_->EstadoPedidoImportable(*q_, c.id), c.esperado);
    }

    // WooCommerce states are words instead of numbers, with the same row format. The comparison
    // keeps upper and lower case apart and needs the entire word, so "completed" does not accept
    // "complete".
    struct CasoEstadoWC {
        std::vector<std::string> filas;
        const char* estado;
        bool esperado;
    };
    const std::vector<CasoEstadoWC> woocommerce = {
        {{"processing"}, "processing", true},
        {{"Processing"}, "processing", false},
        {{"processing*Procesando"}, "processing", true},
        {{"processing *Procesando"}, "processing", false},
        {{"on-hold*En espera", "completed"}, "completed", true},
        {{"completed"}, "complete", false},
        {{}, "processing", false},
    };
    for (const CasoEstadoWC& c : woocommerce) {
        SCOPED_TRACE(::testing::PrintToString(c.filas) + " " + c.estado);
        FilasConfig("ESTADOSPEDIDOS", c.filas);
        EXPECT_EQ(dm_->EstadoPedidoImportableWC(*q_, c.estado), c.esperado);
    }

    // Only the rows of accepted states count.
    FilasConfig("ESTADOSPEDIDOS", {});
    // The same values are stored under another option name. Answers of true here would mean that
    // the look-up ignores OPTION_NAME.
    FilasConfig("ALMACEN_EXP", {"5", "processing"});
    EXPECT_FALSE(dm_->EstadoPedidoImportable(*q_, 5));
    EXPECT_FALSE(dm_->EstadoPedidoImportableWC(*q_, "processing"));
}

// Follows the export warehouses from the settings rows to a statement: the codes are read as a
// list, ParametrosLista writes one parameter per code into the SQL, and AsignarParametrosLista
// gives those parameters their values.
TEST_F(Consultas, ExportWarehousesAreBoundOneParameterEach) {
    EXPECT_TRUE(dm_->ObtenerAlmacenesExportacion(*q_).empty());
    EXPECT_EQ(TPrestaShopServerData::TextoAlmacenesExportacion({}), "");

    // A row of another option, which must not appear among the warehouses.
    FilasConfig("ESTADOSPEDIDOS", {"3"});
    // Stored out of order on purpose: the list has to come back sorted as text, 1, 3, O'B.
    FilasConfig("ALMACEN_EXP", {"3", "O'B", "1"});
    const std::vector<std::string> almacenes = dm_->ObtenerAlmacenesExportacion(*q_);
    EXPECT_EQ(Txt(almacenes), "[1|3|O'B]");
    // The quote inside O'B is not doubled, so this text is not a valid list for a statement, which
    // takes the codes as parameters instead.
    EXPECT_EQ(TPrestaShopServerData::TextoAlmacenesExportacion(almacenes), "'1','3','O'B'");

    // A code with a quote reaches the statement as a value, not as SQL.
    auto contar = [&](const std::vector<std::string>& codigos) {
        // The parameters are named after the prefix with a number from 0, here ALMACEN0 to
        // ALMACEN2 for three codes. Both helpers must receive the same prefix and the same number
        // of codes, or a parameter would be left without a value or a value without its parameter.
        db::Query q(bd_.Db(), bd_.Tr());
        q.SQL().Add("SELECT COUNT(*) FROM ALMACEN WHERE ALMACEN_ IN " +
                    TPrestaShopServerData::ParametrosLista("ALMACEN", codigos.size()));
        TPrestaShopServerData::AsignarParametrosLista(q, "ALMACEN", codigos);
        q.Open();
        return q.Fields(0).AsInteger();
    };
    // Warehouse 7 also exists but is not in the list, so 3 shows that the condition filters and
    // that O'B was found by its real code.
    EXPECT_EQ(contar(almacenes), 3);
    // Without codes the statement must still be accepted by the database and select nothing, so a
    // caller needs no special case for an empty list.
    EXPECT_EQ(contar({}), 0);
    EXPECT_EQ(TPrestaShopServerData::ParametrosLista("A", 2), "(:A0, :A1)");
}

// The mask has a part for positive and a part for negative numbers, separated by ";", and the two
// must carry the same number of decimals. With 0 decimals the point stays in the mask.
TEST_F(Consultas, NumberMask) {
    const std::pair<uint16_t, const char*> casos[] = {
        {2, ",0.00;-,0.00"}, {0, ",0.;-,0."}, {1, ",0.0;-,0.0"}, {4, ",0.0000;-,0.0000"}};
    for (const auto& [decimales, mascara] : casos) {
        // The field is set directly, without loading the settings, because the mask is built from
        // the value it holds at the time of the call.
        dm_->FConfigAlmacen->FNDecimales = decimales;
        EXPECT_EQ(dm_->MascaraDecimales(), mascara) << decimales;
    }
}

// Callers may read further columns of the row that was found, so a look-up leaves the query open
// on it. That row lasts only until the next look-up with the same query: what is needed from it
// has to be read before.
TEST_F(Consultas, QueryStaysOpenOnTheAnswerAndLookUpsShareIt) {
    EXPECT_EQ(dm_->ObtenerIdProducto(*q_, "CS-A1"), "500");
    EXPECT_TRUE(q_->Active());
    EXPECT_EQ(q_->FieldByName("ID_PRODUCT").AsInteger(), 500);
    // The next look-up replaces the statement and its parameters.
    EXPECT_EQ(dm_->ObtenerArticulo(*q_, "500"), "CS-A1");
    EXPECT_EQ(q_->FieldByName("ARTICULO_").AsString(), "CS-A1");
    // Repeats the first look-up after a different one, which shows that no parameter of the other
    // statement stays behind.
    EXPECT_EQ(dm_->ObtenerIdProducto(*q_, "CS-A1"), "500");
}

// A page's imported orders in one read: those found, in the order given,
// repeats kept; ids that are not whole numbers left out; more ids than one
// list holds read in several.
TEST_F(Consultas, ImportedOrdersOfAPage) {
    // Order 100 is the only one with a link row, so the third case gives it twice, once for each
    // time it is asked for. "99999999999" consists of digits but exceeds a 32-bit integer; it must
    // neither raise an error nor take the rest of the page with it.
    struct {
        std::vector<std::string> ids;
        std::string esperado;
    } casos[] = {
        {{}, "[]"},
        {{"101", "102"}, "[]"},
        {{"101", "100", "abc", "", "100", "99999999999"}, "[100|100]"},
    };
    for (const auto& c : casos) EXPECT_EQ(Txt(dm_->PedidosImportados(*q_, c.ids)), c.esperado);
    std::vector<std::string> muchos;
    // Position 100 asks for 1000 and position 230 asks for 100, so the only order that exists is
    // far down the list. An implementation that read just the first group of ids would return an
    // empty list.
    for (int i = 1; i <= 250; ++i) muchos.push_back(std::to_string(i == 100 ? 1000 : i == 230 ? 100 : i));
    EXPECT_EQ(Txt(dm_->PedidosImportados(*q_, muchos)), "[100]");
    // The query is left closed for the next look-up.
    EXPECT_FALSE(q_->Active());
    // A look-up on the same query right after the grouped reads, whose parameters must not get in
    // its way.
    EXPECT_TRUE(dm_->ExistePedido(*q_, "100"));
}

// These look-ups leave the error to the caller and write nothing, in contrast to those of the next
// test, so a caller has to handle it. There are two sources of failure: text that the database
// cannot compare with a numeric column gives a db::Error, and a stored value that does not convert
// gives a ConvertError. The second happens with VAT code 2, whose link holds "reduced-rate" where
// a group number is asked for.
TEST_F(Consultas, DatabaseErrorsReachTheCallerUnlogged) {
    const std::string logAntes = inst_.Log();
    EXPECT_THROW(dm_->ExistePedido(*q_, "abc"), db::Error);            // not a number for ID_ORDER
    EXPECT_THROW(dm_->ObtenerGrupoImpuestos(*q_, 2), rtl::ConvertError);  // a WooCommerce class
    EXPECT_THROW(dm_->ObtenerCliente(*q_, "x"), db::Error);
    EXPECT_EQ(inst_.Log(), logAntes);
}

// These four look-ups catch the error themselves, log it and give the same answer as when nothing
// is found. A caller cannot tell the two situations apart by the result; only the log shows the
// difference.
TEST_F(Consultas, LoggingLookUpsLogAndAnswerTheirDefault) {
    // A database without the connector's and the ERP's tables.
    testsupport::TestDatabase vacia(testsupport::TestDatabase::Kind::Empty);
    db::Query q(vacia.Db(), vacia.Tr());
    // CASO does not fit here, because the calls need the local query on the empty database. The
    // lambdas capture it by reference, so it has to outlive the table.
    struct CasoRegistro {
        const char* prefijo;
        std::function<std::string()> ejecutar;
        std::string esperado;
    };
    const std::vector<CasoRegistro> casos = {
        {"Error al obtener los almacenes de PrestaShop: ", [&] { return Txt(dm_->ObtenerAlmacenesExportacion(q)); },
         "[]"},
        {"Error al consultar la forma de pago: ", [&] { return Txt(dm_->FormaPagoEsAnticipo(1, q)); }, "false"},
        {"Error al comprobar conceptos de cobro: ", [&] { return Txt(dm_->ExisteConceptoCobro("1", q)); }, "false"},
        {"Error al obtener clientes: ", [&] { return Txt(dm_->BuscarCliente("B1234567", "ana@example.com", q)); },
         "0"},
    };
    // The logs keep growing from case to case, but each look-up has a prefix of its own, so a
    // record found here cannot come from an earlier case.
    for (const CasoRegistro& c : casos) {
        SCOPED_TRACE(c.prefijo);
        std::string obtenido;
        ASSERT_NO_THROW(obtenido = c.ejecutar());
        EXPECT_EQ(obtenido, c.esperado);
        EXPECT_TRUE(RegistroNivel0(inst_.Log(), c.prefijo + std::string("Dynamic SQL Error")));
        // The user's log must receive the same record as the general one, with the database's own
        // message after the prefix.
        EXPECT_TRUE(RegistroNivel0(inst_.LogUsuario(), c.prefijo + std::string("Dynamic SQL Error")));
    }

    // A concept that is not a whole number fails before the database.
    EXPECT_FALSE(dm_->ExisteConceptoCobro("abc", *q_));
    // The fixture's query is used here, whose tables exist, so the failure can only come from the
    // text. An empty concept is treated as an invalid number and logged, not taken as "no
    // concept".
    EXPECT_FALSE(dm_->ExisteConceptoCobro("", *q_));
    for (const std::string& log : {inst_.Log(), inst_.LogUsuario()}) {
        EXPECT_TRUE(RegistroNivel0(log, "Error al comprobar conceptos de cobro: 'abc' no es un valor entero válido"));
        EXPECT_TRUE(RegistroNivel0(log, "Error al comprobar conceptos de cobro: '' no es un valor entero válido"));
    }
}

}  // namespace
