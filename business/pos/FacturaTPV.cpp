#include "business/pos/FacturaTPV.h"

#include <climits>

#include "business/core/Ustringsutils.h"
#include "business/pos/CargaLineasTPV.h"
#include "business/pos/Localizador.h"
#include "business/receivables/Turno.h"
#include "platform/rtl/Exception.h"

namespace {

bool EsS(db::Query& ds, const char* c) { return ds.FieldByName(c).AsString() == "S"; }

const char* const MensajeSinGuardar = "Guardar facturas de punto de venta no está disponible en esta versión";

}  // namespace

TFacturaTPV::TFacturaTPV() { FNombreClase = "TFacturaTPV"; }

TFacturaTPV::~TFacturaTPV() = default;

int TFacturaTPV::Eliminar(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }
int TFacturaTPV::Actualizar(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }
int TFacturaTPV::Insertar(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }
int TFacturaTPV::EliminarLineas(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }

rtl::Variant TFacturaTPV::PrimerNumeroLibre(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT DISTINCT factura_ FROM factura WHERE serie_=:serie_ ORDER BY factura_ ASC;");
    q.ParamByName("serie_").SetInteger(GetSerieCodigo());
    q.Open();
    int32_t candidato = 1;
    q.First();
    while (!q.Eof() && q.Fields(0).AsInteger() == 0) q.Next();
    while (!q.Eof() && q.Fields(0).AsInteger() == candidato && candidato < INT32_MAX) {
        q.Next();
        ++candidato;
    }
    q.Close();
    FNumero = candidato;
    return rtl::Variant(static_cast<int64_t>(candidato));
}

bool TFacturaTPV::Existe(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT * FROM FACTURA WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_");
    q.ParamByName("FACTURA_").SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.Open();
    const int filas = q.RecordCount();
    q.Close();
    return filas == 1;
}

int TFacturaTPV::Cargar(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT * FROM FACTURA WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_");
    q.ParamByName("FACTURA_").SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    CargarFormasPago(q);
    q.Close();
    if (filas > 0) ComprobarLectura();
    return filas;
}

int TFacturaTPV::CargarLineas(db::Query& q) {
    return TCargaLineasTPV(*this, TCargaLineasTPV::TOrigen::Factura).Cargar(q);
}

void TFacturaTPV::LeerDeDataSet(db::Query& ds) {
    db::Query aux(ds.GetDatabase(), ds.GetTransaction());
    LeerProtegido([&] { LeerCabecera(ds, aux); });
}

void TFacturaTPV::LeerCabecera(db::Query& ds, db::Query& aux) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    TCaja& caja = FTurno->GetCaja();
    FNumero = campo("FACTURA_").AsInteger();
    FTurno->SetNumero(campo("TURNO").AsInteger());
    FVendedor.SetVendedor(campo("VENDEDOR_").AsString());
    FVendedor.SetNombre(campo("NOMVENDEDOR").AsString());
    caja.GetAlmacen().SetCodigo(campo("ALMACEN_").AsString());
    caja.SetCodigo(campo("CAJA_").AsInteger());
    caja.GetSerie().SetCodigo(campo("SERIE_").AsInteger());
    FTurno->SetFechaApertura(campo("FECHA_APERTURA").AsDateTime());
    FCliente.SetCodigo(campo("CLIENTE_").AsInteger());
    FCliente.Cargar(aux);
    FLocalizador->SetCodigo(campo("LOCALIZADOR").AsString());
    FLocalizador->SetTipo(campo("TIPOLOCALIZADOR").AsString());
    FLocalizador->SetNComensales(campo("NCOMENSALES").AsInteger());
    FFechaCierre = campo("FECHACIERRE").AsDateTime();
    FNomCliente = campo("NOMCLI").AsString();
    FCliente.SetNombre(FNomCliente);
    FCliente.SetNIF(campo("NIF").AsString());
    FPorDto = campo("PORDTO").AsFloat();
    FCliente.SetDto(FPorDto);
    FImporteDto = campo("IMPORTEDTO").AsFloat();
    FPorComiVendedor = campo("PORCOMI_VENDEDOR").AsFloat();
    FSubtotal = campo("BASE").AsFloat();
    FCuantiaIva = campo("CUANTIAIVA").AsFloat();
    FCuantiaRecargo = campo("CUANTIARECARGO").AsFloat();
    FTotal = campo("IMPORTETOTAL").AsFloat();
    FContado = campo("CONTADO").AsFloat();
    FCuenta = campo("CUENTA").AsFloat();
    FTarjeta = campo("TARJETA").AsFloat();
    FVale = campo("VALE").AsFloat();
    FBase1 = campo("BASE1").AsFloat();
    FBase2 = campo("BASE2").AsFloat();
    FBase3 = campo("BASE3").AsFloat();
    FBaseExenta = campo("BASEEXENTA").AsFloat();
    FImporteIva1 = campo("IMPORTEIVA1").AsFloat();
    FImporteIva2 = campo("IMPORTEIVA2").AsFloat();
    FImporteIva3 = campo("IMPORTEIVA3").AsFloat();
    FRecargo1 = campo("RECARGO1").AsFloat();
    FRecargo2 = campo("RECARGO2").AsFloat();
    FRecargo3 = campo("RECARGO3").AsFloat();
    FCambio = campo("CAMBIO").AsFloat();
    FValidado = EsS(ds, "VALIDADO");
    FBonificacion = campo("BONIFICACION").AsFloat();
    FAPagar = campo("APAGAR").AsFloat();
    FSincronizado = EsS(ds, "SINCRONIZADO");
    FObservaciones = campo("OBSERVACIONES").AsString();
    if (db::Field* f = ds.FindField("NUMCOMANDA")) FNumComanda = f->AsInteger();
    if (db::Field* f = ds.FindField("REFERENCIA")) FReferencia = f->AsString();
    if (db::Field* f = ds.FindField("ID_TERMINAL")) FIdTerminal = f->AsString();
    if (db::Field* f = ds.FindField("HORAIMPCUENTA")) FHoraImpCuenta = f->AsDateTime();
    if (db::Field* f = ds.FindField("ID")) FId = f->AsString();
    if (db::Field* f = ds.FindField("CID")) FCIDDocumento = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_NUMERO_")) FNumTarjetaFidelizacion = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_MOV_PUNTOS")) FMovPuntosFidelizacion = f->AsInteger();
    if (db::Field* f = ds.FindField("TPVPC_CECABANK")) FTpvpcCecabank = f->AsString();
    if (db::Field* f = ds.FindField("TPVPC_REDSYS")) FTpvpcRedsys = f->AsString();
    if (db::Field* f = ds.FindField("ENVIADO_EMAIL")) FEnviadoEmail = f->AsString() == "S";

    LimpiarLineas();
    CargarLineas(aux);
    CargarVencimiento(aux);
    LeerTicketBai(ds, aux);
}

void TFacturaTPV::CalcularTotales(db::Query&) { CalcularTotales(); }

void TFacturaTPV::CalcularTotales() {
    FSubtotal = 0;
    FCuantiaIva = 0;
    FCuantiaRecargo = 0;
    FTotal = 0;
    double bruto = 0;
    for (const auto& l : FLineas) {
        if (!l) continue;
        FSubtotal += l->GetBase();
        FCuantiaIva += l->GetImporteIva();
        FCuantiaRecargo += l->GetImporteRecargo();
        bruto += l->GetImporteTotal();
    }
    if (FAgrupados.empty()) {
        DescuentoGlobal();
    } else {
        FPorDto = 0;
        FImporteDto = FSubtotal = FCuantiaIva = FCuantiaRecargo = 0;
        for (const TDocumentoVenta* d : FAgrupados) {
            FImporteDto += d->GetImporteDto();
            FSubtotal += d->GetSubtotal();
            FCuantiaIva += d->GetCuantiaIva();
            FCuantiaRecargo += d->GetCuantiaRecargo();
        }
    }
    FTotal = FSubtotal + FCuantiaIva + FCuantiaRecargo;
    // Without a gross to compare with, no percentage can be derived: it
    // stays 0 rather than dividing by nothing.
    if (FTotal != 0 && FImporteDto != 0 && FPorDto == 0 && bruto != 0)
        FPorDto = Ustringsutils::Redondear((1 - FTotal / bruto) * 100, 2);
    TotalYRedondeo(true);
}
