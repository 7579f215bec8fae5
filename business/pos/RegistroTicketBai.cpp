/*
 * Writes and reads the TicketBAI record of one document. The setters or LeerDeDataSet fill the
 * fields, Insertar stores them and takes over the key the database returns, and the two loaders
 * each put their own WHERE clause into the query and then share CargarConsulta. The query or
 * statement comes from the caller, so its transaction is the caller's as well. Invoices create
 * records of this kind only once Instalar has registered the factory.
 */
#include "business/pos/RegistroTicketBai.h"

#include <sstream>

#include "business/core/Ucustomgraphutilscpp.h"
#include "platform/rtl/Reporter.h"

namespace {

int32_t Entero(db::Query& ds, const char* columna) { return ds.FieldByName(columna).AsInteger(); }
std::string Texto(db::Query& ds, const char* columna) { return ds.FieldByName(columna).AsString(); }
rtl::TDateTime Fecha(db::Query& ds, const char* columna) { return ds.FieldByName(columna).AsDateTime(); }

}  // namespace

TRegistroTicketBai::TRegistroTicketBai() {
    FTabla = "TICKETBAI";
    FCamposClave = "TICKETBAI_ID";
    FCodigoNumerico = true;
    FCaption = "TicketBai";
    FTipo = "TICKETBAI";
    // During construction the virtual call resolves to this class's own Limpiar, even when a
    // derived object is being built.
    Limpiar();
}

TRegistroTicketBai::~TRegistroTicketBai() = default;

void TRegistroTicketBai::Instalar() {
    TTicketBai::InstalarFabrica([] { return std::make_unique<TRegistroTicketBai>(); });
}

void TRegistroTicketBai::Limpiar() {
    FCodigo = 0;
    FSerie = 0;
    FNumero = 0;
    FFechaTicketBai = 0;
    FFechaDoc = 0;
    FTipoDoc.clear();
    FSignatureValue.clear();
    FQRData.clear();
    FIdTbai.clear();
    FEstadoEnvio.clear();
    FResultadoEnvio.clear();
    FQR.clear();
}

void TRegistroTicketBai::LeerDeDataSet(db::Query& ds) {
    FCodigo = Entero(ds, "TICKETBAI_ID");
    FFechaTicketBai = Fecha(ds, "FECHA_TICKETBAI");
    FTipoDoc = Texto(ds, "TIPO_DOC");
    FSerie = Entero(ds, "SERIE_");
    FNumero = Entero(ds, "NUMERO_");
    FFechaDoc = Fecha(ds, "FECHA_DOC");
    FSignatureValue = Texto(ds, "SIGNATURE_VALUE");
    FQRData = Texto(ds, "QR_DATA");
    FIdTbai = Texto(ds, "IDTBAI");
    FQR = ds.FieldByName("QR").AsString();
    // The sending and validation columns only travel from the row to the object. Insertar does not
    // name them, so a new row gets whatever the table gives by default.
    FFechaEnvio = Fecha(ds, "FECHA_ENVIO");
    FEstadoEnvio = Texto(ds, "ESTADO_ENVIO");
    FResultadoEnvio = Texto(ds, "RESULTADO_ENVIO");
    FFechaValidacion = Fecha(ds, "FECHA_VALIDACION");
    FResultadoValidacion = Texto(ds, "RESULTADO_VALIDACION");
}

// Counts characters by their first byte, since UTF-8 continuation bytes all look like 10xxxxxx.
// With n = 2, "añb" (bytes 61 C3 B1 62) counts "a" and "ñ", meets "b" at index 3 with the quota
// used up and returns the first three bytes, "añ". A text of n characters or fewer comes back
// whole.
std::string TRegistroTicketBai::Cortar(const std::string& texto, size_t n) {
    size_t caracteres = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        // A byte that does not continue a character starts the next one.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {
            if (caracteres == n) return texto.substr(0, i);
            ++caracteres;
        }
    }
    return texto;
}

int TRegistroTicketBai::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // The key is the generator's next value (a trigger of the database that
    // assigns it anyway keeps the two in step); the row's own key comes back.
    s.SQL().Add("INSERT INTO TICKETBAI (TICKETBAI_ID, FECHA_TICKETBAI, TIPO_DOC, SERIE_, NUMERO_, FECHA_DOC, "
                "SIGNATURE_VALUE, QR_DATA, IDTBAI, QR)");
    s.SQL().Add("VALUES (NEXT VALUE FOR GEN_TICKETBAI_ID, :FECHA_TICKETBAI, :TIPO_DOC, :SERIE_, :NUMERO_, :FECHA_DOC, "
                ":SIGNATURE_VALUE, :QR_DATA, :IDTBAI, :QR)");
    s.SQL().Add("RETURNING TICKETBAI_ID");
    s.ParamByName("FECHA_TICKETBAI").SetDateTime(rtl::Now());
    s.ParamByName("TIPO_DOC").SetString(FTipoDoc);
    s.ParamByName("SERIE_").SetInteger(FSerie);
    s.ParamByName("NUMERO_").SetInteger(FNumero);
    s.ParamByName("FECHA_DOC").SetDateTime(FFechaDoc);
    std::string cortados;
    const std::pair<const char*, const std::string*> textos[] = {
        {"SIGNATURE_VALUE", &FSignatureValue}, {"QR_DATA", &FQRData}, {"IDTBAI", &FIdTbai}};
    for (const auto& [columna, valor] : textos) {
        // Cortar can only shorten, so a difference in size is enough to know that this column was
        // cut.
        const std::string guardado = Cortar(*valor, LongitudTexto);
        if (guardado.size() != valor->size()) cortados += std::string(cortados.empty() ? "" : ", ") + columna;
        s.ParamByName(columna).SetString(guardado);
    }
    if (FQR.empty()) s.ParamByName("QR").SetNull();
    else s.ParamByName("QR").SetBlob(FQR);
    s.ExecQuery();
    // The row count and the RETURNING value belong to the execution just made, so both are taken
    // before Close.
    const int filas = static_cast<int>(s.RowsAffected());
    FCodigo = s.FieldByName("TICKETBAI_ID").AsInteger();
    s.Close();
    FNuevo = false;
    FModificado = false;
    FCargado = false;
    // Comes last because the message names the key, which is known only after the insert.
    if (!cortados.empty())
        rtl::CurrentReporter().Warning(
            "TicketBai", "El registro TicketBai " + std::to_string(FCodigo) + " del documento " + FTipoDoc + " " +
                             std::to_string(FSerie) + "/" + std::to_string(FNumero) + " se ha guardado con " +
                             cortados + " cortado a " + std::to_string(LongitudTexto) + " caracteres");
    return filas;
}

// Runs a query that the caller has already given its text and parameters. Only the first row is
// read; without rows the fields keep their values.
int TRegistroTicketBai::CargarConsulta(db::Query& q) {
    if (!q.Prepared()) q.Prepare();
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

int TRegistroTicketBai::Cargar(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT * FROM TICKETBAI WHERE TICKETBAI_ID =:TICKETBAI_ID");
    q.ParamByName("TICKETBAI_ID").SetInteger(FCodigo);
    return CargarConsulta(q);
}

int TRegistroTicketBai::CargarPorDocumento(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT * FROM TICKETBAI WHERE TIPO_DOC = :TIPO_DOC AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_");
    q.ParamByName("TIPO_DOC").SetString(FTipoDoc);
    q.ParamByName("SERIE_").SetInteger(FSerie);
    q.ParamByName("NUMERO_").SetInteger(FNumero);
    return CargarConsulta(q);
}

int TRegistroTicketBai::Eliminar(db::Statement&) { return 0; }

int TRegistroTicketBai::Actualizar(db::Statement&) { return 0; }

std::unique_ptr<rtl::Picture> TRegistroTicketBai::ImagenQR() const {
    if (FQR.empty()) return nullptr;
    // The stream works on a copy of the bytes, so decoding leaves FQR exactly as stored.
    std::istringstream flujo(FQR);
    return Ucustomgraphutilscpp::CargarImagen(flujo);
}
