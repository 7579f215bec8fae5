#pragma once
// What the two point-of-sale documents, the ticket (TICKET) and the
// point-of-sale invoice (FACTURA rows of TIPO_FACTURA 1), share: the owned
// line list (positions may be empty), the payment-method split, the due
// date, the stored TicketBAI record, the reading of the split and the due
// date, and the common tail of their totals.
//
// Series, till and warehouse are those of the till of the document's
// shift. A header read that fails part-way keeps what it read, as the ERP
// does, but says so: the failure is reported, kept in GetErrorLectura, and
// the document's Cargar raises it instead of answering that the document
// was loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/sales/DocumentoVenta.h"
#include "business/sales/LineaVenta.h"

class TRegistroTicketBai;
class TVencimientoTPV;

class TDocumentoTPV : public TDocumentoVenta {
public:
    ~TDocumentoTPV() override;

    // Frees every line and empties the list.
    void LimpiarLineas() override;
    // The line at a position, or null (empty position or outside the list).
    TLineaVenta* GetLinea(int posicion) const;
    // Non-empty positions.
    int GetNumLineas() const;
    // Positions, empty ones included.
    int GetNumPosiciones() const { return static_cast<int>(FLineas.size()); }
    // Appends a line, which the document then owns; it points back to the
    // document and takes its position as its number.
    TLineaVenta& AgregarLinea(std::unique_ptr<TLineaVenta> linea);
    // Inserts a line at a position (later lines move one on).
    TLineaVenta& InsertarLinea(int posicion, std::unique_ptr<TLineaVenta> linea);
    // Takes the whole list out of the document (which is left without
    // lines) and gives it a new one, whose lines then point to it.
    std::vector<std::unique_ptr<TLineaVenta>> TomarLineas();
    void PonerLineas(std::vector<std::unique_ptr<TLineaVenta>> lineas);

    // The split read again from the document's split table, in NUMERO
    // order; the rows read.
    int CargarFormasPago(db::Query& query);
    // The first due date of the document (lowest NUMERO) as the held one;
    // the rows found.
    int CargarVencimiento(db::Query& query);

    // Stores the document in a transaction of its own on the database:
    // header, lines, due date with the customer's balance, payment split,
    // then its stock and its customer's rebates (a stored document's
    // previous goods given back first; a document that is not new but not
    // stored either is refused); committed when every step went through,
    // otherwise rolled back whole, the document left new or changed as it
    // was, and the failure raised.
    void GuardarEnTransaccion(db::Database& database);

    // Every line held into the document's line table; the positions
    // walked (the invoice: nothing without lines).
    virtual int GuardarLineas(db::Statement& statement) = 0;

    // The split held, as rows of the split table numbered from 0; a blank
    // account is stored as NULL. The rows inserted.
    int InsertarFormasPago(db::Statement& statement);
    void EliminarFormasPago(db::Statement& statement);

    // A new held due date for `importe`, dated at the closing date, number
    // 1, for a copy of the document's customer, with the concept "<prefix>
    // <till>/<series>/<number>".
    void CrearVencimiento(double importe);
    // Inserts the held due date (none: 0) and adds its amount to the
    // customer's debit and balance as they are stored now; the rows the
    // due's insert returned.
    int GuardarVencimiento(db::Statement& statement);
    // Deletes the document's due dates with their movements and rows, and
    // takes their debit and credit back out of the customer's stored
    // balances. A due date collected (a movement after the first) or
    // remitted is not deleted: rtl::Exception, nothing changed.
    void EliminarVencimientos(db::Statement& statement);
    // Whether the document has a due date collected or remitted.
    bool TieneVencimientosCobrados(db::Query& query);

    // Takes the goods of every line out of the till's warehouse (the
    // article, its variant, its extras, its composite's components, its
    // menu's dishes with their variants, combined components and extras),
    // then records on each line the customer's rebate it falls under, with
    // the rebate recalculated. RevertirStock puts the goods back and clears
    // the lines' rebate record. The state belongs to the stored document
    // (table, series and number), marked on the transaction that moved it:
    // within one transaction a document applied by any object is not
    // applied again until reverted (and the other way round), which then
    // answers 0; there is no limit on the documents of a transaction, and a
    // rollback of any kind (retaining, or back to a savepoint set before)
    // leaves it unapplied. The goods are those of the stored lines, whatever
    // this object holds (a copy read before another copy's save gives back
    // what the stored document took); a document not stored moves its own.
    int AplicarStock(db::Statement& statement) override;
    int RevertirStock(db::Statement& statement) override;

    // The e-mailed flag ("S"/"N") and the TicketBAI identifier of the stored
    // header; the rows updated (0 for a document not stored).
    using TDocumento::SetEnviadoEmail;
    int SetEnviadoEmail(db::Statement& statement);
    int GuardarIdTicketBai(db::Statement& statement) override;

    int32_t CajaLineas() const override;
    int32_t SerieLineas() const override { return GetSerieCodigo(); }

    int32_t GetSerieCodigo() const;
    int32_t GetCajaCodigo() const;
    TVencimientoTPV* GetVencimiento() const { return FVencimiento.get(); }
    TRegistroTicketBai* GetTicketBai() const { return FTicketBai.get(); }
    // Empty when the last header read went through.
    const std::string& GetErrorLectura() const { return FErrorLectura; }
    const std::string& GetCIDDocumento() const { return FCIDDocumento; }

    int32_t GetNumComanda() const { return FNumComanda; }
    const std::string& GetReferencia() const { return FReferencia; }
    rtl::TDateTime GetHoraImpCuenta() const { return FHoraImpCuenta; }
    const std::string& GetId() const { return FId; }
    double GetContado() const { return FContado; }
    double GetCuenta() const { return FCuenta; }
    double GetTarjeta() const { return FTarjeta; }
    double GetVale() const { return FVale; }
    double GetCambio() const { return FCambio; }
    void SetContado(double v) { FContado = v; }
    void SetCuenta(double v) { FCuenta = v; }
    void SetTarjeta(double v) { FTarjeta = v; }
    // CONTADO; CAMBIO with the remarks: the held values into the stored
    // header, the rows updated.
    int SetContado(db::Statement& statement);
    int SetCambio(db::Statement& statement);
    // The validated flag ("S"/"N") into the stored header (number, till and
    // series); the rows updated.
    int Validar(db::Statement& statement) override;

    std::string Titulo() override { return ""; }
    void Reservado2() override {}

protected:
    TDocumentoTPV();

    // The split table, the number column of the document and the column the
    // due rows name it by.
    virtual const char* TablaFormasPago() const = 0;
    virtual const char* ColumnaNumero() const = 0;
    // "el ticket", "la factura"; Descripcion adds series and number.
    virtual const char* NombreDocumento() const = 0;
    // The date that finds a customer's rebate: the ticket's opening time,
    // the invoice's closing date.
    virtual rtl::TDateTime FechaRapel() const = 0;
    // "TICKET", "FACTURA".
    virtual const char* TablaCabecera() const = 0;
    // An empty document of the same kind, to load the stored copy into.
    virtual std::unique_ptr<TDocumentoTPV> NuevoDelMismoTipo() const = 0;
    // NOMCLI: the name set for the sale, or else the customer's.
    const std::string& NombreClienteGuardado() const;
    // Runs "UPDATE <header> SET <asignaciones> WHERE <number> AND SERIE_"
    // (and CAJA_ when asked) with the values `vincular` binds; the rows
    // updated.
    int ActualizarCabecera(db::Statement& s, const std::string& asignaciones,
                           const std::function<void(db::Statement&)>& vincular, bool conCaja = false);
    // "Vto. Ticket: ", "Vto. Fac TPV: ".
    virtual const char* PrefijoVencimiento() const = 0;
    // Every line held into the table, numbered 0, 1, ... in list order
    // (empty positions skipped); the positions walked.
    int GuardarLineasEn(db::Statement& statement, TTablaLineasTPV tabla);
    std::string Descripcion() const;

    // The global discount of the customer (an invoice with grouped
    // documents skips it), the total, the rounding to cents of total, VAT
    // and surcharge with the base as what is left, and the amount to pay.
    void DescuentoGlobal();
    void TotalYRedondeo(bool conAPagar);
    // TICKETBAI_ID of the row when it has it; with an identifier of 1 or
    // more the record is loaded anew, otherwise the document has none. A
    // record that cannot be read is reported and left out; the identifier
    // stays.
    void LeerTicketBai(db::Query& dataset, db::Query& auxiliar);
    // Header columns both documents read alike, each group in the order it
    // stands in the row (a missing column ends the read where it stood):
    // number, shift and seller; the place; the discount amount to the
    // voucher; the bases, VAT and surcharges by rate; the bonus to the
    // global identifier (optional ones only when the row has them); the
    // loyalty card and the card gateways.
    void LeerInicioCabecera(db::Query& dataset);
    void LeerLocalizador(db::Query& dataset);
    void LeerImportes(db::Query& dataset);
    void LeerDesglose(db::Query& dataset);
    void LeerPie(db::Query& dataset);
    void LeerFidelizacionYPasarelas(db::Query& dataset);
    // The lines, due date and TicketBAI record of the header read.
    void LeerDependientes(db::Query& dataset, db::Query& auxiliar);
    // Binds the header values both documents store alike (place, amounts,
    // bases by rate, change, identifiers and the bill-printed time) to the
    // parameters the statement has; blank identifiers and a bill-printed
    // time without a day go as NULL.
    void VincularComunes(db::Statement& statement);
    // After a new header: its lines, due date and split, and the document
    // marked stored and unchanged. After an updated header: lines and split
    // replaced, due dates replaced by one for the amount charged to the
    // account (none when that is 0).
    void InsertarDependientes(db::Statement& statement);
    void ReemplazarDependientes(db::Statement& statement);
    // Whether the document has a due date collected or remitted, in which
    // case the deletion is refused with a warning under `titulo`.
    bool RechazarEliminar(db::Statement& statement, const char* titulo);
    // Reads the header of the number and series held (SELECT * from the
    // header table) and the split (read whether it is found or not); the
    // rows found. A header that could not be read whole raises
    // rtl::Exception.
    int CargarCabecera(db::Query& query);
    // Whether exactly one header row has this number and series.
    bool ExisteCabecera(db::Query& query);
    // Walks the numbers `sql` lists (ascending, first column) from 1 up to
    // the first one not used, numbers of 0 passed over; also set as the
    // document's number.
    rtl::Variant PrimerNumeroLibreEn(db::Query& query, const std::string& sql);
    // Zeroes base, VAT, surcharge and total and adds up the lines held
    // (each recomputed first when asked); the lines' gross.
    double SumarLineas(bool recalcular);
    // Runs a header read: a failure is kept and reported, never raised.
    void LeerProtegido(const std::function<void()>& lectura);
    // Raises the kept failure of the last header read, if any.
    void ComprobarLectura() const;

    std::vector<std::unique_ptr<TLineaVenta>> FLineas;
    std::unique_ptr<TVencimientoTPV> FVencimiento;
    std::unique_ptr<TRegistroTicketBai> FTicketBai;
    std::string FErrorLectura;
    std::string FCIDDocumento;  // CID
    // The till the lines are stored under instead of the shift's (0: the
    // shift's).
    int32_t FCajaLineas = 0;
    int32_t FNumComanda = 0;            // NUMCOMANDA
    std::string FReferencia;            // REFERENCIA
    rtl::TDateTime FHoraImpCuenta = 0;  // HORAIMPCUENTA
    std::string FId;                    // ID
    std::string FTpvpcCecabank;         // TPVPC_CECABANK
    std::string FTpvpcRedsys;           // TPVPC_REDSYS
    double FPorComiVendedor = 0;        // PORCOMI_VENDEDOR
    double FContado = 0;                // CONTADO
    double FCuenta = 0;                 // CUENTA
    double FTarjeta = 0;                // TARJETA
    double FVale = 0;                   // VALE
    double FCambio = 0;                 // CAMBIO

private:
    // Opens the header row of the number and series held; the rows found.
    int AbrirCabecera(db::Query& q);
    // Applies or reverts once per transaction (the mark); the goods are
    // those of the stored lines, read again, unless `lineasGuardadas` says
    // that this object's lines are the stored ones (it has just written
    // them, or was just loaded, in this transaction).
    int CambiarStock(db::Statement& s, bool aplicar, bool lineasGuardadas);
    void MoverStock(db::Statement& s, double signo);
    void Rapeles(db::Statement& s, bool aplicar);
    // The stock state the transaction holds for the document: "S" applied,
    // "N" reverted, "" neither.
    std::string EstadoStock(db::Statement& s);
    void MarcarStock(db::Statement& s, bool aplicado);
};
