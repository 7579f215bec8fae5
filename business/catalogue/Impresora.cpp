#include "business/catalogue/Impresora.h"

#include <stdexcept>

namespace {
const char* const kFormatos[TImpresora::NumFormatos] = {
    "FMTTICKET",          "FMTTICKETBORRADOR",     "FMTTICKETREGALO",      "FMTRESUMENTICKET",
    "FMTVALE",            "FMTFACTURA",            "FMTMVTOCAJA",          "FMTCOMANDA",
    "FMTCOMANDAENVIOORDEN", "FMTCOMANDACAMBIOLOC", "FMTBONOCLIENTE",       "FMTRESUMENCIERRETURNO",
    "FMTRESUMENCIERRECAJA", "FMTRESUMENIVA",       "FMTCITA"};

size_t IndiceFormato(int indice) {
    if (indice < 0 || indice >= TImpresora::NumFormatos) throw std::out_of_range("formato de impresora fuera de rango");
    return static_cast<size_t>(indice);
}
}  // namespace

TImpresora::TImpresora() {
    FCaption = "Impresora";
    FTipo = "IMPRE";
    FTabla = "IMPRESORA";
    FCamposClave = "CODIMPRE_";
    FTablaEnrutado = "ARTIMPRE";
}

void TImpresora::SetFormato(int indice, const std::string& v) { FFormatos[IndiceFormato(indice)] = v; }
const std::string& TImpresora::GetFormato(int indice) const { return FFormatos[IndiceFormato(indice)]; }

void TImpresora::Limpiar() {
    FImpSistema.clear();
    FSalon = 0;
    TDispositivoSalida::Limpiar();
}

void TImpresora::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("CODIMPRE_").AsString();
    FDescripcion = ds.FieldByName("DESCICOM").AsString();
    FImpSistema = ds.FieldByName("IMPSISTEMA").AsString();
    FPuertoCajon = ds.FieldByName("PUERTOCAJON").AsString();
    for (size_t i = 0; i < NumFormatos; ++i) FFormatos[i] = ds.FieldByName(kFormatos[i]).AsString();
    FCopiasTicket = static_cast<int16_t>(ds.FieldByName("COPIASTICKET").AsInteger());
    FSecuenciaCajon = ds.FieldByName("SECUENCIACAJON").AsString();
    FAbrirCajonCierreTicket = ds.FieldByName("ABRIRCAJONCIERRETICKET").AsInteger() != 0;
    FSecuenciaCortePapel = ds.FieldByName("SECUENCIACORTEPAPEL").AsString();
    FCortarPapelFinTicket = ds.FieldByName("CORTARPAPELFINTICKET").AsInteger() != 0;
    FSalon = ds.FieldByName("SALON_").AsInteger();
    FFmtCecaBank = ds.FieldByName("FMTCECABANK").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TImpresora::BuscarCodigo(db::Query& q, bool porImpSistema) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT codimpre_ FROM IMPRESORA");
    if (porImpSistema) {
        q.SQL().Add("WHERE IMPSISTEMA = :IMPSISTEMA");
        q.ParamByName("IMPSISTEMA").SetString(FImpSistema);
    } else {
        q.SQL().Add("WHERE codimpre_ = :codimpre_");
        q.ParamByName("codimpre_").SetString(FCodigo);
    }
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool encontrada = !q.IsEmpty();
    if (encontrada) {
        q.First();
        FCodigo = q.FieldByName("codimpre_").AsString();
    }
    q.Close();
    return encontrada;
}

TImpresora& TImpresora::Asignar(const TImpresora& otro) {
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FImpSistema = otro.FImpSistema;
    FPuertoCajon = otro.FPuertoCajon;
    for (size_t i = 0; i < NumFormatos; ++i) FFormatos[i] = otro.FFormatos[i];
    FCopiasTicket = otro.FCopiasTicket;
    FSecuenciaCajon = otro.FSecuenciaCajon;
    FAbrirCajonCierreTicket = otro.FAbrirCajonCierreTicket;
    FSecuenciaCortePapel = otro.FSecuenciaCortePapel;
    FCortarPapelFinTicket = otro.FCortarPapelFinTicket;
    FSalon = otro.FSalon;
    FFmtCecaBank = otro.FFmtCecaBank;
    LimpiarArticulos();
    return *this;
}
