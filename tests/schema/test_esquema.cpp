/*
 * Runs a series of schema scripts against Firebird databases and checks what they leave behind:
 * the columns, keys and triggers of the PS_ tables, the way those triggers react to changes, and
 * what single upgrades do to rows already there. Expected results are written as lines of text and
 * compared with query results that Filas returns in the same form. The catalogue tests read the
 * system tables, the trigger tests start from the rows of kDatos, and the migration tests fill an
 * old schema before running the later scripts. Event counts can be trusted only after LlegaLaMarca
 * has returned true, because posts arrive some time after the commit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/support/EsquemaPrueba.h"

using esquemaprueba::BaseConEsquema;
using esquemaprueba::Escucha;
using testsupport::TestDatabase;

namespace {

// Gives one text per row, with the columns joined by "|". A NULL column reads "~" and an empty
// flag reads as nothing, so "~|2" and "|2" are different results; several tests below depend on
// that difference.
std::vector<std::string> Filas(BaseConEsquema& b, const std::string& sql) {
    return esquemaprueba::Filas(b.Db(), b.Tr(), sql);
}
// The same for the migration tests, which hold a bare TestDatabase because they stop at an older
// version of the schema. The type of the first argument picks the overload.
std::vector<std::string> Filas(TestDatabase& t, const std::string& sql) {
    return esquemaprueba::Filas(t.Db(), t.Tr(), sql);
}

using Lineas = std::vector<std::string>;

// ---------------------------------------------------------------- catalogue

TEST(EsquemaConector, TablesAndColumnsAfterTheLastScript) {
    // Each BaseConEsquema is a database of its own, so a test may change it without regard to the
    // others.
    BaseConEsquema b;
    // Builds "TABLE.COLUMN TYPE[ NOT NULL][ default]" for each column: type code 14 with length 1,
    // no null flag and a default gives "PS_ARTICULO.ENLAZADO CHAR(1) DEFAULT 'N'". The casts to
    // VARCHAR(9) stop the empty branch from being padded with nine blanks, and the COALESCE around
    // the default keeps a column without one from turning the whole line into NULL. A type outside
    // the CASE shows up as "TYPE n". Rows come in field position order, so a column that moves
    // fails the test as well.
    EXPECT_EQ(Filas(b, R"(
SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' ' ||
  TRIM(CASE F.RDB$FIELD_TYPE WHEN 7 THEN 'SMALLINT' WHEN 8 THEN 'INTEGER'
    WHEN 14 THEN 'CHAR(' || F.RDB$CHARACTER_LENGTH || ')'
    WHEN 37 THEN 'VARCHAR(' || F.RDB$CHARACTER_LENGTH || ')' WHEN 35 THEN 'TIMESTAMP'
    ELSE 'TYPE ' || F.RDB$FIELD_TYPE END) ||
  IIF(COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1, CAST(' NOT NULL' AS VARCHAR(9)), CAST('' AS VARCHAR(9))) ||
  COALESCE(' ' || TRIM(CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(100))), '')
FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
WHERE RF.RDB$RELATION_NAME STARTING WITH 'PS_'
ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION)"),
              (Lineas{
                  "PS_APP_VERSION.V_MAYOR SMALLINT",
                  "PS_APP_VERSION.V_MENOR SMALLINT",
                  "PS_APP_VERSION.V_RELEASE SMALLINT",
                  "PS_APP_VERSION.V_COMPILACION SMALLINT",
                  "PS_ARTICULO.ID_PRODUCT INTEGER DEFAULT NULL",
                  "PS_ARTICULO.ARTICULO_ VARCHAR(14) NOT NULL",
                  "PS_ARTICULO.ENLAZADO CHAR(1) DEFAULT 'N'",
                  "PS_ARTICULO.PS_SINC CHAR(1)",
                  "PS_ARTICULO.FECHA TIMESTAMP DEFAULT CURRENT_TIMESTAMP",
                  "PS_CATEGORIA.ID_CATEGORIA INTEGER DEFAULT NULL",
                  "PS_CATEGORIA.SUBFAMILIA_ VARCHAR(4) NOT NULL",
                  "PS_CLIENTE.ID_CLIENT INTEGER DEFAULT NULL",
                  "PS_CLIENTE.CLIENTE_ INTEGER NOT NULL",
                  "PS_CLIENTE.ENLAZADO CHAR(1) DEFAULT 'N'",
                  "PS_COMBINACION.ID_COMBINACION INTEGER DEFAULT NULL",
                  "PS_COMBINACION.DESGLOSE_ INTEGER NOT NULL",
                  "PS_COMBINACION.ARTICULO_ VARCHAR(14) NOT NULL",
                  "PS_COMBINACION.PS_SINC CHAR(1)",
                  "PS_CONFIG.OPTION_NAME VARCHAR(50) NOT NULL",
                  "PS_CONFIG.OPTION_VALUE VARCHAR(50) NOT NULL",
                  "PS_FORMAENVIO.COD_ENVIO VARCHAR(30)",
                  "PS_FORMAENVIO.FORMAENVIO_ CHAR(8) NOT NULL",
                  "PS_FORMAPAGO.MODULE VARCHAR(150) NOT NULL",
                  "PS_FORMAPAGO.FORMAPAGO_ SMALLINT NOT NULL",
                  "PS_FORMAPAGO.ANTICIPO VARCHAR(1)",
                  "PS_IMAGEN_ARTICULO.ID_PRODUCT INTEGER NOT NULL",
                  "PS_IMAGEN_ARTICULO.DECLINATION INTEGER NOT NULL",
                  "PS_IMAGEN_ARTICULO.NOMBRE_IMAGEN VARCHAR(150)",
                  "PS_IMAGEN_ARTICULO.FECHA_ARCHIVO TIMESTAMP",
                  "PS_IVA.COD_IVA VARCHAR(30)",
                  "PS_IVA.IVA_ INTEGER NOT NULL",
                  "PS_MARCA.ID_MANUFACTURER INTEGER",
                  "PS_MARCA.MARCA_ VARCHAR(8) NOT NULL",
                  "PS_PEDIDO.ID_ORDER INTEGER NOT NULL",
                  "PS_PEDIDO.TIPO INTEGER NOT NULL",
                  "PS_PEDIDO.SERIE_ INTEGER NOT NULL",
                  "PS_PEDIDO.NUMERO_ INTEGER NOT NULL",
                  "PS_PEDIDO.REFERENCIA VARCHAR(9)",
                  "PS_PRECIOART.ID_SPECIFIC_PRICE INTEGER NOT NULL",
                  "PS_PRECIOART.ARTICULO_ VARCHAR(14) NOT NULL",
                  "PS_PRECIOART.DESGLOSE_ INTEGER",
                  "PS_PRECIOESPECIFICO.ID_SPECIFIC_PRICE INTEGER DEFAULT NULL",
                  "PS_PRECIOESPECIFICO.OFERTA_ INTEGER NOT NULL",
                  "PS_PRECIOESPECIFICO.ARTICULO_ VARCHAR(14) NOT NULL",
                  "PS_PRECIOESPECIFICO.ENLAZADO CHAR(1) DEFAULT 'N'",
                  "PS_PRECIOESPECIFICO.PS_SINC CHAR(1)",
                  "PS_PROPIEDAD.ID_PRODUCT_OPTION INTEGER DEFAULT NULL",
                  "PS_PROPIEDAD.PROPIEDAD_ CHAR(8) NOT NULL",
                  "PS_PROPIEDAD.PS_SINC CHAR(1)",
                  "PS_VALOR_PROP.ID_PRODUCT_OPTION_VALUE INTEGER DEFAULT NULL",
                  "PS_VALOR_PROP.PROPIEDAD_ CHAR(8) NOT NULL",
                  "PS_VALOR_PROP.VALOR VARCHAR(50) NOT NULL",
              }));
}

TEST(EsquemaConector, KeysAndForeignKeysAfterTheLastScript) {
    // Each line holds table, constraint, type, key columns, referenced table, update rule and
    // delete rule. The columns come from the index behind the constraint, sorted by position
    // before LIST joins them, so the order within a key counts. The left joins keep primary and
    // unique keys, whose last three fields are empty, hence the closing "|||". NOT NULL
    // constraints are left out here because the column test covers them. Two rules stand out and
    // have tests below: PS_MARCA restricts deletes, and PS_IMAGEN_ARTICULO cascades updates.
    BaseConEsquema b;
    // Firebird records "no action" as RESTRICT.
    EXPECT_EQ(Filas(b, R"(
SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE),
  (SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S
     WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION) S),
  COALESCE(TRIM(RC2.RDB$RELATION_NAME), ''), COALESCE(TRIM(REF.RDB$UPDATE_RULE), ''),
  COALESCE(TRIM(REF.RDB$DELETE_RULE), '')
FROM RDB$RELATION_CONSTRAINTS RC
LEFT JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME
LEFT JOIN RDB$RELATION_CONSTRAINTS RC2 ON RC2.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ
WHERE RC.RDB$RELATION_NAME STARTING WITH 'PS_' AND RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL'
ORDER BY 1, 2)"),
              (Lineas{
                  "PS_ARTICULO|FK_PS_ARTICULO|FOREIGN KEY|ARTICULO_|ARTICULO|RESTRICT|CASCADE",
                  "PS_ARTICULO|PK_PS_ARTICULO|PRIMARY KEY|ARTICULO_|||",
                  "PS_ARTICULO|U_ID_PRODUCT|UNIQUE|ID_PRODUCT|||",
                  "PS_CATEGORIA|FK_PS_CATEGORIA|FOREIGN KEY|SUBFAMILIA_|SUBFAMILIA|RESTRICT|CASCADE",
                  "PS_CATEGORIA|PK_PS_CATEGORIA|PRIMARY KEY|SUBFAMILIA_|||",
                  "PS_CLIENTE|FK_PS_CLIENTE|FOREIGN KEY|CLIENTE_|CLIENTE|RESTRICT|CASCADE",
                  "PS_CLIENTE|PK_PS_CLIENTE|PRIMARY KEY|CLIENTE_|||",
                  "PS_CLIENTE|U_ID_CLIENT|UNIQUE|ID_CLIENT|||",
                  "PS_COMBINACION|FK_PS_COMBINACION|FOREIGN KEY|DESGLOSE_,ARTICULO_|DESGLOSE|RESTRICT|CASCADE",
                  "PS_COMBINACION|PK_PS_COMBINACION|PRIMARY KEY|DESGLOSE_,ARTICULO_|||",
                  "PS_COMBINACION|U_ID_COMBINACION|UNIQUE|ID_COMBINACION|||",
                  "PS_CONFIG|PK_PS_CONFIG|PRIMARY KEY|OPTION_NAME,OPTION_VALUE|||",
                  "PS_FORMAENVIO|PK_PS_FORMAENVIO|PRIMARY KEY|FORMAENVIO_|||",
                  "PS_FORMAPAGO|PK_PS_FORMAPAGO|PRIMARY KEY|FORMAPAGO_|||",
                  "PS_IMAGEN_ARTICULO|FK_PS_IMAGEN_ARTICULO|FOREIGN KEY|ID_PRODUCT|PS_ARTICULO|CASCADE|CASCADE",
                  "PS_IMAGEN_ARTICULO|PK_PS_IMAGEN|PRIMARY KEY|ID_PRODUCT,DECLINATION|||",
                  "PS_IVA|FK_PS_IVA|FOREIGN KEY|IVA_|IVA|RESTRICT|CASCADE",
                  "PS_IVA|PK_PS_IVA|PRIMARY KEY|IVA_|||",
                  "PS_MARCA|FK_PS_MARCA|FOREIGN KEY|MARCA_|MARCA|RESTRICT|RESTRICT",
                  "PS_PEDIDO|FK_PS_PEDIDO|FOREIGN KEY|TIPO,SERIE_,NUMERO_|SALIDAALMACEN|RESTRICT|CASCADE",
                  "PS_PEDIDO|PK_PS_PEDIDO|PRIMARY KEY|ID_ORDER|||",
                  "PS_PRECIOART|PK_PS_PRECIOART|PRIMARY KEY|ID_SPECIFIC_PRICE,ARTICULO_|||",
                  "PS_PRECIOESPECIFICO|PK_PS_PRECIOSESPECIFICOS|PRIMARY KEY|OFERTA_,ARTICULO_|||",
                  "PS_PRECIOESPECIFICO|U_ID_SPECIFIC_PRICE|UNIQUE|ID_SPECIFIC_PRICE|||",
                  "PS_PROPIEDAD|FK_PS_PROPIEDAD|FOREIGN KEY|PROPIEDAD_|PROPIEDAD|RESTRICT|CASCADE",
                  "PS_PROPIEDAD|PK_PS_PROPIEDAD|PRIMARY KEY|PROPIEDAD_|||",
                  "PS_PROPIEDAD|U_ID_PRODUCT_OPTION|UNIQUE|ID_PRODUCT_OPTION|||",
                  "PS_VALOR_PROP|PK_PS_VALOR_PROP|PRIMARY KEY|PROPIEDAD_,VALOR|||",
                  "PS_VALOR_PROP|U_ID_PRODUCT_OPTION_VALUE|UNIQUE|ID_PRODUCT_OPTION_VALUE|||",
              }));
    // the helper procedure of the last script is gone again
    EXPECT_TRUE(Filas(b, "SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'DROP_FOREIGN_KEYS_ECOMMERCE'").empty());
}

TEST(EsquemaConector, TriggersAreActiveAtPositionZero) {
    // The query takes all triggers that are not system triggers, on the ERP tables as well as the
    // PS_ tables, so an additional trigger anywhere fails the test. The last two numbers are the
    // position and the inactive flag, where NULL counts as 0, active:
    // "DELETE_PS_COMBINACION_ART|PS_ARTICULO|28|0|0" runs after update or delete, at position 0,
    // and is switched on.
    BaseConEsquema b;
    // Type codes: 1/3/5 before insert/update/delete, 2/4/6 after; 17 before
    // insert or update, 18 after insert or update, 28 after update or delete.
    EXPECT_EQ(Filas(b, R"(
SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE,
  COALESCE(RDB$TRIGGER_INACTIVE, 0)
FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1)"),
              (Lineas{
                  "DELETE_PROPIEDAD_VALORES_PS|PROPIEDAD|6|0|0",
                  "DELETE_PS_COMBINACION_ART|PS_ARTICULO|28|0|0",
                  "UPDATE_ART2_PS_SINCRONIZADO|ARTALMACEN|18|0|0",
                  "UPDATE_ART_PS_SINCRONIZADO|ARTICULO|18|0|0",
                  "UPDATE_COMB2_PS_SINCRONIZADO|DESG_ALMACEN|18|0|0",
                  "UPDATE_COMB_PS_SINCRONIZADO|DESGLOSE|18|0|0",
                  "UPDATE_PS_ARTICULO_FECHA|PS_ARTICULO|4|0|0",
                  "UPDATE_PS_ART_SINC_ASOC|PS_ARTICULO|18|0|0",
                  "UPDATE_PS_COMB_SINC_ASOC|PS_COMBINACION|18|0|0",
                  "UPDATE_PS_IMAGEN_ARTICULO|PS_ARTICULO|3|0|0",
                  "UPDATE_PS_MARCA|PS_MARCA|4|0|0",
                  "UPDATE_PS_PRECIOART|PS_ARTICULO|3|0|0",
                  "UPDATE_PS_PRECIOESPECIFICO|OFERTADETALLE|18|0|0",
                  "UPDATE_PS_PROPIEDAD_SINC|PS_PROPIEDAD|17|0|0",
                  "UPDATE_SUBFAM_PS_SINCRONIZADO|PS_CATEGORIA|18|0|0",
              }));
}

// ------------------------------------------------------------------ triggers

// Subfamilies S1 (articles A1, A2) and S2 (A3); A1 has the variants 1 (with
// a shop id) and 2 (without); every link row starts synchronised.
const char* const kDatos = R"SQL(
INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('S1', 'Camisetas');
INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('S2', 'Gorras');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_, ARTWEB) VALUES ('A1', 'Camiseta', 'S1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_, ARTWEB) VALUES ('A2', 'Polo', 'S1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_, ARTWEB) VALUES ('A3', 'Gorra', 'S2', 1);
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('001', 'Central');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A1', '001', 10);
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A2', '001', 4);
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'A1', 5);
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'A1', 5);
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('001', 1, 'A1', 5);
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('001', 2, 'A1', 5);
INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (50, 'S2');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (10, 'A1', 'S', 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (11, 'A2', 'S', 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (12, 'A3', 'S', 'S');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (100, 1, 'A1', 'S');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (NULL, 2, 'A1', 'S');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (7, 1, 'A1', 'S');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (8, 1, 'A2', 'S');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (9, 2, 'A1', 'S');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (10, 1, 'a.jpg');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (10, 2, 'b.jpg');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (11, 1, 'c.jpg');
INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_) VALUES (500, 'A1', NULL);
INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_) VALUES (501, 'A1', 1);
INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_) VALUES (502, 'A2', NULL);
)SQL";

// The synchronisation flags of the link rows, "~" for NULL.
std::string Marcas(BaseConEsquema& b) {
    // The three groups, separated by "/", are article links, variant links and offer price links.
    // With the rows of kDatos the result is "A1|S A2|S A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S", where
    // 1A2 means offer 1, article A2.
    std::string s;
    for (const auto& f : Filas(b, "SELECT ARTICULO_, COALESCE(PS_SINC, '~') FROM PS_ARTICULO ORDER BY 1"))
        s += f + " ";
    s += "/ ";
    // Only the variant number is printed, not its article. That is clear enough while the linked
    // variants all belong to A1, as they do in kDatos.
    for (const auto& f : Filas(b, "SELECT DESGLOSE_, COALESCE(PS_SINC, '~') FROM PS_COMBINACION ORDER BY 1"))
        s += f + " ";
    s += "/ ";
    for (const auto& f :
         Filas(b, "SELECT OFERTA_ || ARTICULO_, COALESCE(PS_SINC, '~') FROM PS_PRECIOESPECIFICO ORDER BY 1"))
        s += f + " ";
    // Drops the blank after the last entry. The separators are in the text even when all three
    // tables are empty, so size() - 1 cannot wrap around.
    return s.substr(0, s.size() - 1);
}

// Commits a post of the marker and waits until it has arrived: events arrive
// in commit order, so by then every post committed before it has arrived
// too. The limit is no timing: it only turns a lost event into a failure
// rather than a hang.
bool LlegaLaMarca(BaseConEsquema& b, Escucha& escucha) {
    // The count has to be read before the post. Read afterwards, it could already include the new
    // event, and the loop would then wait for one more that does not come. Comparing with the
    // earlier count also lets the function be called repeatedly on one listener.
    const int antes = escucha.Cuenta("FIN_PRUEBA");
    // The block contains a ";" of its own, so the script terminator is changed to "^" around it
    // and then set back.
    b.Exec("SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN POST_EVENT 'FIN_PRUEBA'; END^\nSET TERM ; ^\n");
    // The steady clock is used because a change of the system time would stretch or shorten the
    // limit.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (escucha.Cuenta("FIN_PRUEBA") == antes) {
        // Callers wrap the result in ASSERT_TRUE, so a false here ends the test before any counts
        // are compared.
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// GoogleTest builds a new fixture object for each TEST_F, so each test has its own database with
// freshly loaded rows, and nothing one test changes reaches the next.
class Disparadores : public ::testing::Test {
protected:
    // The order of the inserts in kDatos matters. ERP rows come before the link rows whose foreign
    // keys refer to them, and article links come before their images. PS_CATEGORIA is filled
    // before PS_ARTICULO because linking a category sets the flags of its linked articles to "N",
    // which would spoil the synchronised start.
    void SetUp() override { b_.Exec(kDatos); }
    // Hides the free function of the same name inside the fixture. Code that needs the flags of
    // another database has to write ::Marcas.
    std::string Marcas() { return ::Marcas(b_); }
    BaseConEsquema b_;
};

// Covers each kind of ERP change twice over: which flags turn to "N", and how often each event is
// posted. The two are independent, since some changes post an event without touching a flag and
// others do the reverse.
TEST_F(Disparadores, ChangesOfTheErpMarkTheRightLinkRowAndPostTheRightEvent) {
    const char* const inicial = "A1|S A2|S A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S";
    // An ASSERT, because the cases that expect no change compare with this same text and would
    // prove nothing from a different start.
    ASSERT_EQ(Marcas(), inicial);
    // The field marcas is the complete flag text expected afterwards, so a flag changed on the
    // wrong row fails the case too.
    struct Caso {
        const char* que;
        const char* sql;
        const char* marcas;
        int art, comb;  // posts of REFRESH_ART_PS and REFRESH_COMB_PS
    };
    // Posts are counted per changed row: the update of subfamily S1 touches A1 and A2, so it
    // expects 2. Inserting an article posts an event but marks nothing, as A9 has no link yet, and
    // inserting stock for A3 leaves its flag at "S". A variant marks its link only if that link
    // has a shop id, which variant 2 lacks. Category and offer changes set flags without posting
    // either event: linking S1 marks A1 and A2, and the offer line for offer 1 and A1 marks 1A1
    // but neither 1A2 nor 2A1.
    const Caso casos[] = {
        {"article changed", "UPDATE ARTICULO SET NOMBRE = 'Camiseta roja' WHERE ARTICULO_ = 'A1'",
         "A1|N A2|S A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S", 1, 0},
        {"two articles changed", "UPDATE ARTICULO SET TARIFA1 = 3 WHERE SUBFAMILIA_ = 'S1'",
         "A1|N A2|N A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S", 2, 0},
        {"article inserted", "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_) VALUES ('A9', 'Nuevo', 'S1')",
         inicial, 1, 0},
        {"article stock changed", "UPDATE ARTALMACEN SET STOCK = 3 WHERE ARTICULO_ = 'A2'",
         "A1|S A2|N A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S", 1, 0},
        {"article stock inserted", "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A3', '001', 1)",
         inicial, 1, 0},
        {"variant changed", "UPDATE DESGLOSE SET TARIFA1 = 9.5 WHERE DESGLOSE_ = 1 AND ARTICULO_ = 'A1'",
         "A1|S A2|S A3|S / 1|N 2|S / 1A1|S 1A2|S 2A1|S", 0, 1},
        {"variant without shop id changed", "UPDATE DESGLOSE SET TARIFA1 = 9.5 WHERE DESGLOSE_ = 2", inicial, 0, 1},
        {"variant inserted", "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (3, 'A1')", inicial, 0, 1},
        {"variant stock changed", "UPDATE DESG_ALMACEN SET STOCK = 1 WHERE DESGLOSE_ = 1 AND ARTICULO_ = 'A1'",
         "A1|S A2|S A3|S / 1|N 2|S / 1A1|S 1A2|S 2A1|S", 0, 1},
        {"stock of variant without shop id changed", "UPDATE DESG_ALMACEN SET STOCK = 1 WHERE DESGLOSE_ = 2", inicial,
         0, 1},
        {"category linked", "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (51, 'S1')",
         "A1|N A2|N A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S", 0, 0},
        {"category link changed", "UPDATE PS_CATEGORIA SET ID_CATEGORIA = 52 WHERE SUBFAMILIA_ = 'S2'",
         "A1|S A2|S A3|N / 1|S 2|S / 1A1|S 1A2|S 2A1|S", 0, 0},
        {"offer line of an article",
         "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (1, 'DTO', 1, 'A1')",
         "A1|S A2|S A3|S / 1|S 2|S / 1A1|N 1A2|S 2A1|S", 0, 0},
        {"offer line of a brand", "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, MARCA_) VALUES (1, 'DTO', 1, 'M1')",
         inicial, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // A database for each case, since the flags and rows left by one case would show up in the
        // expectations of the next. The fixture's own b_ serves only for the check of the start
        // above.
        BaseConEsquema b;
        b.Exec(kDatos);
        // The listener starts after kDatos is committed. Its inserts fire the same triggers, and
        // their posts would otherwise be added to the counts of the case.
        Escucha escucha(b.Db());
        b.Exec(std::string(c.sql) + ";");
        // Once the marker has arrived, the posts of the case have arrived as well, so the counts
        // are final. Without it an expected 0 could pass simply because the event was still on its
        // way.
        ASSERT_TRUE(LlegaLaMarca(b, escucha));
        EXPECT_EQ(escucha.Cuenta("REFRESH_ART_PS"), c.art);
        EXPECT_EQ(escucha.Cuenta("REFRESH_COMB_PS"), c.comb);
        EXPECT_EQ(::Marcas(b), c.marcas);
    }
}

TEST_F(Disparadores, NothingIsPostedForAChangeThatIsRolledBack) {
    Escucha escucha(b_.Db());
    // Uses a statement directly rather than Exec, because Exec commits and this change has to stay
    // uncommitted.
    db::Statement st(b_.Db(), b_.Tr());
    st.SQL().Add("UPDATE ARTICULO SET NOMBRE = 'x' WHERE ARTICULO_ = 'A1'");
    st.ExecQuery();
    st.Unprepare();
    // Firebird delivers posts at commit, so the rollback discards the pending REFRESH_ART_PS
    // together with the flag the trigger had set on A1.
    b_.Tr().Rollback();
    // The marker goes out in a later transaction that does commit. Its arrival shows that the
    // listener works, and that the 0 below is not merely a late event.
    ASSERT_TRUE(LlegaLaMarca(b_, escucha));
    EXPECT_EQ(escucha.Cuenta("REFRESH_ART_PS"), 0);
    EXPECT_EQ(Marcas(), "A1|S A2|S A3|S / 1|S 2|S / 1A1|S 1A2|S 2A1|S");
}

TEST_F(Disparadores, UnlinkingAnArticleClearsItsFlagDateImagesPricesAndVariants) {
    // Setting the shop id to NULL is what unlinks an article; the row itself stays. A1 starts with
    // id 10, two images, the prices 500 and 501, and two variant links. In the line expected
    // below, "A1|~||~", the id and the date are NULL while the flag is empty, not NULL.
    b_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL WHERE ARTICULO_ = 'A1';");
    EXPECT_EQ(Filas(b_, "SELECT ARTICULO_, COALESCE(ID_PRODUCT, '~'), PS_SINC, COALESCE(FECHA, '~') FROM PS_ARTICULO "
                        "WHERE ARTICULO_ = 'A1'"),
              Lineas{"A1|~||~"});
    // ID_PRODUCT is NOT NULL in the image table, so the cascading foreign key could not carry the
    // NULL over. The images have to be removed before the new value reaches them, or the update
    // would fail.
    EXPECT_EQ(Filas(b_, "SELECT ID_PRODUCT, NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO ORDER BY 1, 2"), Lineas{"11|c.jpg"});
    // Both the price of the article (500) and the price of its variant 1 (501) go. Price 502
    // belongs to A2 and stays.
    EXPECT_EQ(Filas(b_, "SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOART ORDER BY 1"), Lineas{"502"});
    EXPECT_TRUE(Filas(b_, "SELECT 1 FROM PS_COMBINACION WHERE ARTICULO_ = 'A1'").empty());
    // the other links are untouched
    EXPECT_EQ(Filas(b_, "SELECT ARTICULO_, ID_PRODUCT, PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ <> 'A1' ORDER BY 1"),
              (Lineas{"A2|11|S", "A3|12|S"}));

    // linked again: the date of the link, and the empty flag becomes "S"
    b_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 20 WHERE ARTICULO_ = 'A1';");
    // A date that was still NULL would make the comparison unknown, and IIF would then return
    // 'antes', so this catches a missing date as well as an old one. The column default does not
    // help here, as defaults apply to inserts only.
    EXPECT_EQ(Filas(b_, "SELECT PS_SINC, IIF(FECHA >= DATEADD(-1 MINUTE TO CURRENT_TIMESTAMP), 'ahora', 'antes') "
                        "FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"),
              Lineas{"S|ahora"});
}

TEST_F(Disparadores, LinkingAgainWithAnUnsynchronisedFlagKeepsIt) {
    b_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL WHERE ARTICULO_ = 'A1';");
    // Id and flag are set in one statement, so the flag is "N" and no longer empty when the
    // triggers run. Only the empty flag is turned into "S"; the date is set in both cases.
    b_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 21, PS_SINC = 'N' WHERE ARTICULO_ = 'A1';");
    EXPECT_EQ(Filas(b_, "SELECT PS_SINC, IIF(FECHA IS NULL, '~', 'fecha') FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"),
              Lineas{"N|fecha"});
}

TEST_F(Disparadores, AnotherShopIdMovesTheImagesAndKeepsTheDate) {
    // A fixed date in the past, so that any rewrite by the next update would be visible.
    b_.Exec("UPDATE PS_ARTICULO SET FECHA = '2020-01-02 03:04:05' WHERE ARTICULO_ = 'A1';");
    // The id goes from 10 to 30 without passing through NULL, so this is not an unlinking. The
    // images follow through the update rule of their foreign key, (10,1) and (10,2) becoming
    // (30,1) and (30,2), and the date stays, because it is renewed only when a missing id is
    // filled in.
    b_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 30 WHERE ARTICULO_ = 'A1';");
    EXPECT_EQ(Filas(b_, "SELECT ID_PRODUCT, DECLINATION FROM PS_IMAGEN_ARTICULO ORDER BY 1, 2"),
              (Lineas{"11|1", "30|1", "30|2"}));
    EXPECT_EQ(Filas(b_, "SELECT CAST(FECHA AS VARCHAR(30)), PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"),
              Lineas{"2020-01-02 03:04:05.0000|S"});
}

TEST_F(Disparadores, ANullFlagStaysNull) {
    b_.Exec("UPDATE PS_ARTICULO SET PS_SINC = NULL WHERE ARTICULO_ = 'A3';");
    // Changes another column so that the update triggers run on a row with a shop id and a NULL
    // flag. Unlike an empty flag, a NULL one must not be turned into "S".
    b_.Exec("UPDATE PS_ARTICULO SET ENLAZADO = 'N' WHERE ARTICULO_ = 'A3';");
    EXPECT_EQ(Filas(b_, "SELECT COALESCE(PS_SINC, '~') FROM PS_ARTICULO WHERE ARTICULO_ = 'A3'"), Lineas{"~"});
}

TEST_F(Disparadores, ChangingAnArticleWhoseLinkHasNoShopIdDropsItsVariantAndPriceLinks) {
    // A4 has a link row without a shop id, yet a variant link and a price link hang on it. The
    // price link can be inserted in any state, since PS_PRECIOART has no foreign key.
    b_.Exec(R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_) VALUES ('A4', 'Bolsa', 'S2');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A4');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (NULL, 'A4', 'N', NULL);
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (200, 1, 'A4', 'S');
INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_) VALUES (600, 'A4', NULL);
)");
    // Touches only ARTICULO. The variant and price links disappear through the triggers, with the
    // same outcome as unlinking the article by hand.
    b_.Exec("UPDATE ARTICULO SET NOMBRE = 'Bolsa grande' WHERE ARTICULO_ = 'A4';");
    EXPECT_TRUE(Filas(b_, "SELECT 1 FROM PS_COMBINACION WHERE ARTICULO_ = 'A4'").empty());
    EXPECT_TRUE(Filas(b_, "SELECT 1 FROM PS_PRECIOART WHERE ARTICULO_ = 'A4'").empty());
    // The row went in with a NULL flag, which would read "~"; the empty text shows that the flag
    // is now empty instead.
    EXPECT_EQ(Filas(b_, "SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A4'"), Lineas{""});
}

TEST_F(Disparadores, VariantLinkFlagFollowsItsShopId) {
    // Variant 1 loses its id 100 and variant 2 receives its first one. Unlike an article link,
    // which drops its dependent rows, a variant link keeps its row when it is unlinked and only
    // has its flag emptied.
    b_.Exec("UPDATE PS_COMBINACION SET ID_COMBINACION = NULL WHERE DESGLOSE_ = 1;");
    b_.Exec("UPDATE PS_COMBINACION SET ID_COMBINACION = 101 WHERE DESGLOSE_ = 2;");
    EXPECT_EQ(Filas(b_, "SELECT DESGLOSE_, PS_SINC FROM PS_COMBINACION ORDER BY 1"), (Lineas{"1|", "2|S"}));
    // As with articles, an "N" written together with the new id is kept; "S" is not forced over
    // it.
    b_.Exec("UPDATE PS_COMBINACION SET ID_COMBINACION = 102, PS_SINC = 'N' WHERE DESGLOSE_ = 1;");
    EXPECT_EQ(Filas(b_, "SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 1"), Lineas{"N"});
}

TEST_F(Disparadores, PropertyLinkFlagIsSetFromItsShopId) {
    // Both rows are inserted with the opposite of what is expected: "N" with shop id 3 becomes
    // "S", and "S" without an id becomes empty. So for properties the id alone decides the flag
    // and the written value is ignored, which differs from article and variant links.
    b_.Exec(R"(
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (3, 'TALLA', 'N');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (NULL, 'COLOR', 'S');
)");
    EXPECT_EQ(Filas(b_, "SELECT PROPIEDAD_, PS_SINC FROM PS_PROPIEDAD ORDER BY 1"), (Lineas{"COLOR|", "TALLA|S"}));
    b_.Exec("UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = NULL WHERE PROPIEDAD_ = 'TALLA';");
    EXPECT_EQ(Filas(b_, "SELECT PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'"), Lineas{""});
}

TEST_F(Disparadores, BrandLinks) {
    // PS_MARCA has no primary key, so one ERP brand may be linked to several shop brands, as M1 is
    // here to 1 and 2.
    b_.Exec(R"(
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Una');
INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M2', 'Otra');
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (1, 'M1');
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (2, 'M1');
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (3, 'M2');
)");
    // unlinking one shop brand removes every link row of the ERP brand
    b_.Exec("UPDATE PS_MARCA SET ID_MANUFACTURER = NULL WHERE ID_MANUFACTURER = 1;");
    EXPECT_EQ(Filas(b_, "SELECT ID_MANUFACTURER, MARCA_ FROM PS_MARCA"), Lineas{"3|M2"});
    // a linked brand cannot be deleted
    EXPECT_THROW(b_.Exec("DELETE FROM MARCA WHERE MARCA_ = 'M2';"), db::Error);
    // The refused delete leaves its transaction open; it is rolled back so that the next script
    // starts from a clean state.
    b_.Tr().Rollback();
    // M1 has no link rows left after the unlinking above, so the restricting key no longer holds
    // it. There is nothing to compare: an exception would fail the test.
    b_.Exec("DELETE FROM MARCA WHERE MARCA_ = 'M1';");
}

TEST_F(Disparadores, DeletingAnErpRowDeletesItsLinks) {
    // Each kind of ERP row comes in pairs, so that a case deletes one and can show that the links
    // of the other survive. ERP rows are inserted first because the link tables refer to them.
    b_.Exec(R"(
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA');
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COLOR');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (30, 'TALLA', 'XL');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (31, 'TALLA', 'M');
INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (40, 'COLOR', 'ROJO');
INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (2, 1, 15);
INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (2, 1, 16);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_, REFERENCIA) VALUES (900, 2, 1, 15, 'ABCDEFGHI');
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_, REFERENCIA) VALUES (901, 2, 1, 16, 'JKLMNOPQR');
INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Ana');
INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (2, 'Luis');
INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (70, 1, 'S');
INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (71, 2, 'S');
INSERT INTO IVA (IVA_, IVA) VALUES (1, 21);
INSERT INTO IVA (IVA_, IVA) VALUES (2, 10);
INSERT INTO PS_IVA (COD_IVA, IVA_) VALUES ('1', 1);
INSERT INTO PS_IVA (COD_IVA, IVA_) VALUES ('standard', 2);
)");
    // The rows in quedan must be listed in ascending text order, because the loop sorts the query
    // result before comparing.
    struct Caso {
        const char* que;
        const char* borrado;
        const char* consulta;
        Lineas quedan;
    };
    // Links are removed in two ways. Most follow the cascading foreign keys: deleting article A1
    // removes its PS_ARTICULO row, which in turn removes the images of id 10. PS_VALOR_PROP has no
    // foreign key, so its rows depend on a trigger of PROPIEDAD, and deleting only the article
    // link reaches the variant links through a trigger of PS_ARTICULO, as their key points to
    // DESGLOSE.
    const Caso casos[] = {
        {"property", "DELETE FROM PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'",
         "SELECT PROPIEDAD_ FROM PS_PROPIEDAD UNION ALL SELECT VALOR FROM PS_VALOR_PROP", {"COLOR", "ROJO"}},
        {"sales document", "DELETE FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = 15", "SELECT ID_ORDER FROM PS_PEDIDO",
         {"901"}},
        {"customer", "DELETE FROM CLIENTE WHERE CLIENTE_ = 1", "SELECT ID_CLIENT FROM PS_CLIENTE", {"71"}},
        {"VAT rate", "DELETE FROM IVA WHERE IVA_ = 2", "SELECT COD_IVA FROM PS_IVA", {"1"}},
        {"subfamily", "DELETE FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S2'", "SELECT 1 FROM PS_CATEGORIA", {}},
        {"variant", "DELETE FROM DESGLOSE WHERE DESGLOSE_ = 1", "SELECT DESGLOSE_ FROM PS_COMBINACION", {"2"}},
        {"article (with its images and variant links)", "DELETE FROM ARTICULO WHERE ARTICULO_ = 'A1'",
         "SELECT 'art ' || ARTICULO_ FROM PS_ARTICULO UNION ALL SELECT 'img ' || ID_PRODUCT FROM PS_IMAGEN_ARTICULO "
         "UNION ALL SELECT 'comb ' || ARTICULO_ FROM PS_COMBINACION",
         {"art A2", "art A3", "img 11"}},
        {"article link (with its images and variant links)", "DELETE FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'",
         "SELECT 'img ' || ID_PRODUCT FROM PS_IMAGEN_ARTICULO UNION ALL SELECT 'comb ' || ARTICULO_ FROM PS_COMBINACION",
         {"img 11"}},
    };
    const std::string base = b_.Path();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // each case on its own copy of the prepared database
        std::string copia = testsupport::NewTempPath(".fdb");
        // The connection is closed while the file is copied, since a Firebird file in use may have
        // pages not yet written to disk. The rows above are already committed, so the copy
        // contains them.
        b_.Db().Close();
        // Called without options, copy_file throws if the target exists, so NewTempPath has to
        // return a path that is not yet taken.
        std::filesystem::copy_file(base, copia);
        // Opened again at once, so the fixture has its connection back for the next round and for
        // its own end.
        b_.Db().Open();
        db::Database d;
        d.SetDatabaseName(copia);
        d.Open();
        {
            // The inner block ends the transaction before the database it belongs to is closed.
            db::Transaction tr(d);
            esquemaprueba::Ejecutar(d, tr, std::string(c.borrado) + ";");
            auto filas = esquemaprueba::Filas(d, tr, c.consulta);
            // The queries have no ORDER BY, and UNION ALL promises no order, so the rows are
            // sorted here to make the comparison stable.
            std::sort(filas.begin(), filas.end());
            EXPECT_EQ(filas, c.quedan);
        }
        d.Close();
    }
}

// -------------------------------------------------------- migrations of data

TEST(MigracionesConector, AcceptedOrderStatesUseAnAsteriskFrom200) {
    // The migration tests share one pattern: build the schema of an old version, insert rows in
    // its format, run the scripts that lead to the newer version, then look at the rows. The data
    // must go in between the two steps, because the scripts are tested on what they find.
    TestDatabase t;
    esquemaprueba::AplicarEsquema(t, "V_1_06_01_000");
    // All the dashes in an ESTADOSPEDIDOS value are replaced, not just the one after the number:
    // the four in '4-En curso - listo-para-enviar' all become "*". The value '5' has none and
    // stays as it is, and 'A-1' checks that other options keep their dashes.
    t.Exec(R"(
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '3-Pago aceptado');
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '4-En curso - listo-para-enviar');
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '5');
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', 'A-1');
)");
    esquemaprueba::AplicarScripts(t.Db(), t.Tr(), "V_1_06_01_000", "V_2_00_00_000");
    EXPECT_EQ(Filas(t, "SELECT OPTION_NAME, OPTION_VALUE FROM PS_CONFIG ORDER BY 1, 2"),
              (Lineas{"ALMACEN_EXP|A-1", "ESTADOSPEDIDOS|3*Pago aceptado",
                      "ESTADOSPEDIDOS|4*En curso * listo*para*enviar", "ESTADOSPEDIDOS|5"}));
    // The upgrade must also leave exactly one version row, with the number of the last script run.
    EXPECT_EQ(Filas(t, "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"), Lineas{"2|0|0|0"});
}

TEST(MigracionesConector, ShopTaxAndCarrierIdsBecomeTexts) {
    TestDatabase t;
    esquemaprueba::AplicarEsquema(t, "V_2_00_00_000");
    // Written in the old format, with the integer columns ID_IVA and ID_CARRIER that the scripts
    // replace by COD_IVA and COD_ENVIO.
    t.Exec(R"(
INSERT INTO IVA (IVA_, IVA) VALUES (1, 21);
INSERT INTO IVA (IVA_, IVA) VALUES (2, 10);
INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (53, 1);
INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (NULL, 2);
INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (7, 'ENV');
)");
    esquemaprueba::AplicarScripts(t.Db(), t.Tr(), "V_2_00_00_000", "v_2_02_00_000");
    // the text column comes first
    EXPECT_EQ(Filas(t, "SELECT * FROM PS_IVA ORDER BY IVA_"), (Lineas{"53|1", "~|2"}));
    EXPECT_EQ(Filas(t, "SELECT * FROM PS_FORMAENVIO"), Lineas{"7|ENV"});
    // A code that is not a number has to be accepted now; with an integer column this insert would
    // throw and fail the test.
    t.Exec("INSERT INTO PS_FORMAENVIO (COD_ENVIO, FORMAENVIO_) VALUES ('flat_rate:1', 'MENSAJE1');");
}

TEST(MigracionesConector, LinkedArticlesBecomeWebArticlesIn150) {
    TestDatabase t;
    esquemaprueba::AplicarEsquema(t, "V_1_04_01_000");
    // Three stages of linking, all starting with ARTWEB 0: A1 has a link with a shop id, A2 a link
    // row without one, and A3 no link row.
    t.Exec(R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTWEB) VALUES ('A1', 'Enlazado', 0);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTWEB) VALUES ('A2', 'Sin id', 0);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTWEB) VALUES ('A3', 'Sin enlace', 0);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (10, 'A1', 'S', 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (NULL, 'A2', 'N', 'S');
)");
    esquemaprueba::AplicarScripts(t.Db(), t.Tr(), "V_1_04_01_000", "V_1_05_00_000");
    EXPECT_EQ(Filas(t, "SELECT ARTICULO_, ARTWEB FROM ARTICULO ORDER BY 1"), (Lineas{"A1|1", "A2|0", "A3|0"}));
    // Only the article that was switched to web article is marked as unsynchronised; A2 was not
    // changed and keeps its "S".
    EXPECT_EQ(Filas(t, "SELECT ARTICULO_, PS_SINC FROM PS_ARTICULO ORDER BY 1"), (Lineas{"A1|N", "A2|S"}));
}

TEST(MigracionesConector, VariantLinksWithoutArticleLinkGoIn140) {
    TestDatabase t;
    esquemaprueba::AplicarEsquema(t, "V_1_03_02_000");
    // Both articles have a variant number 1, so the script has to match by article. Link 101 goes
    // because A2 has no row in PS_ARTICULO, while link 100 with the same variant number stays.
    t.Exec(R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Enlazado');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A2', 'Sin enlace');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A2');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (10, 'A1');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (100, 1, 'A1');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (101, 1, 'A2');
)");
    esquemaprueba::AplicarScripts(t.Db(), t.Tr(), "V_1_03_02_000", "V_1_04_00_000");
    EXPECT_EQ(Filas(t, "SELECT ID_COMBINACION FROM PS_COMBINACION"), Lineas{"100"});
}

TEST(MigracionesConector, ForeignKeysAreRepairedIn241) {
    TestDatabase t;
    // The keys are dropped before the rows are inserted; with them in place Firebird would refuse
    // the rows that point to nothing.
    esquemaprueba::AplicarEsquema(t, "V_2_03_00_000");
    // Hand repairs of the past: keys dropped, rows left without their ERP
    // row, a key with an odd name; and a table of someone else whose name
    // only begins like the connector's.
    t.Exec(R"(
ALTER TABLE PS_CLIENTE DROP CONSTRAINT FK_PS_CLIENTE;
ALTER TABLE PS_PEDIDO DROP CONSTRAINT FK_PS_PEDIDO;
ALTER TABLE PS_IMAGEN_ARTICULO DROP CONSTRAINT FK_PS_IMAGEN_ARTICULO;
ALTER TABLE PS_ARTICULO DROP CONSTRAINT FK_PS_ARTICULO;
ALTER TABLE PS_PRECIOART ADD CONSTRAINT "fk raro ""de"" mano" FOREIGN KEY (ARTICULO_) REFERENCES ARTICULO (ARTICULO_);
CREATE TABLE PSX_OTRA (ARTICULO_ VARCHAR(14), CONSTRAINT FK_PSX_OTRA FOREIGN KEY (ARTICULO_) REFERENCES ARTICULO (ARTICULO_));
INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Existe');
INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Ana');
INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (2, 1, 15);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (10, 'A1');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (11, 'BORRADO');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION) VALUES (10, 1);
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION) VALUES (99, 1);
INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_) VALUES (70, 1);
INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_) VALUES (71, 999);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (900, 2, 1, 15);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (901, 2, 1, 16);
)");
    // Adding the keys again can succeed only once the orphans are gone: article 'BORRADO' (11),
    // the image of product 99, the link to customer 999 (71) and the order for document 16 (901).
    // The first 10 in the result is the article, the second its image.
    esquemaprueba::AplicarScripts(t.Db(), t.Tr(), "V_2_03_00_000", "V_2_04_01_000");
    EXPECT_EQ(Filas(t, "SELECT ID_PRODUCT FROM PS_ARTICULO UNION ALL SELECT ID_PRODUCT FROM PS_IMAGEN_ARTICULO "
                       "UNION ALL SELECT ID_CLIENT FROM PS_CLIENTE UNION ALL SELECT ID_ORDER FROM PS_PEDIDO"),
              (Lineas{"10", "10", "70", "900"}));
    // The prefix is 'PS' without the underscore, so that PSX_OTRA appears and its key is seen to
    // survive. A LIKE pattern 'PS_%' would match that table too, as "_" stands for any character
    // there. The oddly named key on PS_PRECIOART must be gone; dropping it needs a quoted name
    // with the inner quotes doubled. What remains for the PS_ tables is the same nine foreign keys
    // as in the catalogue test.
    EXPECT_EQ(Filas(t, "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                       "WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND RDB$RELATION_NAME STARTING WITH 'PS' "
                       "ORDER BY 1, 2"),
              (Lineas{"PSX_OTRA|FK_PSX_OTRA", "PS_ARTICULO|FK_PS_ARTICULO", "PS_CATEGORIA|FK_PS_CATEGORIA",
                      "PS_CLIENTE|FK_PS_CLIENTE", "PS_COMBINACION|FK_PS_COMBINACION",
                      "PS_IMAGEN_ARTICULO|FK_PS_IMAGEN_ARTICULO", "PS_IVA|FK_PS_IVA", "PS_MARCA|FK_PS_MARCA",
                      "PS_PEDIDO|FK_PS_PEDIDO", "PS_PROPIEDAD|FK_PS_PROPIEDAD"}));
}

}  // namespace
