#pragma once
// The invoice issued at the point of sale: a FACTURA row (TIPO_FACTURA 1,
// keyed by series and number) with its lines (LINEAFACTURA), its
// payment-method split (FACTURA_FP), its due date and its TicketBAI record.
// An invoice may sum a list of grouped sales documents instead of its own
// lines; it does not own them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/pos/DocumentoTPV.h"

class TFacturaTPV : public TDocumentoTPV {
public:
    TFacturaTPV();
    ~TFacturaTPV() override;

    // As the ticket's, with the invoice's columns (TIPO_FACTURA 1) and its
    // tables; the update also writes the till and leaves the bill-printed
    // time alone. An invoice with a due date collected or remitted is
    // refused deletion with a warning (0, nothing deleted).
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    int Insertar(db::Statement& statement) override;
    int EliminarLineas(db::Statement& statement) override;
    // Every line into LINEAFACTURA; nothing without lines.
    int GuardarLineas(db::Statement& statement) override;

    // Reads the invoice of the number and series held (its lines replaced)
    // and its split (read whether it is found or not); the rows found. The
    // lines held stay when it is not found. A header that could not be read
    // whole raises rtl::Exception.
    int Cargar(db::Query& query) override;
    // As the ticket's, with the invoice's columns.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    int CargarLineas(db::Query& query) override;

    // The first number from 1 that no invoice of the series uses, whatever
    // its kind; also set as the invoice's number.
    rtl::Variant PrimerNumeroLibre(db::Query& query);

    // Sums the lines as they are (or the grouped documents' amounts when it
    // has any), then the global discount, the total rounded to cents and
    // the amount to pay. With grouped documents the discount percentage is
    // derived from the total against the lines' gross, when that is not 0.
    void CalcularTotales(db::Query& query) override;
    void CalcularTotales();

    // Grouped documents: borrowed, never freed.
    void AgruparDocumento(TDocumentoVenta* documento) { FAgrupados.push_back(documento); }
    const std::vector<TDocumentoVenta*>& GetAgrupados() const { return FAgrupados; }


protected:
    const char* TablaFormasPago() const override { return "FACTURA_FP"; }
    const char* TablaCabecera() const override { return "FACTURA"; }
    std::unique_ptr<TDocumentoTPV> NuevoDelMismoTipo() const override { return std::make_unique<TFacturaTPV>(); }
    const char* ColumnaNumero() const override { return "FACTURA_"; }
    const char* NombreDocumento() const override { return "la factura"; }
    const char* PrefijoVencimiento() const override { return "Vto. Fac TPV: "; }
    rtl::TDateTime FechaRapel() const override { return FFechaCierre; }

private:
    void LeerCabecera(db::Query& ds, db::Query& aux);
    void VincularCabecera(db::Statement& s);

    std::vector<TDocumentoVenta*> FAgrupados;
};
