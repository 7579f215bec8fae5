/*
 * Writes settings as text rows, turning each typed value into a string and passing it down to one
 * update-or-insert routine. The single-value writers split their path into section and name first;
 * the list writer takes its path whole as the section. One statement object is shared by the
 * methods, so each closes it and replaces its SQL before use.
 */
#include "business/pos/AlmacenAjustesBD.h"

#include "business/masterdata/AlmacenConfig.h"
#include "platform/rtl/Number.h"

// The database and transaction are held by reference and must outlive this object.
TAlmacenAjustesBD::TAlmacenAjustesBD(db::Database& database, db::Transaction& transaction)
    : FDatabase(database), FTransaction(transaction), FSentencia(std::make_unique<db::Statement>(database, transaction)) {}

// The update runs first and its row count decides: with no row touched, the setting does not exist
// yet and is inserted. The count is read before Close, while the statement still holds its result.
void TAlmacenAjustesBD::Escribir(const std::string& seccion, const std::string& nombre, const std::string& valor) {
    db::Statement& s = *FSentencia;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CONFIG SET OPTIONVALUE = :VALOR WHERE SECTION = :SECCION AND OPTIONNAME = :NOMBRE");
    s.ParamByName("VALOR").SetString(valor);
    s.ParamByName("SECCION").SetString(seccion);
    s.ParamByName("NOMBRE").SetString(nombre);
    s.ExecQuery();
    const int64_t filas = s.RowsAffected();
    s.Close();
    if (filas > 0) return;
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES (:SECCION, :NOMBRE, :VALOR)");
    s.ParamByName("SECCION").SetString(seccion);
    s.ParamByName("NOMBRE").SetString(nombre);
    s.ParamByName("VALOR").SetString(valor);
    s.ExecQuery();
    s.Close();
}

void TAlmacenAjustesBD::WriteString(const std::string& ruta, const std::string& valor) {
    std::string seccion, nombre;
    TAlmacenConfig::SepararRuta(ruta, seccion, nombre);
    Escribir(seccion, nombre, valor);
}

void TAlmacenAjustesBD::WriteInteger(const std::string& ruta, int64_t valor) { WriteString(ruta, std::to_string(valor)); }
void TAlmacenAjustesBD::WriteBoolean(const std::string& ruta, bool valor) { WriteString(ruta, valor ? "TRUE" : "FALSE"); }
void TAlmacenAjustesBD::WriteFloat(const std::string& ruta, double valor) { WriteString(ruta, rtl::FloatToStr(valor)); }
void TAlmacenAjustesBD::WriteDateTime(const std::string& ruta, rtl::TDateTime valor) {
    WriteString(ruta, rtl::DateTimeToStr(valor));
}

// The delete matches by prefix, so an item name must not begin another setting's name in the
// section: "Oper" would also remove "Operador". Two lines under "Oper" give OperCount = 2, Oper0
// and Oper1.
void TAlmacenAjustesBD::WriteStringList(const std::string& ruta, const std::vector<std::string>& lineas,
                                        const std::string& elemento) {
    db::Statement& s = *FSentencia;
    s.Close();
    s.SQL().Clear();
    // Rows of an earlier, longer list; the prefix is matched by the database,
    // never pasted into the statement.
    s.SQL().Add("DELETE FROM CONFIG WHERE SECTION = :SECCION AND OPTIONNAME STARTING WITH :ELEMENTO");
    s.ParamByName("SECCION").SetString(ruta);
    s.ParamByName("ELEMENTO").SetString(elemento);
    s.ExecQuery();
    s.Close();
    Escribir(ruta, elemento + "Count", std::to_string(lineas.size()));
    for (size_t i = 0; i < lineas.size(); ++i) Escribir(ruta, elemento + std::to_string(i), lineas[i]);
}

void TAlmacenAjustesBD::EraseSection(const std::string& seccion) {
    db::Statement& s = *FSentencia;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM CONFIG WHERE SECTION = :SECCION");
    s.ParamByName("SECCION").SetString(seccion);
    s.ExecQuery();
    s.Close();
}
