/*
 * Builds the SQL texts and grid descriptions that tie ERP elements to their shop ids, without
 * running any of them. Enlace fills one TTipoAsociacion per link kind: a select listing the
 * elements beside their link rows, a write keyed on the element, and a check for the same id held
 * by another element. The aliases in Select, the fields in Columnas and the statement parameters
 * are tied together by name, so a rename has to be made in all of them. SentenciaSelect then turns
 * a filled description into the complete, sorted listing query.
 */
#include "desktop/config/TipoAsociacion.h"

// Nests the kind's select in T1 so that the fixed filter and the ORDER BY can use its aliases,
// such as ID or PROPIEDAD1, like ordinary columns. For Clientes, orden "NOMBRE" with ascendente
// false ends the text in "ORDER BY NOMBRE DESC".
std::string TTipoAsociacion::SentenciaSelect(const std::string& orden, bool ascendente) const {
    std::string sql = "WITH T1 AS ( \n";
    // The newline also separates the lines: several of them, such as the joins of Combinaciones,
    // end without a space and would otherwise run into the next keyword.
    for (const std::string& l : Select) sql += l + "\n";
    sql += ") \nSELECT * FROM T1 \n";
    // Added once T1 is closed, so a fixed filter has to name columns of T1 and not of the tables
    // joined inside it.
    for (const std::string& l : FiltroFijo) sql += l + "\n";
    // Only a field of the kind's columns is ever put into the text.
    std::string columna = OrdenDefecto;
    // The comparison is by exact text, and an orden that matches no Campo leaves the default in
    // place without an error: "nombre" in lower case sorts Clientes by CLIENTE_. The default
    // itself is not looked up, since it may be a list such as "PROPIEDAD_, VALOR".
    for (const TColumnaRejilla& c : Columnas)
        if (!orden.empty() && c.Campo == orden) columna = orden;
    sql += "ORDER BY " + columna + (ascendente ? " ASC" : " DESC");
    return sql;
}

namespace {

TColumnaRejilla C(const char* campo, const char* titulo, int ancho) { return {campo, titulo, ancho, true}; }

}  // namespace

// The link tables both shops keep their ids in (PS_ARTICULO, PS_PROPIEDAD ...),
// as the association windows show and write them.
TTipoAsociacion TTipoAsociacion::Enlace(TEnlace enlace) {
    // The key column of the kinds whose CampoClave is ID; FormasPago puts MODULE in its place.
    const TColumnaRejilla id = C("ID", "Id", 40);
    // Numero and TipoBusqueda keep their -1 here, and each shop's Construir sets what it needs
    // after copying the result.
    TTipoAsociacion k;
    // There is no default case: a TEnlace value added without a case here would come back with
    // empty Columnas and statements.
    switch (enlace) {
        case TEnlace::Productos: {
            k.Titulo = "Productos";
            k.Columnas = {id, C("ARTICULO_", "Cód. Artículo", 80), C("NOMBRE", "Nombre", 150),
                          C("ENLAZADO", "Enlazado", 50)};
            // The LEFT JOIN keeps articles that have no link row; they come back with ID and
            // ENLAZADO null. An inner join would hide exactly the elements that are still to be
            // linked.
            k.Select = {"SELECT PSA.ID_PRODUCT AS ID, A.ARTICULO_, A.NOMBRE, PSA.ENLAZADO ", "FROM ARTICULO A ",
                        "LEFT JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_ "};
            // MATCHING names the element and not the shop id, so a new id replaces the old one in
            // the same row: writing 20 for an article linked to 15 updates its row, and an article
            // without a row gets one. PS_SINC goes back to 'N', the value by which
            // TUtilidadesConfig::ComprobarEnlaces picks the links to check.
            k.Escritura = {"UPDATE OR INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO,PS_SINC) ",
                           "VALUES (:ID, :ARTICULO_, :ENLAZADO,'N') ", "MATCHING (ARTICULO_) "};
            k.OrdenDefecto = "ARTICULO_";
            // Looks for another article that already holds the id. If 15 belongs to A1, asking for
            // 15 on A2 returns A1's row, while asking for it again on A1 returns nothing, because
            // the element's own row is excluded.
            k.Conflicto = {"SELECT ID_PRODUCT, ARTICULO_ ", "FROM PS_ARTICULO ",
                           "WHERE ID_PRODUCT = :ID AND NOT(ARTICULO_= :ARTICULO_) "};
            // Holds the parameters of the check apart from the key itself, which is not listed
            // here for any kind.
            k.ParametrosConflicto = {{"ARTICULO_", "ARTICULO_", false}};
            k.CampoElemento = "ARTICULO_";
            // ENLAZADO is a grid column and also a parameter of Escritura, so the mark is written
            // in the same statement as the id.
            k.CampoMarca = "ENLAZADO";
            break;
        }
        case TEnlace::Propiedades: {
            k.Titulo = "Propiedades";
            k.Columnas = {id, C("PROPIEDAD_", "Cód. Propiedad", 80), C("NOMBRE", "Nombre", 150)};
            k.Select = {"SELECT PSP.ID_PRODUCT_OPTION AS ID, P.PROPIEDAD_, P.NOMBRE ", "FROM PROPIEDAD P ",
                        "LEFT JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_ = P.PROPIEDAD_ "};
            k.Escritura = {"UPDATE OR INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) ",
                           "VALUES (:ID, :PROPIEDAD_)", "MATCHING (PROPIEDAD_) "};
            k.OrdenDefecto = "PROPIEDAD_";
            k.Conflicto = {"SELECT ID_PRODUCT_OPTION, PROPIEDAD_ ", "FROM PS_PROPIEDAD ",
                           "WHERE ID_PRODUCT_OPTION = :ID AND NOT(PROPIEDAD_ = :PROPIEDAD_) "};
            k.ParametrosConflicto = {{"PROPIEDAD_", "PROPIEDAD_", false}};
            k.CampoElemento = "PROPIEDAD_";
            break;
        }
        case TEnlace::Valores: {
            k.Titulo = "Valores de propiedades";
            k.Columnas = {id, C("PROPIEDAD_", "Cód. Propiedad", 80), C("NOMBRE_PROPIEDAD", "Nombre Propiedad", 100),
                          C("VALOR", "Cód. Valor", 80), C("DESCRIPCION", "Descripción", 120)};
            // A value is identified by its property and its code together, so the join, the
            // MATCHING and the conflict check all use the pair. With VALOR alone, equal codes
            // under two properties would share one link.
            k.Select = {
                "SELECT PSVP.ID_PRODUCT_OPTION_VALUE AS ID, VP.PROPIEDAD_, P.NOMBRE AS NOMBRE_PROPIEDAD, VP.VALOR, "
                "VP.DESCRIPCION ",
                "FROM VALOR_PROP VP ", "JOIN PROPIEDAD P ON P.PROPIEDAD_ = VP.PROPIEDAD_ ",
                "LEFT JOIN PS_VALOR_PROP PSVP ON PSVP.PROPIEDAD_ = VP.PROPIEDAD_ AND PSVP.VALOR = VP.VALOR "};
            k.Escritura = {"UPDATE OR INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) ",
                           "VALUES (:ID, :PROPIEDAD_, :VALOR) ", "MATCHING (PROPIEDAD_, VALOR) "};
            k.OrdenDefecto = "PROPIEDAD_, VALOR";
            // NOT covers the pair as a whole: an id held by (COLOR, 01) is a conflict for (COLOR,
            // 02) too, although the property is the same.
            k.Conflicto = {"SELECT ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR ", "FROM PS_VALOR_PROP ",
                           "WHERE ID_PRODUCT_OPTION_VALUE = :ID AND NOT(PROPIEDAD_ = :PROPIEDAD_ AND VALOR = :VALOR) "};
            k.ParametrosConflicto = {{"PROPIEDAD_", "PROPIEDAD_", false}, {"VALOR", "VALOR", false}};
            k.CampoElemento = "VALOR";
            break;
        }
        case TEnlace::Combinaciones: {
            k.Titulo = "Combinaciones";
            k.Columnas = {id,
                          C("ID_PRODUCT", "Id Artículo", 80),
                          C("ARTICULO_", "Cód. Artículo", 80),
                          C("NOMBRE", "Nombre Articulo", 120),
                          C("DESGLOSE_", "Cód. Desglose", 100),
                          C("PROPIEDAD1", "Propiedad 1", 80),
                          C("VALOR1", "Valor 1", 80),
                          C("PROPIEDAD2", "Propiedad 2", 80),
                          C("VALOR2", "Valor 2", 80)};
            // Properties and values are listed from one table ordered by property,
            // so the n-th value is the n-th property's.
            const char* lp = "LIST(DPV.PROPIEDAD_)";
            const char* lv = "LIST(DPV.VALOR_)";
            // Gives the text before the first comma, or the whole list when it has none. For
            // "COLOR,TALLA" the comma is at position 6, so 5 characters are taken: "COLOR". LIST
            // returns a blob in Firebird, and the cast turns the piece into bounded text.
            auto primero = [](const std::string& l, const char* n) {
                return "CAST(IIF(POSITION(',' IN " + l + ")>0,SUBSTRING(" + l + " FROM 1 FOR POSITION(',' IN " + l +
                       ") - 1), " + l + ") AS VARCHAR(255)) " + n;
            };
            // Gives all that follows the first comma, or '' when there is none. "COLOR,TALLA" is
            // read from position 7, giving "TALLA"; the length of the whole list is just an upper
            // bound. With three properties "A,B,C" the second column holds "B,C".
            auto resto = [](const std::string& l, const char* n) {
                return "CAST(IIF(POSITION(',' IN " + l + ")>0,SUBSTRING(" + l + " FROM POSITION(',' IN " + l +
                       ")+1 FOR CHAR_LENGTH(" + l + ")),'') AS VARCHAR(255)) " + n;
            };
            // GROUP BY counts positions, so the five plain columns must stay first in the select
            // and the four LIST columns after them. The inner join and the WHERE limit the listing
            // to articles that already have a shop id, while the LEFT JOIN keeps combinations that
            // are not linked yet.
            k.Select = {
                "SELECT PSC.ID_COMBINACION AS ID, PSA.ID_PRODUCT AS ID_PRODUCT, DPV.DESGLOSE_,DPV.ARTICULO_, A.NOMBRE,",
                primero(lp, "PROPIEDAD1") + ",",
                resto(lp, "PROPIEDAD2") + ",",
                primero(lv, "VALOR1") + ",",
                resto(lv, "VALOR2"),
                "FROM (SELECT ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL ORDER BY ARTICULO_, "
                "DESGLOSE_, "
                "PROPIEDAD_) DPV",
                "INNER JOIN ARTICULO A ON DPV.ARTICULO_=A.ARTICULO_",
                "INNER JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_",
                "LEFT JOIN PS_COMBINACION PSC ON PSC.DESGLOSE_=DPV.DESGLOSE_ AND PSC.ARTICULO_=DPV.ARTICULO_",
                "WHERE PSA.ID_PRODUCT IS NOT NULL",
                "GROUP BY 1,2,3,4,5"};
            // PROPIEDAD1 is computed from an aggregate, so it can be tested here on T1 but not in
            // the WHERE of the grouped select. "WHERE 1=1" lets each condition after it start with
            // AND.
            k.FiltroFijo = {"WHERE 1=1",
                            "AND T1.PROPIEDAD1 NOT IN (SELECT PROPIEDAD_ FROM PROPIEDAD WHERE VALORESDINAMICOS=1)"};
            k.Escritura = {"UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_,ARTICULO_,PS_SINC)",
                           "VALUES (:ID,:DESGLOSE_,:ARTICULO_,'N')", "MATCHING (DESGLOSE_,ARTICULO_)"};
            k.OrdenDefecto = "DESGLOSE_,ARTICULO_";
            k.Conflicto = {"SELECT ID_COMBINACION,ARTICULO_,DESGLOSE_", "FROM PS_COMBINACION",
                           "WHERE ID_COMBINACION = :ID AND NOT (DESGLOSE_=:DESGLOSE_ AND ARTICULO_ = :ARTICULO_)"};
            // DESGLOSE_ is marked Entero and ARTICULO_ is not, so the two parameters differ in
            // type.
            k.ParametrosConflicto = {{"DESGLOSE_", "DESGLOSE_", true}, {"ARTICULO_", "ARTICULO_", false}};
            k.CampoElemento = "DESGLOSE_";
            break;
        }
        case TEnlace::Clientes: {
            k.Titulo = "Clientes";
            k.Columnas = {id, C("CLIENTE_", "Cód. Cliente", 80), C("NOMBRE", "Nombre Cliente", 150)};
            // The alias ID gives link columns with different names, here ID_CLIENT and elsewhere
            // COD_IVA or COD_ENVIO, one field name that matches the default CampoClave and the :ID
            // parameter.
            k.Select = {"SELECT PSC.ID_CLIENT AS ID, C.CLIENTE_, C.NOMBRE", "FROM CLIENTE C",
                        "LEFT JOIN PS_CLIENTE PSC ON C.CLIENTE_=PSC.CLIENTE_"};
            k.Escritura = {"UPDATE OR INSERT INTO PS_CLIENTE (ID_CLIENT,CLIENTE_)", "VALUES (:ID,:CLIENTE_) ",
                           "MATCHING (CLIENTE_) "};
            k.OrdenDefecto = "CLIENTE_";
            k.Conflicto = {"SELECT ID_CLIENT,CLIENTE_", "FROM PS_CLIENTE",
                           "WHERE ID_CLIENT = :ID AND NOT (CLIENTE_ = :CLIENTE_)"};
            k.ParametrosConflicto = {{"CLIENTE_", "CLIENTE_", false}};
            k.CampoElemento = "CLIENTE_";
            break;
        }
        case TEnlace::Ivas: {
            k.Titulo = "IVA";
            k.Columnas = {id, C("IVA_", "Cód. Iva", 80), C("IVA", "% IVA", 80)};
            k.Select = {"SELECT PSI.COD_IVA AS ID, I.IVA_, I.IVA ", "FROM IVA I ",
                        "LEFT JOIN PS_IVA PSI ON PSI.IVA_ = I.IVA_ "};
            k.Escritura = {"UPDATE OR INSERT INTO PS_IVA (COD_IVA, IVA_) ", "VALUES (:ID,:IVA_) ", "MATCHING (IVA_) "};
            // Sorts by the percentage, where the other kinds here sort by their codes.
            k.OrdenDefecto = "IVA";
            k.Conflicto = {"SELECT COD_IVA, IVA_", "FROM PS_IVA", "WHERE COD_IVA = :ID AND NOT (IVA_ = :IVA_)"};
            k.ParametrosConflicto = {{"IVA_", "IVA_", false}};
            k.CampoElemento = "IVA_";
            break;
        }
        case TEnlace::Categorias: {
            k.Titulo = "Categorias";
            k.Columnas = {id, C("SUBFAMILIA_", "Cód. Subfamilia", 80), C("NOMBRE", "Nombre", 100)};
            k.Select = {"SELECT PCC.ID_CATEGORIA AS ID, S.SUBFAMILIA_,S.NOMBRE", "FROM SUBFAMILIA S",
                        "LEFT JOIN PS_CATEGORIA PCC ON PCC.SUBFAMILIA_=S.SUBFAMILIA_"};
            k.Escritura = {"UPDATE OR INSERT INTO PS_CATEGORIA (ID_CATEGORIA,SUBFAMILIA_)", "VALUES (:ID,:SUBFAMILIA_)",
                           "MATCHING (SUBFAMILIA_)"};
            k.OrdenDefecto = "SUBFAMILIA_";
            k.Conflicto = {"SELECT ID_CATEGORIA, SUBFAMILIA_", "FROM PS_CATEGORIA",
                           "WHERE ID_CATEGORIA = :ID AND NOT (SUBFAMILIA_ = :SUBFAMILIA_)"};
            k.ParametrosConflicto = {{"SUBFAMILIA_", "SUBFAMILIA_", false}};
            k.CampoElemento = "SUBFAMILIA_";
            // The conflict check above is filled in as for the other kinds; this flag is what
            // tells a category apart, since two subfamilies may point to one shop category.
            k.ComparteId = true;
            break;
        }
        case TEnlace::FormasPago: {
            k.Titulo = "Formas de pago";
            // The key is the payment module's name, so MODULE takes the place of ID in the first
            // column, in the select and as the parameter of both statements. CampoClave has to
            // change along with them.
            k.CampoClave = "MODULE";
            k.Columnas = {C("MODULE", "Módulo", 100), C("FORMAPAGO_", "Cód. Forma Pago", 100),
                          C("DESCRIPCION", "Descripcion", 100), C("ANTICIPO", "Anticipo", 50)};
            k.Select = {"SELECT PSF.MODULE, FP.FORMAPAGO_, FP.DESCRIPCION, PSF.ANTICIPO", "FROM FORMAPAGO FP",
                        "LEFT JOIN PS_FORMAPAGO PSF ON PSF.FORMAPAGO_=FP.FORMAPAGO_"};
            // MATCHING uses the payment method alone, so it keeps one link row, and a write
            // replaces its module and its ANTICIPO mark together.
            k.Escritura = {"UPDATE OR INSERT INTO PS_FORMAPAGO (MODULE,FORMAPAGO_,ANTICIPO)",
                           "VALUES (:MODULE,:FORMAPAGO_,:ANTICIPO)", "MATCHING(FORMAPAGO_)"};
            k.OrdenDefecto = "FORMAPAGO_";
            k.Conflicto = {"SELECT MODULE, FORMAPAGO_, ANTICIPO", "FROM PS_FORMAPAGO",
                           "WHERE MODULE = :MODULE AND NOT (FORMAPAGO_= :FORMAPAGO_)"};
            k.ParametrosConflicto = {{"FORMAPAGO_", "FORMAPAGO_", false}};
            k.CampoElemento = "FORMAPAGO_";
            k.CampoMarca = "ANTICIPO";
            k.ClaveTexto = true;
            break;
        }
        case TEnlace::Transportistas: {
            k.Titulo = "Transportistas";
            k.Columnas = {id, C("FORMAENVIO_", "Cód. Forma Envío", 100), C("DESCRIPCION", "Descripción", 100)};
            k.Select = {"SELECT PSE.COD_ENVIO as ID, FE.FORMAENVIO_,FE.DESCRIPCION", "FROM FORMAENVIO FE",
                        "LEFT JOIN PS_FORMAENVIO PSE ON PSE.FORMAENVIO_ = FE.FORMAENVIO_"};
            k.Escritura = {"UPDATE OR INSERT INTO PS_FORMAENVIO (COD_ENVIO,FORMAENVIO_)", "VALUES (:ID,:FORMAENVIO_)",
                           "MATCHING (FORMAENVIO_)"};
            k.OrdenDefecto = "FORMAENVIO_";
            // The element's own link row is left out as for every other kind, so a
            // carrier can keep (re-enter) its own id.
            k.Conflicto = {"SELECT COD_ENVIO, FORMAENVIO_", "FROM PS_FORMAENVIO",
                           "WHERE COD_ENVIO = :ID AND NOT (FORMAENVIO_ = :FORMAENVIO_)"};
            k.ParametrosConflicto = {{"FORMAENVIO_", "FORMAENVIO_", false}};
            k.CampoElemento = "FORMAENVIO_";
            break;
        }
    }
    return k;
}
