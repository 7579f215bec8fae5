#pragma once
// A warehouse (ALMACEN) and, at the same time, the carrier of one article's
// stock row in it (ARTALMACEN: stock, minimum, maximum, location and
// synchronised flag). A caller attaches the article, runs the stock-row
// operations and detaches it; the warehouse never frees the article.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"

class TArticulo;
class TDesglose;

class TAlmacen : public TObjetoGestion {
public:
    TAlmacen();
    ~TAlmacen() override;
    TAlmacen(const TAlmacen&) = delete;
    TAlmacen& operator=(const TAlmacen&) = delete;

    // Defaults restored; the attached article and the article list stay.
    void Limpiar() override;
    // The ALMACEN columns (all required); PROVINCIA and PAIS into the two
    // texts, PROVINCIA_ and PAIS_ into the codes of the province (and its
    // country) and of the country.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FNombre; }
    std::string TextoSecundario() override { return ""; }

    // Copies the warehouse's data and stock-row fields. When both
    // warehouses have an attached article, the other's is copied into this
    // one's; when this warehouse has an article list, it is refilled with
    // copies of the other's articles.
    TAlmacen& Asignar(const TAlmacen& otro);

    // The stock-row operations need an attached article that carries its
    // subfamily (with its family), VAT and unit objects.
    bool ExisteStockArticulo(db::Query& query);
    int InsertarStockArticulo(db::Statement& statement);
    int ActualizarStockArticulo(db::Statement& statement, bool conStock);
    // Lowers the stock of the attached article's row by the quantity; 0 and
    // nothing written without an article or for an article that does not
    // affect stock.
    int DescontarStock(db::Statement& statement, double cantidad);
    // Entries minus exits of the movements stocked on or before the date
    // (of the variant only, when one is given); also kept as the stock.
    double CalcularStockAFecha(db::Query& query, const std::string& articulo, rtl::TDateTime fecha,
                               TDesglose* desglose = nullptr);

    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetCodAlmacen() const { return FCodigo; }
    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetCodAlmacen(const std::string& v) { FCodigo = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetDireccion(const std::string& v) { FDireccion = v; }
    void SetPoblacion(const std::string& v) { FPoblacion = v; }
    void SetCPostal(const std::string& v) { FCPostal = v; }
    void SetProvincia(const std::string& v) { FProvincia = v; }
    void SetPais(const std::string& v) { FPais = v; }
    void SetTelefono1(const std::string& v) { FTelefono1 = v; }
    void SetTelefono2(const std::string& v) { FTelefono2 = v; }
    void SetFax(const std::string& v) { FFax = v; }
    void SetEmail(const std::string& v) { FEmail = v; }
    void SetStock(double v) { FStock = v; }
    void SetExMin(double v) { FExMin = v; }
    void SetExMax(double v) { FExMax = v; }
    void SetUbicacion(const std::string& v) { FUbicacion = v; }
    void SetSincronizado(bool v) { FSincronizado = v; }
    void SetPocketDesk(bool v) { FPocketDesk = v; }
    void SetIdDispositivo(const std::string& v) { FIdDispositivo = v; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    const std::string& GetCPostal() const { return FCPostal; }
    const std::string& GetProvincia() const { return FProvincia; }
    const std::string& GetPais() const { return FPais; }
    const std::string& GetTelefono1() const { return FTelefono1; }
    const std::string& GetTelefono2() const { return FTelefono2; }
    const std::string& GetFax() const { return FFax; }
    const std::string& GetEmail() const { return FEmail; }
    double GetStock() const { return FStock; }
    double GetExMin() const { return FExMin; }
    double GetExMax() const { return FExMax; }
    const std::string& GetUbicacion() const { return FUbicacion; }
    bool GetSincronizado() const { return FSincronizado; }
    bool GetPocketDesk() const { return FPocketDesk; }
    const std::string& GetIdDispositivo() const { return FIdDispositivo; }
    TProvincia& GetProvinciaObj() { return FProvinciaObj; }
    TPais& GetPaisObj() { return FPaisObj; }
    const TProvincia& GetProvinciaObj() const { return FProvinciaObj; }
    const TPais& GetPaisObj() const { return FPaisObj; }

    // The article whose stock row the warehouse carries; set and cleared by
    // the caller, never freed here.
    TArticulo* Articulo = nullptr;
    // An optional list of articles belonging to someone else (each with its
    // own subfamily, family, VAT, unit and supplier objects); never freed
    // here.
    std::vector<std::unique_ptr<TArticulo>>* Articulos = nullptr;

private:
    void VincularAlmacen(db::Statement& s);
    void VincularStockArticulo(db::Command& c);
    TArticulo& ArticuloRequerido() const;
    double Suma(db::Query& q, const std::string& columna, const std::string& es, const std::string& articulo,
                rtl::TDateTime fecha, TDesglose* desglose);

    std::string FCodigo;        // ALMACEN_
    std::string FNombre;        // NOMBRE
    std::string FDireccion;     // DIRECCION
    std::string FPoblacion;     // POBLACION
    std::string FCPostal;       // CPOSTAL
    std::string FProvincia;     // PROVINCIA (as read)
    std::string FPais;          // PAIS (as read)
    std::string FTelefono1;     // TELEFONO1
    std::string FTelefono2;     // TELEFONO2
    std::string FFax;           // FAX
    std::string FEmail;         // EMAIL
    double FStock = 0;          // ARTALMACEN.STOCK
    double FExMin = 0;          // ARTALMACEN.EXMIN
    double FExMax = 0;          // ARTALMACEN.EXMAX
    std::string FUbicacion;     // ARTALMACEN.UBICART
    bool FSincronizado = false; // ARTALMACEN.SINCRONIZADO_ARTALM
    TProvincia FProvinciaObj;   // PROVINCIA_, PROVINCIA (written)
    TPais FPaisObj;             // PAIS_, PAIS (written)
    bool FPocketDesk = false;   // POCKETDESK
    std::string FIdDispositivo; // IDDISPOSITIVO
};
