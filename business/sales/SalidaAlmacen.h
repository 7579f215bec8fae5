#pragma once
// The common header of the sales documents stored in SALIDAALMACEN:
// delivery notes (TIPO_ 10), customer orders (9) and quotes (8). It holds
// the header fields, owns the customer, warehouse, salesperson, carriage VAT
// rate, payment method, the lines and two lists of advance payments (its
// own and those of other documents applied to it), and does what every kind
// shares: the deep copy, the first free number of a series, the served,
// ordered and bought states derived from the lines, and the storage of the
// lines and advances. Its own load, save and delete do nothing; the kinds
// give them. A plain TSalidaAlmacen serves as a copy that names a document
// (the owner of an advance payment).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/sales/Documento.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

class TAlmacen;
class TCliente;
class TVendedor;
class TIva;
class TFormaPago;
class TLineaAlmacen;
class TAnticipoVenta;

class TSalidaAlmacen : public TDocumento {
public:
    static constexpr int32_t TipoPresupuesto = 8;
    static constexpr int32_t TipoPedido = 9;
    static constexpr int32_t TipoAlbaran = 10;

    TSalidaAlmacen();
    ~TSalidaAlmacen() override;

    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }
    int Insertar(db::Statement&) override { return 0; }
    int Cargar(db::Query&) override { return 0; }
    void LimpiarLineas() override;
    // "Albarán de Venta : 0001/0000023"
    std::string Titulo() override;

    virtual void LeerDeDataSet(db::Query&) {}
    virtual void RecargarCabecera(db::Query&) {}
    virtual void ActualizarServido(db::Statement&) {}
    virtual void ActualizarDocumentosOrigen(db::Statement&) {}
    virtual int CargarLineas(db::Query&) { return 0; }
    // Inserts every line (numbered by position, with the document's
    // warehouse); the number of lines.
    virtual int GuardarLineas(db::Statement& sentencia);
    // Removes the stored lines that left the document (with their
    // references, either direction), then updates the stored ones and
    // inserts the new ones; the number of lines. A line is known by the row
    // it was loaded from or last stored under, whatever NUM_LIN it carries
    // now (the totals renumber the lines by position); a document that was
    // neither loaded nor stored by this object goes by its lines' numbers.
    virtual int EliminarLineasBorradas(db::Statement& sentencia);
    // Deletes every stored line with the rows hanging from it (property
    // values, Intrastat and e-invoice rows); the lines deleted.
    int EliminarLineas(db::Statement& sentencia);
    // Whether the lines are still the stored ones this object read or
    // stored: no row added or removed since, and each line's row holding its
    // article, quantity (as the kind's load reads it), served quantity and
    // state. A document
    // whose lines this object neither loaded nor stored answers true.
    bool LineasAlDia(db::Query& consulta) const;
    // Whether the document's stored rows (header, lines with the lines they
    // were made from, lot rows) are as this object read or last stored them.
    // A document whose object neither loaded nor stored it, or whose header
    // is gone, answers true: there is nothing it read to compare.
    bool FilasComoSeLeyeron(db::Query& consulta) const;

    // Deep copy: header, customer, warehouse, series, salesperson, payment
    // method and new copies of the lines. Advances, invoice data, terminal,
    // served and e-mail states and the kind flags stay this document's own.
    TSalidaAlmacen& Asignar(const TSalidaAlmacen& origen);
    // The first number, at or above the series' counter for the kind, that
    // no stored document of the kind and series uses; also the document's
    // number. The series counters are not changed.
    rtl::Variant PrimerNumeroLibre(db::Query& consulta);
    // 0, 1 or 2 from the lines' SERVIDO, PEDIDO and COMPRADO.
    int32_t EstadoServido() const;
    int32_t EstadoPedido() const;
    int32_t EstadoComprado() const;
    // Stores the e-mail-sent flag; rows affected.
    using TDocumento::SetEnviadoEmail;
    int SetEnviadoEmail(db::Statement& sentencia);

    // --- advance payments ---
    void LiberarAnticipos();
    void LiberarAnticiposReferenciados();
    // Loads the own and the referenced advances (orders and delivery notes).
    void CargarAnticipos(db::Query& consulta);
    // Deletes the own advance due dates, then the advance references.
    int EliminarAnticipos(db::Statement& sentencia);
    int EliminarReferenciasAnticipos(db::Statement& sentencia);
    // Stores the own advances, the references and the collection movements.
    void GuardarAnticipos(db::Statement& sentencia);
    // Inserts one REFERENCIASVTO row per referenced advance with an amount.
    int GuardarReferenciasAnticipos(db::Statement& sentencia);

    // --- lines ---
    // Appends a line that the document then owns; sets its sales owner.
    TLineaAlmacen& AgregarLinea(std::unique_ptr<TLineaAlmacen> linea);
    // Removes (and frees) the line at the index.
    void EliminarLinea(int indice);
    int GetNumLineas() const { return static_cast<int>(FLineas.size()); }
    TLineaAlmacen& GetLinea(int indice) const { return *FLineas.at(static_cast<size_t>(indice)); }

    TAnticipoVenta& AgregarAnticipo(std::unique_ptr<TAnticipoVenta> anticipo);
    TAnticipoVenta& AgregarAnticipoReferenciado(std::unique_ptr<TAnticipoVenta> anticipo);
    int GetNumAnticipos() const { return static_cast<int>(FAnticipos.size()); }
    int GetNumAnticiposReferenciados() const { return static_cast<int>(FAnticiposReferenciados.size()); }
    TAnticipoVenta& GetAnticipo(int i) const { return *FAnticipos.at(static_cast<size_t>(i)); }
    TAnticipoVenta& GetAnticipoReferenciado(int i) const { return *FAnticiposReferenciados.at(static_cast<size_t>(i)); }

    TAlmacen& GetAlmacen() const { return *FAlmacen; }
    TCliente& GetCliente() const { return *FCliente; }
    TVendedor& GetVendedor() const { return *FVendedor; }
    TIva& GetIvaPortes() const { return *FIvaPortes; }
    TFormaPago& GetFormaPago() const { return *FFormaPago; }

    void SetTipo(int32_t v) { FTipo = v; }
    void SetFecha(rtl::TDateTime v) { FFecha = v; }
    void SetNomCli(const std::string& v) { FNomCli = v; }
    void SetNumBultos(int32_t v) { FNumBultos = v; }
    void SetPorDto(double v) { FPorDto = v; }
    void SetPortes(double v) { FPortes = v; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    void SetSubtotal(double v) { FSubtotal = v; }
    void SetSerieFac(int32_t v) { FSerieFac = v; }
    void SetNumeroFac(int32_t v) { FNumeroFac = v; }
    void SetFechaFac(rtl::TDateTime v) { FFechaFac = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetImpRetencion(double v) { FImpRetencion = v; }
    void SetTotalTasas(double v) { FTotalTasas = v; }
    void SetAnticipo(double v) { FAnticipo = v; }
    void SetAnticipoTotal(double v) { FAnticipoTotal = v; }
    void SetFinalizado(bool v) { FFinalizado = v; }
    void SetTotalIvaTasas(double v) { FTotalIvaTasas = v; }
    void SetTotalRecargoTasas(double v) { FTotalRecargoTasas = v; }
    void SetPorRetencion(double v) { FPorRetencion = v; }
    void SetCodVendedor(const std::string& v) { FCodVendedor = v; }
    void SetNumLineas(int32_t v) { FNumLineas = v; }

    int32_t GetTipo() const { return FTipo; }
    rtl::TDateTime GetFecha() const { return FFecha; }
    const std::string& GetNomCli() const { return FNomCli; }
    int32_t GetNumBultos() const { return FNumBultos; }
    int32_t GetNumLineasLeidas() const { return FNumLineas; }
    double GetPorDto() const { return FPorDto; }
    double GetImporteDto() const { return FImporteDto; }
    double GetPortes() const { return FPortes; }
    double GetIvaPortesImporte() const { return FIvaPortesImporte; }
    double GetRecPortes() const { return FRecPortes; }
    double GetSubtotal() const { return FSubtotal; }
    double GetTotalBase() const { return FTotalBase; }
    double GetTotalIva() const { return FTotalIva; }
    double GetTotalRecargo() const { return FTotalRecargo; }
    double GetPorRetencion() const { return FPorRetencion; }
    double GetImpRetencion() const { return FImpRetencion; }
    double GetTotalTasas() const { return FTotalTasas; }
    double GetTotalIvaTasas() const { return FTotalIvaTasas; }
    double GetTotalRecargoTasas() const { return FTotalRecargoTasas; }
    double GetAnticipo() const { return FAnticipo; }
    double GetAnticipoTotal() const { return FAnticipoTotal; }
    bool GetFinalizado() const { return FFinalizado; }
    const std::string& GetReferencia() const { return FReferencia; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    rtl::TDateTime GetFechaFac() const { return FFechaFac; }
    int32_t GetSerieFac() const { return FSerieFac; }
    int32_t GetNumeroFac() const { return FNumeroFac; }
    const std::string& GetCodVendedor() const { return FCodVendedor; }
    double GetBase(int i) const { return FBases[Indice(i)]; }
    double GetBaseExenta() const { return FBaseExenta; }
    double GetIvaTipo(int i) const { return FIvas[Indice(i)]; }
    double GetRecargoTipo(int i) const { return FRecargos[Indice(i)]; }
    void SetBase(int i, double v) { FBases[Indice(i)] = v; }
    void SetBaseExenta(double v) { FBaseExenta = v; }
    void SetIvaTipo(int i, double v) { FIvas[Indice(i)] = v; }
    void SetRecargoTipo(int i, double v) { FRecargos[Indice(i)] = v; }

    // The invoice that took the document, when the caller sets one; not
    // owned.
    TDocumento* Factura = nullptr;

protected:
    // 1..3 to 0..2; anything else raises.
    static size_t Indice(int i);
    // A link that serving made between a line of a stored note and an order
    // line: the save writes it under the number the line is stored under
    // then (removed lines go and the others move up), and a line removed
    // before the save gives the order line back what serving counted.
    struct TEnlacePendiente {
        const TLineaAlmacen* linea;  // nullptr once removed; never read through
        Usentencias::TOrigenLinea origen;
        double cantidad;  // what serving counted on the order line
    };
    std::vector<TEnlacePendiente> FEnlacesPendientes;
    // Whether the document is stored and its object knows its stored rows.
    bool FilasConocidas() const { return !GetNuevo() && FLineasConocidas && FNumero != 0; }
    // Whether links that serving makes now wait for the save: the document
    // has stored lines, which its save may renumber.
    bool EnlazaAlGuardar() const { return FilasConocidas() && !FGuardadas.empty(); }
    // Writes the pending links of the lines kept (at their positions, the
    // lines just stored) and gives back what the removed ones counted.
    void GuardarEnlacesPendientes(db::Statement& sentencia);
    // Records the lines as stored under their positions (after a store) or
    // under the numbers they were read with (after a load), with what their
    // rows hold (read on the command's transaction, unless `origenes`
    // gives the lines' origins by stored number: see
    // Usentencias::LeerOrigenes), and what the rows hold as a whole (read,
    // unless `estado` gives it: see FEstadoLeido).
    void MarcarLineasGuardadas(db::Command& orden, bool porPosicion,
                               const Usentencias::TOrigenesFilas* origenes = nullptr,
                               std::optional<std::string> estado = std::nullopt);
    // Each stored row's line, by the number the row is stored under (the
    // rows EliminarLineasBorradas keeps; a number an earlier line already
    // took belongs to that one).
    std::map<int32_t, TLineaAlmacen*> LineasPorFilaGuardada() const;

    std::unique_ptr<TAlmacen> FAlmacen;     // ALMACEN_
    std::unique_ptr<TCliente> FCliente;     // CLIENTE_
    std::unique_ptr<TVendedor> FVendedor;   // VENDEDOR_, NOMVENDEDOR
    std::unique_ptr<TIva> FIvaPortes;       // CODIVAPORTES
    std::unique_ptr<TFormaPago> FFormaPago; // FORMAPAGO_
    std::vector<std::unique_ptr<TLineaAlmacen>> FLineas;
    // The stored row of each line that has one, by line (see
    // EliminarLineasBorradas).
    std::map<const TLineaAlmacen*, int32_t> FGuardadas;
    // What each line's stored row held when this object read or stored it:
    // article, stored quantity, price and origins.
    std::map<const TLineaAlmacen*, Usentencias::THuellaFila> FHuellas;
    // Whether this object has loaded or stored the lines (FGuardadas then
    // says which lines have a row).
    bool FLineasConocidas = false;
    // What the stored rows held when this object read or stored them (see
    // FilasComoSeLeyeron).
    std::string FEstadoLeido;
    // The header's columns of that record as the insert of the header just
    // gave them back: the lines stored next take the record from what they
    // write instead of reading it.
    std::optional<std::string> FCabeceraEscrita;
    Usentencias::TOrigenesFilas FOrigenesLeidos;
    std::vector<std::unique_ptr<TAnticipoVenta>> FAnticipos;
    std::vector<std::unique_ptr<TAnticipoVenta>> FAnticiposReferenciados;
    std::string FCodVendedor;
    int32_t FTipo = 0;              // TIPO_
    rtl::TDateTime FFecha = 0;      // FECHA
    std::string FNomCli;            // NOMCLI
    int32_t FNumBultos = 1;         // NUMBULTOS
    int32_t FNumLineas = 0;         // NUMLINEAS
    double FPorDto = 0;             // PORDTO
    double FImporteDto = 0;         // IMPORTEDTO
    double FPortes = 0;             // PORTES
    double FIvaPortesImporte = 0;   // IVAPORTES
    double FRecPortes = 0;          // RECPORTES
    double FSubtotal = 0;           // SUBTOTAL
    double FTotalBase = 0;          // TOTALBASE
    double FBases[3] = {0, 0, 0};   // BASE1..3
    double FBaseExenta = 0;         // BASEEXENTA
    double FIvas[3] = {0, 0, 0};    // IVA1..3
    double FRecargos[3] = {0, 0, 0};  // RECARGO1..3
    double FTotalIva = 0;           // TOTALIVA
    double FTotalRecargo = 0;       // TOTALRECARGO
    double FPorRetencion = 0;       // PORRETENCION
    double FImpRetencion = 0;       // IMPRETENCION
    double FTotalTasas = 0;         // TOTALTASAS
    double FTotalIvaTasas = 0;      // TOTALIVA_TASAS
    double FTotalRecargoTasas = 0;  // TOTALRECARGO_TASAS
    double FAnticipo = 0;           // ANTICIPO
    double FAnticipoTotal = 0;      // ANTICIPOTOTAL
    bool FFinalizado = false;       // FINALIZADO
    std::string FReferencia;        // REFERENCIA
    std::string FObservaciones;     // OBSERVACIONES
    rtl::TDateTime FFechaFac = 0;   // FECHAFAC
    int32_t FSerieFac = 0;          // SERIEFAC_
    int32_t FNumeroFac = 0;         // NUMEROFAC_
};
