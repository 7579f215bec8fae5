#pragma once
// One variant of an article (DESGLOSE, key ARTICULO_ + DESGLOSE_): its own
// tariffs, margins, factors, cost, extra tax, image, expiry date and
// visibility, defined by one property value per property of its article
// (DESG_PROP_VAL), with its stock rows per warehouse (DESG_ALMACEN) and its
// barcodes (CODIGOBARRAS). The owner article gives ARTICULO_ to every
// statement.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/CodigoBarras.h"
#include "business/core/ObjetoGestion.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/ValorPropiedad.h"

class TArticulo;
class TAlmacen;

class TDesglose : public TObjetoGestion {
public:
    TDesglose();
    ~TDesglose() override;
    TDesglose(const TDesglose&) = delete;
    TDesglose& operator=(const TDesglose&) = delete;

    // Copies the variant's fields, marks, flags and owner article; the
    // values become new values without property (the caller gives each its
    // property copy) and the stock rows new rows owned by this variant.
    // Barcodes are not copied.
    TDesglose& Asignar(const TDesglose& otro);
    bool Distinto(const TDesglose* otro) const;
    bool EsIgual(const TDesglose* otro) const { return !Distinto(otro); }

    // Frees the barcodes and resets margins, expiry date and visibility;
    // number, prices, values and stock rows stay.
    void Limpiar() override;
    // Reads the variant from the variant set's load query, positioned on the
    // variant's first row, and leaves the query on the next variant's first
    // row (or at its end).
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    // The DESGLOSE row, then its values (last to first), stock rows and the
    // barcodes that no row holds yet. A variant with a value of a
    // variable-values property writes nothing and answers 0.
    int Insertar(db::Statement& statement) override;
    // The DESGLOSE row, its values, stock rows and new barcodes whatever its
    // values' properties: a value typed for a dynamic-values property (a new
    // lot) becomes a stored variant although its property takes typed values.
    int InsertarFila(db::Statement& statement);
    int Eliminar(db::Statement& statement) override;
    // The DESGLOSE row; stock rows and barcodes saved against the lists
    // (stored rows not listed are deleted, listed ones updated or
    // inserted). Stored stock quantities are not overwritten; values are
    // not rewritten.
    int Actualizar(db::Statement& statement) override;
    // The six tariffs only.
    virtual int ActualizarPrecios(db::Statement& statement);

    int CargarStock(db::Query& query);
    int CargarCodigosBarras(db::Query& query);
    bool ExisteEnAlmacen(db::Query& query, const TAlmacen& almacen);
    // Index of the stock row of the warehouse's code, or -1.
    int BuscarStock(const TAlmacen& almacen) const;
    // No value's property has variable values (true without values).
    bool SinValoresVariables() const;
    // Lowers the stock of the warehouse for one sale of the quantity: the
    // variant's own stock row, or for a variable-value variant the
    // article's row by the quantity times the stock formula. False when the
    // row to lower does not exist.
    bool DescontarStock(db::Statement& statement, TAlmacen& almacen, double cantidad);
    // The article's stock formula over p1, p2 ... (the values' descriptions
    // read as numbers, 0 for what is not a number); 1 without formula. A
    // formula error is raised as rtl::Exception.
    double CalcularFormulaStock() const;
    std::string TextoPropiedades() const;
    std::string TextoValores() const;
    // The article's highest stored variant number plus 1.
    int SiguienteNumero(db::Query& query);

    // Appends a value owned by this variant, with the property copy it
    // carries (owned too; may be null).
    TValorPropiedad& AgregarValor(std::unique_ptr<TValorPropiedad> valor,
                                  std::unique_ptr<TPropiedad> propiedad = nullptr);
    // Gives the value at the index its property copy (owned), replacing
    // any earlier one.
    void SetPropiedadValor(int indice, std::unique_ptr<TPropiedad> propiedad);
    // Appends a stock row owned by this variant.
    TStock& AgregarStock(std::unique_ptr<TStock> stock);
    // Appends a barcode owned by this variant.
    TCodigoBarras& AgregarCodigoBarras(std::unique_ptr<TCodigoBarras> codigo);
    void LimpiarValores();
    void LimpiarStock();
    void LimpiarCodigosBarras();

    // Out of range: std::out_of_range.
    TValorPropiedad* GetValor(int indice) const { return FValores.at(static_cast<size_t>(indice)).get(); }
    TStock* GetStock(int indice) const { return FStock.at(static_cast<size_t>(indice)).get(); }
    TCodigoBarras* GetCodigoBarras(int indice) const { return FCodigosBarras.at(static_cast<size_t>(indice)).get(); }
    int GetNumValores() const { return static_cast<int>(FValores.size()); }
    int GetNumStock() const { return static_cast<int>(FStock.size()); }
    int GetNumCodigosBarras() const { return static_cast<int>(FCodigosBarras.size()); }

    // The owner article's code; raises an error without an owner article.
    const std::string& CodigoArticulo() const;

    void SetDesglose(int32_t v) { FDesglose = v; }
    void SetTarifa1(double v) { FTarifa1 = v; }
    void SetTarifa2(double v) { FTarifa2 = v; }
    void SetTarifa3(double v) { FTarifa3 = v; }
    void SetTarifa1S(double v) { FTarifa1S = v; }
    void SetTarifa2S(double v) { FTarifa2S = v; }
    void SetTarifa3S(double v) { FTarifa3S = v; }
    void SetFactor(double v) { FFactor = v; }
    void SetFactorCompra(double v) { FFactorCompra = v; }
    void SetImpTasa(double v) { FImpTasa = v; }
    void SetPorTasa(double v) { FPorTasa = v; }
    void SetDtoCompra(double v) { FDtoCompra = v; }
    void SetCosteBruto(double v) { FCosteBruto = v; }
    void SetFechaCad(rtl::TDateTime v) { FFechaCad = v; }
    void SetPrecioCoste(double v) { FPrecioCoste = v; }
    void SetImagen(const std::string& v) { FImagen = v; }
    void SetVisible(bool v) { FVisible = v; }
    // Margins by tariff 1 to 3: without VAT, with VAT, commission without
    // and with VAT.
    void SetMargenT(int tarifa, double v) { FMargenT[Indice(tarifa)] = v; }
    void SetMargenTS(int tarifa, double v) { FMargenTS[Indice(tarifa)] = v; }
    void SetMargenComT(int tarifa, double v) { FMargenComT[Indice(tarifa)] = v; }
    void SetMargenComTS(int tarifa, double v) { FMargenComTS[Indice(tarifa)] = v; }

    int32_t GetDesglose() const { return FDesglose; }
    double GetTarifa1() const { return FTarifa1; }
    double GetTarifa2() const { return FTarifa2; }
    double GetTarifa3() const { return FTarifa3; }
    double GetTarifa1S() const { return FTarifa1S; }
    double GetTarifa2S() const { return FTarifa2S; }
    double GetTarifa3S() const { return FTarifa3S; }
    double GetFactor() const { return FFactor; }
    double GetFactorCompra() const { return FFactorCompra; }
    double GetImpTasa() const { return FImpTasa; }
    double GetPorTasa() const { return FPorTasa; }
    double GetDtoCompra() const { return FDtoCompra; }
    double GetCosteBruto() const { return FCosteBruto; }
    rtl::TDateTime GetFechaCad() const { return FFechaCad; }
    double GetPrecioCoste() const { return FPrecioCoste; }
    const std::string& GetImagen() const { return FImagen; }
    bool GetVisible() const { return FVisible; }
    double GetMargenT(int tarifa) const { return FMargenT[Indice(tarifa)]; }
    double GetMargenTS(int tarifa) const { return FMargenTS[Indice(tarifa)]; }
    double GetMargenComT(int tarifa) const { return FMargenComT[Indice(tarifa)]; }
    double GetMargenComTS(int tarifa) const { return FMargenComTS[Indice(tarifa)]; }

    bool NuevaCombinacion = false;   // made by the combination generation, not stored yet
    TArticulo* Articulo = nullptr;   // owner article; not owned
    bool Seleccionado = false;       // chosen for a line or by an allocation
    double CantidadAsignada = 0;     // quantity given to it by an allocation
    bool CantidadEnCajas = false;    // the allocated quantity was turned into boxes (divided once)

private:
    static size_t Indice(int tarifa);
    void VincularCampos(db::Statement& s);
    int InsertarValores(db::Statement& s);
    int InsertarStock(db::Statement& s);
    int InsertarCodigosBarras(db::Statement& s);
    void GuardarStock(db::Statement& s);
    void EliminarStockNoListado(db::Statement& s);
    void GuardarCodigosBarras(db::Statement& s);
    void EliminarCodigosBarrasNoListados(db::Statement& s);

    int32_t FDesglose = 1;        // DESGLOSE_
    double FTarifa1 = 0, FTarifa2 = 0, FTarifa3 = 0;
    double FTarifa1S = 0, FTarifa2S = 0, FTarifa3S = 0;
    double FMargenT[3] = {0, 0, 0};
    double FMargenTS[3] = {0, 0, 0};
    double FMargenComT[3] = {0, 0, 0};
    double FMargenComTS[3] = {0, 0, 0};
    double FFactor = 1.0;         // FACTOR
    double FFactorCompra = 1.0;   // FACTORCOMPRA
    std::string FImagen;          // IMAGEN
    double FPrecioCoste = 0;      // PRECIOCOSTE
    double FImpTasa = 0;          // IMPTASA
    double FPorTasa = 0;          // PORTASA
    double FDtoCompra = 0;        // DTO_COMPRA
    double FCosteBruto = 0;       // COSTE_BRUTO
    rtl::TDateTime FFechaCad = 0; // FECHACAD
    bool FVisible = true;         // VISIBLE
    std::vector<std::unique_ptr<TValorPropiedad>> FValores;
    std::vector<std::unique_ptr<TPropiedad>> FPropiedadesValores;  // the values' property copies, by position
    std::vector<std::unique_ptr<TStock>> FStock;
    std::vector<std::unique_ptr<TCodigoBarras>> FCodigosBarras;
};
