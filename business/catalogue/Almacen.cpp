/*
 * Keeps a warehouse's own record in ALMACEN and, for the article attached to it, the stock row in
 * ARTALMACEN that joins the two. Callers pass in the query or statement; each method replaces its
 * SQL, binds the values, runs it and closes it again, so one object can serve several calls in
 * turn. FCodigo is the key throughout and must be set before any database call. The stock methods
 * also need Articulo, whereas the stock at a date is summed from the movements view for an article
 * code given by the caller.
 */
#include "business/catalogue/Almacen.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/catalogue/Desglose.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/Exception.h"

TAlmacen::TAlmacen() {
    FCaption = "Álmacén";
    FTipo = "ALMA";
    FTabla = "ALMACEN";
    FCamposClave = "ALMACEN_";
    FCodigoNumerico = false;
    FLongitudCodigo = 3;
}

TAlmacen::~TAlmacen() = default;

// Resets the warehouse's own fields and its province and country; the attached Articulo and the
// Articulos list are left alone.
void TAlmacen::Limpiar() {
    FCodigo.clear();
    FNombre.clear();
    FDireccion.clear();
    FPoblacion.clear();
    FCPostal.clear();
    FProvincia.clear();
    FPais.clear();
    FTelefono1.clear();
    FTelefono2.clear();
    FFax.clear();
    FEmail.clear();
    FStock = 0;
    FExMin = 0;
    FExMax = 0;
    FUbicacion.clear();
    FSincronizado = false;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
    FProvinciaObj.Limpiar();
    FPaisObj.Limpiar();
    FPocketDesk = false;
    FIdDispositivo.clear();
}

// Reads only the ALMACEN columns. Stock, limits and location belong to an article's row in
// ARTALMACEN, so they keep whatever values they had.
void TAlmacen::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("almacen_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
    FDireccion = ds.FieldByName("direccion").AsString();
    FPoblacion = ds.FieldByName("poblacion").AsString();
    FCPostal = ds.FieldByName("cpostal").AsString();
    FProvincia = ds.FieldByName("provincia").AsString();
    FPais = ds.FieldByName("pais").AsString();
    FProvinciaObj.SetCodigo(ds.FieldByName("PROVINCIA_").AsInteger());
    // The province holds a country object of its own, separate from FPaisObj, so the same code
    // goes into both to keep them in step.
    FProvinciaObj.GetPais().SetCodigo(ds.FieldByName("PAIS_").AsInteger());
    FPaisObj.SetCodigo(ds.FieldByName("PAIS_").AsInteger());
    FTelefono1 = ds.FieldByName("telefono1").AsString();
    FTelefono2 = ds.FieldByName("telefono2").AsString();
    FFax = ds.FieldByName("fax").AsString();
    FEmail = ds.FieldByName("email").AsString();
    // Only an upper-case "S" turns the flag on; any other text reads as false.
    FPocketDesk = ds.FieldByName("POCKETDESK").AsString() == "S";
    FIdDispositivo = ds.FieldByName("IDDISPOSITIVO").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Looks the warehouse up by the current FCodigo and returns the number of rows found. With 0 the
// fields and state flags stay as they were, so the caller must check the result before using them.
int TAlmacen::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM ALMACEN WHERE almacen_ = :almacen_");
    q.ParamByName("almacen_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Binds the parameters shared by Insertar and Actualizar. Both statements must name every
// parameter set here, so a new column has to be added in three places: the two SQL texts and this
// method.
void TAlmacen::VincularAlmacen(db::Statement& s) {
    s.ParamByName("almacen_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    s.ParamByName("direccion").SetString(FDireccion);
    s.ParamByName("poblacion").SetString(FPoblacion);
    s.ParamByName("cpostal").SetString(FCPostal);
    s.ParamByName("provincia").SetString(FProvinciaObj.GetNombre());
    s.ParamByName("pais").SetString(FPaisObj.GetNombre());
    s.ParamByName("telefono1").SetString(FTelefono1);
    s.ParamByName("telefono2").SetString(FTelefono2);
    s.ParamByName("fax").SetString(FFax);
    s.ParamByName("email").SetString(FEmail);
    CamposBD::EnteroONulo(s.ParamByName("provincia_"), FProvinciaObj.GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("pais_"), FPaisObj.GetCodigo());
    s.ParamByName("POCKETDESK").SetString(CamposBD::SN(FPocketDesk));
    s.ParamByName("IDDISPOSITIVO").SetString(FIdDispositivo);
}

int TAlmacen::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO ALMACEN (almacen_, nombre, direccion, poblacion, cpostal, provincia, pais, telefono1, "
                "telefono2, fax, email, provincia_, pais_, POCKETDESK, IDDISPOSITIVO)");
    s.SQL().Add("VALUES (:almacen_, :nombre, :direccion, :poblacion, :cpostal, :provincia, :pais, :telefono1, "
                ":telefono2, :fax, :email, :provincia_, :pais_, :POCKETDESK, :IDDISPOSITIVO)");
    // Binding comes after the SQL text is complete, because the parameters are looked up by the
    // names in that text.
    VincularAlmacen(s);
    s.ExecQuery();
    // The count is taken before Close, while the statement still holds its result.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The code appears only in the WHERE clause, so this cannot rename a warehouse: after a change of
// FCodigo it addresses the row with the new code, and returns 0 if there is none.
int TAlmacen::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE ALMACEN SET nombre = :nombre, direccion = :direccion, poblacion = :poblacion, "
                "cpostal = :cpostal, provincia = :provincia, pais = :pais, telefono1 = :telefono1, "
                "telefono2 = :telefono2, fax = :fax, email = :email, provincia_ = :provincia_, pais_ = :pais_, "
                "pocketdesk = :POCKETDESK, iddispositivo = :IDDISPOSITIVO");
    s.SQL().Add("WHERE almacen_ = :almacen_");
    VincularAlmacen(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Copies the values and keeps this warehouse's own pointers. Attached articles are copied by
// content, so the two warehouses do not come to share them through this call.
TAlmacen& TAlmacen::Asignar(const TAlmacen& otro) {
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FDireccion = otro.FDireccion;
    FPoblacion = otro.FPoblacion;
    FCPostal = otro.FCPostal;
    FProvincia = otro.FProvincia;
    FPais = otro.FPais;
    FTelefono1 = otro.FTelefono1;
    FTelefono2 = otro.FTelefono2;
    FFax = otro.FFax;
    FEmail = otro.FEmail;
    FStock = otro.FStock;
    FExMin = otro.FExMin;
    FExMax = otro.FExMax;
    FUbicacion = otro.FUbicacion;
    FSincronizado = otro.FSincronizado;
    FProvinciaObj.Asignar(otro.FProvinciaObj);
    FPaisObj.Asignar(otro.FPaisObj);
    FIdDispositivo = otro.FIdDispositivo;
    FPocketDesk = otro.FPocketDesk;
    // Nothing is copied unless both sides have an article, and two warehouses that already share
    // one are skipped.
    if (Articulo && otro.Articulo && Articulo != otro.Articulo) Articulo->Asignar(*otro.Articulo);
    // When both point to the same list, clearing it would destroy the source, hence the
    // comparison. Otherwise the old content is replaced: a list of three, given a source of two
    // entries of which one is null, ends with one article. A source without a list leaves this one
    // empty.
    if (Articulos && Articulos != otro.Articulos) {
        for (auto& articulo : *Articulos) {
            // This has to run before clear, while the articles can still be reached.
            if (articulo) TArticulo::LiberarAdjuntos(*articulo);
        }
        Articulos->clear();
        if (otro.Articulos) {
            for (const auto& origen : *otro.Articulos) {
                if (!origen) continue;
                // CrearConAdjuntos is the counterpart of LiberarAdjuntos above: articles put in
                // this list should be created this way, since that is how they are released.
                auto copia = TArticulo::CrearConAdjuntos();
                copia->Asignar(*origen);
                Articulos->push_back(std::move(copia));
            }
        }
    }
    return *this;
}

// Gives the stock methods a reference they can use without a null check; with no article attached
// it throws, naming the warehouse.
TArticulo& TAlmacen::ArticuloRequerido() const {
    if (!Articulo) throw rtl::Exception("El almacén " + FCodigo + " no tiene artículo asignado");
    return *Articulo;
}

// Binds what the insert and the update of a stock row have in common. The stock itself is left to
// the callers, because the update may have no :stock parameter.
void TAlmacen::VincularStockArticulo(db::Command& c) {
    TArticulo& a = ArticuloRequerido();
    c.ParamByName("articulo_").SetString(a.GetCodigo());
    c.ParamByName("almacen_").SetString(FCodigo);
    CamposBD::TextoONulo(c.ParamByName("subfamilia_"), a.SubFamilia ? a.SubFamilia->GetCodigo() : "");
    // The family is reached only through the subfamily, so an article without a subfamily is
    // stored without a family as well.
    CamposBD::TextoONulo(c.ParamByName("familia_"),
                         a.SubFamilia && a.SubFamilia->Familia ? a.SubFamilia->Familia->GetCodigo() : "");
    // A VAT code of 0 or less means none and is stored as NULL.
    if (a.Iva && a.Iva->GetCodigo() > 0) c.ParamByName("iva_").SetInteger(a.Iva->GetCodigo());
    else c.ParamByName("iva_").SetNull();
    CamposBD::TextoONulo(c.ParamByName("magnitud_"), a.Magnitud ? a.Magnitud->GetCodigo() : "");
    c.ParamByName("exmin").SetFloat(FExMin);
    c.ParamByName("exmax").SetFloat(FExMax);
    c.ParamByName("ubicart").SetString(FUbicacion);
    c.ParamByName("sincronizado").SetString(CamposBD::SN(FSincronizado));
}

// Tells whether the article already has a row in this warehouse, which lets a caller choose
// between InsertarStockArticulo and ActualizarStockArticulo; neither of them checks it.
bool TAlmacen::ExisteStockArticulo(db::Query& q) {
    TArticulo& a = ArticuloRequerido();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM ARTALMACEN WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
    q.ParamByName("almacen_").SetString(FCodigo);
    q.ParamByName("articulo_").SetString(a.GetCodigo());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

int TAlmacen::InsertarStockArticulo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO ARTALMACEN (articulo_, almacen_, subfamilia_, familia_, iva_, stock, exmax, exmin, "
                "magnitud_, ubicart, SINCRONIZADO_ARTALM)");
    s.SQL().Add("VALUES (:articulo_, :almacen_, :subfamilia_, :familia_, :iva_, :stock, :exmax, :exmin, "
                ":magnitud_, :ubicart, :sincronizado)");
    VincularStockArticulo(s);
    s.ParamByName("stock").SetFloat(FStock);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// With conStock false the stored quantity is untouched, so limits, location and classification can
// be saved without overwriting it with the FStock held in memory.
int TAlmacen::ActualizarStockArticulo(db::Statement& s, bool conStock) {
    s.Close();
    s.SQL().Clear();
    std::string sql = "UPDATE ARTALMACEN SET subfamilia_ = :subfamilia_, familia_ = :familia_, iva_ = :iva_, "
                      "exmax = :exmax, exmin = :exmin, ";
    // This condition must match the one that binds :stock below, or the text and its parameters
    // would disagree.
    if (conStock) sql += "stock = :stock, ";
    sql += "magnitud_ = :magnitud_, ubicart = :ubicart, sincronizado_artalm = :sincronizado";
    s.SQL().Add(sql);
    s.SQL().Add("WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_)");
    VincularStockArticulo(s);
    if (conStock) s.ParamByName("stock").SetFloat(FStock);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Subtracts in the database from the stored quantity, not from FStock, which does not change: a
// stored 10 less 3 leaves 7, and a quantity of -2 would raise it to 12. It returns 0 both when
// there is no article that affects stock and when no row matches.
int TAlmacen::DescontarStock(db::Statement& s, double cantidad) {
    if (!Articulo || !Articulo->GetAfectaStock()) return 0;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE ARTALMACEN SET stock = stock - :cantidad, sincronizado_artalm=:sincronizado "
                "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
    s.ParamByName("cantidad").SetFloat(cantidad);
    s.ParamByName("sincronizado").SetString(CamposBD::SN(FSincronizado));
    s.ParamByName("almacen_").SetString(FCodigo);
    s.ParamByName("articulo_").SetString(Articulo->GetCodigo());
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Adds up the movements of one direction, up to and including the given date, for rows marked as
// stocked. The names in columna and es become part of the SQL text, so they must be fixed words
// like those CalcularStockAFecha passes; the other values are bound. A null desglose leaves that
// filter out and sums over all of them.
double TAlmacen::Suma(db::Query& q, const std::string& columna, const std::string& es, const std::string& articulo,
                      rtl::TDateTime fecha, TDesglose* desglose) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT sum(CANTIDAD) AS " + columna);
    q.SQL().Add("FROM VIEW_MOVIMIENTOS_ES");
    q.SQL().Add("WHERE ART=:articulo_ AND ALMACEN_=:almacen_");
    if (desglose) q.SQL().Add("AND DESGLOSE=:desglose_");
    q.SQL().Add("AND ES='" + es + "' AND FECHA<=:fecha AND STOCKADO='S'");
    q.ParamByName("articulo_").SetString(articulo);
    q.ParamByName("almacen_").SetString(FCodigo);
    if (desglose) q.ParamByName("desglose_").SetInteger(desglose->GetDesglose());
    q.ParamByName("fecha").SetDate(fecha);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // The result is read back under the alias given in the SELECT, which is why columna serves in
    // both places.
    double suma = q.IsEmpty() ? 0 : q.FieldByName(columna).AsFloat();
    q.Close();
    return suma;
}

// Entries minus exits: 120 in and 45 out give 75. The result also replaces FStock, so a later
// InsertarStockArticulo, or ActualizarStockArticulo with conStock, would store this figure;
// nothing is written here.
double TAlmacen::CalcularStockAFecha(db::Query& q, const std::string& articulo, rtl::TDateTime fecha,
                                     TDesglose* desglose) {
    double entradas = Suma(q, "ENTRADAS", "E", articulo, fecha, desglose);
    double salidas = Suma(q, "SALIDAS", "S", articulo, fecha, desglose);
    SetStock(entradas - salidas);
    return FStock;
}
