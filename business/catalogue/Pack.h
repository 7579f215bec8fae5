#pragma once
// A pack (PACK, key PACK_): a named set of articles, each with a quantity
// (ARTPACK), sold as the article of the pack's code.
#include "business/catalogue/Kit.h"

class TPack : public TKit {
public:
    TPack();
    ~TPack() override;

    // The own article cleared and given the pack defaults (family "PAC",
    // subfamily "PACK", both VAT codes 21, unit "U"); components freed;
    // then the composite's own fields.
    void Limpiar() override;
    // Code from PPACK_ (else PACK_), name from PNOMBRE (else NOMBRE), both
    // mirrored into the own article; marks the pack loaded.
    void LeerDeDataSet(db::Query& dataset) override;
    // Whether the composite's table holds its code.
    bool Existe(db::Query& query) override;
    // The own article when ARTICULO lacks it (its cost price computed), the
    // PACK row and one ARTPACK row per component; the PACK rows inserted.
    int Insertar(db::Statement& statement) override;
    // The own article, then the header and every component with its full
    // article and FACTOR; the rows of the pack query (0: no such pack).
    int Cargar(db::Query& query) override;
    // The ARTPACK and PACK rows; the own article's row stays.
    int Eliminar(db::Statement& statement) override;
    // The own article inserted or updated in full (not its stock), the PACK
    // row updated and the ARTPACK rows replaced; the PACK rows updated.
    int Actualizar(db::Statement& statement) override;
    // The stored components by article code, leaving out links whose
    // article is gone: code, FACTOR and stock mark only.
    void CargarComponentes(db::Query& query) override;
    void LeerCabeceraDeDataSet(db::Query& dataset) override;

    // Code, name, price, own article and deep copies of the components.
    virtual TPack& Asignar(const TPack& otro);

private:
    int Guardar(db::Statement& statement, bool actualizar);
};
