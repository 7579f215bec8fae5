#pragma once
// The purchase delivery note (ENTRADAALMACEN, TIPO_ 10): goods received from
// a supplier into a warehouse. Loading with its header and lines, saving
// with its numbering, lines and advances, the totals, the stock movement
// and serving purchase orders into it. The purchase order and quote load and
// save the same way.
//
// Saving raises every failure (after reporting it), so that the caller
// rolls the whole save back: nothing half-written is ever committed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/purchases/EntradaAlmacen.h"

class TFormaEnvio;
class TPosibleProveedor;

class TAlbaranCompra : public TEntradaAlmacen {
public:
    TAlbaranCompra();
    ~TAlbaranCompra() override;

    // A new purchase order (TPedidoCompra, kind 9) or quote
    // (TPropuestaCompra, kind 8).
    static std::unique_ptr<TAlbaranCompra> CrearPedido();
    static std::unique_ptr<TAlbaranCompra> CrearPropuesta();

    // Asks the operator for a supplier code (title, prompt, the code, which
    // it may change); false when the operator cancels. Where no one can
    // answer (the service) none is installed, and a prospect whose code is
    // taken is not turned into a supplier.
    using TPedirCodigo = std::function<bool(const std::string& titulo, const std::string& texto, std::string& codigo)>;
    static void InstalarPeticionCodigo(TPedirCodigo peticion);

    // --- loading ---
    // Header and lines of the key set; the header rows found (0 or 1).
    int Cargar(db::Query& consulta) override;
    // The header from a row of ENTRADAALMACEN with the joined payment,
    // shipping and Intrastat rows. A failure is reported and raised again.
    void LeerDeDataSet(db::Query& dataset) override;
    // Replaces the lines from the stored ones; the rows read.
    virtual int CargarLineas(db::Query& consulta);
    // Re-reads the stored header without loading its objects; rows found.
    int RecargarCabecera(db::Query& consulta) override;
    bool ExisteCabecera(db::Query& consulta);
    // The purchase orders (kind 9) this note's lines were served from, as new
    // documents holding only their keys; the caller owns them.
    int ActualizarDocumentosOrigen(db::Statement& sentencia, std::vector<std::unique_ptr<TAlbaranCompra>>& pedidos);
    // The same for the purchase quotes (kind 8) the lines came from.
    int CargarPropuestasOrigen(db::Statement& sentencia, std::vector<std::unique_ptr<TAlbaranCompra>>& propuestas);

    // --- saving ---
    void CalcularTotales(db::Query&) override { CalcularTotales(); }
    // Every line's amounts and the document totals, under an upward
    // rounding direction that is put back afterwards.
    virtual void CalcularTotales();
    int Insertar(db::Statement& sentencia) override { return InsertarDocumento(sentencia, true); }
    // Checks, numbers (number 0: the series' first free one, and the counter
    // moves), inserts the header, its lines and (notes) its advances.
    virtual int InsertarDocumento(db::Statement& sentencia, bool comprobarProveedor);
    // Checks and rewrites the header, its advances (notes) and its lines.
    // While the stored stock mark is set, the stored lines' goods are given
    // back and the new lines' applied in the same transaction, so that the
    // stock follows what is stored whatever copy is saved; otherwise the
    // object takes the stored mark's clear state.
    int Actualizar(db::Statement& sentencia) override;
    // Moves the stored document and its lines from an old series and number
    // to the current ones; the header rows updated.
    virtual int ActualizarNumeracion(db::Statement& sentencia, int32_t serieAnterior, int32_t numeroAnterior);
    // The four cascaded discount amounts of one line.
    virtual void CalcularDescuentosLinea(TLineaAlmacen& linea);

    // --- deleting ---
    // References in both directions, Intrastat rows and lines.
    virtual int EliminarReferencias(db::Statement& sentencia);
    // References, lines, advances and header; the header rows deleted. The
    // stock movement is the caller's to revert first.
    int Eliminar(db::Statement& sentencia) override;

    // --- stock and serving ---
    // Adds the received quantities to the articles' and variants' stock,
    // once: the stored flag is claimed first, so a note whose stock another
    // object already applied moves nothing. What moves is what the stored
    // lines hold, whatever this object holds: a copy read before another
    // copy's save gives back what the stored note brought in and brings in
    // what it holds now.
    int AplicarStock(db::Statement& sentencia) override;
    int RevertirStock(db::Statement& sentencia) override;
    int GuardarEstadoStock(db::Statement& sentencia);
    // Serves the pending lines of a loaded purchase order into this note;
    // 1 when served, 0 when not (nothing pending, other series or
    // supplier).
    virtual int ServirPedido(TEntradaAlmacen* pedido, db::Query& consulta, db::Statement& sentencia);
    // Loads each listed order and stores its served state; rows of the last
    // update.
    int ActualizarServido(db::Statement& sentencia, std::vector<std::unique_ptr<TAlbaranCompra>>& pedidos);

    // The kind stays what the class gives.
    void SetTipo(int32_t) override {}
    std::string Titulo() override;

    // The prospect an order or quote may carry instead of a supplier.
    virtual TPosibleProveedor* PosibleProveedor() const { return nullptr; }

    TFormaEnvio& GetFormaEnvio() const { return *FFormaEnvio; }

protected:
    explicit TAlbaranCompra(int32_t tipo);
    // "Albarán de Compra", "Pedido de Compra", "Presupuesto de Compra".
    std::string NombreTipo() const;
    // "el albarán de compra 1/8": the document as a message names it.
    std::string NombreDocumento() const;
    void Comprobar(db::Query& consulta, bool comprobarProveedor);
    void VincularCabecera(db::Statement& sentencia);
    void VincularClave(db::Command& c, const char* numero) const;
    // Reports a save failure the way the kind does.
    void InformarFallo(const char* operacion, const std::exception& e) const;
    // Claims the stored flag, then moves the goods of the stored lines, read
    // again, unless `lineasGuardadas` says that this object's lines are the
    // stored ones (it has just written them, or was just loaded, in this
    // transaction); 0 when there is nothing to claim.
    int MoverStock(db::Statement& sentencia, bool aplicar, bool lineasGuardadas = false);
    // The goods of this object's lines, into stock or back out.
    void MoverLineas(db::Statement& sentencia, bool aplicar);
    int DocumentosOrigen(db::Statement& s, int32_t tipo, std::vector<std::unique_ptr<TAlbaranCompra>>& lista);
    // The order's prospect as this note's supplier: the supplier it already
    // became, or a new one made from it.
    void TomarPosibleProveedor(TAlbaranCompra& pedido, TPosibleProveedor& posible, db::Query& q, db::Statement& s);

    // Binds a date-time that is NULL while its whole-day part is 0.
    static void VincularFechaDia(db::Param& p, rtl::TDateTime valor);
    // The name stored in NOMPROVEEDOR by a quote or an order: the
    // prospect's when it has a code, else the supplier's.
    std::string NombreDestinatario() const;
    // Reads the prospect's code and loads it (an empty code loads nothing).
    void LeerPosibleProveedor(db::Query& dataset, db::Query& consulta);

    std::unique_ptr<TFormaEnvio> FFormaEnvio;  // FORMAENVIO_
};
