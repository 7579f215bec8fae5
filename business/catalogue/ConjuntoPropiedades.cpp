/*
 * Keeps an owning list of properties that is filled from the PROPIEDAD table, by appending, or by
 * deep copy of another list. Loading and copying clear the list first, so pointers taken from it
 * earlier are no longer valid afterwards. The search and the two checks walk it in order and stop
 * at the first property that settles the answer.
 */
#include "business/catalogue/ConjuntoPropiedades.h"

TConjuntoPropiedades::~TConjuntoPropiedades() { Limpiar(); }

int TConjuntoPropiedades::Limpiar() {
    int n = static_cast<int>(FPropiedades.size());
    FPropiedades.clear();
    return n;
}

int TConjuntoPropiedades::Cargar(db::Query& q) {
    Limpiar();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT *");
    q.SQL().Add("FROM PROPIEDAD");
    q.SQL().Add("ORDER BY PROPIEDAD_ ASC");
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->LeerDeDataSet(q);
        FPropiedades.push_back(std::move(propiedad));
    }
    q.Close();
    return filas;
}

TPropiedad& TConjuntoPropiedades::Agregar(std::unique_ptr<TPropiedad> propiedad) {
    // The returned reference survives later appends, because the vector moves only the pointers.
    FPropiedades.push_back(std::move(propiedad));
    return *FPropiedades.back();
}

void TConjuntoPropiedades::Asignar(const TConjuntoPropiedades& otro) {
    // Without this test Limpiar would empty the source before it is copied.
    if (&otro == this) return;
    Limpiar();
    for (const auto& origen : otro.FPropiedades) {
        auto copia = std::make_unique<TPropiedad>();
        copia->Asignar(*origen);
        FPropiedades.push_back(std::move(copia));
    }
}

int TConjuntoPropiedades::BuscarPropiedad(const TPropiedad& propiedad) const {
    for (size_t i = 0; i < FPropiedades.size(); ++i)
        if (!FPropiedades[i]->Distinta(propiedad)) return static_cast<int>(i);
    return -1;
}

bool TConjuntoPropiedades::SinValoresVariables() const {
    for (const auto& p : FPropiedades)
        if (p->GetValoresVariables()) return false;
    return true;
}

bool TConjuntoPropiedades::TieneValoresDinamicos() const {
    for (const auto& p : FPropiedades)
        if (p->GetValoresDinamicos()) return true;
    return false;
}
