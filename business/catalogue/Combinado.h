#pragma once
// A combined article (COMBINADO, key COMBINADO_): an article sold as a
// combination of other articles, each in a quantity (ARTCOMBINADO), based
// on one article (the base article, the composite's own article) and
// optionally qualified by one value of an article property. Its code is an
// article code: document lines that come from it carry it in COMBINADO_.
#include <memory>

#include "business/catalogue/Kit.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"

class TCombinado : public TKit {
public:
    TCombinado();
    ~TCombinado() override;

    // The base article cleared with the combined-article defaults (family
    // "COM", subfamily "COMB", both VAT codes 10, unit "U"), the property
    // and its value emptied, components freed; then the composite's fields.
    void Limpiar() override;
    // Code from CCOMBINADO_ (else COMBINADO_) and name from CNOMBRE (else
    // NOMBRE), mirrored into the base article; then, when the row has them,
    // the base article's code (CODARTBASE), the property code and the
    // value text (NULL reads empty). Marks the combined article loaded.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    // A base article whose code is not blank and not in ARTICULO is
    // inserted (not synchronised, created now); then the COMBINADO row and
    // one ARTCOMBINADO row per component. The COMBINADO rows inserted.
    int Insertar(db::Statement& statement) override;
    // The base article and the components with their full articles; the
    // rows of the query (0: no such combined article).
    int Cargar(db::Query& query) override;
    // The ARTCOMBINADO and COMBINADO rows; the base article's row stays.
    int Eliminar(db::Statement& statement) override;
    // A missing base article is inserted; one with the combined article's
    // own code is updated in full (not its stock); any other is left
    // alone. Then the COMBINADO row and the ARTCOMBINADO rows replaced. The
    // COMBINADO rows updated.
    int Actualizar(db::Statement& statement) override;
    // The stored components by article code (base article code and name
    // from the header), leaving out links whose article is gone.
    void CargarComponentes(db::Query& query) override;
    void LeerCabeceraDeDataSet(db::Query& dataset) override;

    // Code, name, price, base article, deep copies of the components and
    // the property value with its property.
    TCombinado& Asignar(const TCombinado& otro);

    // The property (PROPIEDAD_) and the value (VALOR_PROP) stored with the
    // combined article; the value's property is the owned property.
    TPropiedad& GetPropiedad() const { return *FPropiedad; }
    TValorPropiedad& GetValorPropiedad() const { return *FValor; }

private:
    // The base article's write, then the header (the base article code
    // and the property value with their NULL rules) and the links.
    int Guardar(db::Statement& statement, bool actualizar);

    std::unique_ptr<TPropiedad> FPropiedad;
    std::unique_ptr<TValorPropiedad> FValor;
};
