/*
 * Finds, links and prepares ERP customers for shop orders, working on the caller's query.
 * BuscarLibre runs the same search by e-mail and then by NIF, and Enlazar records the customer
 * chosen. Each step replaces the query's statement, so a caller must not still be reading rows
 * from it. Nothing here commits, and no exception is caught.
 */
#include "shopdata/ClienteTienda.h"

#include <initializer_list>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextosERP.h"

namespace {

void Sentencia(db::Query& query, std::initializer_list<const char*> lineas) {
    query.Close();
    query.SQL().Clear();
    for (const char* linea : lineas) query.SQL().Add(linea);
}

// Active customers matching one column, lowest code first, each with the
// shop customer it is linked to (NULL when free).
int32_t PrimeroLibre(db::Query& query, const char* condicion, const std::string& valor, int32_t idTienda,
                     TClienteTienda::TOcupado& ocupado) {
    // The left join keeps customers without a link; their ID_CLIENT reads NULL.
    Sentencia(query, {"SELECT C.CLIENTE_, P.ID_CLIENT FROM CLIENTE C",
                      "LEFT JOIN PS_CLIENTE P ON P.CLIENTE_ = C.CLIENTE_"});
    // `condicion` is joined into the SQL as it stands, so it must be a fixed text of this file
    // containing :VALOR; shop data goes in through the parameter. A NULL ACTIVO fails the
    // comparison, so that customer is left out.
    query.SQL().Add(std::string("WHERE ") + condicion + " AND C.ACTIVO <> :INACTIVO");
    query.SQL().Add("ORDER BY C.CLIENTE_");
    query.ParamByName("VALOR").SetString(valor);
    query.ParamByName("INACTIVO").SetString("N");
    query.Open();
    query.First();
    for (; !query.Eof(); query.Next()) {
        const int32_t cliente = query.Fields(0).AsInteger();
        // A customer already linked to this same shop customer counts as free, so a repeated
        // search can find it again. For shop customer 7, rows (10, 3) and (12, NULL) give 12, with
        // 10 noted in `ocupado`.
        if (query.Fields(1).IsNull() || query.Fields(1).AsInteger() == idTienda) return cliente;
        // Only the first one is kept, and since `ocupado` is shared by both searches, one found by
        // e-mail is not replaced by one found by NIF.
        if (ocupado.cliente == 0) ocupado = {cliente, query.Fields(1).AsInteger()};
    }
    return 0;
}

}  // namespace

int32_t TClienteTienda::BuscarLibre(db::Query& query, const std::string& idClienteTienda, const std::string& email,
                                    const std::string& nif, TOcupado& ocupado) {
    // Cleared first so that a result from an earlier call cannot be mistaken for this one's.
    ocupado = {};
    const int32_t idTienda = rtl::StrToInt(idClienteTienda);
    int32_t cliente = 0;
    if (!email.empty()) cliente = PrimeroLibre(query, "UPPER(C.EMAIL) = :VALOR", rtl::UpperCase(email), idTienda, ocupado);
    if (cliente == 0 && !nif.empty())
        cliente = PrimeroLibre(query, "C.NIF = :VALOR", rtl::UpperCase(nif), idTienda, ocupado);
    query.Close();
    return cliente;
}

void TClienteTienda::Enlazar(db::Query& query, int32_t idClienteTienda, int32_t cliente) {
    Sentencia(query, {"INSERT INTO PS_CLIENTE(ID_CLIENT,CLIENTE_,ENLAZADO) VALUES (:ID,:CODIGO,:ENLAZADO)"});
    query.ParamByName("ID").SetInteger(idClienteTienda);
    query.ParamByName("CODIGO").SetInteger(cliente);
    query.ParamByName("ENLAZADO").SetString("S");
    query.ExecSQL();
}

bool TClienteTienda::FormaPagoEsAnticipo(db::Query& query, int32_t formaPago) {
    // Several rows may share the payment method; descending order puts "S" ahead of "N", so one
    // row marked as an advance is enough.
    Sentencia(query, {"SELECT ANTICIPO FROM PS_FORMAPAGO WHERE FORMAPAGO_ = :FORMAPAGO_",
                      "ORDER BY ANTICIPO DESC"});
    query.ParamByName("FORMAPAGO_").SetInteger(formaPago);
    query.OpenReference();
    query.First();
    // Testing the first letter also accepts a value padded with blanks. No row means no advance.
    const bool anticipo = !query.IsEmpty() && query.Fields(0).AsString().starts_with("S");
    query.Close();
    return anticipo;
}

bool TClienteTienda::ProvinciaDeCodigoPostal(db::Query& query, const std::string& codigoPostal,
                                             TProvincia& provincia) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const int32_t codigo = dm.ObtenerProvinciaDeCodigoPostal(codigoPostal, query);
    // Codes below 1 mean that no province was found.
    if (codigo < 1) return false;
    // A province is found within its country.
    const auto espana = rtl::TryStrToInt(dm.ObtenerPaisPorIso("ES", query));
    if (!espana) return false;
    // Loaded into a separate object, so `provincia` is touched only after the load succeeds.
    TProvincia encontrada;
    encontrada.SetCodigo(codigo);
    encontrada.GetPais().SetCodigo(*espana);
    if (encontrada.Cargar(query) < 1) return false;
    provincia.Asignar(encontrada);
    // The country code is set again so that the result carries it whatever Asignar copies.
    provincia.GetPais().SetCodigo(*espana);
    return true;
}

bool TClienteTienda::AjustarTextos(TCliente& c, db::Query& query) {
    // Pairs each column with the getter and setter of its text, so that Ajustar can read the value
    // and write back the adjusted one.
    TTextosERP textos;
    auto campo = [&](const char* columna, const std::string& (TCliente::*leer)() const,
                     void (TCliente::*escribir)(const std::string&)) {
        // The member pointers are captured by value because they are parameters of this helper and
        // end with its call; the customer is captured by reference so that the changes reach it.
        textos.Agregar("CLIENTE", columna, [&c, leer]() -> const std::string& { return (c.*leer)(); },
                       [&c, escribir](const std::string& v) { (c.*escribir)(v); });
    };
    campo("NOMBRE", &TCliente::GetNombre, &TCliente::SetNombre);
    campo("NOMCOMERCIAL", &TCliente::GetNomComercial, &TCliente::SetNomComercial);
    campo("NIF", &TCliente::GetNIF, &TCliente::SetNIF);
    campo("DIRECCION", &TCliente::GetDireccion, &TCliente::SetDireccion);
    campo("CPOSTAL", &TCliente::GetCPostal, &TCliente::SetCPostal);
    campo("POBLACION", &TCliente::GetPoblacion, &TCliente::SetPoblacion);
    campo("TLFMOVIL", &TCliente::GetTlfMovil, &TCliente::SetTlfMovil);
    campo("EMAIL", &TCliente::GetEmail, &TCliente::SetEmail);
    campo("OBSERVACIONES", &TCliente::GetObservaciones, &TCliente::SetObservaciones);
    for (const auto& d : c.GetDireccionesEnvio()) textos.AgregarDireccion("DIRECCIONENVIO", *d);
    return textos.Ajustar(query);
}

std::string TClienteTienda::TextoAjustado(int32_t cliente) {
    return "Cliente " + std::to_string(cliente) +
           ": sus datos llevaban caracteres que Quilto ERP no puede guardar; se han guardado con \"?\" en su "
           "lugar.";
}
