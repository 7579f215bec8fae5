#pragma once
// A sales direct invoice: a sales invoice issued together with its single
// delivery note in one step. Inserting it saves the note and takes its
// stock out, builds the invoice from the note, numbers it and saves it
// marked as direct (FDIRECTA 1). It owns both documents; the caller sets
// their keys.
//
// Every operation runs on the caller's statement and commits nothing: the
// caller commits or rolls back the whole.
#include <memory>
#include <string>

#include "business/sales/Documento.h"

class TAlbaranVenta;
class TFacturaSalidaAlmacen;

class TFacturaDirectaSalida : public TDocumento {
public:
    TFacturaDirectaSalida();
    ~TFacturaDirectaSalida() override;

    // Deletes the invoice and then, once, the note with its stock reverted.
    // A refused invoice deletion (collected or remitted due dates) touches
    // nothing and returns 0.
    int Eliminar(db::Statement& sentencia) override;
    // Saves the note and its stock, rebuilds the invoice and updates it.
    int Actualizar(db::Statement& sentencia) override;
    // Checks series, customer and warehouse (raising before anything is
    // written), inserts the note and its stock, builds, numbers and inserts
    // the invoice.
    int Insertar(db::Statement& sentencia) override;
    // Loads the invoice (its key set by the caller on this object) and its
    // delivery note as stored.
    int Cargar(db::Query& consulta) override;
    void LimpiarLineas() override {}
    void CalcularTotales(db::Query& consulta) override;
    std::string Titulo() override;

    // As Actualizar with the caller's query; a direct invoice that is still
    // new is inserted instead (InsertarConConsulta), never saved twice.
    int GuardarConConsulta(db::Statement& sentencia, db::Query& consulta);
    // Inserts the note and its stock and the invoice as numbered by the
    // caller, without the checks.
    int InsertarConConsulta(db::Statement& sentencia, db::Query& consulta);

    TAlbaranVenta& GetAlbaran() const { return *FAlbaran; }
    TFacturaSalidaAlmacen& GetFactura() const { return *FFactura; }

private:
    // The invoice made again from the note alone.
    void Reconstruir();
    // The note's discount, date and the direct mark on the invoice, its
    // totals, and the insert.
    int InsertarFactura(db::Statement& s);
    // Takes the invoice's keys and total and clears the new and modified
    // flags.
    void TomarClave();

    std::unique_ptr<TFacturaSalidaAlmacen> FFactura;
    std::unique_ptr<TAlbaranVenta> FAlbaran;
};
