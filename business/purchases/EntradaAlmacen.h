#pragma once
// The document through which goods enter a warehouse (ENTRADAALMACEN, lines
// in LINEAENTRADA), keyed by kind (TIPO_: 8 purchase quote, 9 purchase
// order, 10 purchase delivery note; 20, 21, 22 transfer, inventory and
// manufacturing slips), series and number. It holds the header, owns the
// supplier, warehouse, employee, payment method, the carriage and
// special-tax VAT rates, the lines and the advance payments, and does what
// every purchase kind shares: the copy, the numbering, the storage of the
// lines, the served and ordered states and the advances. Its own load, save
// and delete do nothing; the purchase delivery note gives them. A plain
// TEntradaAlmacen names a document (an advance's, an invoice's).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/purchases/Proveedor.h"
#include "business/sales/Documento.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/DateTime.h"

class TAlmacen;
class TAnticiposDocumento;
class TDocumentoCartera;
class TFacturaEntradaAlmacen;
class TFormaPago;
class TIva;
class TLineaAlmacen;
class TVendedor;

class TEntradaAlmacen : public TDocumento {
public:
    static constexpr int32_t TipoPropuesta = 8;
    static constexpr int32_t TipoPedido = 9;
    static constexpr int32_t TipoAlbaran = 10;

    TEntradaAlmacen();
    ~TEntradaAlmacen() override;

    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }
    int Insertar(db::Statement&) override { return 0; }
    int Cargar(db::Query&) override { return 0; }
    void LimpiarLineas() override;
    // "Albarán de Compra : 0001/0000023"
    std::string Titulo() override;

    virtual void LeerDeDataSet(db::Query&) {}
    virtual int RecargarCabecera(db::Query&) { return 0; }
    int32_t GetTipo() const { return FTipo; }
    virtual void SetTipo(int32_t tipo) { FTipo = tipo; }

    // Inserts every line, numbered by position, with the document's
    // warehouse; the number of lines.
    virtual int GuardarLineas(db::Statement& sentencia);
    // Saves the lines of a stored document: the stored lines that left the
    // list go (with their property values, Intrastat rows and references),
    // the kept ones move to their new positions (their references with
    // them), then every line is updated or inserted. The number of lines.
    virtual int EliminarLineasBorradas(db::Statement& sentencia);
    // Deletes the document's Intrastat rows and all its lines.
    int EliminarLineas(db::Statement& sentencia);

    // Makes this document a copy of another: header, objects and new copies
    // of the lines; not the special-tax percentage, remarks, invoice data,
    // advances or invoice pointer.
    TEntradaAlmacen& Asignar(const TEntradaAlmacen& origen);
    // The first number of the kind and series, at or above the series'
    // counter for the kind, that no stored document uses; also the
    // document's number. The series counters are not changed.
    int32_t SiguienteNumero(db::Query& consulta);
    // 0 nothing, 1 all, 2 partly, from the lines' SERVIDO / PEDIDO.
    int32_t EstadoServido() const;
    int32_t EstadoPedido() const;

    // --- lines ---
    // Appends a line that the document then owns, as a new line.
    TLineaAlmacen& AgregarLinea(std::unique_ptr<TLineaAlmacen> linea);
    // Inserts a new line at the index.
    TLineaAlmacen& InsertarLinea(int indice, std::unique_ptr<TLineaAlmacen> linea);
    // Removes (and frees) the line at the index.
    void EliminarLinea(int indice);
    int GetNumLineas() const { return static_cast<int>(FLineas.size()); }
    TLineaAlmacen& GetLinea(int indice) const { return *FLineas.at(static_cast<size_t>(indice)); }

    // --- advance payments ---
    // Replaces the advances and the used advances from the database.
    int CargarAnticipos(db::Query& consulta);
    // Replaces the stored advances of the document: the earlier ones and
    // the references go, the held ones are inserted with their payment
    // movements and the used ones as references.
    void GuardarAnticipos(db::Statement& sentencia);
    // Deletes the stored advances and every advance reference of the
    // document, either side.
    void EliminarAnticipos(db::Statement& sentencia);
    void LimpiarAnticipos();
    TAnticiposDocumento& GetAnticipos() const { return *FAnticipos; }
    // The document's keys as the payables see them.
    std::unique_ptr<TDocumentoCartera> DocumentoCartera() const;

    TAlmacen& GetAlmacen() const { return *FAlmacen; }
    TProveedor& GetProveedor() const { return *FProveedor; }
    TVendedor& GetVendedor() const { return *FVendedor; }
    TIva& GetIvaPortes() const { return *FIvaPortes; }
    TIva& GetIvaImpEspecial() const { return *FIvaImpEspecial; }
    TFormaPago& GetFormaPago() const { return *FFormaPago; }

    void SetFecha(rtl::TDateTime v) { FFecha = v; }
    void SetNomProveedor(const std::string& v) { FNomProveedor = v; }
    void SetNumBultos(int32_t v) { FNumBultos = v; }
    void SetPorDto(double v) { FPorDto = v; }
    void SetPortes(double v) { FPortes = v; }
    void SetSerieFac(int32_t v) { FSerieFac = v; }
    void SetFactura(int32_t v) { FFactura = v; }
    void SetFechaFac(rtl::TDateTime v) { FFechaFac = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    void SetAnticipo(double v) { FAnticipo = v; }
    void SetAnticipoTotal(double v) { FAnticipoTotal = v; }
    void SetFinalizado(bool v) { FFinalizado = v; }
    void SetPorImpEspecial(double v) { FPorImpEspecial = v; }

    rtl::TDateTime GetFecha() const { return FFecha; }
    const std::string& GetNomProveedor() const { return FNomProveedor; }
    const std::string& GetCodVendedor() const { return FCodVendedor; }
    int32_t GetNumBultos() const { return FNumBultos; }
    int32_t GetNumLineasLeidas() const { return FNumLineas; }
    double GetPorDto() const { return FPorDto; }
    double GetImporteDto() const { return FImporteDto; }
    double GetSubtotal() const { return FSubtotal; }
    double GetBase(int i) const { return FBases.at(static_cast<size_t>(i - 1)); }
    double GetBaseExenta() const { return FBaseExenta; }
    double GetIvaTipo(int i) const { return FIvas.at(static_cast<size_t>(i - 1)); }
    double GetRecargoTipo(int i) const { return FRecargos.at(static_cast<size_t>(i - 1)); }
    double GetTotalBase() const { return FTotalBase; }
    double GetTotalIva() const { return FTotalIva; }
    double GetTotalRecargo() const { return FTotalRecargo; }
    double GetPortes() const { return FPortes; }
    double GetIvaPortesImporte() const { return FIvaPortesImporte; }
    double GetRecPortes() const { return FRecPortes; }
    double GetPorRetencion() const { return FPorRetencion; }
    double GetImpRetencion() const { return FImpRetencion; }
    double GetTotalTasas() const { return FTotalTasas; }
    double GetTotalIvaTasas() const { return FTotalIvaTasas; }
    double GetTotalRecargoTasas() const { return FTotalRecargoTasas; }
    double GetPorImpEspecial() const { return FPorImpEspecial; }
    double GetTotalImpEspecial() const { return FTotalImpEspecial; }
    double GetImpIvaImpEspecial() const { return FImpIvaImpEspecial; }
    double GetRecImpEspecial() const { return FRecImpEspecial; }
    double GetAnticipo() const { return FAnticipo; }
    double GetAnticipoTotal() const { return FAnticipoTotal; }
    bool GetFinalizado() const { return FFinalizado; }
    const std::string& GetReferencia() const { return FReferencia; }
    const std::string& GetObservaciones() const { return FObservaciones; }
    int32_t GetSerieFac() const { return FSerieFac; }
    int32_t GetFactura() const { return FFactura; }
    rtl::TDateTime GetFechaFac() const { return FFechaFac; }

    // Calls the change notification when one is set (an invoice that
    // releases the document tells it so).
    void AvisarCambio() const { NotificarCambio(); }

    // The purchase invoice that holds this document as one of its own
    // copies; not owned, and set only on those copies, which the invoice
    // owns, so that it never outlives the invoice.
    TFacturaEntradaAlmacen* FacturaCompra = nullptr;

    // Whether the document's stored rows (header, lines with the lines they
    // were received from, lot rows) are as this object read or last stored
    // them (see TSalidaAlmacen::FilasComoSeLeyeron).
    bool FilasComoSeLeyeron(db::Query& consulta) const;

protected:
    // Records the lines as stored under their positions (after a save) or
    // under the numbers they were read with (after a load), with what their
    // rows hold (read on the command's transaction, unless `origenes`
    // gives the lines' origins by stored number: see
    // Usentencias::LeerOrigenes).
    void MarcarLineasGuardadas(db::Command& orden, bool porPosicion,
                               const Usentencias::TOrigenesFilas* origenes = nullptr);
    // Each stored row's line, by the number the row is stored under (the
    // rows EliminarLineasBorradas keeps; a number an earlier line already
    // took belongs to that one).
    std::map<int32_t, TLineaAlmacen*> LineasPorFilaGuardada() const;

    std::unique_ptr<TAlmacen> FAlmacen;            // ALMACEN_
    std::unique_ptr<TProveedor> FProveedor;        // PROVEEDOR_
    std::unique_ptr<TVendedor> FVendedor;          // VENDEDOR_, NOMVENDEDOR
    std::unique_ptr<TIva> FIvaPortes;              // CODIVAPORTES
    std::unique_ptr<TIva> FIvaImpEspecial;         // PORIVAIMPESPECIAL
    std::unique_ptr<TFormaPago> FFormaPago;        // FORMAPAGO_
    std::vector<std::unique_ptr<TLineaAlmacen>> FLineas;
    // The number each line is stored under; lines not here are new.
    std::map<const TLineaAlmacen*, int32_t> FGuardadas;
    // What each line's row held when this object read or stored it.
    std::map<const TLineaAlmacen*, Usentencias::THuellaFila> FHuellas;
    // What the stored rows held when this object read or stored them.
    std::string FEstadoLeido;
    Usentencias::TOrigenesFilas FOrigenesLeidos;
    std::unique_ptr<TAnticiposDocumento> FAnticipos;
    int32_t FTipo = 0;                  // TIPO_
    std::string FNomProveedor;          // NOMPROVEEDOR as read
    std::string FCodVendedor;           // VENDEDOR_ as read
    rtl::TDateTime FFecha = 0;          // FECHA
    int32_t FNumLineas = 0;             // NUMLINEAS as read
    int32_t FNumBultos = 1;             // NUMBULTOS
    std::string FReferencia;            // REFERENCIA
    std::string FObservaciones;         // OBSERVACIONES
    double FPorDto = 0, FImporteDto = 0;  // PORDTO, IMPORTEDTO
    double FSubtotal = 0;               // SUBTOTAL
    std::vector<double> FBases = std::vector<double>(3, 0.0);     // BASE1..3
    double FBaseExenta = 0;             // BASEEXENTA
    std::vector<double> FIvas = std::vector<double>(3, 0.0);      // IVA1..3
    std::vector<double> FRecargos = std::vector<double>(3, 0.0);  // RECARGO1..3
    double FTotalBase = 0, FTotalIva = 0, FTotalRecargo = 0;
    double FPortes = 0, FIvaPortesImporte = 0, FRecPortes = 0;  // PORTES, IVAPORTES, RECPORTES
    double FPorRetencion = 0, FImpRetencion = 0;                // PORRETENCION, IMPRETENCION
    double FTotalTasas = 0, FTotalIvaTasas = 0, FTotalRecargoTasas = 0;
    double FPorImpEspecial = 0, FTotalImpEspecial = 0;          // PORIMPESPECIAL, TOTALIMPESPECIAL
    double FImpIvaImpEspecial = 0, FRecImpEspecial = 0;         // IMPIVAIMPESPECIAL, RECIMPESPECIAL
    double FAnticipo = 0, FAnticipoTotal = 0;                   // ANTICIPO, ANTICIPOTOTAL
    int32_t FSerieFac = 0, FFactura = 0;                        // SERIEFAC_, FACTURA_
    rtl::TDateTime FFechaFac = 0;                               // FECHAFAC
    bool FFinalizado = false;                                   // FINALIZADO
};
