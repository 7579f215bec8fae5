#include "business/sales/Usentencias.h"

namespace Usentencias {

void Preparar(db::Command& c, std::initializer_list<std::string> lineas) {
    c.Close();
    c.SQL().Clear();
    for (const std::string& l : lineas) c.SQL().Add(l);
}

int Ejecutar(db::Statement& s) {
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int64_t PrimerHueco(db::Query& q, int64_t inicio) {
    q.Open();
    int64_t candidato = inicio;
    while (!q.Eof() && q.Fields(0).AsLargeInt() == candidato && candidato < INT32_MAX) {
        q.Next();
        ++candidato;
    }
    q.Close();
    return candidato;
}

}  // namespace Usentencias
