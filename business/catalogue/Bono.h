#pragma once
// A voucher pack (BONO, key BONO_): articles, each with a number of units
// (ARTBONO), that a customer buys once and consumes over a number of days
// of validity. Selling it issues a customer voucher (CLIBONO, numbered by
// an id of its own) with one ARTCLIBONO row per article; each consumption
// adds CONSUMO_ARTCLIBONO rows. One object describes both the voucher pack
// and the one customer voucher being issued or loaded.
#include <cstdint>
#include <string>

#include "business/catalogue/Pack.h"

// The kind of document that issued a customer voucher; it names the
// CLIBONO column that takes the document's number.
enum class TDocumentoBono { Ninguno, Ticket, Factura };

class TBono : public TPack {
public:
    TBono();
    ~TBono() override;

    // The pack's clear, then the voucher defaults for the own article (no
    // family or subfamily, both VAT codes 21, unit "U") and every voucher
    // and customer-voucher field back to its default.
    void Limpiar() override;
    // Each column only when the row has it: code (BBONO_, else BONO_) and
    // name (BNOMBRE, else NOMBRE), validity days (bdiascaducidad, else
    // DIASCADUCIDAD), and the customer voucher's FECHACADUCIDAD, CONSUMIDO,
    // FECHA, DOCVENTA, SERIE_, NUMDOC, DELEGACION and OBSERVACIONES.
    void LeerDeDataSet(db::Query& dataset) override;
    // The own article when ARTICULO lacks it, the BONO row and one ARTBONO
    // row per component; the BONO rows inserted.
    int Insertar(db::Statement& statement) override;
    // The own article, then the header and every component with its full
    // article and units; the rows of the query (0: no such voucher pack).
    int Cargar(db::Query& query) override;
    // The ARTBONO and BONO rows (a later pack of the same code must not
    // find the old articles); the own article's row stays.
    int Eliminar(db::Statement& statement) override;
    // The own article inserted or updated in full (not its stock), the BONO
    // row updated and the ARTBONO rows replaced; the BONO rows updated.
    int Actualizar(db::Statement& statement) override;
    void CargarComponentes(db::Query& query) override;
    void LeerCabeceraDeDataSet(db::Query& dataset) override;

    using TPack::Asignar;
    // The pack part and the validity days; not the customer-voucher fields.
    TBono& Asignar(const TBono& otro);

    // The first free customer-voucher id: from 1 with branch 0 or -1,
    // otherwise within the block of a million ids of the block number
    // (block x 1,000,000 + 1 to block x 1,000,000 + 999,999). It becomes
    // the current id. A full block, or a block number out of range, raises
    // an error: the id is never one already taken.
    int SiguienteIdCliBono(db::Statement& statement, int bloque, int delegacion);
    // Loads the customer voucher of the id (0: the current id): the own
    // article, the voucher's fields, and each article with its units
    // granted (FACTOR) and consumed. The rows read (0: not found).
    int CargarCliBono(db::Query& query, int id);
    // Deletes the customer voucher of the id (0: the current id) with its
    // article and consumption rows, so that a voucher given the freed id
    // later starts empty; then clears the object. The CLIBONO rows deleted.
    int EliminarCliBono(db::Statement& statement, int id);
    // One consumption row per component (its consumed units) for the
    // voucher of the id (0: the current id) and the seller.
    void InsertarConsumo(db::Statement& statement, const std::string& vendedor, int id);
    // Issues the customer voucher under the current id for the customer:
    // the CLIBONO row, with the document's number in the column of its
    // kind, and one ARTCLIBONO row per component. The ARTCLIBONO rows.
    // Raises an error when no document kind is set.
    int InsertarCliBono(db::Statement& statement, int32_t cliente);

    // The CLIBONO column of a document kind ("ticket_", "factura_");
    // raises an error for no kind.
    static std::string ColumnaDocumento(TDocumentoBono documento);

    void SetDiasCaducidad(int32_t v) { FDiasCaducidad = v; }
    void SetIdCliBono(int32_t v) { FIdCliBono = v; }
    void SetFechaCaducidad(rtl::TDateTime v) { FFechaCaducidad = v; }
    void SetCampoDocumento(TDocumentoBono v) { FDocumento = v; }
    void SetSerie(int32_t v) { FSerie = v; }
    void SetNumDocumento(int32_t v) { FNumDocumento = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetDelegacion(int32_t v) { FDelegacion = v; }
    int32_t GetDiasCaducidad() const { return FDiasCaducidad; }
    int32_t GetIdCliBono() const { return FIdCliBono; }
    rtl::TDateTime GetFechaCaducidad() const { return FFechaCaducidad; }
    rtl::TDateTime GetFecha() const { return FFecha; }
    bool GetConsumido() const { return FConsumido; }
    // The document kind set for an issue, or read with a loaded voucher.
    TDocumentoBono GetDocumento() const { return FDocumento; }
    // The loaded document kind as the voucher query words it: "TICKET",
    // "FACTURA" or empty.
    std::string GetDocVenta() const;
    int32_t GetSerie() const { return FSerie; }
    int32_t GetNumDocumento() const { return FNumDocumento; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    int32_t GetDelegacion() const { return FDelegacion; }

private:
    int Guardar(db::Statement& statement, bool actualizar);
    void LimpiarCamposBono();

    int32_t FDiasCaducidad = 0;                        // DIASCADUCIDAD
    int32_t FIdCliBono = 0;                            // IDCLIBONO_, the current id
    rtl::TDateTime FFechaCaducidad = 0;                // FECHACADUCIDAD
    rtl::TDateTime FFecha = 0;                         // FECHA
    bool FConsumido = false;                           // CONSUMIDO
    TDocumentoBono FDocumento = TDocumentoBono::Ninguno;
    int32_t FSerie = 0;                                // SERIE_
    int32_t FNumDocumento = 0;                         // TICKET_ or FACTURA_
    std::string FObservaciones;                        // OBSERVACIONES
    int32_t FDelegacion = 0;                           // DELEGACION
};
