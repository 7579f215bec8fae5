#pragma once
// The base of the composite articles: an article made of other articles,
// each in a quantity, and sold as one. A composite has a code, a name and a
// price, an article of its own (the own article) that stands for it in
// ARTICULO, and the list of its component articles, each carrying its
// quantity in FACTOR. Packs, voucher packs, combined articles and set
// menus derive from it.
//
// The own article and every component are full articles whose subfamily,
// family, unit, sales VAT and supplier objects belong to the composite and
// are freed with the article.
//
// A composite whose load failed part-way holds only part of what is stored;
// it refuses to be saved until it is loaded again, cleared or copied over,
// so that a save never writes the partial lists back as the whole.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/core/ObjetoGestion.h"

class TKit : public TObjetoGestion {
public:
    // Frees an article together with the five objects attached to it.
    struct LiberarConAdjuntos {
        void operator()(TArticulo* articulo) const;
    };
    using PArticulo = std::unique_ptr<TArticulo, LiberarConAdjuntos>;

    // A new article with new subfamily, family, unit, sales VAT and supplier
    // objects. With familiaCompartida the subfamily's family is the
    // article's family object; otherwise the subfamily has one of its own.
    static PArticulo NuevoArticulo(bool familiaCompartida);

    // The columns that the composite loads select for each component: the
    // article (alias A) and its VAT rate (alias I, joined on A.IVA_=I.IVA_),
    // in the order the article's row reader expects.
    static std::string ColumnasComponente();

    TKit();
    ~TKit() override;
    TKit(const TKit&) = delete;
    TKit& operator=(const TKit&) = delete;

    // Code and name empty, price 0; new set, modified and loaded clear. The
    // own article and the components stay as they are.
    void Limpiar() override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    // The composite's code only; the own article keeps its code.
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FNombre; }

    // The component list as stored: codes, quantities and stock marks only.
    virtual void CargarComponentes(db::Query& query);
    // Code and name from a header row, without touching the own article.
    virtual void LeerCabeceraDeDataSet(db::Query& dataset);
    // The sum of each component's cost price times its FACTOR, not rounded;
    // stored as the own article's cost price and returned.
    virtual double CalcularCoste();

    // Code, name and price are mirrored into the own article (the price is
    // its TARIFA1).
    void SetCodigo(const std::string& codigo);
    void SetNombre(const std::string& nombre);
    void SetPrecio(double precio);
    double GetPrecio() const;
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }

    TArticulo& GetArticulo() const { return *FArticulo; }
    // Out of range: std::out_of_range.
    TArticulo* GetComponente(int indice) const { return FComponentes.at(static_cast<size_t>(indice)).get(); }
    int GetNumComponentes() const { return static_cast<int>(FComponentes.size()); }
    // Appends a new component with its own attached objects and returns it.
    TArticulo& NuevoComponente();
    void LimpiarComponentes();

    // Whether the last load stopped on an error; such a composite is not
    // saved.
    bool GetCargaIncompleta() const { return FCargaIncompleta; }

protected:
    // Runs a write whose values are bound; the rows affected.
    static int Ejecutar(db::Statement& statement);
    // The own article's code given to a scratch article: whether ARTICULO
    // has it.
    static bool ExisteArticulo(db::Query& query, const std::string& codigo);

    // Whether the query sql, with the code as the parameter of that name,
    // returns a row.
    bool ExisteCodigo(db::Query& query, const std::string& sql, const std::string& parametro);
    // Raises an error when the last load stopped part-way.
    void ComprobarGuardable() const;
    // Runs a load; when it fails, the components are freed, the object is
    // marked not loaded and not to be saved, and the error goes on.
    int CargaProtegida(const std::function<int()>& carga, const std::function<void()>& liberar);
    // Restores the own article's defaults after its Limpiar: code and name
    // empty and the given family, subfamily, VAT codes and unit.
    void DefectosArticulo(const std::string& familia, const std::string& subfamilia, int32_t iva,
                          const std::string& unidad);
    // Inserts the own article when ARTICULO lacks its code; with
    // actualizar, updates it in full (without stock) when it exists.
    void GuardarArticulo(db::Statement& statement, bool actualizar);
    // The own article by its code, then its warehouse rows.
    void CargarArticulo(db::Query& query);
    // The composite's full load: the own article by its code with its
    // warehouse rows, then the joined query that consulta sets up (text and
    // values): the header from its first row, then one component for each
    // row whose link column is not NULL, read with the article's reader and
    // completed by the caller. A failure as CargaProtegida handles it. The
    // rows of the joined query.
    int CargarCompuesto(db::Query& query, const std::function<void(db::Query&)>& consulta,
                        const std::string& columnaArticulo,
                        const std::function<void(TArticulo&, db::Query&)>& completar);
    // Writes the header with the statement text and values that cabecera
    // sets, then the links: one "INSERT INTO tabla (clave, articulo_,
    // factor)" per component, after deleting the stored ones on an update.
    // Sets the flags of an insert or an update; the header rows written.
    int EscribirCompuesto(db::Statement& statement, bool actualizar, const std::string& tabla,
                          const std::string& clave, const std::function<void(db::Statement&)>& cabecera);
    // Deletes the links and the header by the code, frees the components
    // and sets the flags of a delete; the header rows deleted.
    int EliminarCompuesto(db::Statement& statement, const std::string& tabla, const std::string& clave);
    // Frees the components and runs the stored-component query sql with
    // the code as the parameter of that name: one component per row with
    // its code from articulo_, FACTOR from factor and its stock mark;
    // porFila, when given, reads the rest of each row.
    void LeerComponentesGuardados(db::Query& query, const std::string& sql, const std::string& parametro,
                                  const std::function<void(db::Query&)>& porFila);
    // Code, name, price, own article and deep copies of the components.
    void CopiarKit(const TKit& otro);

    std::string FCodigo;
    std::string FNombre;
    double FPrecio = 0;
    bool FCargaIncompleta = false;

private:
    // Runs the joined query of CargarCompuesto. A component whose article
    // row is missing keeps the code of its link row.
    int LeerFilasComponentes(db::Query& query, const std::string& columnaArticulo,
                             const std::function<void(TArticulo&, db::Query&)>& completar);
    // Runs "DELETE FROM tabla WHERE clave = :clave" with the code.
    int EliminarFilas(db::Statement& statement, const std::string& tabla, const std::string& clave);

    PArticulo FArticulo;
    std::vector<PArticulo> FComponentes;
};
