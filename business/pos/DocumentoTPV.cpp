#include "business/pos/DocumentoTPV.h"

#include "business/core/Ustringsutils.h"
#include "business/pos/RegistroTicketBai.h"
#include "business/receivables/Caja.h"
#include "business/receivables/DocumentoCartera.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

TDocumentoTPV::TDocumentoTPV() { FImportesFP = new TConjuntoImportesFP(); }

TDocumentoTPV::~TDocumentoTPV() {
    LimpiarLineas();
    delete FImportesFP;
    FImportesFP = nullptr;
}

void TDocumentoTPV::LimpiarLineas() { FLineas.clear(); }

TLineaVenta* TDocumentoTPV::GetLinea(int posicion) const {
    if (posicion < 0 || posicion >= static_cast<int>(FLineas.size())) return nullptr;
    return FLineas[static_cast<size_t>(posicion)].get();
}

int TDocumentoTPV::GetNumLineas() const {
    int n = 0;
    for (const auto& l : FLineas)
        if (l) ++n;
    return n;
}

TLineaVenta& TDocumentoTPV::AgregarLinea(std::unique_ptr<TLineaVenta> linea) {
    return InsertarLinea(static_cast<int>(FLineas.size()), std::move(linea));
}

TLineaVenta& TDocumentoTPV::InsertarLinea(int posicion, std::unique_ptr<TLineaVenta> linea) {
    linea->Documento = this;
    linea->SetNumLin(posicion);
    auto it = FLineas.insert(FLineas.begin() + posicion, std::move(linea));
    for (size_t i = static_cast<size_t>(posicion) + 1; i < FLineas.size(); ++i)
        if (FLineas[i]) FLineas[i]->SetNumLin(static_cast<int32_t>(i));
    return **it;
}

std::vector<std::unique_ptr<TLineaVenta>> TDocumentoTPV::TomarLineas() {
    std::vector<std::unique_ptr<TLineaVenta>> lineas;
    lineas.swap(FLineas);
    return lineas;
}

void TDocumentoTPV::PonerLineas(std::vector<std::unique_ptr<TLineaVenta>> lineas) {
    FLineas = std::move(lineas);
    for (size_t i = 0; i < FLineas.size(); ++i)
        if (FLineas[i]) {
            FLineas[i]->Documento = this;
            FLineas[i]->SetNumLin(static_cast<int32_t>(i));
        }
}

int32_t TDocumentoTPV::GetSerieCodigo() const {
    return const_cast<TTurno&>(*FTurno).GetCaja().GetSerie().GetCodigo();
}

int32_t TDocumentoTPV::GetCajaCodigo() const { return const_cast<TTurno&>(*FTurno).GetCaja().GetCodigo(); }

int TDocumentoTPV::CargarFormasPago(db::Query& q) {
    FImportesFP->Limpiar();
    const std::string t = TablaFormasPago();
    const std::string n = ColumnaNumero();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT T.FORMAPAGO_,T.DESCFORMAPAGO AS DESCRIPCION, T.IMPORTE, COALESCE(T.CTACONTABLEFP, "
                "FP.CTACONTABLE) AS CTACONTABLE, FP.*");
    q.SQL().Add("FROM " + t + " T JOIN FORMAPAGO FP ON T.FORMAPAGO_=FP.FORMAPAGO_");
    q.SQL().Add("WHERE T.SERIE_=:SERIE_ AND T." + n + "=:" + n);
    q.SQL().Add("ORDER BY T.NUMERO ASC");
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.ParamByName(n).SetInteger(FNumero);
    q.Open();
    const int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) FImportesFP->AnadirImporte(q, q.FieldByName("IMPORTE").AsFloat());
    q.Close();
    return filas;
}

int TDocumentoTPV::CargarVencimiento(db::Query& q) {
    const std::string n = ColumnaNumero();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON V.VENCIMIENTO_=C.VENCIMIENTO_");
    q.SQL().Add("WHERE c.caja_=:CAJA_ and C.SERIE_=:SERIE_ AND C." + n + "=:" + n);
    q.SQL().Add("ORDER BY NUMERO ASC");
    q.ParamByName("CAJA_").SetInteger(GetCajaCodigo());
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.ParamByName(n).SetInteger(FNumero);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        auto vto = std::make_unique<TVencimientoTPV>();
        vto->LeerDeDataSet(q);
        vto->GetCliente().SetCodigo(q.FieldByName("CLIENTE_").AsInteger());
        auto carrier = std::make_unique<TDocumentoCartera>(
            std::string(ColumnaNumero()) == "TICKET_" ? TClaseDocumento::Ticket : TClaseDocumento::FacturaTPV);
        carrier->Serie = GetSerieCodigo();
        carrier->Numero = FNumero;
        carrier->Fecha = FFechaCierre;
        carrier->FechaApertura = FTurno->GetFechaApertura();
        vto->AdoptarDocumento(std::move(carrier));
        FVencimiento = std::move(vto);
    }
    q.Close();
    return filas;
}

void TDocumentoTPV::DescuentoGlobal() {
    const double dto = FCliente.GetDto();
    if (dto == 0) {
        FPorDto = 0;
        FImporteDto = 0;
        return;
    }
    FPorDto = dto;
    FImporteDto = FSubtotal * dto / 100;
    FSubtotal -= FSubtotal * dto / 100;
    FCuantiaIva -= FCuantiaIva * dto / 100;
    FCuantiaRecargo -= FCuantiaRecargo * dto / 100;
}

void TDocumentoTPV::TotalYRedondeo(bool conAPagar) {
    FTotal = FSubtotal + FCuantiaIva + FCuantiaRecargo;
    FTotal = Ustringsutils::Redondear(FTotal, 2);
    FCuantiaIva = Ustringsutils::Redondear(FCuantiaIva, 2);
    FCuantiaRecargo = Ustringsutils::Redondear(FCuantiaRecargo, 2);
    FSubtotal = FTotal - (FCuantiaIva + FCuantiaRecargo);
    if (conAPagar) FAPagar = FTotal - FBonificacion;
}

void TDocumentoTPV::LeerTicketBai(db::Query& ds, db::Query& aux) {
    if (db::Field* f = ds.FindField("TICKETBAI_ID")) FIdTicketBai = f->AsInteger();
    FTicketBai.reset();
    if (FIdTicketBai < 1) return;
    try {
        auto registro = std::make_unique<TRegistroTicketBai>();
        registro->SetCodigo(FIdTicketBai);
        registro->Cargar(aux);
        FTicketBai = std::move(registro);
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Warning("TicketBai", "No se ha podido leer el registro TicketBai " +
                                                        std::to_string(FIdTicketBai) + " de " + Descripcion() +
                                                        ": " + e.what());
    }
}

void TDocumentoTPV::LeerProtegido(const std::function<void()>& lectura) {
    FErrorLectura.clear();
    try {
        lectura();
    } catch (const std::exception& e) {
        FErrorLectura = e.what();
        rtl::CurrentReporter().Error("Error", "No se ha podido leer " + Descripcion(), e.what());
    }
}

void TDocumentoTPV::ComprobarLectura() const {
    if (!FErrorLectura.empty())
        throw rtl::Exception("No se ha podido leer " + Descripcion() + ": " + FErrorLectura);
}

std::string TDocumentoTPV::Descripcion() const {
    return std::string(NombreDocumento()) + " " + std::to_string(GetSerieCodigo()) + "/" + std::to_string(FNumero);
}
