#pragma once
// An order test's database handed over to a Firebird server of the test's
// own, as the ERP runs in production with several programs on it: the
// fixture's attachment and the job's go through the server, and so does the
// attachment of a second program that the test opens.
#include <string>

#include "platform/db/Database.h"
#include "tests/service/ServidorFirebird.h"

namespace baseservida {

// Attaches `bd` to the served database at `direccion`.
inline void Abrir(db::Database& bd, const std::string& direccion) {
    bd.SetDatabaseName(direccion);
    bd.SetUser("SYSDBA");
    bd.SetPassword(servidorfb::Password());
    bd.Open();
}

// The database file at `ruta`, open through the embedded engine by
// `fixture` and `trabajo`, from now on through the server for both; the
// server's address of the file.
inline std::string Servir(servidorfb::ServidorFirebird& fb, const std::string& ruta, db::Database& fixture,
                          db::Database& trabajo) {
    // The embedded engine lets go of the file before the server opens it.
    trabajo.Close();
    fixture.Close();
    const std::string direccion = fb.Direccion(ruta);
    Abrir(fixture, direccion);
    Abrir(trabajo, direccion);
    return direccion;
}

}  // namespace baseservida
