/*
 * Writes the stock row of one variant in one warehouse: a full insert, a change of the limits, or
 * a decrement of the stored stock. Each write checks that an owner variant is attached, loads its
 * SQL into the caller's statement, binds the shared three-part key through VincularClave and
 * returns the rows affected.
 */
#include "business/catalogue/Stock.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"

TStock::TStock() : FAlmacen(std::make_unique<TAlmacen>()) {}
TStock::~TStock() = default;

TStock& TStock::Asignar(const TStock& otro) {
    if (&otro == this) return *this;
    FStock = otro.FStock;
    FExMin = otro.FExMin;
    FExMax = otro.FExMax;
    FFechaAlta = otro.FFechaAlta;
    // The data goes into the warehouse this object already owns, so references obtained from
    // GetAlmacen stay valid. The variant below is only pointed to, and both objects then share it.
    FAlmacen->Asignar(*otro.FAlmacen);
    Desglose = otro.Desglose;
    return *this;
}

// Dereferences Desglose without a check, so callers must rule out null first. The SQL must already
// be loaded with these three parameter names.
void TStock::VincularClave(db::Statement& s) {
    s.ParamByName("almacen_").SetString(FAlmacen->GetCodigo());
    s.ParamByName("desglose_").SetInteger(Desglose->GetDesglose());
    s.ParamByName("articulo_").SetString(Desglose->CodigoArticulo());
}

int TStock::Insertar(db::Statement& s) {
    if (!Desglose) return 0;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO DESG_ALMACEN (almacen_, desglose_, articulo_, stock, exmin, exmax, desgfechaalta) "
                "VALUES (:almacen_, :desglose_, :articulo_, :stock, :exmin, :exmax, :desgfechaalta)");
    VincularClave(s);
    s.ParamByName("stock").SetFloat(FStock);
    s.ParamByName("exmin").SetFloat(FExMin);
    s.ParamByName("exmax").SetFloat(FExMax);
    // The substituted moment goes to the database only; FFechaAlta itself stays 0.
    s.ParamByName("desgfechaalta").SetDateTime(FFechaAlta == 0 ? rtl::Now() : FFechaAlta);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TStock::ActualizarMinMax(db::Statement& s) {
    if (!Desglose) return 0;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE DESG_ALMACEN SET exmin=:exmin, exmax=:exmax "
                "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_ AND desglose_ = :desglose_);");
    VincularClave(s);
    s.ParamByName("exmin").SetFloat(FExMin);
    s.ParamByName("exmax").SetFloat(FExMax);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TStock::DescontarStock(db::Statement& s, double cantidad) {
    if (!Desglose) return 0;
    s.Close();
    s.SQL().Clear();
    // The subtraction runs on the stored value, not on FStock, which may be out of date. With 10
    // stored, a quantity of 3 leaves 10 - 3 = 7 and a quantity of -3 leaves 13.
    s.SQL().Add("UPDATE DESG_ALMACEN SET stock = stock - :cantidad "
                "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_ AND desglose_ = :desglose_);");
    VincularClave(s);
    s.ParamByName("cantidad").SetFloat(cantidad);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}
