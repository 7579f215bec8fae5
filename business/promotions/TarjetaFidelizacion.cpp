#include "business/promotions/TarjetaFidelizacion.h"

#include "business/core/CamposBD.h"
#include "platform/rtl/Exception.h"

TTarjetaFidelizacion::TTarjetaFidelizacion() : FTipoTarjeta(std::make_unique<TTipoTarjetaFidelizacion>()) {
    FCaption = "Tarjeta fidelización";
    FTipo = "TARFID";
    FTabla = "CLIENTE";
    FCamposClave = "TFIDE_NUMERO_";
    FCodigoNumerico = false;
    FLongitudCodigo = 15;
}

TTarjetaFidelizacion::~TTarjetaFidelizacion() = default;

void TTarjetaFidelizacion::Limpiar() {
    FNumero.clear();
    FSaldo = 0;
    FSaldoConsol = 0;
    FFechaConsol = 0;
    FActiva = true;
    FCodigoCliente = 0;
    FTipoTarjeta->Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TTarjetaFidelizacion::LeerFila(db::Query& ds) {
    using namespace CamposBD;
    LeerTexto(ds, "TFIDE_NUMERO_", FNumero);
    LeerEntero(ds, "TFIDE_SALDO", FSaldo);
    LeerEntero(ds, "TFIDE_SALDO_CONSOL", FSaldoConsol);
    LeerFecha(ds, "TFIDE_FECHA_CONSOL", FFechaConsol);
    if (db::Field* f = ds.FindField("TFIDE_ACTIVA")) FActiva = !f->IsNull() && f->AsString() == "S";
    LeerEntero(ds, "CLIENTE_", FCodigoCliente);
    if (db::Field* f = ds.FindField("TFIDE_TIPO_")) {
        int32_t tipo = f->AsInteger();
        FTipoTarjeta->LeerDeDataSet(ds);
        // A card whose type row is missing keeps the type its customer names.
        FTipoTarjeta->SetCodigo(tipo);
    }
}

void TTarjetaFidelizacion::LeerDeDataSet(db::Query& ds) {
    try {
        LeerFila(ds);
    } catch (const rtl::Exception&) {
        return;  // the columns read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

TTarjetaFidelizacion& TTarjetaFidelizacion::Asignar(const TTarjetaFidelizacion& otra) {
    FNumero = otra.FNumero;
    FSaldo = otra.FSaldo;
    FSaldoConsol = otra.FSaldoConsol;
    FFechaConsol = otra.FFechaConsol;
    FActiva = otra.FActiva;
    FCodigoCliente = otra.FCodigoCliente;
    FTipoTarjeta->Asignar(*otra.FTipoTarjeta);
    return *this;
}
