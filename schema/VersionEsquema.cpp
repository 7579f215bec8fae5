/*
 * Reads the schema version as one of three states, so that a missing table or an empty one is an
 * answer and not an error.
 */
#include "schema/VersionEsquema.h"

#include "platform/db/Query.h"
#include "schema/ActualizacionBD.h"

TVersionEsquema::TLectura TVersionEsquema::Leer(db::Database& bd, db::Transaction& tr) {
    TLectura l;
    {
        db::Query q(bd, tr);
        q.SQL().Add("SELECT RDB$RELATION_NAME AS NombreTabla FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PS_APP_VERSION'");
        q.Open();
        // Selecting from a missing table would raise an error, hence the catalogue query first; l
        // still has its default, SinTabla.
        if (q.IsEmpty()) return l;
    }
    db::Query q(bd, tr);
    q.SQL().Add("SELECT V_MAYOR,V_MENOR,V_RELEASE,V_COMPILACION FROM PS_APP_VERSION");
    q.Open();
    if (q.IsEmpty()) {
        l.estado = TEstado::SinFila;
        return l;
    }
    l.estado = TEstado::Leida;
    l.version = TVersion(q.FieldByName("V_MAYOR").AsInteger(), q.FieldByName("V_MENOR").AsInteger(),
                         q.FieldByName("V_RELEASE").AsInteger(), q.FieldByName("V_COMPILACION").AsInteger());
    return l;
}

bool TVersionEsquema::AlMenos(const TLectura& lectura, const char* minima) {
    // The state goes first, so the default version of a failed reading is not compared.
    return lectura.estado == TEstado::Leida && lectura.version.MayorOIgual(TActualizacionBD::VersionDeTexto(minima));
}
