/*
 * Keeps one prospect in memory and moves it to and from its table through a query or statement
 * lent by the caller. FCodigo is the key by which rows are found, so it must be set before Existe,
 * Cargar, Actualizar or Eliminar. Cargar hands the row it finds to LeerDeDataSet, while Insertar
 * and Actualizar both fill their parameters through VincularFila. Each database method replaces
 * the SQL of the object it is lent and leaves that object closed; the three writes also reset the
 * new, modified and loaded flags.
 */
#include "business/customers/PosibleProveedor.h"

#include "business/core/CamposBD.h"
#include "business/purchases/Proveedor.h"
#include "business/staff/Vendedor.h"

namespace {

// Takes the base type so that queries and statements can share it; a command already prepared is
// left as it is.
void Preparar(db::Command& c) {
    if (!c.Prepared()) c.Prepare();
}

}  // namespace

// Limpiar is not called here, so FFechaAlta stays at 0 until something sets it, such as Limpiar or
// Insertar.
TPosibleProveedor::TPosibleProveedor()
    : FVendedor(std::make_unique<TVendedor>()), FProveedor(std::make_unique<TProveedor>()) {
    FCaption = "Posible Proveedor";
    FTipo = "POSPRV";
    FTabla = "POSIBLEPROVEEDOR";
    FCamposClave = "POSIBLEPROVEEDOR_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

// Defined here, where TVendedor and TProveedor are complete types: the header merely
// forward-declares them, and unique_ptr needs the full type to delete its object.
TPosibleProveedor::~TPosibleProveedor() = default;

void TPosibleProveedor::Limpiar() {
    FCodigo.clear();
    FDatos = TDatosPosible{};
    FVendedor->Limpiar();
    FFechaAlta = rtl::Now();
    FProveedor->Limpiar();
    FProvincia.Limpiar();
    FPais.Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TPosibleProveedor::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("POSIBLEPROVEEDOR_").AsString();
    FDatos.Nombre = ds.FieldByName("NOMBRE").AsString();
    FDatos.NIF = ds.FieldByName("NIF").AsString();
    FDatos.Direccion = ds.FieldByName("DIRECCION").AsString();
    FDatos.Poblacion = ds.FieldByName("POBLACION").AsString();
    FDatos.CPostal = ds.FieldByName("CPOSTAL").AsString();
    FDatos.Provincia = ds.FieldByName("PROVINCIA").AsString();
    FDatos.Pais = ds.FieldByName("PAIS").AsString();
    FProvincia.SetCodigo(ds.FieldByName("PROVINCIA_").AsInteger());
    int32_t pais = ds.FieldByName("PAIS_").AsInteger();
    // The country code is kept twice, in the province's own country and in FPais. VincularFila
    // writes PAIS_ from FPais, so a change made to the province's country alone is not stored.
    FProvincia.GetPais().SetCodigo(pais);
    FPais.SetCodigo(pais);
    FDatos.TlfFijo = ds.FieldByName("TLFFIJO").AsString();
    FDatos.TlfMovil = ds.FieldByName("TLFMOVIL").AsString();
    FDatos.Fax = ds.FieldByName("FAX").AsString();
    FDatos.Email = ds.FieldByName("EMAIL").AsString();
    FDatos.Observaciones = ds.FieldByName("OBSERVACIONES").AsString();
    FVendedor->SetVendedor(ds.FieldByName("VENDEDOR_PRO").AsString());
    FFechaAlta = ds.FieldByName("FECHAALTA").AsDateTime();
    db::Field& proveedor = ds.FieldByName("PROVEEDOR_");
    // A NULL leaves the supplier of the previous row in place, so a caller that reuses the object
    // for several rows must clear FProveedor first, as Cargar does.
    if (!proveedor.IsNull()) FProveedor->SetCodigo(proveedor.AsString());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Asks for the key column alone and leaves the object's fields and flags untouched, so it can be
// called while the object holds unsaved data.
bool TPosibleProveedor::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT POSIBLEPROVEEDOR_ FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_ = :POSIBLEPROVEEDOR_");
    q.ParamByName("POSIBLEPROVEEDOR_").SetString(FCodigo);
    Preparar(q);
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

int TPosibleProveedor::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM POSIBLEPROVEEDOR WHERE posibleproveedor_ = :posibleproveedor_");
    q.ParamByName("posibleproveedor_").SetString(FCodigo);
    Preparar(q);
    q.Open();
    // With no row for the code this is 0, and the fields and flags keep what they held before the
    // call.
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        // Without this, loading a prospect whose PROVEEDOR_ is NULL would keep the supplier code
        // of the one loaded before.
        FProveedor->Limpiar();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Fills the 18 parameters that the INSERT and the UPDATE both name, the key included, so the SQL
// must be in place first. A new column has to be added to both statements and here.
void TPosibleProveedor::VincularFila(db::Statement& s) {
    s.ParamByName("POSIBLEPROVEEDOR_").SetString(FCodigo);
    s.ParamByName("NOMBRE").SetString(FDatos.Nombre);
    s.ParamByName("NIF").SetString(FDatos.NIF);
    s.ParamByName("DIRECCION").SetString(FDatos.Direccion);
    s.ParamByName("POBLACION").SetString(FDatos.Poblacion);
    s.ParamByName("PROVINCIA").SetString(FDatos.Provincia);
    s.ParamByName("CPOSTAL").SetString(FDatos.CPostal);
    s.ParamByName("PAIS").SetString(FDatos.Pais);
    s.ParamByName("EMAIL").SetString(FDatos.Email);
    s.ParamByName("OBSERVACIONES").SetString(FDatos.Observaciones);
    const std::string& vendedor = FVendedor->GetVendedor();
    // An empty code and "0" both stand for no salesperson and are stored as NULL; a code such as
    // "12" is stored as text.
    if (vendedor.empty() || vendedor == "0") s.ParamByName("VENDEDOR_PRO").SetNull();
    else s.ParamByName("VENDEDOR_PRO").SetString(vendedor);
    s.ParamByName("TLFFIJO").SetString(FDatos.TlfFijo);
    s.ParamByName("TLFMOVIL").SetString(FDatos.TlfMovil);
    s.ParamByName("FAX").SetString(FDatos.Fax);
    s.ParamByName("FECHAALTA").SetDate(FFechaAlta);
    CamposBD::TextoONulo(s.ParamByName("PROVEEDOR_"), FProveedor->GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), FProvincia.GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("PAIS_"), FPais.GetCodigo());
}

int TPosibleProveedor::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA, "
                "CPOSTAL, PAIS, EMAIL, OBSERVACIONES, VENDEDOR_PRO, TLFFIJO, TLFMOVIL, FAX, FECHAALTA, PROVEEDOR_, "
                "PROVINCIA_, PAIS_) VALUES (:POSIBLEPROVEEDOR_, :NOMBRE, :NIF, :DIRECCION, :POBLACION, :PROVINCIA, "
                ":CPOSTAL, :PAIS, :EMAIL, :OBSERVACIONES, :VENDEDOR_PRO, :TLFFIJO, :TLFMOVIL, :FAX, :FECHAALTA, "
                ":PROVEEDOR_, :PROVINCIA_, :PAIS_)");
    // Must precede VincularFila, which copies the date into its parameter. A date given earlier
    // through SetFechaAlta is replaced here, whereas Actualizar writes it as it stands.
    FFechaAlta = rtl::Now();
    VincularFila(s);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TPosibleProveedor::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE POSIBLEPROVEEDOR SET NOMBRE = :NOMBRE, NIF = :NIF, DIRECCION = :DIRECCION, "
                "POBLACION = :POBLACION, CPOSTAL = :CPOSTAL, PROVINCIA = :PROVINCIA, PAIS = :PAIS, "
                "TLFFIJO = :TLFFIJO, TLFMOVIL = :TLFMOVIL, FAX = :FAX, EMAIL = :EMAIL, "
                "OBSERVACIONES = :OBSERVACIONES, VENDEDOR_PRO = :VENDEDOR_PRO, FECHAALTA = :FECHAALTA, "
                "PROVEEDOR_ = :PROVEEDOR_, PROVINCIA_ = :PROVINCIA_, PAIS_ = :PAIS_");
    s.SQL().Add("WHERE POSIBLEPROVEEDOR_ = :POSIBLEPROVEEDOR_");
    // Here the bound code selects the row and is not written, so a prospect cannot be renamed this
    // way: after a change of FCodigo the UPDATE addresses the row of the new code.
    VincularFila(s);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

int TPosibleProveedor::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM POSIBLEPROVEEDOR WHERE posibleProveedor_ = :posibleProveedor_");
    s.ParamByName("posibleProveedor_").SetString(FCodigo);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Copies into the salesperson and supplier objects this prospect already owns, so the two
// prospects share nothing afterwards. The new, modified and loaded flags are not copied.
TPosibleProveedor& TPosibleProveedor::Asignar(const TPosibleProveedor& o) {
    FCodigo = o.FCodigo;
    FDatos = o.FDatos;
    FFechaAlta = o.FFechaAlta;
    FVendedor->Asignar(*o.FVendedor);
    FProveedor->Asignar(*o.FProveedor);
    FProvincia.Asignar(o.FProvincia);
    FPais.Asignar(o.FPais);
    return *this;
}
