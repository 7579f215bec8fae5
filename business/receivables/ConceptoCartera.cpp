/*
 * Reads and writes portfolio concepts by number plus kind letter; the letter comes from the
 * subclass, so the same SQL serves customers and suppliers. Cargar runs the keyed query and lets
 * LeerDeDataSet turn the row into fields, while the writing methods bind the current fields. The
 * state flags are set after a write without looking at the row count, so a caller learns only from
 * the returned count whether a row was touched.
 */
#include "business/receivables/ConceptoCartera.h"

#include "business/core/CamposBD.h"
#include "business/receivables/UCartera.h"
#include "platform/rtl/Strings.h"

// FPartida stays '\0' here, because PartidaPorDefecto is still pure virtual while the base is
// being built; the derived constructors set the side themselves.
TConceptoCartera::TConceptoCartera() {
    FCaption = "Concepto Cartera";
    FTabla = "CONCEPTOCARTERA";
    FCamposClave = "CONCEPTO_";
    FCodigoNumerico = true;
}

void TConceptoCartera::Limpiar() {
    FCodigo = 0;
    FDescripcion.clear();
    FContrapartida.clear();
    FPartida = PartidaPorDefecto();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Only codes of this kind are listed, so a number taken by the other kind still counts as free.
rtl::Variant TConceptoCartera::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT concepto_ FROM conceptocartera WHERE tipo_=:tipo_ ORDER BY concepto_ ASC;");
    q.ParamByName("tipo_").SetString(std::string(1, Letra()));
    return rtl::Variant(UCartera::PrimerHueco(q, 9999));
}

void TConceptoCartera::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("concepto_").AsInteger();
    FDescripcion = ds.FieldByName("descripcion").AsString();
    const std::string partida = rtl::Trim(ds.FieldByName("partida").AsString());
    FPartida = partida.empty() ? '\0' : partida[0];
    FContrapartida = ds.FieldByName("contrapartida").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

namespace {
// '\0' is the in-memory mark for no side and goes to the table as NULL, never as a character.
void Partida(db::Param& p, char partida) {
    if (partida == '\0') p.SetNull();
    else p.SetString(std::string(1, partida));
}
}  // namespace

// The code is bound as it stands; the caller must have set it first, for instance from
// SiguienteCodigo.
int TConceptoCartera::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO CONCEPTOCARTERA (CONCEPTO_,TIPO_,DESCRIPCION,PARTIDA,CONTRAPARTIDA) VALUES "
                "(:CONCEPTO_,:TIPO_,:DESCRIPCION,:PARTIDA,:CONTRAPARTIDA)");
    s.ParamByName("CONCEPTO_").SetInteger(FCodigo);
    s.ParamByName("TIPO_").SetString(std::string(1, Letra()));
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    Partida(s.ParamByName("PARTIDA"), FPartida);
    s.ParamByName("CONTRAPARTIDA").SetString(FContrapartida);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TConceptoCartera::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT concepto_,tipo_,descripcion,partida,contrapartida");
    q.SQL().Add("FROM CONCEPTOCARTERA");
    q.SQL().Add("WHERE concepto_=:concepto_ AND tipo_=:tipo_");
    q.ParamByName("concepto_").SetInteger(FCodigo);
    q.ParamByName("tipo_").SetString(std::string(1, Letra()));
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    const int filas = q.RecordCount();
    // Without a row the flags keep their earlier values too, so 0 leaves the object as it was.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TConceptoCartera::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CONCEPTOCARTERA SET DESCRIPCION=:DESCRIPCION,PARTIDA=:PARTIDA,CONTRAPARTIDA=:CONTRAPARTIDA "
                "WHERE CONCEPTO_=:CONCEPTO_ AND TIPO_=:TIPO_");
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    Partida(s.ParamByName("PARTIDA"), FPartida);
    s.ParamByName("CONTRAPARTIDA").SetString(FContrapartida);
    // The key is the current code: after SetCodigo from 5 to 6 the update addresses row 6, not row
    // 5.
    s.ParamByName("CONCEPTO_").SetInteger(FCodigo);
    s.ParamByName("TIPO_").SetString(std::string(1, Letra()));
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Only the row and the flags change; the fields keep their values in memory.
int TConceptoCartera::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM CONCEPTOCARTERA WHERE concepto_ = :concepto_ AND tipo_=:tipo_");
    s.ParamByName("concepto_").SetInteger(FCodigo);
    s.ParamByName("tipo_").SetString(std::string(1, Letra()));
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}
