/*
 * Supplies the pack's tables, defaults and queries to the composite routines inherited from TKit,
 * which do the shared work of loading, writing and deleting. Inserting and updating both pass
 * through Guardar and differ only in a flag. The header fields come from PACK and the components
 * from ARTPACK, and callbacks fill in the parts that are particular to packs.
 */
#include "business/catalogue/Pack.h"

TPack::TPack() {
    FCaption = "Pack de artículos";
    FTipo = "PACKAR";
    FTabla = "PACK";
    FLecturaReferencia = true;
    FCamposClave = "PACK_";
    FCodigoNumerico = false;
    FLongitudCodigo = 14;
    DefectosArticulo("PAC", "PACK", 21, "U");
}

TPack::~TPack() = default;

void TPack::Limpiar() {
    // The article is emptied before the defaults are set; in the opposite order the reset would
    // undo the family, VAT and unit just given.
    GetArticulo().Limpiar();
    DefectosArticulo("PAC", "PACK", 21, "U");
    LimpiarComponentes();
    TKit::Limpiar();
}

void TPack::LeerDeDataSet(db::Query& ds) {
    // The aliased names, as Cargar's query produces them, win over the plain ones, so the same
    // reader also accepts a row selected straight from PACK.
    db::Field* codigo = ds.FindField("PPACK_");
    SetCodigo((codigo ? *codigo : ds.FieldByName("PACK_")).AsString());
    db::Field* nombre = ds.FindField("PNOMBRE");
    SetNombre((nombre ? *nombre : ds.FieldByName("NOMBRE")).AsString());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TPack::Existe(db::Query& q) {
    return ExisteCodigo(q, "SELECT " + FCamposClave + " FROM " + FTabla + " WHERE " + FCamposClave + " = :codigo_",
                        "codigo_");
}

int TPack::Insertar(db::Statement& s) { return Guardar(s, false); }

int TPack::Actualizar(db::Statement& s) { return Guardar(s, true); }

int TPack::Guardar(db::Statement& s, bool actualizar) {
    // The check comes before anything is written, and the cost is calculated before the own
    // article is saved so that the article row can carry it.
    ComprobarGuardable();
    CalcularCoste();
    GuardarArticulo(s, actualizar);
    return EscribirCompuesto(s, actualizar, "ARTPACK", "pack_", [&](db::Statement& st) {
        st.SQL().Add(actualizar ? "UPDATE PACK SET nombre = :nombre WHERE pack_ = :pack_"
                                : "INSERT INTO PACK (pack_, nombre) VALUES (:pack_, :nombre)");
        st.ParamByName("pack_").SetString(FCodigo);
        st.ParamByName("nombre").SetString(FNombre);
    });
}

int TPack::Eliminar(db::Statement& s) { return EliminarCompuesto(s, "ARTPACK", "pack_"); }

int TPack::Cargar(db::Query& q) {
    auto consulta = [&](db::Query& c) {
        c.SQL().Add("SELECT P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE, AP.ARTICULO_ AS APARTICULO_, AP.MAGNITUD_ AS "
                    "APMAGNITUD_, AP.IVA_ AS APIVA_, AP.SUBFAMILIA_ AS APSUBFAMILIA_, AP.FAMILIA_ AS APFAMILIA_, "
                    "AP.PROVEEDOR_ AS APPROVEEDOR_, AP.FACTOR AS APFACTOR, " +
                    ColumnasComponente());
        // The outer joins keep a pack without components: it yields one row whose ARTPACK columns
        // are NULL, whereas an unknown code yields no row at all.
        c.SQL().Add("FROM PACK P LEFT OUTER JOIN ARTPACK AP ON P.PACK_=AP.PACK_ LEFT OUTER JOIN ARTICULO A ON "
                    "A.ARTICULO_=AP.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
        c.SQL().Add("WHERE P.PACK_ = :pack_");
        c.ParamByName("pack_").SetString(FCodigo);
    };
    return CargarCompuesto(q, consulta, "APARTICULO_", [](TArticulo& componente, db::Query& fila) {
        componente.SetFactor(fila.FieldByName("APFACTOR").AsFloat());
    });
}

void TPack::LeerCabeceraDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("pack_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
}

void TPack::CargarComponentes(db::Query& q) {
    // No component callback is needed here, unlike in Cargar, because FACTOR arrives under its own
    // name through AP.*.
    LeerComponentesGuardados(q,
                             "SELECT AP.*, A.AFECTA_STOCK FROM ARTPACK AP JOIN ARTICULO A ON "
                             "AP.ARTICULO_=A.ARTICULO_ WHERE AP.PACK_ = :pack_ ORDER BY AP.pack_, AP.articulo_",
                             "pack_", nullptr);
}

TPack& TPack::Asignar(const TPack& otro) {
    CopiarKit(otro);
    return *this;
}
