#pragma once
// A purchase direct invoice: a purchase invoice issued together with its
// single delivery note in one step. Inserting it saves the note and brings
// its stock in, builds the invoice from the note, numbers it and saves it
// marked as direct (FDIRECTA 1). It owns both documents; the caller sets
// their keys.
//
// Every operation runs on the caller's statement and commits nothing: the
// caller commits or rolls back the whole.
#include <memory>
#include <string>

#include "business/sales/Documento.h"

class TAlbaranCompra;
class TFacturaEntradaAlmacen;

class TFacturaDirectaEntrada : public TDocumento {
public:
    TFacturaDirectaEntrada();
    ~TFacturaDirectaEntrada() override;

    // Deletes the invoice and then, once, the note with its stock reverted.
    // A refused invoice deletion (paid or remitted due dates) touches
    // nothing and returns 0.
    int Eliminar(db::Statement& sentencia) override;
    // Saves the note and its stock, rebuilds the invoice and updates it.
    int Actualizar(db::Statement& sentencia) override;
    // Checks series, supplier and warehouse (raising before anything is
    // written), inserts the note and its stock, builds, numbers and inserts
    // the invoice.
    int Insertar(db::Statement& sentencia) override;
    // Loads the note and the invoice (both keys set by the caller).
    int Cargar(db::Query& consulta) override;
    void LimpiarLineas() override {}
    void CalcularTotales(db::Query& consulta) override;
    std::string Titulo() override;

    // As Actualizar with the caller's query; a direct invoice that is still
    // new is inserted instead (InsertarConConsulta), never saved twice.
    int GuardarConConsulta(db::Statement& sentencia, db::Query& consulta);
    // Inserts the note and its stock and a new invoice numbered from the
    // series, without the checks.
    int InsertarConConsulta(db::Statement& sentencia, db::Query& consulta);

    TAlbaranCompra& GetAlbaran() const { return *FAlbaran; }
    TFacturaEntradaAlmacen& GetFactura() const { return *FFactura; }

private:
    // The invoice made again from the note alone.
    void Reconstruir();
    // The invoice's number from the series (the counter moves past it).
    void Numerar(db::Statement& s, db::Query& q);
    // Takes the invoice's keys and clears the new and modified flags.
    void TomarClave();

    std::unique_ptr<TFacturaEntradaAlmacen> FFactura;
    std::unique_ptr<TAlbaranCompra> FAlbaran;
};
