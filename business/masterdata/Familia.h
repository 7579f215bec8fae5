#pragma once
// The article family of the ERP (FAMILIA): a code of at most three
// characters, a name and the sales and purchase accounts of its articles.
// A family is also a list of subfamilies, exposed through the list
// interface.
#include <memory>
#include <string>
#include <vector>

#include "business/core/ConjuntoBaseClass.h"
#include "business/core/ObjetoGestion.h"

class TSubFamilia;

// The protocol and the list interface both name an operation Cargar and an
// operation Limpiar, with other meanings (and Limpiar with another result).
// These two layers bind each name to its own interface, so that a family
// seen as a business object loads and clears itself and seen as a list
// loads and clears its subfamilies.
class TFamiliaObjeto : public TObjetoGestion {
public:
    void Limpiar() final { LimpiarFamilia(); }
    int Cargar(db::Query& query) final { return CargarFamilia(query); }

protected:
    virtual void LimpiarFamilia() = 0;
    virtual int CargarFamilia(db::Query& query) = 0;
};

class TFamiliaConjunto : public TConjuntoBaseClass {
public:
    int Cargar(db::Query& query) final { return CargarSubfamilias(query); }
    int Limpiar() final { return LimpiarSubfamilias(); }
    TObjetoGestion* GetElemento(int indice) final;
    int GetNumElementos() final { return GetNumSubfamilias(); }

    virtual int LimpiarSubfamilias() = 0;
    virtual int CargarSubfamilias(db::Query& query) = 0;
    virtual TSubFamilia* GetSubfamilia(int indice) = 0;
    virtual int GetNumSubfamilias() = 0;
};

class TFamilia : public TFamiliaObjeto, public TFamiliaConjunto {
public:
    TFamilia();
    ~TFamilia() override;
    TFamilia(const TFamilia&) = delete;
    TFamilia& operator=(const TFamilia&) = delete;

    // Called on a family, Limpiar and Cargar are the business object's.
    using TFamiliaObjeto::Cargar;
    using TFamiliaObjeto::Limpiar;

    // Reads a family's own load row (aliases NOMFAM, CTACONF_VENTAS,
    // CTACONF_COMPRAS), a plain FAMILIA row, or a joined row that selects
    // the family under the aliases.
    void LeerDeDataSet(db::Query& dataset) override;
    // Stores the code in upper case; the object keeps its code as set.
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;
    std::string TextoSecundario() override;

    // Frees every subfamily; the number of positions walked.
    int LimpiarSubfamilias() override;
    // Appends every subfamily of the database, ordered by code, to what the
    // list already holds; the number of rows read.
    int CargarSubfamilias(db::Query& query) override;
    // Out of range: std::out_of_range.
    TSubFamilia* GetSubfamilia(int indice) override;
    int GetNumSubfamilias() override;
    virtual TSubFamilia* Subfamilia(int indice);

    // Copies code, name and both accounts; not the subfamilies.
    TFamilia& Asignar(const TFamilia& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    void SetCtaVentas(const std::string& cuenta) { FCtaVentas = cuenta; }
    void SetCtaCompras(const std::string& cuenta) { FCtaCompras = cuenta; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetCtaVentas() const { return FCtaVentas; }
    const std::string& GetCtaCompras() const { return FCtaCompras; }

protected:
    void LimpiarFamilia() override;
    int CargarFamilia(db::Query& query) override;

private:
    std::string FCodigo;
    std::string FNombre;
    std::string FCtaVentas;
    std::string FCtaCompras;
    std::vector<std::unique_ptr<TSubFamilia>> FSubfamilias;
};
