#include "business/catalogue/Pack.h"

TPack::TPack() {
    FCaption = "Pack de artículos";
    FTipo = "PACKAR";
    FTabla = "PACK";
    FCamposClave = "PACK_";
    FCodigoNumerico = false;
    FLongitudCodigo = 14;
    DefectosArticulo("PAC", "PACK", 21, "U");
}

TPack::~TPack() = default;

void TPack::Limpiar() {
    GetArticulo().Limpiar();
    DefectosArticulo("PAC", "PACK", 21, "U");
    LimpiarComponentes();
    TKit::Limpiar();
}

void TPack::LeerDeDataSet(db::Query& ds) {
    db::Field* codigo = ds.FindField("PPACK_");
    SetCodigo((codigo ? *codigo : ds.FieldByName("PACK_")).AsString());
    db::Field* nombre = ds.FindField("PNOMBRE");
    SetNombre((nombre ? *nombre : ds.FieldByName("NOMBRE")).AsString());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TPack::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT " + FCamposClave + " FROM " + FTabla + " WHERE " + FCamposClave + " = :codigo_");
    q.ParamByName("codigo_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

int TPack::Insertar(db::Statement& s) {
    ComprobarGuardable();
    CalcularCoste();
    GuardarArticulo(s, false);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO PACK (pack_, nombre) VALUES (:pack_, :nombre)");
    s.ParamByName("pack_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    int filas = Ejecutar(s);
    InsertarComponentes(s, "ARTPACK", "pack_");
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TPack::Actualizar(db::Statement& s) {
    ComprobarGuardable();
    CalcularCoste();
    GuardarArticulo(s, true);
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE PACK SET nombre = :nombre WHERE pack_ = :pack_");
    s.ParamByName("nombre").SetString(FNombre);
    s.ParamByName("pack_").SetString(FCodigo);
    int filas = Ejecutar(s);
    EliminarFilas(s, "ARTPACK", "pack_");
    InsertarComponentes(s, "ARTPACK", "pack_");
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TPack::Eliminar(db::Statement& s) {
    EliminarFilas(s, "ARTPACK", "pack_");
    int filas = EliminarFilas(s, "PACK", "pack_");
    LimpiarComponentes();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

int TPack::Cargar(db::Query& q) {
    auto carga = [&] {
        q.Close();
        q.SQL().Clear();
        LimpiarComponentes();
        CargarArticulo(q);
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("SELECT P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE, AP.ARTICULO_ AS APARTICULO_, AP.MAGNITUD_ AS "
                    "APMAGNITUD_, AP.IVA_ AS APIVA_, AP.SUBFAMILIA_ AS APSUBFAMILIA_, AP.FAMILIA_ AS APFAMILIA_, "
                    "AP.PROVEEDOR_ AS APPROVEEDOR_, AP.FACTOR AS APFACTOR, " +
                    ColumnasComponente());
        q.SQL().Add("FROM PACK P LEFT OUTER JOIN ARTPACK AP ON P.PACK_=AP.PACK_ LEFT OUTER JOIN ARTICULO A ON "
                    "A.ARTICULO_=AP.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
        q.SQL().Add("WHERE P.PACK_ = :pack_");
        q.ParamByName("pack_").SetString(FCodigo);
        return LeerFilasComponentes(q, "APARTICULO_", [](TArticulo& c, db::Query& fila) {
            c.SetFactor(fila.FieldByName("APFACTOR").AsFloat());
        });
    };
    return CargaProtegida(carga, [&] {
        q.Close();
        LimpiarComponentes();
    });
}

void TPack::LeerCabeceraDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("pack_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
}

void TPack::CargarComponentes(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    LimpiarComponentes();
    q.SQL().Add("SELECT AP.*, A.AFECTA_STOCK FROM ARTPACK AP JOIN ARTICULO A ON AP.ARTICULO_=A.ARTICULO_ WHERE "
                "AP.PACK_ = :pack_ ORDER BY AP.pack_, AP.articulo_");
    q.ParamByName("pack_").SetString(FCodigo);
    LeerComponentesGuardados(q, nullptr);
}

TPack& TPack::Asignar(const TPack& otro) {
    CopiarKit(otro);
    return *this;
}
