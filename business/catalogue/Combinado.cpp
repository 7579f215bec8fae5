/*
 * Builds, loads, saves and copies composites kept as a COMBINADO header with ARTCOMBINADO links.
 * The inherited helpers do the work common to composites; this code hands them the SQL, the key
 * names and callbacks for the parts of its own. Insertar and Actualizar meet in Guardar, which
 * sees to the base article before writing the header that names it. The property and its value are
 * two owned objects tied together in the constructor.
 */
#include "business/catalogue/Combinado.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace {

// Text made only of spaces counts as missing, just like empty text.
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
    // A plain pointer to the property owned by this same object, so GetPropiedad and the value's
    // Propiedad start out as one object.
    FValor->Propiedad = FPropiedad.get();
    DefectosArticulo("COM", "COMB", 10, "U");
}

TCombinado::~TCombinado() = default;

void TCombinado::Limpiar() {
    GetArticulo().Limpiar();
    // The defaults go in after the clear so that they are what remains; keep them equal to the
    // constructor's.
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
    // Must follow SetCodigo and SetNombre: these mirror into the base article, and the base
    // article's real code has to replace the mirrored one.
    if (db::Field* f = ds.FindField("CODARTBASE")) GetArticulo().SetCodigo(f->AsString());
    // Property codes are fixed-width: they come back padded.
    if (db::Field* f = ds.FindField("PROPIEDAD_")) FPropiedad->SetCodigo(rtl::TrimRight(f->AsString()));
    if (db::Field* f = ds.FindField("VALOR_PROP")) FValor->SetValor(f->AsString());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TCombinado::Existe(db::Query& q) {
    return ExisteCodigo(q, "SELECT * FROM COMBINADO WHERE COMBINADO_ = :combinado_", "combinado_");
}

int TCombinado::Insertar(db::Statement& s) { return Guardar(s, false); }

int TCombinado::Actualizar(db::Statement& s) { return Guardar(s, true); }

int TCombinado::Guardar(db::Statement& s, bool actualizar) {
    // The check and the cost come before the first write, so a composite that is refused leaves no
    // rows behind.
    ComprobarGuardable();
    CalcularCoste();
    TArticulo& base = GetArticulo();
    if (!EnBlanco(base.GetCodigo())) {
        // The query shares the statement's transaction, so it also sees an article inserted
        // earlier in it and not yet committed.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // A base article that already exists is not touched when the composite is being inserted.
        if (!ExisteArticulo(q, base.GetCodigo())) {
            base.SetSincronizado(false);
            if (!actualizar) base.SetFechaAlta(rtl::Now());
            base.Insertar(s);
        } else if (actualizar && FCodigo == base.GetCodigo()) {
            base.SetSincronizado(false);
            base.ActualizarCompleto(s, q, false);
        }
    }
    // The callback writes just the header; the table and key names are for the component links.
    // Both SQL texts use the same five parameters, so one set of bindings serves either.
    return EscribirCompuesto(s, actualizar, "ARTCOMBINADO", "combinado_", [&](db::Statement& st) {
        st.SQL().Add(actualizar ? "UPDATE COMBINADO SET nombre = :nombre, articulo_=:articulo_, "
                                  "propiedad_=:propiedad_, valor_prop=:valor_prop WHERE combinado_ = :combinado_"
                                : "INSERT INTO COMBINADO (combinado_, articulo_, nombre, propiedad_, valor_prop) "
                                  "VALUES (:combinado_, :articulo_, :nombre, :propiedad_, :valor_prop)");
        st.ParamByName("combinado_").SetString(FCodigo);
        st.ParamByName("nombre").SetString(FNombre);
        if (EnBlanco(base.GetCodigo())) st.ParamByName("articulo_").SetNull();
        else st.ParamByName("articulo_").SetString(base.GetCodigo());
        // Property and value are stored together or not at all: a property code with a blank value
        // writes NULL in both columns.
        if (EnBlanco(FPropiedad->GetCodigo()) || EnBlanco(FValor->GetValor())) {
            st.ParamByName("propiedad_").SetNull();
            st.ParamByName("valor_prop").SetNull();
        } else {
            st.ParamByName("propiedad_").SetString(FPropiedad->GetCodigo());
            st.ParamByName("valor_prop").SetString(FValor->GetValor());
        }
    });
}

int TCombinado::Eliminar(db::Statement& s) { return EliminarCompuesto(s, "ARTCOMBINADO", "combinado_"); }

int TCombinado::Cargar(db::Query& q) {
    auto consulta = [&](db::Query& c) {
        c.SQL().Add("SELECT C.ARTICULO_ AS CODARTBASE, C.COMBINADO_ AS CCOMBINADO_, C.NOMBRE AS CNOMBRE, "
                    "c.propiedad_, C.valor_prop, AC.ARTICULO_ AS ACARTICULO_, AC.MAGNITUD_ AS ACMAGNITUD_, AC.IVA_ "
                    "AS ACIVA_, AC.SUBFAMILIA_ AS ACSUBFAMILIA_, AC.FAMILIA_ AS ACFAMILIA_, AC.PROVEEDOR_ AS "
                    "ACPROVEEDOR_, AC.FACTOR AS ACFACTOR, " +
                    ColumnasComponente());
        // The outer joins keep the header row when there are no components. Three components give
        // three rows, none gives one row with ACARTICULO_ NULL, and an unknown code gives no rows,
        // so 0 still means "not found".
        c.SQL().Add("FROM COMBINADO C LEFT OUTER JOIN ARTCOMBINADO AC ON C.COMBINADO_=AC.COMBINADO_ LEFT OUTER JOIN "
                    "ARTICULO A ON A.ARTICULO_=AC.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
        c.SQL().Add("WHERE C.COMBINADO_ = :combinado_");
        c.ParamByName("combinado_").SetString(FCodigo);
    };
    return CargarCompuesto(q, consulta, "ACARTICULO_", [](TArticulo& componente, db::Query& fila) {
        // The units come from the link row, not from the component article's own factor.
        componente.SetFactor(fila.FieldByName("ACFACTOR").AsFloat());
    });
}

void TCombinado::LeerCabeceraDeDataSet(db::Query& ds) {
    // Sets the fields directly, without the mirroring into the base article that SetCodigo and
    // SetNombre do.
    FCodigo = ds.FieldByName("combinado_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

void TCombinado::CargarComponentes(db::Query& q) {
    bool primera = true;
    auto cabecera = [&](db::Query& fila) {
        // The header columns repeat on every component row, so only the first is used. With no
        // component rows the base article code and the name stay as they were.
        if (!primera) return;
        primera = false;
        GetArticulo().SetCodigo(fila.FieldByName("CODARTBASE").AsString());
        SetNombre(fila.FieldByName("nombre").AsString());
    };
    LeerComponentesGuardados(q,
                             "SELECT C.ARTICULO_ AS CODARTBASE, C.NOMBRE, AC.*, A.AFECTA_STOCK FROM ARTCOMBINADO AC "
                             "JOIN COMBINADO C ON C.COMBINADO_=AC.COMBINADO_ JOIN ARTICULO A ON "
                             "AC.ARTICULO_=A.ARTICULO_ WHERE AC.COMBINADO_ = :combinado_ ORDER BY AC.combinado_, "
                             "AC.articulo_",
                             "combinado_", cabecera);
}

TCombinado& TCombinado::Asignar(const TCombinado& otro) {
    if (&otro == this) return *this;
    CopiarKit(otro);
    // Copies into the value and property this object already owns, so the two composites do not
    // share them.
    FValor->Asignar(*otro.FValor);
    FPropiedad->Asignar(*otro.FPropiedad);
    return *this;
}
