/*
 * Holds one price list line in memory, fills it from a joined row and inserts it into
 * TARIFASVENTA. The chosen variant is not a field of the line: it is the selection inside the
 * article's variant set, which reading sets and inserting reads back. The price list must be
 * assigned before Insertar, which takes the list's code from it. The three state flags are reset
 * by both reading and inserting, but loaded ends up true after a read and false after an insert.
 */
#include "business/catalogue/LineaTarifaVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/TarifaVenta.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

TLineaTarifaVenta::TLineaTarifaVenta()
    : FArticulo(TArticulo::CrearConAdjuntos()),
      FIva(std::make_unique<TIva>()),
      FFamiliaSubFamilia(std::make_unique<TFamilia>()),
      FSubFamilia(std::make_unique<TSubFamilia>()),
      FFamilia(std::make_unique<TFamilia>()) {
    // The subfamily gets a family object of its own, apart from FFamilia. The family a subfamily
    // belongs to and the family the line itself names in FAMILIA_ can then differ without one
    // overwriting the other.
    FSubFamilia->Familia = FFamiliaSubFamilia.get();
}

TLineaTarifaVenta::~TLineaTarifaVenta() {
    // The attached objects are released through the article, so this has to come before the
    // article itself is destroyed. The subfamily's link is a plain pointer into FFamiliaSubFamilia
    // and is cleared while both objects still exist.
    TArticulo::LiberarAdjuntos(*FArticulo);
    FArticulo.reset();
    FSubFamilia->Familia = nullptr;
}

TLineaTarifaVenta& TLineaTarifaVenta::Asignar(const TLineaTarifaVenta& otro) {
    if (&otro == this) return *this;
    FArticulo->Asignar(*otro.FArticulo);
    FFamilia->Asignar(*otro.FFamilia);
    FSubFamilia->Asignar(*otro.FSubFamilia);
    FNumLin = otro.FNumLin;
    FPtv = otro.FPtv;
    FDto = otro.FDto;
    FImpDto = otro.FImpDto;
    FFechaAlta = otro.FFechaAlta;
    FFechaInicial = otro.FFechaInicial;
    FFechaFinal = otro.FFechaFinal;
    FPeriodoActivo = otro.FPeriodoActivo;
    FConcepto = otro.FConcepto;
    FIva->Asignar(*otro.FIva);
    return *this;
}

void TLineaTarifaVenta::LeerDeDataSet(db::Query& ds) {
    // A second query on the same database and transaction loads the variants, so the caller's
    // dataset stays open on its current row and can go on to the next line.
    db::Query q(ds.GetDatabase(), ds.GetTransaction());
    try {
        FNumLin = ds.FieldByName("NUMLIN_").AsInteger();
        FArticulo->SetCodigo(ds.FieldByName("ARTICULO_").AsString());
        FFamilia->SetCodigo(ds.FieldByName("FAMILIA_").AsString());
        FSubFamilia->SetCodigo(ds.FieldByName("SUBFAMILIA_").AsString());
        FPtv = ds.FieldByName("PTV").AsFloat();
        FDto = ds.FieldByName("DTO").AsFloat();
        FImpDto = ds.FieldByName("IMPDTO").AsFloat();
        FFechaAlta = ds.FieldByName("FECHAALTA").AsDateTime();
        FFechaInicial = ds.FieldByName("FECHAINICIAL").AsDateTime();
        FFechaFinal = ds.FieldByName("FECHAFINAL").AsDateTime();
        FPeriodoActivo = ds.FieldByName("PERIODOACTIVO").AsString() == "S";
        FConcepto = ds.FieldByName("CONCEPTO").AsString();
        // A NULL VAT code clears the object, so a line that is read again does not keep the VAT
        // type of its earlier row.
        if (ds.FieldByName("IVA_").IsNull()) FIva->Limpiar();
        else FIva->LeerDeDataSet(ds);

        // If DESGLOSE_ is 7 and the loaded set has no variant 7, the search answers below zero, a
        // bare variant numbered 7 is added and then selected. Insertar later writes 7 again. Zero
        // or a negative number adds nothing.
        int32_t numero = ds.FieldByName("DESGLOSE_").AsInteger();
        TConjuntoDesgloses& desgloses = FArticulo->GetDesgloses();
        desgloses.Cargar(q, false);
        if (numero > 0 && desgloses.BuscarPorNumero(numero) < 0) {
            auto desglose = std::make_unique<TDesglose>();
            desglose->SetDesglose(numero);
            desgloses.Agregar(std::move(desglose));
        }
        desgloses.Seleccionar(numero);
    } catch (...) {
        // The flags are set here as well because the throw skips the lines after the block. Fields
        // assigned before the failure keep their new values, so the line may be a mix of old and
        // new data.
        FCargado = true;
        FNuevo = false;
        FModificado = false;
        throw;
    }
    FCargado = true;
    FNuevo = false;
    FModificado = false;
}

int TLineaTarifaVenta::Insertar(db::Statement& s) {
    if (!FTarifa) throw rtl::Exception("La línea de tarifa no pertenece a ninguna tarifa de venta");
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO TARIFASVENTA");
    s.SQL().Add("(TARIFA_, ARTICULO_, FAMILIA_, SUBFAMILIA_, NUMLIN_, PTV, DTO, IMPDTO, FECHAALTA, FECHAINICIAL, "
                "FECHAFINAL, PERIODOACTIVO, DESGLOSE_, CONCEPTO, IVA_)");
    s.SQL().Add("VALUES");
    s.SQL().Add("(:TARIFA_, :ARTICULO_, :FAMILIA_, :SUBFAMILIA_, :NUMLIN_, :PTV, :DTO, :IMPDTO, :FECHAALTA, "
                ":FECHAINICIAL, :FECHAFINAL, :PERIODOACTIVO, :DESGLOSE_, :CONCEPTO, :IVA_)");
    s.ParamByName("TARIFA_").SetInteger(FTarifa->GetCodigo());
    CamposBD::TextoONulo(s.ParamByName("ARTICULO_"), FArticulo->GetCodigo());
    CamposBD::TextoONulo(s.ParamByName("FAMILIA_"), FFamilia->GetCodigo());
    CamposBD::TextoONulo(s.ParamByName("SUBFAMILIA_"), FSubFamilia->GetCodigo());
    s.ParamByName("NUMLIN_").SetInteger(FNumLin);
    s.ParamByName("PTV").SetFloat(FPtv);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("IMPDTO").SetFloat(FImpDto);
    // A creation date of 0 means none was given, and the current date and time is stored instead.
    // FFechaAlta itself stays 0, so inserting the same line again takes a fresh time.
    if (FFechaAlta != 0) s.ParamByName("FECHAALTA").SetDate(FFechaAlta);
    else s.ParamByName("FECHAALTA").SetDateTime(rtl::Now());
    CamposBD::FechaONulo(s.ParamByName("FECHAINICIAL"), FFechaInicial);
    CamposBD::FechaONulo(s.ParamByName("FECHAFINAL"), FFechaFinal);
    s.ParamByName("PERIODOACTIVO").SetString(CamposBD::SN(FPeriodoActivo));
    s.ParamByName("DESGLOSE_").SetInteger(FArticulo->GetDesgloses().GetNumeroSeleccionado());
    s.ParamByName("CONCEPTO").SetString(FConcepto);
    // Codes of 0 or below stand for no VAT type and are stored as NULL, which LeerDeDataSet turns
    // back into a cleared object.
    if (FIva->GetCodigo() > 0) s.ParamByName("IVA_").SetInteger(FIva->GetCodigo());
    else s.ParamByName("IVA_").SetNull();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Reached only once the insert has gone through; if it throws, the flags keep their earlier
    // values.
    FNuevo = false;
    FCargado = false;
    FModificado = false;
    return filas;
}
