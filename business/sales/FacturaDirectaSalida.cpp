#include "business/sales/FacturaDirectaSalida.h"

#include "business/catalogue/Almacen.h"
#include "business/customers/Cliente.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/FacturaSalidaAlmacen.h"
#include "platform/rtl/Exception.h"

TFacturaDirectaSalida::TFacturaDirectaSalida()
    : FFactura(std::make_unique<TFacturaSalidaAlmacen>()), FAlbaran(std::make_unique<TAlbaranVenta>()) {
    FNombreClase = "TFacturaDirectaSalida";
}

TFacturaDirectaSalida::~TFacturaDirectaSalida() {
    // The note first: the invoice's copies never point at it.
    FAlbaran.reset();
    FFactura.reset();
}

std::string TFacturaDirectaSalida::Titulo() { return FFactura->Titulo(); }

void TFacturaDirectaSalida::Reconstruir() {
    FFactura->LimpiarLineas();
    FFactura->SetAnticipoTotal(0);
    FAlbaran->SetFacturado(false);
    FFactura->AgregarAlbaran(FAlbaran.get());
}

void TFacturaDirectaSalida::TomarClave() {
    FSerie->SetCodigo(FFactura->GetSerie().GetCodigo());
    FNumero = FFactura->GetNumero();
    FTotal = FFactura->GetTotal();
    SetNuevo(false);
    SetModificado(false);
}

int TFacturaDirectaSalida::InsertarFactura(db::Statement& s) {
    FFactura->SetFechaCierre(FAlbaran->GetFecha());
    FFactura->SetFDirecta(1);
    FFactura->CalcularTotales();
    FFactura->SetPorDto(FAlbaran->GetPorDto());
    const int filas = FFactura->Insertar(s);
    TomarClave();
    return filas;
}

int TFacturaDirectaSalida::Insertar(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (FAlbaran->GetSerie().Cargar(q) == 0) throw rtl::Exception("¡La serie indicada no existe!");
    if (!FAlbaran->GetCliente().Existe(q)) throw rtl::Exception("¡El cliente indicado no existe!");
    if (FAlbaran->GetAlmacen().Cargar(q) == 0) throw rtl::Exception("¡El almacén indicado no existe!");
    FAlbaran->SetFinalizado(false);
    if (FAlbaran->Insertar(s) == 0) return 0;
    FAlbaran->AplicarStock(s);
    Reconstruir();
    FFactura->SetPorDto(FAlbaran->GetPorDto());
    FFactura->GetSerie().Cargar(q);
    if (FFactura->GetNumero() == 0) {
        const int32_t n = static_cast<int32_t>(FFactura->SiguienteNumeroLibre(q).AsInteger());
        FFactura->GetSerie().ActualizarSigFactura(s, n + 1);
        FFactura->SetNumero(FFactura->GetSerie().GetContador("SIGUIENTEFACTURA") - 1);
    }
    return InsertarFactura(s);
}

int TFacturaDirectaSalida::InsertarConConsulta(db::Statement& s, db::Query&) {
    FAlbaran->Insertar(s);
    FAlbaran->AplicarStock(s);
    Reconstruir();
    return InsertarFactura(s);
}

int TFacturaDirectaSalida::GuardarConConsulta(db::Statement& s, db::Query& q) {
    // A new direct invoice has no stored note or invoice yet: saving it is
    // inserting it, once.
    if (GetNuevo() || FFactura->GetNuevo()) return InsertarConConsulta(s, q);
    return Actualizar(s);
}

int TFacturaDirectaSalida::Actualizar(db::Statement& s) {
    FAlbaran->Guardar(s);
    FAlbaran->AplicarStock(s);
    Reconstruir();
    FFactura->SetNuevo(false);
    FFactura->SetFDirecta(1);
    FFactura->Guardar(s);
    TomarClave();
    return 1;
}

int TFacturaDirectaSalida::Cargar(db::Query& q) {
    FFactura->GetSerie().SetCodigo(FSerie->GetCodigo());
    FFactura->SetNumero(FNumero);
    const int filas = FFactura->Cargar(q);
    // The note is loaded by its own key, so that saving or deleting the
    // direct invoice reaches the stored note; a second note (never made by
    // a direct invoice) only adds its lines.
    for (int i = 0; i < FFactura->GetNumAlbaranes(); ++i) {
        const TSalidaAlmacen& nota = FFactura->GetAlbaran(i);
        if (i == 0) {
            FAlbaran->GetSerie().SetCodigo(nota.GetSerie().GetCodigo());
            FAlbaran->SetNumero(nota.GetNumero());
            FAlbaran->Cargar(q);
        } else if (const auto* otra = dynamic_cast<const TAlbaranVenta*>(&nota)) {
            FAlbaran->Asignar(*otra);
        }
    }
    FFactura->LimpiarLineas();
    FFactura->LimpiarVencimientos();
    TomarClave();
    return filas;
}

void TFacturaDirectaSalida::CalcularTotales(db::Query&) {
    FAlbaran->CalcularTotales();
    const bool nueva = FFactura->GetNuevo();
    Reconstruir();
    FFactura->SetNuevo(nueva);
    FFactura->SetPorDto(FAlbaran->GetPorDto());
    FFactura->CalcularTotales();
    FTotal = FFactura->GetTotal();
}

int TFacturaDirectaSalida::Eliminar(db::Statement& s) {
    // The invoice goes first and never deletes the note itself: a refused
    // deletion leaves the note and its stock as they were, and an accepted
    // one deletes the note, whose deletion gives back exactly what its
    // stored lines took, once.
    FFactura->GetSerie().SetCodigo(FSerie->GetCodigo());
    FFactura->SetNumero(FNumero);
    const int filas = FFactura->EliminarSinAlbaranes(s);
    if (filas == 0) return 0;
    FAlbaran->Eliminar(s);
    TomarClave();
    return filas;
}
