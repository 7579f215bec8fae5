#include "business/core/CamposBD.h"

namespace CamposBD {

bool LeerTexto(db::Command& ds, const std::string& columna, std::string& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsString();
    return true;
}

bool LeerEntero(db::Command& ds, const std::string& columna, int32_t& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsInteger();
    return true;
}

bool LeerEntero64(db::Command& ds, const std::string& columna, int64_t& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsLargeInt();
    return true;
}

bool LeerReal(db::Command& ds, const std::string& columna, double& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsFloat();
    return true;
}

bool LeerFecha(db::Command& ds, const std::string& columna, rtl::TDateTime& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsDateTime();
    return true;
}

bool LeerSN(db::Command& ds, const std::string& columna, bool& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsString() == "S";
    return true;
}

void EnteroONulo(db::Param& p, int64_t valor) {
    if (valor == 0) p.SetNull();
    else p.SetInteger(valor);
}

void TextoONulo(db::Param& p, const std::string& valor) {
    if (valor.empty()) p.SetNull();
    else p.SetString(valor);
}

void FechaONulo(db::Param& p, rtl::TDateTime valor) {
    if (valor == 0) p.SetNull();
    else p.SetDateTime(valor);
}

}  // namespace CamposBD
