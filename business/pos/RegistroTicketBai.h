#pragma once
// The stored TicketBAI record of a fiscal document (TICKETBAI, key
// TICKETBAI_ID from the generator GEN_TICKETBAI_ID): the document's type,
// series, number and date, the signature value, the QR code's data and
// picture, the TicketBAI identifier and what the sending and the validation
// answered. Records are read and inserted, never changed or deleted.
//
// It is the record that sales and purchase invoices reach through
// TTicketBai; Instalar gives them this kind.
//
// The QR picture is kept as the bytes stored in QR (a PNG or JPEG file), so
// that a record read and written again stores exactly what it read.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/sales/TicketBai.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Picture.h"

class TRegistroTicketBai : public TObjetoGestion, public TTicketBai {
public:
    // Longest text that SIGNATURE_VALUE, QR_DATA and IDTBAI hold.
    static constexpr size_t LongitudTexto = 254;

    TRegistroTicketBai();
    ~TRegistroTicketBai() override;

    // Makes this kind the one that invoices create for their record.
    static void Instalar();

    // Key, series, number, both document dates, the document type, the
    // signature, the QR data, the identifier, the sending state and result
    // cleared and the QR picture dropped; the sending date and the
    // validation result and date stay. The flags are not touched.
    void Limpiar() override;
    // Reads a TICKETBAI row by column name; the flags are not touched.
    void LeerDeDataSet(db::Query& dataset) override;
    // Inserts the document fields, the texts (each cut to 254 characters;
    // the record keeps the whole text, and a cut is reported as a warning
    // because the stored text is no longer the one given), the QR bytes
    // (NULL without a picture) and the current moment as the record date;
    // the record takes the key the database gave the row. New, modified and
    // loaded clear. The rows inserted.
    int Insertar(db::Statement& statement) override;
    // The row of the key; 0 (nothing changed) when there is none.
    int Cargar(db::Query& query) override;
    // Records are never changed or deleted: nothing runs, 0.
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    // The row of the document type, series and number held; 0 when none.
    int CargarPorDocumento(db::Query& query);

    void SetCodigo(int32_t v) override { FCodigo = v; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetTipoDoc(const std::string& v) { FTipoDoc = v; }
    void SetSerie(int32_t v) { FSerie = v; }
    void SetNumero(int32_t v) { FNumero = v; }
    void SetFechaDoc(rtl::TDateTime v) { FFechaDoc = v; }
    void SetSignatureValue(const std::string& v) { FSignatureValue = v; }
    void SetQRData(const std::string& v) { FQRData = v; }
    void SetIdTbai(const std::string& v) { FIdTbai = v; }
    // The QR picture as its file's bytes; empty: no picture.
    void SetQR(const std::string& bytes) { FQR = bytes; }

    rtl::TDateTime GetFechaTicketBai() const { return FFechaTicketBai; }
    const std::string& GetTipoDoc() const { return FTipoDoc; }
    int32_t GetSerie() const { return FSerie; }
    int32_t GetNumero() const { return FNumero; }
    rtl::TDateTime GetFechaDoc() const { return FFechaDoc; }
    const std::string& GetSignatureValue() const { return FSignatureValue; }
    const std::string& GetQRData() const { return FQRData; }
    const std::string& GetIdTbai() const { return FIdTbai; }
    const std::string& GetResultadoEnvio() const { return FResultadoEnvio; }
    const std::string& GetEstadoEnvio() const { return FEstadoEnvio; }
    rtl::TDateTime GetFechaEnvio() const { return FFechaEnvio; }
    const std::string& GetResultadoValidacion() const { return FResultadoValidacion; }
    rtl::TDateTime GetFechaValidacion() const { return FFechaValidacion; }
    const std::string& GetQR() const { return FQR; }
    bool TieneQR() const { return !FQR.empty(); }
    // The QR picture decoded; null without one. A damaged picture raises
    // the picture loader's error.
    std::unique_ptr<rtl::Picture> ImagenQR() const;

    // The first n characters of a UTF-8 text (whole characters).
    static std::string Cortar(const std::string& texto, size_t n);

private:
    int CargarConsulta(db::Query& query);

    int32_t FCodigo = 0;                 // TICKETBAI_ID
    rtl::TDateTime FFechaTicketBai = 0;  // FECHA_TICKETBAI
    std::string FTipoDoc;                // TIPO_DOC
    int32_t FSerie = 0;                  // SERIE_
    int32_t FNumero = 0;                 // NUMERO_
    rtl::TDateTime FFechaDoc = 0;        // FECHA_DOC
    std::string FSignatureValue;         // SIGNATURE_VALUE
    std::string FQR;                     // QR, the picture file's bytes
    std::string FQRData;                 // QR_DATA
    std::string FIdTbai;                 // IDTBAI
    std::string FResultadoEnvio;         // RESULTADO_ENVIO
    std::string FEstadoEnvio;            // ESTADO_ENVIO
    rtl::TDateTime FFechaEnvio = 0;      // FECHA_ENVIO
    std::string FResultadoValidacion;    // RESULTADO_VALIDACION
    rtl::TDateTime FFechaValidacion = 0; // FECHA_VALIDACION
};
