#pragma once
// The due date of a point-of-sale invoice or ticket (kind "T",
// VENCIMIENTOTPV). Its source document is the point-of-sale invoice or the
// ticket, identified by till, till series and number.
#include <memory>

#include "business/customers/Cliente.h"
#include "business/receivables/Vencimiento.h"

class TVencimientoTPV : public TVencimiento {
public:
    TVencimientoTPV();
    ~TVencimientoTPV() override;

    // Reads only id, date, instalment number, concept, amount and CID; the
    // other columns are not written back by an update.
    void LeerDeDataSet(db::Query& dataset) override;
    // Refuses (rtl::Exception) a due date that names neither a point-of-sale
    // invoice nor a ticket, before anything is written.
    int Insertar(db::Statement& statement) override;
    // Through VIEW_VENCIMIENTOS with the closing date of its invoice or
    // ticket; builds the document (owned) and fills the customer.
    int Cargar(db::Query& query) override;
    // First free instalment number of the point-of-sale invoice (of the
    // ticket when it has no invoice).
    int32_t SiguienteNumero(db::Query& query) override;
    std::unique_ptr<TMovimientoCartera> CrearMovimiento() const override;
    char GetTipo() const override { return 'T'; }
    char GetPagado() const override { return FCobrado; }
    void MarcarPagado(db::Statement& statement) override;

    int ActualizarCobrado(db::Statement& statement);
    // A copy of the source's fields, documents and customer; salesperson and
    // paid flag are not copied.
    TVencimientoTPV& Asignar(const TVencimientoTPV& origen);

    void SetCobrado(char v) { FCobrado = v; }
    TCliente& GetCliente() { return *FCliente; }

protected:
    int InsertarTipo(db::Statement& statement) override;
    // No side: the pending amount is the whole amount.
    std::string Lado() const override { return ""; }

private:
    char FCobrado = 'N';  // COBRADO
    std::unique_ptr<TCliente> FCliente;
};
