/*
 * Keeps a delivery note and the purchase invoice built from it in step, so that one call stores,
 * loads or deletes both. Saving runs in a fixed order: the note and its stock, then the invoice
 * rebuilt from the note, then the invoice's own rows, and last the invoice's key and total copied
 * into this object. The rebuild flags the invoice as new, so the updating paths clear that flag
 * before they save it.
 */
#include "business/purchases/FacturaDirectaEntrada.h"

#include "business/catalogue/Almacen.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/FacturaEntradaAlmacen.h"
#include "business/purchases/Proveedor.h"
#include "platform/rtl/Exception.h"

TFacturaDirectaEntrada::TFacturaDirectaEntrada()
    : FFactura(std::make_unique<TFacturaEntradaAlmacen>()), FAlbaran(std::make_unique<TAlbaranCompra>()) {
    FNombreClase = "TFacturaDirectaEntrada";
}

TFacturaDirectaEntrada::~TFacturaDirectaEntrada() {
    // The note first: the invoice's copies never point at it.
    FAlbaran.reset();
    FFactura.reset();
}

std::string TFacturaDirectaEntrada::Titulo() { return FFactura->Titulo(); }

// AgregarAlbaran refuses a note marked as invoiced and takes series and supplier from the note
// only while the invoice holds no copies, so the lines and the mark are cleared first.
void TFacturaDirectaEntrada::Reconstruir() {
    FFactura->LimpiarLineas();
    FFactura->SetAnticipoTotal(0);
    FAlbaran->SetFacturado(false);
    FFactura->AgregarAlbaran(FAlbaran.get());
}

// With 7 as the first free number the counter is moved to 8, and the invoice takes the counter
// less one, 7 again; this relies on the series object showing its new counter.
void TFacturaDirectaEntrada::Numerar(db::Statement& s, db::Query& q) {
    const int32_t n = FFactura->SiguienteNumeroLibre(q);
    FFactura->GetSerie().ActualizarSigFacturaCompra(s, n + 1);
    FFactura->SetNumero(FFactura->GetSerie().GetContador("SIGFACTURACOMPRA") - 1);
}

void TFacturaDirectaEntrada::TomarClave() {
    FSerie->SetCodigo(FFactura->GetSerie().GetCodigo());
    FNumero = FFactura->GetNumero();
    FTotal = FFactura->GetTotal();
    SetNuevo(false);
    SetModificado(false);
}

int TFacturaDirectaEntrada::Insertar(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (FAlbaran->GetSerie().Cargar(q) == 0) throw rtl::Exception("¡La serie indicada no existe!");
    if (!FAlbaran->GetProveedor().Existe(q)) throw rtl::Exception("¡El proveedor indicado no existe!");
    if (FAlbaran->GetAlmacen().Cargar(q) == 0) throw rtl::Exception("¡El almacén indicado no existe!");
    FAlbaran->SetFinalizado(false);
    if (FAlbaran->Insertar(s) == 0) return 0;
    FAlbaran->AplicarStock(s);
    Reconstruir();
    // The rebuild copies only the series code; the counters that Numerar reads come from this
    // load.
    FFactura->GetSerie().Cargar(q);
    // A number given by the caller is kept; only 0 asks the series for one.
    if (FFactura->GetNumero() == 0) Numerar(s, q);
    // Set after the rebuild, which puts the current time in the date.
    FFactura->SetFecha(FAlbaran->GetFecha());
    FFactura->SetFDirecta(1);
    FFactura->CalcularTotales();
    const int filas = FFactura->Insertar(s);
    TomarClave();
    return filas;
}

int TFacturaDirectaEntrada::InsertarConConsulta(db::Statement& s, db::Query& q) {
    FAlbaran->Insertar(s);
    FAlbaran->AplicarStock(s);
    Reconstruir();
    FFactura->GetSerie().Cargar(q);
    Numerar(s, q);
    FFactura->SetFecha(FAlbaran->GetFecha());
    FFactura->SetFDirecta(1);
    FFactura->CalcularTotales();
    const int filas = FFactura->Insertar(s);
    TomarClave();
    return filas;
}

int TFacturaDirectaEntrada::GuardarConConsulta(db::Statement& s, db::Query& q) {
    // A new direct invoice has no stored note or invoice yet: saving it is
    // inserting it, once.
    if (GetNuevo() || FFactura->GetNuevo()) return InsertarConConsulta(s, q);
    FAlbaran->Guardar(s);
    FAlbaran->AplicarStock(s);
    Reconstruir();
    FFactura->SetNuevo(false);
    FFactura->SetFDirecta(1);
    FFactura->Guardar(s);
    TomarClave();
    return 1;
}

int TFacturaDirectaEntrada::Actualizar(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    FAlbaran->Guardar(s);
    FAlbaran->AplicarStock(s);
    Reconstruir();
    FFactura->SetNuevo(false);
    FFactura->SetFDirecta(1);
    FFactura->Guardar(s);
    TomarClave();
    return 1;
}

int TFacturaDirectaEntrada::Cargar(db::Query& q) {
    FAlbaran->Cargar(q);
    const int filas = FFactura->Cargar(q);
    TomarClave();
    return filas;
}

void TFacturaDirectaEntrada::CalcularTotales(db::Query&) {
    FAlbaran->CalcularTotales();
    // Working out totals must not turn a stored invoice into a new one, so the flag is kept across
    // the rebuild.
    const bool nueva = FFactura->GetNuevo();
    Reconstruir();
    FFactura->SetNuevo(nueva);
    FFactura->CalcularTotales();
    FTotal = FFactura->GetTotal();
}

int TFacturaDirectaEntrada::Eliminar(db::Statement& s) {
    // The invoice goes first and never deletes the note itself: a refused
    // deletion leaves the note and its stock as they were, and an accepted
    // one gives back what the stored note's lines brought in, once, and
    // deletes the note.
    const int filas = FFactura->EliminarSinAlbaranes(s);
    if (filas == 0) return 0;
    FAlbaran->RevertirStock(s);
    FAlbaran->Eliminar(s);
    TomarClave();
    return filas;
}
