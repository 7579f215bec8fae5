#pragma once
// The sales delivery note (SALIDAALMACEN, TIPO_ 10) and the base of the
// customer order and the quote: loading by key, insertion with numbering
// and advances, update, deletion, the totals computed from the lines, the
// stock movement and serving an order into a note.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/sales/SalidaAlmacen.h"

class TLineaAlmacen;
class TArticulo;
class TAlmacen;
class TDireccionEnvio;
class TFormaEnvio;
class TTipoVenta;
class TPosibleCliente;

// Looks up the customer rebate that applies to a line and what the line
// generates of it: the ERP's rebates (TRapel) unless another look-up is
// installed.
class TConsultaRapel {
public:
    virtual ~TConsultaRapel() = default;
    // The rebate code for the customer, article (or its family or
    // subfamily) and date, 0 when none; `importe` is what the line
    // generates of it.
    virtual int32_t Buscar(db::Query& consulta, const TSalidaAlmacen& documento, const TLineaAlmacen& linea,
                           double& importe) = 0;
    // Installs a look-up (not owned); null restores the ERP's.
    static void Instalar(TConsultaRapel* consulta);
    static TConsultaRapel* Actual();
};

class TAlbaranVenta : public TSalidaAlmacen {
public:
    TAlbaranVenta();
    ~TAlbaranVenta() override;

    // --- storage ---
    int Cargar(db::Query& consulta) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int CargarLineas(db::Query& consulta) override;
    // Validates, numbers (a number of 0 takes the first free one of the
    // series and moves the counter) and inserts the header, its lines and,
    // for a delivery note, its advances. Raises on every failure.
    int Insertar(db::Statement& sentencia) override;
    // Validates and rewrites the header, lines and advances. A delivery note
    // whose stored goods are out (its stored stock mark) first gives back
    // what its stored lines took and then takes what the lines saved now
    // hold; otherwise the stock stays unapplied. Raises on every failure, so
    // that nothing half-written is committed.
    int Actualizar(db::Statement& sentencia) override;
    // Gives back what the stored note's lines took (when its goods are out),
    // lowers the served quantities of the order lines it served, then
    // deletes references, lines, advances and the header; the rows deleted
    // from SALIDAALMACEN.
    int Eliminar(db::Statement& sentencia) override;
    virtual int EliminarReferencias(db::Statement& sentencia);
    bool ExisteCabecera(db::Query& consulta);
    // The next Cargar keeps the customer object as it stands instead of
    // loading the customer again, when the stored header names that same
    // customer (the header's own customer columns are still read over it).
    // Only for a caller whose customer object holds the stored customer as
    // loaded in the load's own transaction, changed by nothing since, with
    // nothing written to its rows since. Good for one Cargar, which clears it.
    void ClienteYaCargado() { FClienteYaCargado = true; }
    // The next Cargar follows this document's own Insertar, in the load's
    // own transaction, of a document numbered from its series' counter: it
    // keeps the series object as it stands when the stored header names
    // that series (the insert moved its counter on that object, and the
    // update holds the row until the commit), and reads the lines' e-invoice
    // rows only when a line inserted had such data (the insert replaced the
    // document's rows with the lines' own); an order keeps the advances its
    // insert stored (its advances and their uses as the insert wrote them).
    // Good for one Cargar, which clears it.
    void RecienInsertado() { FRecienInsertado = true; }
    // The next Validar takes the series object and the customer as the
    // caller has just read them instead of reading their rows again: for a
    // caller that has loaded the series (SerieLeida) or found the customer
    // (ClienteLeido) in the save's own transaction, writing neither since.
    // Each holds while the document still names that series or customer,
    // for one Validar. An order's ClienteLeido is also taken, and cleared,
    // by the next note CopiarCabeceraDePedido makes from it for that
    // customer. An insert that numbers the document from the counter reads
    // the series again all the same: another program may have moved the
    // counter since the caller's read.
    void SerieLeida();
    void ClienteLeido();
    // For an order: its series object holds the stored row as of now in the
    // caller's transaction (loaded in it, its counter moved by the order's
    // insert, nothing else written to the row since; the insert's update
    // holds the row against every other writer until the commit). The next
    // note CopiarCabeceraDePedido makes from the order takes a copy of it
    // instead of reading the row again; that takes, and clears, the mark.
    // SerieAlDia(false) clears it.
    void SerieAlDia(bool alDia = true);
    // Re-reads the stored header (not the lines); the rows found.
    void RecargarCabecera(db::Query& consulta) override { RecargarCabeceraFilas(consulta); }
    virtual int RecargarCabeceraFilas(db::Query& consulta);
    // The orders (kind 9) and quotes (kind 8) this document's lines were
    // made from, as new documents holding only their keys.
    using TSalidaAlmacen::ActualizarDocumentosOrigen;
    int ActualizarDocumentosOrigen(db::Statement& sentencia, std::vector<std::unique_ptr<TAlbaranVenta>>& pedidos);
    int CargarPresupuestosOrigen(db::Statement& sentencia, std::vector<std::unique_ptr<TAlbaranVenta>>& presupuestos);
    // Loads each order of the list and stores its served state.
    using TSalidaAlmacen::ActualizarServido;
    int ActualizarServido(db::Statement& sentencia, std::vector<std::unique_ptr<TAlbaranVenta>>& pedidos);
    // Appends copies of the other note's lines (unserved, unordered, owned
    // by this note) and copies its warehouse, carriage and sale type.
    TAlbaranVenta& Asignar(const TAlbaranVenta& otro);
    // Recomputes the loyalty-points movement; nothing to recompute here.
    int RecalcularPuntos(db::Statement&) { return 0; }
    // Moves the stored note and its lines to the document's current series
    // and number.
    int ActualizarNumeracion(db::Statement& sentencia, int32_t serieAnterior, int32_t numeroAnterior);

    // --- amounts and stock ---
    using TSalidaAlmacen::CalcularTotales;
    virtual void CalcularTotales();
    void CalcularTotales(db::Query&) override { CalcularTotales(); }
    virtual void CalcularDescuentosLinea(TLineaAlmacen& linea);
    // Take the stored lines' goods out of the warehouse (and back). The
    // state belongs to the stored note (its STOCK mark, claimed before
    // anything moves): a note that is not stored, or whose goods are already
    // where they are asked to be, moves nothing and answers 0. What moves is
    // what the stored lines hold, whatever this object holds: a copy read
    // before another copy's save gives back what the stored note took and
    // takes what it holds now.
    int AplicarStock(db::Statement& sentencia) override;
    int RevertirStock(db::Statement& sentencia) override;
    void AplicarRapeles(db::Statement& sentencia) { Rapeles(sentencia, true); }
    void RevertirRapeles(db::Statement& sentencia) { Rapeles(sentencia, false); }
    std::string Titulo() override;

    // --- serving an order ---
    // Prepares this note for the order and serves every pending line
    // (numbers it, links lines, raises the served quantities); inserts
    // nothing of the note itself. 1 when the note took the order.
    virtual int ServirPedido(TSalidaAlmacen* pedido, db::Query& consulta, db::Statement& sentencia,
                             std::vector<std::string>* incidencias = nullptr);

    // Asks the operator which variants a negative line of an article with
    // dynamic properties returns (article, warehouse, prompt, quantity
    // still to place); leaves its choice selected with its quantity. What it
    // writes (new values and variants) goes through the serving's own query,
    // in the serving's transaction. Where no one can answer (the service)
    // none is installed and serving such a line fails.
    using TSelectorDesglose = std::function<void(db::Query& consulta, TArticulo& articulo, const TAlmacen& almacen,
                                                 const std::string& texto, double cantidad)>;
    static void InstalarSelectorDesglose(TSelectorDesglose selector);

    // Serves a quantity of one order line into this note (inserting the
    // note first when it has no lines); the note line itself is stored
    // with the note. 1 when the line was taken.
    virtual int ServirLineaPedido(TLineaAlmacen* lineaPedido, db::Query& consulta, double cantidad);

    double GetMargen() const { return FMargen; }
    double GetPorMargen() const { return FPorMargen; }

    TDireccionEnvio& GetDireccionEnvio() const { return *FDireccionEnvio; }
    TFormaEnvio& GetFormaEnvio() const { return *FFormaEnvio; }
    TTipoVenta& GetTipoVenta() const { return *FTipoVenta; }
    void SetTransportista(const std::string& v) { FTransportista = v; }
    void SetConductor(const std::string& v) { FConductor = v; }
    void SetMatricula(const std::string& v) { FMatricula = v; }
    const std::string& GetTransportista() const { return FTransportista; }
    const std::string& GetConductor() const { return FConductor; }
    const std::string& GetMatricula() const { return FMatricula; }
    void SetRepartidor(const std::string& codigo, const std::string& nombre) {
        FRepartidor = codigo;
        FNomRepartidor = nombre;
    }
    const std::string& GetRepartidor() const { return FRepartidor; }
    const std::string& GetNomRepartidor() const { return FNomRepartidor; }
    void SetSubcuenta(int32_t v) { FSubcuenta = v; }
    int32_t GetSubcuenta() const { return FSubcuenta; }
    void SetNumeroContacto(int32_t v) { FNumeroContacto = v; }
    int32_t GetNumeroContacto() const { return FNumeroContacto; }
    void SetAutorizado(int32_t v) { FAutorizado = v; }
    int32_t GetAutorizado() const { return FAutorizado; }
    void SetCCartAnticipo(const std::string& v) { FCCartAnticipo = v; }
    const std::string& GetCCartAnticipo() const { return FCCartAnticipo; }

    // The prospect an order or quote may carry instead of a customer.
    virtual TPosibleCliente* PosibleCliente() const { return nullptr; }

protected:
    // Inside a Cargar: RecienInsertado was set for it.
    bool CargaTrasInsertar() const { return FRecienInsertado; }
    // The line's quantity in units as the totals count it: boxes times
    // the factor when the unit counts in boxes.
    static double CantidadEfectiva(const TLineaAlmacen& linea);
    // Refuses an advance above the total (both to 2 decimals); a note whose
    // advance reaches its total is paid.
    void ComprobarAnticipo(bool marcarCobrado);
    // The header's kind, number, amounts, invoice, carriage, reference and
    // stock and paid flags, as every header reading takes them.
    void LeerImportesCabecera(db::Query& fila);
    // Remarks, withholding and special-tax totals of a header row.
    void LeerRetencionYTasas(db::Query& fila);
    // Binds TIPO_, SERIE_ and the number parameter of the document's key.
    void VincularDocumento(db::Command& c, const char* numero) const;
    // Deletes the header row; the rows deleted.
    int EliminarCabecera(db::Statement& sentencia);
    // Reads an order's or quote's own columns when its header is reloaded.
    virtual void LeerRecarga(db::Query&) {}
    // Sets the kind and the names and flags of an order or a quote.
    void DefinirClase(int32_t tipo, const char* clase, const char* titulo, const char* mnemonico, bool pedido);
    // Series, payment method, customer (or prospect) and warehouse checks.
    void Validar(db::Query& consulta);
    // The header row as the insert and the update write it.
    void VincularCabecera(db::Statement& s);
    // The stored comment of line `numLin` of this document.
    std::string ComentarioGuardado(db::Query& q, int32_t numLin);
    // The value a header statement's text gives a column (the remarks through
    // Usentencias::TextoLargo).
    std::string ValorColumna(const std::string& columna) const;
    // Moves stock by f = +1 (apply) or -1 (revert) once the stored mark is
    // claimed; 0 when there is nothing to claim. The goods moved are those
    // of the stored lines, read again, unless `lineasGuardadas` says that
    // this object's lines are the stored ones (it has just written them, or
    // it was just loaded, in this transaction).
    int MoverStock(db::Statement& sentencia, int factor, bool lineasGuardadas = false);
    // The goods of this object's lines, moved by f, and their rebates.
    void MoverLineas(db::Statement& sentencia, int factor);
    // Takes the goods of a note whose lines it has just stored in this
    // transaction (serving an order): its own lines, not read again.
    static int AplicarStockRecienGuardado(TAlbaranVenta& nota, db::Statement& sentencia);
    // When the stored note's goods are out, gives them back as its stored
    // lines took them (the stored mark is released); whether they were out.
    bool DevolverStockGuardado(db::Statement& sentencia);
    void Rapeles(db::Statement& sentencia, bool aplicar);
    // Reports a failure of reading the header as the system does.
    virtual const char* PrefijoLectura() const { return "SetDatos - Albarán de Venta: "; }
    int DocumentosOrigen(db::Statement& s, int32_t tipo, std::vector<std::unique_ptr<TAlbaranVenta>>& lista);
    // The note's header from an order's; `completa` adds the payment,
    // packages, financial surcharge and shipping data.
    void CopiarCabeceraDePedido(const TSalidaAlmacen& pedido, db::Query& consulta, db::Statement& sentencia,
                                bool completa);
    void CopiarEnvio(const TAlbaranVenta& pedido);
    // Numbers a new note not numbered yet before serving links its lines.
    void NumerarAntesDeEnlazar(db::Query& q);
    // Writes both reference rows of every line linked to a partner and
    // drops the links.
    void InsertarEnlaces(db::Statement& sentencia);

    double FMargen = 0;
    double FPorMargen = 0;
    std::unique_ptr<TDireccionEnvio> FDireccionEnvio;  // ENVIO_*
    std::unique_ptr<TFormaEnvio> FFormaEnvio;          // FORMAENVIO_
    std::unique_ptr<TTipoVenta> FTipoVenta;            // TIPOVENTA_, DESCTIPOVENTA
    std::string FTransportista;                        // TRANSPORTISTA
    std::string FConductor;                            // CONDUCTOR
    std::string FMatricula;                            // MATRICULA
    std::string FRepartidor;                           // REPARTIDOR
    std::string FNomRepartidor;                        // NOMREPARTIDOR
    int32_t FSubcuenta = 0;                            // SUBCUENTA
    int32_t FNumeroContacto = 0;                       // NUMEROCONT_
    int32_t FAutorizado = 0;                           // AUTORIZADO_
    std::string FCCartAnticipo;                        // CCARTANTICIPO
    // The number a note made from an order took from the series' counter
    // before it was stored (0: none): storing it moves the counter past it,
    // as a note numbered on its insert does.
    int32_t FNumeroDelContador = 0;
    // See ClienteYaCargado and RecienInsertado.
    bool FClienteYaCargado = false;
    bool FRecienInsertado = false;
    // See ClienteLeido (0: none); a note made from the order clears it.
    mutable int32_t FClienteLeido = 0;
    // The series CopiarCabeceraDePedido or the caller (SerieLeida) has just
    // read into this document (0: none): the next Validar takes that read
    // instead of reading the row again, as long as it still names that
    // series.
    int32_t FSerieLeidaAlServir = 0;
    // See SerieAlDia (0: none).
    mutable int32_t FSerieAlDia = 0;
};
