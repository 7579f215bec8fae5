#include "desktop/config/TipoAsociacionWC.h"

#include "platform/rtl/Exception.h"

namespace {

TColumnaRejilla C(const char* campo, const char* titulo, int ancho) { return {campo, titulo, ancho, true}; }

std::vector<TTipoAsociacionWC> Construir() {
    using K = TTipoAsociacionWC;
    std::vector<K> t(K::kNumTipos);
    const TColumnaRejilla id = C("ID", "Id", 40);

    auto& p = t[K::Productos];
    p.Titulo = "Productos";
    p.Columnas = {id, C("ARTICULO_", "Cód. Artículo", 80), C("NOMBRE", "Nombre", 150), C("ENLAZADO", "Enlazado", 50)};
    p.Select = {"SELECT PSA.ID_PRODUCT AS ID, A.ARTICULO_, A.NOMBRE, PSA.ENLAZADO ", "FROM ARTICULO A ",
                "LEFT JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_ "};
    p.Escritura = {"UPDATE OR INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO,PS_SINC) ",
                   "VALUES (:ID, :ARTICULO_, :ENLAZADO,'N') ", "MATCHING (ARTICULO_) "};
    p.OrdenDefecto = "ARTICULO_";
    p.Conflicto = {"SELECT ID_PRODUCT, ARTICULO_ ", "FROM PS_ARTICULO ",
                   "WHERE ID_PRODUCT = :ID AND NOT(ARTICULO_= :ARTICULO_) "};
    p.ParametrosConflicto = {{"ARTICULO_", "ARTICULO_", false}};
    p.CampoElemento = "ARTICULO_";
    p.CampoMarca = "ENLAZADO";

    auto& pr = t[K::Propiedades];
    pr.Titulo = "Propiedades";
    pr.Columnas = {id, C("PROPIEDAD_", "Cód. Propiedad", 80), C("NOMBRE", "Nombre", 150)};
    pr.Select = {"SELECT PSP.ID_PRODUCT_OPTION AS ID, P.PROPIEDAD_, P.NOMBRE ", "FROM PROPIEDAD P ",
                 "LEFT JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_ = P.PROPIEDAD_ "};
    pr.Escritura = {"UPDATE OR INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) ", "VALUES (:ID, :PROPIEDAD_)",
                    "MATCHING (PROPIEDAD_) "};
    pr.OrdenDefecto = "PROPIEDAD_";
    pr.Conflicto = {"SELECT ID_PRODUCT_OPTION, PROPIEDAD_ ", "FROM PS_PROPIEDAD ",
                    "WHERE ID_PRODUCT_OPTION = :ID AND NOT(PROPIEDAD_ = :PROPIEDAD_) "};
    pr.ParametrosConflicto = {{"PROPIEDAD_", "PROPIEDAD_", false}};
    pr.CampoElemento = "PROPIEDAD_";

    auto& v = t[K::Valores];
    v.Titulo = "Valores de propiedades";
    v.Columnas = {id, C("PROPIEDAD_", "Cód. Propiedad", 80), C("NOMBRE_PROPIEDAD", "Nombre Propiedad", 100),
                  C("VALOR", "Cód. Valor", 80), C("DESCRIPCION", "Descripción", 120)};
    v.Select = {"SELECT PSVP.ID_PRODUCT_OPTION_VALUE AS ID, VP.PROPIEDAD_, P.NOMBRE AS NOMBRE_PROPIEDAD, VP.VALOR, "
                "VP.DESCRIPCION ",
                "FROM VALOR_PROP VP ", "JOIN PROPIEDAD P ON P.PROPIEDAD_ = VP.PROPIEDAD_ ",
                "LEFT JOIN PS_VALOR_PROP PSVP ON PSVP.PROPIEDAD_ = VP.PROPIEDAD_ AND PSVP.VALOR = VP.VALOR "};
    v.Escritura = {"UPDATE OR INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) ",
                   "VALUES (:ID, :PROPIEDAD_, :VALOR) ", "MATCHING (PROPIEDAD_, VALOR) "};
    v.OrdenDefecto = "PROPIEDAD_, VALOR";
    v.Conflicto = {"SELECT ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR ", "FROM PS_VALOR_PROP ",
                   "WHERE ID_PRODUCT_OPTION_VALUE = :ID AND NOT(PROPIEDAD_ = :PROPIEDAD_ AND VALOR = :VALOR) "};
    v.ParametrosConflicto = {{"PROPIEDAD_", "PROPIEDAD_", false}, {"VALOR", "VALOR", false}};
    v.CampoElemento = "VALOR";

    auto& c = t[K::Combinaciones];
    c.Titulo = "Combinaciones";
    c.Columnas = {id,
                  C("ID_PRODUCT", "Id Artículo WC", 80),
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
    auto primero = [](const std::string& l, const char* n) {
        return "CAST(IIF(POSITION(',' IN " + l + ")>0,SUBSTRING(" + l + " FROM 1 FOR POSITION(',' IN " + l +
               ") - 1), " + l + ") AS VARCHAR(255)) " + n;
    };
    auto resto = [](const std::string& l, const char* n) {
        return "CAST(IIF(POSITION(',' IN " + l + ")>0,SUBSTRING(" + l + " FROM POSITION(',' IN " + l +
               ")+1 FOR CHAR_LENGTH(" + l + ")),'') AS VARCHAR(255)) " + n;
    };
    c.Select = {
        "SELECT PSC.ID_COMBINACION AS ID, PSA.ID_PRODUCT AS ID_PRODUCT, DPV.DESGLOSE_,DPV.ARTICULO_, A.NOMBRE,",
        primero(lp, "PROPIEDAD1") + ",", resto(lp, "PROPIEDAD2") + ",", primero(lv, "VALOR1") + ",", resto(lv, "VALOR2"),
        "FROM (SELECT ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL ORDER BY ARTICULO_, DESGLOSE_, "
        "PROPIEDAD_) DPV",
        "INNER JOIN ARTICULO A ON DPV.ARTICULO_=A.ARTICULO_",
        "INNER JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_",
        "LEFT JOIN PS_COMBINACION PSC ON PSC.DESGLOSE_=DPV.DESGLOSE_ AND PSC.ARTICULO_=DPV.ARTICULO_",
        "WHERE PSA.ID_PRODUCT IS NOT NULL",
        "GROUP BY 1,2,3,4,5"};
    c.FiltroFijo = {"WHERE 1=1", "AND T1.PROPIEDAD1 NOT IN (SELECT PROPIEDAD_ FROM PROPIEDAD WHERE VALORESDINAMICOS=1)"};
    c.Escritura = {"UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_,ARTICULO_,PS_SINC)",
                   "VALUES (:ID,:DESGLOSE_,:ARTICULO_,'N')", "MATCHING (DESGLOSE_,ARTICULO_)"};
    c.OrdenDefecto = "DESGLOSE_,ARTICULO_";
    c.Conflicto = {"SELECT ID_COMBINACION,ARTICULO_,DESGLOSE_", "FROM PS_COMBINACION",
                   "WHERE ID_COMBINACION = :ID AND NOT (DESGLOSE_=:DESGLOSE_ AND ARTICULO_ = :ARTICULO_)"};
    c.ParametrosConflicto = {{"DESGLOSE_", "DESGLOSE_", true}, {"ARTICULO_", "ARTICULO_", false}};
    c.CampoElemento = "DESGLOSE_";

    auto& cl = t[K::Clientes];
    cl.Titulo = "Clientes";
    cl.Columnas = {id, C("CLIENTE_", "Cód. Cliente", 80), C("NOMBRE", "Nombre Cliente", 150)};
    cl.Select = {"SELECT PSC.ID_CLIENT AS ID, C.CLIENTE_, C.NOMBRE", "FROM CLIENTE C",
                 "LEFT JOIN PS_CLIENTE PSC ON C.CLIENTE_=PSC.CLIENTE_"};
    cl.Escritura = {"UPDATE OR INSERT INTO PS_CLIENTE (ID_CLIENT,CLIENTE_)", "VALUES (:ID,:CLIENTE_) ",
                    "MATCHING (CLIENTE_) "};
    cl.OrdenDefecto = "CLIENTE_";
    cl.Conflicto = {"SELECT ID_CLIENT,CLIENTE_", "FROM PS_CLIENTE", "WHERE ID_CLIENT = :ID AND NOT (CLIENTE_ = :CLIENTE_)"};
    cl.ParametrosConflicto = {{"CLIENTE_", "CLIENTE_", false}};
    cl.CampoElemento = "CLIENTE_";

    auto& i = t[K::Ivas];
    i.Titulo = "IVA";
    i.ClaveTexto = true;
    i.Columnas = {id, C("IVA_", "Cód. Iva", 80), C("IVA", "% IVA", 80)};
    i.Select = {"SELECT PSI.COD_IVA AS ID, I.IVA_, I.IVA ", "FROM IVA I ", "LEFT JOIN PS_IVA PSI ON PSI.IVA_ = I.IVA_ "};
    i.Escritura = {"UPDATE OR INSERT INTO PS_IVA (COD_IVA, IVA_) ", "VALUES (:ID,:IVA_) ", "MATCHING (IVA_) "};
    i.OrdenDefecto = "IVA";
    i.Conflicto = {"SELECT COD_IVA, IVA_", "FROM PS_IVA", "WHERE COD_IVA = :ID AND NOT (IVA_ = :IVA_)"};
    i.ParametrosConflicto = {{"IVA_", "IVA_", false}};
    i.CampoElemento = "IVA_";

    auto& ca = t[K::Categorias];
    ca.Titulo = "Categorias";
    ca.Columnas = {id, C("SUBFAMILIA_", "Cód. Subfamilia", 80), C("NOMBRE", "Nombre", 100)};
    ca.Select = {"SELECT PCC.ID_CATEGORIA AS ID, S.SUBFAMILIA_,S.NOMBRE", "FROM SUBFAMILIA S",
                 "LEFT JOIN PS_CATEGORIA PCC ON PCC.SUBFAMILIA_=S.SUBFAMILIA_"};
    ca.Escritura = {"UPDATE OR INSERT INTO PS_CATEGORIA (ID_CATEGORIA,SUBFAMILIA_)", "VALUES (:ID,:SUBFAMILIA_)",
                    "MATCHING (SUBFAMILIA_)"};
    ca.OrdenDefecto = "SUBFAMILIA_";
    ca.Conflicto = {"SELECT ID_CATEGORIA, SUBFAMILIA_", "FROM PS_CATEGORIA",
                    "WHERE ID_CATEGORIA = :ID AND NOT (SUBFAMILIA_ = :SUBFAMILIA_)"};
    ca.ParametrosConflicto = {{"SUBFAMILIA_", "SUBFAMILIA_", false}};
    ca.CampoElemento = "SUBFAMILIA_";
    ca.ComparteId = true;

    auto& f = t[K::FormasPago];
    f.Titulo = "Formas de pago";
    f.CampoClave = "MODULE";
    f.ClaveTexto = true;
    f.Columnas = {C("MODULE", "Módulo WC", 100), C("FORMAPAGO_", "Cód. Forma Pago", 100),
                  C("DESCRIPCION", "Descripcion", 100), C("ANTICIPO", "Anticipo", 50)};
    f.Select = {"SELECT PSF.MODULE, FP.FORMAPAGO_, FP.DESCRIPCION, PSF.ANTICIPO", "FROM FORMAPAGO FP",
                "LEFT JOIN PS_FORMAPAGO PSF ON PSF.FORMAPAGO_=FP.FORMAPAGO_"};
    f.Escritura = {"UPDATE OR INSERT INTO PS_FORMAPAGO (MODULE,FORMAPAGO_,ANTICIPO)",
                   "VALUES (:MODULE,:FORMAPAGO_,:ANTICIPO)", "MATCHING(FORMAPAGO_)"};
    f.OrdenDefecto = "FORMAPAGO_";
    f.Conflicto = {"SELECT MODULE, FORMAPAGO_,ANTICIPO", "FROM PS_FORMAPAGO",
                   "WHERE MODULE = :MODULE AND NOT (FORMAPAGO_= :FORMAPAGO_)"};
    f.ParametrosConflicto = {{"FORMAPAGO_", "FORMAPAGO_", false}};
    f.CampoElemento = "FORMAPAGO_";
    f.CampoMarca = "ANTICIPO";

    auto& e = t[K::Transportistas];
    e.Titulo = "Transportistas";
    e.ClaveTexto = true;
    e.Columnas = {id, C("FORMAENVIO_", "Cód. Forma Envío", 100), C("DESCRIPCION", "Descripción", 100)};
    e.Select = {"SELECT PSE.COD_ENVIO as ID, FE.FORMAENVIO_,FE.DESCRIPCION", "FROM FORMAENVIO FE",
                "LEFT JOIN PS_FORMAENVIO PSE ON PSE.FORMAENVIO_ = FE.FORMAENVIO_"};
    e.Escritura = {"UPDATE OR INSERT INTO PS_FORMAENVIO (COD_ENVIO,FORMAENVIO_)", "VALUES (:ID,:FORMAENVIO_)",
                   "MATCHING (FORMAENVIO_)"};
    e.OrdenDefecto = "FORMAENVIO_";
    e.Conflicto = {"SELECT COD_ENVIO, FORMAENVIO_", "FROM PS_FORMAENVIO",
                   "WHERE COD_ENVIO = :ID AND NOT (FORMAENVIO_ = :FORMAENVIO_)"};
    e.ParametrosConflicto = {{"FORMAENVIO_", "FORMAENVIO_", false}};
    e.CampoElemento = "FORMAENVIO_";

    for (int n = 0; n < K::kNumTipos; ++n) {
        t[static_cast<std::size_t>(n)].Numero = n;
        t[static_cast<std::size_t>(n)].TipoBusqueda = n;  // the pick dialog shares the numbering
    }
    return t;
}

}  // namespace

const TTipoAsociacionWC& TTipoAsociacionWC::Tipo(int tipo) {
    static const std::vector<TTipoAsociacionWC> tipos = Construir();
    if (tipo < 0 || tipo >= kNumTipos) throw rtl::Exception("Tipo de elemento desconocido: " + std::to_string(tipo));
    return tipos[static_cast<std::size_t>(tipo)];
}

std::vector<std::string> TTipoAsociacionWC::Titulos() {
    std::vector<std::string> r{"-- SELECCIONAR --"};
    for (int n = 0; n < kNumTipos; ++n) r.push_back(Tipo(n).Titulo);
    return r;
}
