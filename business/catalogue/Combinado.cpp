#include "business/catalogue/Combinado.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace {

bool EnBlanco(const std::string& texto) { return rtl::Trim(texto).empty(); }

}  // namespace

TCombinado::TCombinado()
    : FPropiedad(std::make_unique<TPropiedad>()), FValor(std::make_unique<TValorPropiedad>()) {
    FCaption = "Combinado";
    FTipo = "COMBI";
    FTabla = "COMBINADO";
    FCamposClave = "COMBINADO_";
    FCodigoNumerico = false;
    FLongitudCodigo = 14;
    FValor->Propiedad = FPropiedad.get();
    DefectosArticulo("COM", "COMB", 10, "U");
}

TCombinado::~TCombinado() = default;

void TCombinado::Limpiar() {
    GetArticulo().Limpiar();
    DefectosArticulo("COM", "COMB", 10, "U");
    FPropiedad->Limpiar();
    FValor->SetValor("");
    LimpiarComponentes();
    TKit::Limpiar();
}

void TCombinado::LeerDeDataSet(db::Query& ds) {
    db::Field* codigo = ds.FindField("CCOMBINADO_");
    SetCodigo((codigo ? *codigo : ds.FieldByName("COMBINADO_")).AsString());
    db::Field* nombre = ds.FindField("CNOMBRE");
    SetNombre((nombre ? *nombre : ds.FieldByName("NOMBRE")).AsString());
    if (db::Field* f = ds.FindField("CODARTBASE")) GetArticulo().SetCodigo(f->AsString());
    // Property codes are fixed-width: they come back padded.
    if (db::Field* f = ds.FindField("PROPIEDAD_")) FPropiedad->SetCodigo(rtl::TrimRight(f->AsString()));
    if (db::Field* f = ds.FindField("VALOR_PROP")) FValor->SetValor(f->AsString());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TCombinado::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM COMBINADO WHERE COMBINADO_ = :combinado_");
    q.ParamByName("combinado_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

void TCombinado::VincularCabecera(db::Statement& s) {
    s.ParamByName("combinado_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    const std::string& base = GetArticulo().GetCodigo();
    if (EnBlanco(base)) s.ParamByName("articulo_").SetNull();
    else s.ParamByName("articulo_").SetString(base);
    if (EnBlanco(FPropiedad->GetCodigo()) || EnBlanco(FValor->GetValor())) {
        s.ParamByName("propiedad_").SetNull();
        s.ParamByName("valor_prop").SetNull();
    } else {
        s.ParamByName("propiedad_").SetString(FPropiedad->GetCodigo());
        s.ParamByName("valor_prop").SetString(FValor->GetValor());
    }
}

int TCombinado::Insertar(db::Statement& s) {
    ComprobarGuardable();
    CalcularCoste();
    TArticulo& base = GetArticulo();
    if (!EnBlanco(base.GetCodigo())) {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (!ExisteArticulo(q, base.GetCodigo())) {
            base.SetSincronizado(false);
            base.SetFechaAlta(rtl::Now());
            base.Insertar(s);
        }
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO COMBINADO (combinado_, articulo_, nombre, propiedad_, valor_prop) VALUES (:combinado_, "
                ":articulo_, :nombre, :propiedad_, :valor_prop)");
    VincularCabecera(s);
    int filas = Ejecutar(s);
    InsertarComponentes(s, "ARTCOMBINADO", "combinado_");
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TCombinado::Actualizar(db::Statement& s) {
    ComprobarGuardable();
    CalcularCoste();
    TArticulo& base = GetArticulo();
    if (!EnBlanco(base.GetCodigo())) {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (!ExisteArticulo(q, base.GetCodigo())) {
            base.SetSincronizado(false);
            base.Insertar(s);
        } else if (FCodigo == base.GetCodigo()) {
            base.SetSincronizado(false);
            base.ActualizarCompleto(s, q, false);
        }
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE COMBINADO SET nombre = :nombre, articulo_=:articulo_, propiedad_=:propiedad_, "
                "valor_prop=:valor_prop WHERE combinado_ = :combinado_");
    VincularCabecera(s);
    int filas = Ejecutar(s);
    EliminarFilas(s, "ARTCOMBINADO", "combinado_");
    InsertarComponentes(s, "ARTCOMBINADO", "combinado_");
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TCombinado::Eliminar(db::Statement& s) {
    EliminarFilas(s, "ARTCOMBINADO", "combinado_");
    int filas = EliminarFilas(s, "COMBINADO", "combinado_");
    LimpiarComponentes();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

int TCombinado::Cargar(db::Query& q) {
    auto carga = [&] {
        q.Close();
        q.SQL().Clear();
        LimpiarComponentes();
        CargarArticulo(q);
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("SELECT C.ARTICULO_ AS CODARTBASE, C.COMBINADO_ AS CCOMBINADO_, C.NOMBRE AS CNOMBRE, "
                    "c.propiedad_, C.valor_prop, AC.ARTICULO_ AS ACARTICULO_, AC.MAGNITUD_ AS ACMAGNITUD_, AC.IVA_ "
                    "AS ACIVA_, AC.SUBFAMILIA_ AS ACSUBFAMILIA_, AC.FAMILIA_ AS ACFAMILIA_, AC.PROVEEDOR_ AS "
                    "ACPROVEEDOR_, AC.FACTOR AS ACFACTOR, " +
                    ColumnasComponente());
        q.SQL().Add("FROM COMBINADO C LEFT OUTER JOIN ARTCOMBINADO AC ON C.COMBINADO_=AC.COMBINADO_ LEFT OUTER JOIN "
                    "ARTICULO A ON A.ARTICULO_=AC.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
        q.SQL().Add("WHERE C.COMBINADO_ = :combinado_");
        q.ParamByName("combinado_").SetString(FCodigo);
        return LeerFilasComponentes(q, "ACARTICULO_", [](TArticulo& c, db::Query& fila) {
            c.SetFactor(fila.FieldByName("ACFACTOR").AsFloat());
        });
    };
    return CargaProtegida(carga, [&] {
        q.Close();
        LimpiarComponentes();
    });
}

void TCombinado::LeerCabeceraDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("combinado_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

void TCombinado::CargarComponentes(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    LimpiarComponentes();
    q.SQL().Add("SELECT C.ARTICULO_ AS CODARTBASE, C.NOMBRE, AC.*, A.AFECTA_STOCK FROM ARTCOMBINADO AC JOIN "
                "COMBINADO C ON C.COMBINADO_=AC.COMBINADO_ JOIN ARTICULO A ON AC.ARTICULO_=A.ARTICULO_ WHERE "
                "AC.COMBINADO_ = :combinado_ ORDER BY AC.combinado_, AC.articulo_");
    q.ParamByName("combinado_").SetString(FCodigo);
    bool primera = true;
    LeerComponentesGuardados(q, [&](db::Query& fila) {
        if (!primera) return;
        primera = false;
        GetArticulo().SetCodigo(fila.FieldByName("CODARTBASE").AsString());
        SetNombre(fila.FieldByName("nombre").AsString());
    });
}

TCombinado& TCombinado::Asignar(const TCombinado& otro) {
    if (&otro == this) return *this;
    CopiarKit(otro);
    FValor->Asignar(*otro.FValor);
    FPropiedad->Asignar(*otro.FPropiedad);
    return *this;
}
