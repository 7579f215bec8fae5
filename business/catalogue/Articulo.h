#pragma once
// The article (ARTICULO, key ARTICULO_): what the shops sell. Besides its
// own columns it carries its unit, both VAT types, special tax, brand,
// family and subfamily, its usual supplier, its variants and the properties
// that define them, and the lists of its warehouse stock rows, barcodes,
// offers in force, supplier references, extras and extra groups, printers
// and kitchen monitors.
//
// The article owns its purchase VAT, brand, property set, variant set,
// button font, special tax and the items of its lists. It never frees the
// five objects its creator attaches (subfamily, family, unit, sales VAT and
// supplier): whoever attaches them frees them, after the article.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/masterdata/Fuente.h"
#include "business/core/ObjetoGestion.h"

class TSubFamilia;
class TFamilia;
class TMagnitud;
class TIva;
class TProveedor;
class TMarca;
class TTasa;
class TAlmacen;
class TCodigoBarras;
class TRefProveedor;
class TImpresora;
class TMonitorCocina;
class TConjuntoPropiedades;
class TConjuntoDesgloses;
class TDesglose;
class TExtraArticulo;
class TGrupoExtraArticulo;
class TGrupo;

class TArticulo : public TObjetoGestion {
public:
    // Button colour of a new article, and of a row whose COLORBOTON is NULL.
    static constexpr int32_t ColorBotonNuevo = 6671237;
    static constexpr int32_t ColorBotonNulo = 6266376;

    TArticulo();
    ~TArticulo() override;
    TArticulo(const TArticulo&) = delete;
    TArticulo& operator=(const TArticulo&) = delete;

    // A new article with its own new subfamily (holding its own family),
    // family, unit, sales VAT and supplier, for holders that own an article
    // together with those objects; LiberarAdjuntos frees them.
    static std::unique_ptr<TArticulo> CrearConAdjuntos();
    // Frees the five attached objects of an article whose holder created
    // them (the subfamily's family too, once when it is the article's own
    // family) and clears the references.
    static void LiberarAdjuntos(TArticulo& articulo);

    // Copies another article: its fields, the data of its attached objects
    // into this article's own ones, properties, warehouse rows, variants,
    // special tax, printers, monitors and brand. Not copied: barcodes,
    // supplier references, offers, the button font, the point-of-sale
    // profile and the component price increment.
    TArticulo& Asignar(const TArticulo& otro);

    // Resets the article to an empty new record; the button colour and
    // font, the point-of-sale profile and the component price increment
    // stay.
    void Limpiar() override;
    // Reads the current row of an article query (ARTICULO columns and the
    // joined VAT, unit and special tax columns of CargarPorCodigo). Columns
    // that only some results have are read when present.
    void LeerDeDataSet(db::Query& dataset) override;
    // Whether the code exists; copies the stored code and name back.
    bool Existe(db::Query& query) override;
    // CargarPorCodigo(query, false).
    int Cargar(db::Query& query) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FNombre; }
    std::string TextoSecundario() override { return FImagen; }

    // Loads the article by its code or, with an empty code and a name, by
    // its name in any letter case; with its VAT types, unit, special tax,
    // the button layout of the point-of-sale profile, its properties and
    // its variants (only the stored ones when soloExistentes). The rows
    // found, 0 when none (the article is left as it was). When the variants
    // fail to load, the variant set is left empty, the article is not
    // marked loaded and the error reaches the caller.
    int CargarPorCodigo(db::Query& query, bool soloExistentes);

    // ------------------------------------------------------------ saving
    //
    // Every save writes through the caller's statement and never commits;
    // any database error, those of the properties and the variants
    // included, reaches the caller, who rolls back: an article is never
    // left half written by a save that answered.
    //
    // A child list (warehouse rows, own barcodes, supplier references,
    // extra groups, printers, monitors, properties) stands for all of the
    // article's stored rows only once it has been loaded for the article's
    // code (its Cargar operation, the properties by CargarPorCodigo too) or
    // the article has been inserted or copied from such an article. A full
    // update deletes stored rows missing from a list only when the list
    // stands for them; from any other list it writes the items it holds and
    // leaves the other rows alone.

    // The ARTICULO row, the button layout and every child row, then the
    // variants; the rows inserted into ARTICULO.
    int Insertar(db::Statement& statement) override;
    // ActualizarCompleto on a query of its own, without stock.
    int Actualizar(db::Statement& statement) override;
    // The ARTICULO row (0 when no row has the code; the child rows are
    // written all the same), the button layout, the child rows as above
    // and the new and modified variants. conStock also writes the stock of
    // the existing warehouse rows.
    virtual int ActualizarCompleto(db::Statement& statement, db::Query& query, bool conStock);
    // The six tariff prices only.
    virtual int ActualizarPrecios(db::Statement& statement);
    // The article's warehouse rows, barcodes (its variants' too) and
    // supplier references, then its ARTICULO row. When that row is not
    // deleted (no such row, or an error reported as the base does) the
    // child rows are kept and the result is 0.
    int Eliminar(db::Statement& statement) override;

    // ------------------------------------------------ prices and offers

    // The price of the article, or of the variant, for a tariff code: " 1 "
    // to "3" are the built-in tariffs without VAT, "1S" to "3S" with VAT,
    // any other code a special tariff of TARIFARTLIN (tried first for every
    // code that is not "1", "2" or "3"). A variant whose built-in price is
    // 0 takes the article's price for the code. The result is raised by
    // incremento percent and not rounded. Starts the statement's
    // transaction for the special-tariff read when it is not active and
    // rolls it back afterwards.
    double ObtenerPrecioTarifa(db::Statement& statement, const std::string& codigoTarifa, TDesglose* variante,
                               bool conIva, double incremento);
    // Replaces the offers by those in force at the moment for the article,
    // its brand or its subfamily: inside their validity (both ends
    // included) and valid on the moment's weekday. Each offer is held
    // once, however many of the three name it.
    void CargarOfertasVigentes(db::Query& query, rtl::TDateTime momento);

    // ------------------------------------------------------ child lists
    int CargarPropiedades(db::Query& query);
    int InsertarPropiedades(db::Statement& statement);
    int EliminarPropiedades(db::Statement& statement);
    bool TieneValoresDinamicos() const;
    bool SinValoresVariables() const;
    // The article's own barcodes (variant 0); the rows read.
    int CargarCodigosBarras(db::Query& query);
    // The article's warehouse rows with the warehouses' data, by warehouse
    // code; the rows read.
    int CargarAlmacenes(db::Query& query);
    bool ExisteEnAlmacen(db::Query& query, const std::string& codigoAlmacen);
    // Each warehouse's stock becomes the sum of its variants' stock there; a
    // warehouse the article has no row for is appended with that sum and
    // the first variant row's minimum and maximum. Nothing without
    // variants.
    void CalcularStockDesdeDesgloses();
    TDesglose* GetDesglose(int indice) const;
    // The groups of extras the article offers, with the article's own
    // limits or else the group's.
    int CargarGruposExtras(db::Query& query);
    // One ARTGRUPOEXTRA row per group, deleting nothing; the groups.
    int GuardarGruposExtras(db::Statement& statement);
    int EliminarGruposExtras(db::Statement& statement);
    int InsertarImpresoras(db::Statement& statement);
    int EliminarImpresoras(db::Statement& statement);
    int InsertarMonitores(db::Statement& statement);
    int EliminarMonitores(db::Statement& statement);
    bool TieneMonitor(const std::string& codigoMonitor) const;
    // The button layout: the profile's ART_PERFIL row (written, or deleted
    // for a blank group) when a point-of-sale profile is set, else the
    // article's own GRUPO_ and POSICION. The rows affected.
    int GuardarPerfil(db::Statement& statement);
    bool EsCombinado(db::Query& query);
    // The extras chosen for the article on a line, numbered from 1 in list
    // order. An article extra comes with its own attached objects.
    TExtraArticulo& NuevoExtraArticulo();
    TExtraArticulo& NuevoExtraComentario();
    // The sum of the extras' increments.
    double CalcularIncrementoExtras() const;
    void LimpiarAlmacenes();
    void LimpiarCodigosBarras();
    void LimpiarRefsProveedor();
    void LimpiarOfertas();
    void LimpiarImpresoras();
    void LimpiarMonitores();
    void LimpiarExtras();
    void LimpiarGruposExtras();
    // Appends an item; the article takes it (a warehouse row is attached to
    // this article, a barcode gets this article as owner).
    TAlmacen& AgregarAlmacen(std::unique_ptr<TAlmacen> almacen);
    TCodigoBarras& AgregarCodigoBarras(std::unique_ptr<TCodigoBarras> codigo);
    TRefProveedor& AgregarRefProveedor(std::unique_ptr<TRefProveedor> referencia);
    void AgregarOferta(std::unique_ptr<TObjetoGestion> oferta);
    TImpresora& AgregarImpresora(std::unique_ptr<TImpresora> impresora);
    TMonitorCocina& AgregarMonitor(std::unique_ptr<TMonitorCocina> monitor);
    TGrupoExtraArticulo& AgregarGrupoExtra(std::unique_ptr<TGrupoExtraArticulo> grupo);
    // Out of range: std::out_of_range.
    TAlmacen* GetAlmacen(int indice) const { return FAlmacenes.at(static_cast<size_t>(indice)).get(); }
    TCodigoBarras* GetCodigoBarras(int indice) const { return FCodigosBarras.at(static_cast<size_t>(indice)).get(); }
    TRefProveedor* GetRefProveedor(int indice) const { return FRefsProveedor.at(static_cast<size_t>(indice)).get(); }
    TObjetoGestion* GetOferta(int indice) const { return FOfertas.at(static_cast<size_t>(indice)).get(); }
    TImpresora* GetImpresora(int indice) const { return FImpresoras.at(static_cast<size_t>(indice)).get(); }
    TMonitorCocina* GetMonitor(int indice) const { return FMonitores.at(static_cast<size_t>(indice)).get(); }
    TExtraArticulo* GetExtra(int indice) const { return FExtras.at(static_cast<size_t>(indice)).get(); }
    TGrupoExtraArticulo* GetGrupoExtra(int indice) const { return FGruposExtras.at(static_cast<size_t>(indice)).get(); }
    int GetNumAlmacenes() const { return static_cast<int>(FAlmacenes.size()); }
    int GetNumCodigosBarras() const { return static_cast<int>(FCodigosBarras.size()); }
    int GetNumRefsProveedor() const { return static_cast<int>(FRefsProveedor.size()); }
    int GetNumOfertas() const { return static_cast<int>(FOfertas.size()); }
    int GetNumImpresoras() const { return static_cast<int>(FImpresoras.size()); }
    int GetNumMonitores() const { return static_cast<int>(FMonitores.size()); }
    int GetNumExtras() const { return static_cast<int>(FExtras.size()); }
    int GetNumGruposExtras() const { return static_cast<int>(FGruposExtras.size()); }

    // Owned objects.
    TIva& GetIvaCompra() const { return *FIvaCompra; }
    TMarca& GetMarca() const { return *FMarca; }
    TConjuntoPropiedades& GetPropiedades() const { return *FPropiedades; }
    TConjuntoDesgloses& GetDesgloses() const { return *FDesgloses; }
    TFuente& GetFuente() const { return *FFuente; }
    // The special tax, or null when the article has none.
    TTasa* GetTasa() const { return FTasa.get(); }
    void SetTasa(std::unique_ptr<TTasa> tasa);

    // Setters store one field each and change no flag.
    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetAlias(const std::string& v) { FAlias = v; }
    void SetTarifa1(double v) { FTarifa1 = v; }
    void SetTarifa2(double v) { FTarifa2 = v; }
    void SetTarifa3(double v) { FTarifa3 = v; }
    void SetTarifa1S(double v) { FTarifa1S = v; }
    void SetTarifa2S(double v) { FTarifa2S = v; }
    void SetTarifa3S(double v) { FTarifa3S = v; }
    void SetMargenFijo(bool v) { FMargenFijo = v; }
    // Margins by tariff 1 to 3: without VAT, with VAT, commission without
    // and with VAT.
    void SetMargenT(int tarifa, double v) { FMargenT[Indice(tarifa)] = v; }
    void SetMargenTS(int tarifa, double v) { FMargenTS[Indice(tarifa)] = v; }
    void SetMargenComT(int tarifa, double v) { FMargenComT[Indice(tarifa)] = v; }
    void SetMargenComTS(int tarifa, double v) { FMargenComTS[Indice(tarifa)] = v; }
    void SetPtp(double v) { FPtp = v; }
    void SetPrecioCoste(double v) { FPrecioCoste = v; }
    void SetPuntoVerde(double v) { FPuntoVerde = v; }
    void SetFactor(double v) { FFactor = v; }
    void SetFactorCompra(double v) { FFactorCompra = v; }
    void SetTexto(const std::string& v) { FTexto = v; }
    void SetCtaConVen(const std::string& v) { FCtaConVen = v; }
    void SetCtaConCom(const std::string& v) { FCtaConCom = v; }
    void SetRefProveedor(const std::string& v) { FRefProveedor = v; }
    void SetComentario(const std::string& v) { FComentario = v; }
    void SetImagen(const std::string& v) { FImagen = v; }
    void SetGrupo(const std::string& v) { FGrupo = v; }
    void SetPosicion(int32_t v) { FPosicion = v; }
    void SetPosicionGAMV(int32_t v) { FPosicionGAMV = v; }
    void SetColorBoton(int32_t v) { FColorBoton = v; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    void SetFechaBaja(rtl::TDateTime v) { FFechaBaja = v; }
    void SetPorTasa(double v) { FPorTasa = v; }
    void SetImpTasa(double v) { FImpTasa = v; }
    void SetCtaConTasaVen(const std::string& v) { FCtaConTasaVen = v; }
    void SetCtaConTasaCom(const std::string& v) { FCtaConTasaCom = v; }
    void SetTextoAmpliado(const std::string& v) { FTextoAmpliado = v; }
    void SetPeso(double v) { FPeso = v; }
    void SetFianza(double v) { FFianza = v; }
    void SetPortes(double v) { FPortes = v; }
    void SetArtAsociado(const std::string& v) { FArtAsociado = v; }
    void SetTimeUpdate(rtl::TDateTime v) { FTimeUpdate = v; }
    void SetSincronizado(bool v) { FSincronizado = v; }
    void SetIntstCn8(int32_t v) { FIntstCn8 = v; }
    void SetDtoCompra(double v) { FDtoCompra = v; }
    void SetCosteBruto(double v) { FCosteBruto = v; }
    void SetDtoMaterialRep(double v) { FDtoMaterialRep = v; }
    void SetLitros(double v) { FLitros = v; }
    void SetPorDtoMaximo(double v) { FPorDtoMaximo = v; }
    void SetIncPrecio(double v) { FIncPrecio = v; }
    void SetOrdArt(int16_t v) { FOrdArt = v; }
    void SetOrdenEnviado(bool v) { FOrdenEnviado = v; }
    void SetComandaImpresa(bool v) { FComandaImpresa = v; }
    void SetIncrementoExtras(double v) { FIncrementoExtras = v; }
    void SetExtrasAuto(bool v) { FExtrasAuto = v; }
    void SetPosComensal(int32_t v) { FPosComensal = v; }
    void SetAfectaStock(bool v) { FAfectaStock = v; }
    void SetCanjeable(bool v) { FCanjeable = v; }
    void SetPuntosCanje(int32_t v) { FPuntosCanje = v; }
    void SetUnidadesConsumidas(double v) { FUnidadesConsumidas = v; }
    void SetFormulaStock(const std::string& v) { FFormulaStock = v; }
    void SetPerfil(const std::string& v) { FPerfil = v; }
    void SetArtWeb(bool v) { FArtWeb = v; }
    void SetArtGastoHotel(bool v) { FArtGastoHotel = v; }
    void SetFacturable(char v) { FFacturable = v; }
    void SetRegistroMapa(const std::string& v) { FRegistroMapa = v; }
    void SetImpParalela(bool v) { FImpParalela = v; }
    void SetDenomComun(bool v) { FDenomComun = v; }

    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetAlias() const { return FAlias; }
    double GetTarifa1() const { return FTarifa1; }
    double GetTarifa2() const { return FTarifa2; }
    double GetTarifa3() const { return FTarifa3; }
    double GetTarifa1S() const { return FTarifa1S; }
    double GetTarifa2S() const { return FTarifa2S; }
    double GetTarifa3S() const { return FTarifa3S; }
    bool GetMargenFijo() const { return FMargenFijo; }
    double GetMargenT(int tarifa) const { return FMargenT[Indice(tarifa)]; }
    double GetMargenTS(int tarifa) const { return FMargenTS[Indice(tarifa)]; }
    double GetMargenComT(int tarifa) const { return FMargenComT[Indice(tarifa)]; }
    double GetMargenComTS(int tarifa) const { return FMargenComTS[Indice(tarifa)]; }
    double GetPtp() const { return FPtp; }
    double GetPrecioCoste() const { return FPrecioCoste; }
    double GetPuntoVerde() const { return FPuntoVerde; }
    double GetFactor() const { return FFactor; }
    double GetFactorCompra() const { return FFactorCompra; }
    const std::string& GetTexto() const { return FTexto; }
    const std::string& GetCtaConVen() const { return FCtaConVen; }
    const std::string& GetCtaConCom() const { return FCtaConCom; }
    const std::string& GetRefProveedor() const { return FRefProveedor; }
    const std::string& GetComentario() const { return FComentario; }
    const std::string& GetImagen() const { return FImagen; }
    const std::string& GetGrupo() const { return FGrupo; }
    int32_t GetPosicion() const { return FPosicion; }
    int32_t GetPosicionGAMV() const { return FPosicionGAMV; }
    int32_t GetColorBoton() const { return FColorBoton; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    rtl::TDateTime GetFechaBaja() const { return FFechaBaja; }
    double GetPorTasa() const { return FPorTasa; }
    double GetImpTasa() const { return FImpTasa; }
    const std::string& GetCtaConTasaVen() const { return FCtaConTasaVen; }
    const std::string& GetCtaConTasaCom() const { return FCtaConTasaCom; }
    const std::string& GetTextoAmpliado() const { return FTextoAmpliado; }
    double GetPeso() const { return FPeso; }
    double GetFianza() const { return FFianza; }
    double GetPortes() const { return FPortes; }
    const std::string& GetArtAsociado() const { return FArtAsociado; }
    rtl::TDateTime GetTimeUpdate() const { return FTimeUpdate; }
    bool GetSincronizado() const { return FSincronizado; }
    int32_t GetIntstCn8() const { return FIntstCn8; }
    double GetDtoCompra() const { return FDtoCompra; }
    double GetCosteBruto() const { return FCosteBruto; }
    double GetDtoMaterialRep() const { return FDtoMaterialRep; }
    double GetLitros() const { return FLitros; }
    double GetPorDtoMaximo() const { return FPorDtoMaximo; }
    double GetIncPrecio() const { return FIncPrecio; }
    int16_t GetOrdArt() const { return FOrdArt; }
    bool GetOrdenEnviado() const { return FOrdenEnviado; }
    bool GetComandaImpresa() const { return FComandaImpresa; }
    double GetIncrementoExtras() const { return FIncrementoExtras; }
    bool GetExtrasAuto() const { return FExtrasAuto; }
    int32_t GetPosComensal() const { return FPosComensal; }
    bool GetAfectaStock() const { return FAfectaStock; }
    bool GetCanjeable() const { return FCanjeable; }
    int32_t GetPuntosCanje() const { return FPuntosCanje; }
    double GetUnidadesConsumidas() const { return FUnidadesConsumidas; }
    const std::string& GetFormulaStock() const { return FFormulaStock; }
    const std::string& GetPerfil() const { return FPerfil; }
    bool GetArtWeb() const { return FArtWeb; }
    bool GetArtGastoHotel() const { return FArtGastoHotel; }
    char GetFacturable() const { return FFacturable; }
    const std::string& GetRegistroMapa() const { return FRegistroMapa; }
    bool GetImpParalela() const { return FImpParalela; }
    bool GetDenomComun() const { return FDenomComun; }
    int32_t GetEntero1() const { return FEntero1; }
    int32_t GetEntero2() const { return FEntero2; }
    void SetEntero1(int32_t v) { FEntero1 = v; }
    void SetEntero2(int32_t v) { FEntero2 = v; }

    // The set-menu course that holds the article as one of its dishes, or
    // null; not owned.
    TGrupo* GetGrupoMenu() const { return FGrupoMenu; }
    void SetGrupoMenu(TGrupo* grupo) { FGrupoMenu = grupo; }

    // Attached by the article's creator; not owned.
    TSubFamilia* SubFamilia = nullptr;
    TFamilia* Familia = nullptr;
    TMagnitud* Magnitud = nullptr;
    TIva* Iva = nullptr;
    TProveedor* Proveedor = nullptr;

private:
    // The child lists whose stored rows a full update reconciles.
    enum Lista { LAlmacenes, LCodigosBarras, LRefsProveedor, LGruposExtras, LImpresoras, LMonitores, LPropiedades,
                 NumListas };

    static size_t Indice(int tarifa);
    void LeerFuente(db::Query& ds);
    void VincularArticulo(db::Statement& s);
    double PrecioPredefinido(const std::string& codigo, const TDesglose* variante, bool conIva) const;
    void GuardarAlmacenes(db::Statement& s, db::Query& q, bool conStock);
    void GuardarCodigosBarras(db::Statement& s, db::Query& q);
    void GuardarRefsProveedor(db::Statement& s, db::Query& q);
    void GuardarDispositivosYGrupos(db::Statement& s);
    void GuardarPropiedades(db::Statement& s);
    // Runs a statement whose values the caller has bound; the rows affected.
    static int Ejecutar(db::Statement& s);
    // Whether the list stands for every stored row of the current code.
    bool ListaCompleta(Lista lista) const;
    void MarcarLista(Lista lista) { FListas[lista] = FCodigo; }
    void MarcarListas();

    std::string FCodigo;              // ARTICULO_
    std::string FNombre;              // NOMBRE
    std::string FAlias;               // ARTALIAS
    double FTarifa1 = 0, FTarifa2 = 0, FTarifa3 = 0;
    double FTarifa1S = 0, FTarifa2S = 0, FTarifa3S = 0;
    bool FMargenFijo = false;         // MARGENFIJO
    double FMargenT[3] = {0, 0, 0};      // MARGENT1..3
    double FMargenTS[3] = {0, 0, 0};     // MARGENT1S..3S
    double FMargenComT[3] = {0, 0, 0};   // MARGENCOMT1..3
    double FMargenComTS[3] = {0, 0, 0};  // MARGENCOMT1S..3S
    double FPtp = 0;                  // PTP
    double FPrecioCoste = 0;          // PRECIOCOSTE
    double FPuntoVerde = 0;           // PUNTOVERDE
    double FFactor = 1.0;             // FACTOR
    double FFactorCompra = 1.0;       // FACTORCOMPRA
    std::string FTexto;               // TEXTO
    std::string FCtaConVen;           // CTACONVEN
    std::string FCtaConCom;           // CTACONCOM
    std::string FRefProveedor;        // REFPROVEEDOR
    std::string FComentario;          // the comment of an article on a document line
    std::string FImagen;              // IMAGEN
    std::string FGrupo;               // GRUPO_
    int32_t FPosicion = 0;            // POSICION
    int32_t FPosicionGAMV = 0;        // POSICIONGAMV
    int32_t FColorBoton = ColorBotonNuevo;  // COLORBOTON
    std::unique_ptr<TFuente> FFuente;       // FONTNAME, FONTCOLOR, FONTSIZE, FONTSTYLE
    rtl::TDateTime FFechaAlta = 0;    // FECHAALTA
    rtl::TDateTime FFechaBaja = 0;    // FECHABAJA
    double FPorTasa = 0;              // PORTASA
    double FImpTasa = 0;              // IMPTASA
    std::string FCtaConTasaVen;       // CTACONTASAVEN
    std::string FCtaConTasaCom;       // CTACONTASACOM
    std::string FTextoAmpliado;       // TEXTOAMPLIADO
    double FPeso = 0;                 // PESO
    double FFianza = 0;               // FIANZA
    double FPortes = 0;               // PORTES
    std::string FArtAsociado;         // ART_ASOCIADO_
    rtl::TDateTime FTimeUpdate = 0;   // TIMEUPDATE
    bool FSincronizado = false;       // SINCRONIZADO
    int32_t FIntstCn8 = 0;            // INTST_CN8
    double FDtoCompra = 0;            // DTO_COMPRA
    double FCosteBruto = 0;           // COSTE_BRUTO
    double FDtoMaterialRep = 0;       // DTO_MATERIALREP
    double FLitros = 0;               // LITROS
    double FPorDtoMaximo = -1;        // PORDTO_MAXIMO; -1: no maximum
    double FIncPrecio = 0;            // increment as a set-menu component
    int16_t FOrdArt = 1;              // ORDART
    bool FOrdenEnviado = false;       // point-of-sale line: order sent to the kitchen
    bool FComandaImpresa = false;     // point-of-sale line: kitchen ticket printed
    double FIncrementoExtras = 0;     // increment of the extras chosen on a line
    bool FExtrasAuto = true;          // EXTRASAUTO
    int32_t FPosComensal = 0;         // restaurant line: diner position
    bool FAfectaStock = true;         // AFECTA_STOCK
    bool FCanjeable = false;          // CANJEABLE
    int32_t FPuntosCanje = 0;         // PUNTOS_CANJE
    double FUnidadesConsumidas = 0;   // units used of a customer voucher component
    std::string FFormulaStock;        // FORMULASTOCK
    std::string FPerfil;              // the point-of-sale profile (ART_PERFIL.PERFIL_)
    bool FArtWeb = false;             // ARTWEB
    bool FArtGastoHotel = false;      // ART_GASTOHOTEL
    char FFacturable = 'S';           // FACTURABLE
    std::string FRegistroMapa;        // REGISTRO_MAPA
    bool FImpParalela = false;        // IMPPARALELA
    bool FDenomComun = false;         // DENOMCOMUN

    std::vector<std::unique_ptr<TAlmacen>> FAlmacenes;          // ARTALMACEN
    std::unique_ptr<TConjuntoDesgloses> FDesgloses;             // DESGLOSE
    std::vector<std::unique_ptr<TRefProveedor>> FRefsProveedor; // REFSPROVEEDOR
    std::vector<std::unique_ptr<TObjetoGestion>> FOfertas;      // offers in force
    std::vector<std::unique_ptr<TCodigoBarras>> FCodigosBarras; // CODIGOBARRAS, DESGLOSE_ 0
    std::unique_ptr<TIva> FIvaCompra;                           // IVACOMPRA_
    std::vector<std::unique_ptr<TImpresora>> FImpresoras;       // ARTIMPRE
    std::unique_ptr<TTasa> FTasa;                               // TASA_
    std::vector<std::unique_ptr<TMonitorCocina>> FMonitores;    // ARTMONITOR
    std::unique_ptr<TMarca> FMarca;                             // MARCA_
    std::unique_ptr<TConjuntoPropiedades> FPropiedades;         // ART_PROP
    std::vector<std::unique_ptr<TExtraArticulo>> FExtras;        // extras chosen on a line
    std::vector<std::unique_ptr<TGrupoExtraArticulo>> FGruposExtras;  // ARTGRUPOEXTRA
    TGrupo* FGrupoMenu = nullptr;     // the menu course of a dish; not owned
    // For each child list, the code it was loaded or saved for.
    std::array<std::optional<std::string>, NumListas> FListas;
};
