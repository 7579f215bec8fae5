/*
 * Moves a loyalty rule between a query row, memory and an INSERT. Leer and Escribir do the work;
 * LeerDeDataSet and Insertar wrap them to report a failure and pass it on. A scope column that is
 * null in the row adds no object, and an empty pointer is written back as NULL. The operations by
 * key do nothing here, so a rule is stored by setting its card type and then calling Insertar.
 */
#include "business/promotions/DetalleTjtaFidelizacion.h"

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Marca.h"
#include "business/catalogue/SubFamilia.h"
#include "business/promotions/TipoTarjetaFidelizacion.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

TDetalleTjtaFidelizacion::TDetalleTjtaFidelizacion() = default;
// Defaulted here and not in the header, which only forward declares TArticulo, TSubFamilia and
// TMarca: destroying a unique_ptr needs the complete type.
TDetalleTjtaFidelizacion::~TDetalleTjtaFidelizacion() = default;

void TDetalleTjtaFidelizacion::Limpiar() {}
int TDetalleTjtaFidelizacion::Cargar(db::Query&) { return 0; }
int TDetalleTjtaFidelizacion::Eliminar(db::Statement&) { return 0; }
int TDetalleTjtaFidelizacion::Actualizar(db::Statement&) { return 0; }
rtl::Variant TDetalleTjtaFidelizacion::GetClave() { return {}; }
void TDetalleTjtaFidelizacion::SetClave(const rtl::Variant&) {}
std::string TDetalleTjtaFidelizacion::TextoDescripcion() { return ""; }

void TDetalleTjtaFidelizacion::SetArticulo(std::unique_ptr<TArticulo> articulo) { FArticulo = std::move(articulo); }
void TDetalleTjtaFidelizacion::SetSubFamilia(std::unique_ptr<TSubFamilia> subfamilia) {
    FSubFamilia = std::move(subfamilia);
}
void TDetalleTjtaFidelizacion::SetMarca(std::unique_ptr<TMarca> marca) { FMarca = std::move(marca); }

void TDetalleTjtaFidelizacion::Leer(db::Query& ds) {
    // A null code leaves the pointer as it was, so a rule read into a fresh object ends with none
    // for that scope.
    if (!ds.FieldByName("FIDE_TT_ARTICULO_").IsNull()) {
        // Filled as a local and moved in last: an exception while reading the name cannot leave a
        // half-filled article in the rule.
        auto articulo = std::make_unique<TArticulo>();
        articulo->SetCodigo(ds.FieldByName("FIDE_TT_ARTICULO_").AsString());
        articulo->SetNombre(ds.FieldByName("NOMBRE_ART").AsString());
        FArticulo = std::move(articulo);
    }
    if (!ds.FieldByName("FIDE_TT_SUBFAMILIA_").IsNull()) {
        auto subfamilia = std::make_unique<TSubFamilia>();
        subfamilia->SetCodigo(ds.FieldByName("FIDE_TT_SUBFAMILIA_").AsString());
        subfamilia->SetNombre(ds.FieldByName("NOMBRE_SUBF").AsString());
        FSubFamilia = std::move(subfamilia);
    }
    if (!ds.FieldByName("FIDE_TT_MARCA_").IsNull()) {
        auto marca = std::make_unique<TMarca>();
        marca->SetCodigo(ds.FieldByName("FIDE_TT_MARCA_").AsString());
        marca->SetMarca(ds.FieldByName("NOMBRE_MARCA").AsString());
        FMarca = std::move(marca);
    }
    FPuntosAcumulados = ds.FieldByName("FIDE_TT_PTOS_ACUM").AsInteger();
    FImporteAcumulado = ds.FieldByName("FIDE_TT_IMP_ACUM").AsFloat();
    FFechaInicio = ds.FieldByName("FIDE_TT_INICIO").AsDateTime();
    FFechaFin = ds.FieldByName("FIDE_TT_FIN").AsDateTime();
}

void TDetalleTjtaFidelizacion::LeerDeDataSet(db::Query& ds) {
    try {
        Leer(ds);
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("", e.what(), e.what());
        // A bare throw passes on the same exception object, so the caller can still catch its real
        // type.
        throw;
    }
}

namespace {
// Looks at the whole days alone: 0.75, a time without a day, is stored as NULL, while 45000.75 is
// stored as a date.
void FechaODiaNulo(db::Param& p, rtl::TDateTime fecha) {
    if (std::trunc(fecha) == 0) p.SetNull();
    else p.SetDate(fecha);
}
}  // namespace

int TDetalleTjtaFidelizacion::Escribir(db::Statement& s) {
    // Tested before the statement is touched, because the card type's code is read through this
    // pointer below.
    if (!FTipoTarjeta) throw rtl::Exception("La regla de fidelización no tiene tipo de tarjeta");
    s.Close();
    // The caller may have used the statement for other SQL; Add appends, so old text would run
    // together with this INSERT.
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_SUBFAMILIA_, "
                "FIDE_TT_MARCA_, FIDE_TT_INICIO, FIDE_TT_FIN, FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) ");
    s.SQL().Add("VALUES (:FIDE_TT_TIPO_, :FIDE_TT_ARTICULO_, :FIDE_TT_SUBFAMILIA_, :FIDE_TT_MARCA_, :FIDE_TT_INICIO, "
                ":FIDE_TT_FIN, :FIDE_TT_PTOS_ACUM, :FIDE_TT_IMP_ACUM)");
    s.ParamByName("FIDE_TT_TIPO_").SetInteger(FTipoTarjeta->GetCodigo());
    if (FArticulo) s.ParamByName("FIDE_TT_ARTICULO_").SetString(FArticulo->GetCodigo());
    else s.ParamByName("FIDE_TT_ARTICULO_").SetNull();
    if (FSubFamilia) s.ParamByName("FIDE_TT_SUBFAMILIA_").SetString(FSubFamilia->GetCodigo());
    else s.ParamByName("FIDE_TT_SUBFAMILIA_").SetNull();
    if (FMarca) s.ParamByName("FIDE_TT_MARCA_").SetString(FMarca->GetCodigo());
    else s.ParamByName("FIDE_TT_MARCA_").SetNull();
    FechaODiaNulo(s.ParamByName("FIDE_TT_INICIO"), FFechaInicio);
    FechaODiaNulo(s.ParamByName("FIDE_TT_FIN"), FFechaFin);
    s.ParamByName("FIDE_TT_PTOS_ACUM").SetInteger(FPuntosAcumulados);
    s.ParamByName("FIDE_TT_IMP_ACUM").SetFloat(FImporteAcumulado);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // Read before the text is cleared and the statement closed, while the count still belongs to
    // this INSERT.
    int filas = static_cast<int>(s.RowsAffected());
    s.SQL().Clear();
    s.Close();
    return filas;
}

int TDetalleTjtaFidelizacion::Insertar(db::Statement& s) {
    try {
        return Escribir(s);
    } catch (const std::exception& e) {
        // An exception leaves Escribir before its own Close, and the statement goes back to the
        // caller.
        s.Close();
        rtl::CurrentReporter().Error("", e.what(), e.what());
        throw;
    }
}

TDetalleTjtaFidelizacion& TDetalleTjtaFidelizacion::Asignar(const TDetalleTjtaFidelizacion& otro) {
    // Emptied first, so a scope that otro lacks ends as none here too. otro must be a different
    // object, since the resets run before it is read.
    FArticulo.reset();
    FSubFamilia.reset();
    FMarca.reset();
    if (otro.FArticulo) {
        // A new object is made for the copy because each rule owns its article; sharing the
        // pointer would tie the two lifetimes together.
        FArticulo = std::make_unique<TArticulo>();
        FArticulo->Asignar(*otro.FArticulo);
    }
    if (otro.FMarca) {
        FMarca = std::make_unique<TMarca>();
        FMarca->Asignar(*otro.FMarca);
    }
    if (otro.FSubFamilia) {
        FSubFamilia = std::make_unique<TSubFamilia>();
        FSubFamilia->Asignar(*otro.FSubFamilia);
    }
    FFechaInicio = otro.FFechaInicio;
    FFechaFin = otro.FFechaFin;
    FPuntosAcumulados = otro.FPuntosAcumulados;
    FImporteAcumulado = otro.FImporteAcumulado;
    return *this;
}
