// Look-ups on the ERP's own tables and settings, and the connector's
// settings rows, that the shop imports and exports need.
#include <cmath>

#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/ConsultasComun.h"
#include "shopdata/ConsultasServerData.h"
#include "shopdata/PrestaShopServerData.h"

using namespace ConsultasComun;

namespace {

// The percentage, as the single-precision value is represented, rounded to
// two decimals half away from zero (10.005 gives 10.01, 21.004 gives 21).
double RedondearPorcentaje(float porcentaje) {
    // Widening first keeps the float's own error in the product, and the rounding then removes it.
    // 5.2 held as a float is about 5.19999981; times 100 it is 519.99998, which rounds to 520 and
    // gives 5.2. Bound unrounded, it would not equal a rate of 5.20 in the table.
    return std::round(static_cast<double>(porcentaje) * 100.0) / 100.0;
}

// A CONFIG value read as a whole number: 0 without a row or a value.
int32_t EnteroDeConfig(db::Query& query) {
    // The order of the two tests matters: the field is looked at only once a row is known to
    // exist.
    if (!AbrirReferencia(query) || query.Fields(0).IsNull()) return 0;
    const std::string valor = query.Fields(0).AsString();
    // Blank text has to be answered before the conversion, which raises on anything that is not a
    // whole number. So "  " gives 0, while "8x" raises to the caller.
    if (rtl::Trim(valor).empty()) return 0;
    return rtl::StrToInt(valor);
}

// A plain range test needs no locale and takes the bytes of accented letters, which may be
// negative as char, as simply not digits.
bool EsDigito(char c) { return c >= '0' && c <= '9'; }

// The part of an accepted-state row that names the state: up to its first "*".
std::string EstadoDeFila(const std::string& valor) { return valor.substr(0, valor.find('*')); }

}  // namespace

// The cast is unchecked and relies on the private constructor and the friend declaration in the
// header, which leave the data module as the one class built on this base. It needs the full
// definition of the module, so it lives here and not in the header, where the type is only
// declared.
TPrestaShopServerData& TConsultasServerData::Modulo() { return static_cast<TPrestaShopServerData&>(*this); }

// The const twin lets const look-ups such as MascaraDecimales read the module's settings.
const TPrestaShopServerData& TConsultasServerData::Modulo() const {
    return static_cast<const TPrestaShopServerData&>(*this);
}

// Runs inside the catch blocks of the look-ups that log their errors. It is noexcept so that they
// always go on to return their default.
void TConsultasServerData::RegistrarError(const std::string& mensaje) noexcept {
    Modulo().EscribirLog(0, true, "Sistema", "-", mensaje);
}

// --- VAT -------------------------------------------------------------------------------------

int32_t TConsultasServerData::ObtenerIvaMasCercano(db::Query& query, float porcentaje) {
    // Equally near rates give the lowest code; a rate that is NULL is near
    // to nothing and comes last.
    Sentencia(query, {"SELECT FIRST 1 IVA_ FROM IVA A", "ORDER BY ABS(IVA-:porcentaje) ASC NULLS LAST, IVA_ ASC"});
    // No rounding is needed here because only distances are compared. With rates 4, 10 and 21, a
    // percentage of 9.5 lies 5.5, 0.5 and 11.5 away and gets the code of 10. There is no limit on
    // the distance: 50 would get the code of 21.
    query.ParamByName("porcentaje").SetFloat(static_cast<double>(porcentaje));
    return PrimerEnteroReferencia(query, -1);
}

// The exact counterpart of ObtenerIvaMasCercano: column and parameter are both cut to two
// decimals, so that equality is not lost to float noise, and a rate that is merely close gives -1.
int32_t TConsultasServerData::ObtenerIvaPorPorcentaje(db::Query& query, float porcentaje) {
    Sentencia(query, {"SELECT IVA_ FROM IVA", "WHERE ROUND(IVA, 2) = :PORCENTAJE", "ORDER BY IVA_"});
    query.ParamByName("PORCENTAJE").SetFloat(RedondearPorcentaje(porcentaje));
    return PrimerEnteroReferencia(query, -1);
}

// The percentage is the sum of both parts: rate 21 with surcharge 5.2 is found by 26.2. Without
// the REC condition, a code whose plain rate happened to be 26.2 would match as well.
int32_t TConsultasServerData::ObtenerIvaConRecargo(db::Query& query, float porcentaje) {
    Sentencia(query, {"SELECT IVA_ FROM IVA", "WHERE REC <> 0 AND ROUND(IVA + REC, 2) = :PORCENTAJE", "ORDER BY IVA_"});
    query.ParamByName("PORCENTAJE").SetFloat(RedondearPorcentaje(porcentaje));
    return PrimerEnteroReferencia(query, -1);
}

int32_t TConsultasServerData::ObtenerIvaArticulo(db::Query& query, const std::string& articulo) {
    Sentencia(query, {"SELECT IVA_ FROM ARTICULO WHERE ARTICULO_ = :ARTICULO_"});
    query.ParamByName("ARTICULO_").SetString(articulo);
    return PrimerEntero(query, 0);
}

double TConsultasServerData::ObtenerPorcentajeIva(db::Query& query, int32_t iva) {
    Sentencia(query, {"SELECT IVA FROM IVA WHERE IVA_ = :IVA_"});
    query.ParamByName("IVA_").SetInteger(iva);
    // A missing code and a code whose rate really is 0 give the same answer, so this cannot be
    // used to test whether a code exists.
    return AbrirReferencia(query) ? query.Fields(0).AsFloat() : 0.0;
}

// --- countries, provinces, families, special taxes -----------------------------------------

std::string TConsultasServerData::ObtenerPaisPorIso(const std::string& iso, db::Query& query) {
    Sentencia(query, {"SELECT PAIS_ FROM PAIS WHERE ISO3166_2 = :ISO3166_2 ORDER BY PAIS_"});
    query.ParamByName("ISO3166_2").SetString(iso);
    return PrimerTextoReferencia(query);
}

int32_t TConsultasServerData::ObtenerProvinciaDeCodigoPostal(const std::string& codigoPostal, db::Query& query) {
    // The province is the number its first two characters write; a postcode
    // that does not begin so (foreign forms, blanks, letters) names none.
    const std::string prefijo = codigoPostal.substr(0, 2);
    // An empty prefix would pass the digit loop below, which has nothing to reject, and reach the
    // conversion as empty text.
    if (prefijo.empty()) return 0;
    // Checking the characters first keeps a foreign postcode from raising in StrToInt. "28013"
    // leaves "28" and goes on; "AD500" and " 8" answer 0 without touching the query. Two digits at
    // most cannot overflow.
    for (char c : prefijo)
        if (!EsDigito(c)) return 0;
    // The number is looked up and not just returned, so a prefix such as "99" is only accepted if
    // the table has that province.
    Sentencia(query, {"SELECT PROVINCIA_ FROM PROVINCIA WHERE PROVINCIA_ = :PROVINCIA_"});
    query.ParamByName("PROVINCIA_").SetInteger(rtl::StrToInt(prefijo));
    return PrimerEnteroReferencia(query, 0);
}

std::string TConsultasServerData::ObtenerFamiliaDeSubfamilia(db::Query& query, const std::string& subfamilia) {
    Sentencia(query, {"SELECT FAMILIA_ FROM SUBFAMILIA WHERE SUBFAMILIA_ = :SUBFAMILIA_"});
    query.ParamByName("SUBFAMILIA_").SetString(subfamilia);
    return PrimerTexto(query);
}

namespace {

// The name is the only thing that identifies the family: once it is renamed in the ERP, the
// look-up gives the empty text.
std::string FamiliaDeNombre(db::Query& query, const char* nombre) {
    Sentencia(query, {"SELECT FAMILIA_ FROM FAMILIA WHERE NOMBRE = :NOMBRE ORDER BY FAMILIA_"});
    query.ParamByName("NOMBRE").SetString(nombre);
    return PrimerTexto(query);
}

}  // namespace

std::string TConsultasServerData::ObtenerFamiliaPrestashop(db::Query& query) {
    return FamiliaDeNombre(query, "Prestashop");
}

std::string TConsultasServerData::ObtenerFamiliaEcommerce(db::Query& query) {
    return FamiliaDeNombre(query, "Ecommerce");
}

// The amount is bound as it comes and compared for equality, with no rounding on either side,
// unlike the VAT look-ups by percentage. The caller must pass it with the precision the table
// stores.
int32_t TConsultasServerData::ObtenerTasaPorImporte(db::Query& query, double importe) {
    Sentencia(query, {"SELECT TASA_ FROM TASAS", "WHERE IMPORTE_TASA = :IMPORTE_TASA AND TASA_INCLUIDA = :TASA_INCLUIDA",
                      "ORDER BY TASA_"});
    query.ParamByName("IMPORTE_TASA").SetFloat(importe);
    query.ParamByName("TASA_INCLUIDA").SetString("S");
    return PrimerEnteroReferencia(query, -1);
}

// --- settings ---------------------------------------------------------------------------------

bool TConsultasServerData::IvaIncluidoEnPrecios(db::Query& query) {
    // The wanted value is part of the condition, so the presence of a row is the whole answer. A
    // row holding another value, a NULL and a missing setting all give false.
    Sentencia(query, {"SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :OPTIONNAME AND OPTIONVALUE = :OPTIONVALUE"});
    query.ParamByName("OPTIONNAME").SetString("IvaIncPrecios");
    query.ParamByName("OPTIONVALUE").SetString("TRUE");
    return AbrirReferencia(query);
}

int32_t TConsultasServerData::ObtenerLongitudCuenta(db::Query& query) {
    // The section is part of the condition, so an option of the same name in another section is
    // not taken.
    Sentencia(query, {"SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :OPTIONNAME AND SECTION = :SECTION"});
    query.ParamByName("OPTIONNAME").SetString("LongCtaCon");
    query.ParamByName("SECTION").SetString("A3");
    return EnteroDeConfig(query);
}

int32_t TConsultasServerData::ObtenerIvaAltaArticulo(db::Query& query) {
    Sentencia(query, {"SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :OPTIONNAME AND SECTION = :SECTION"});
    query.ParamByName("OPTIONNAME").SetString("IVAAltaArticulo");
    query.ParamByName("SECTION").SetString("Compras");
    return EnteroDeConfig(query);
}

namespace {

// Whether some accepted-state row names the state as `estado` writes it.
bool EstadoAceptado(db::Query& query, const std::string& estado) {
    Sentencia(query, {"SELECT OPTION_VALUE FROM PS_CONFIG WHERE OPTION_NAME = :OPTION_NAME"});
    query.ParamByName("OPTION_NAME").SetString("ESTADOSPEDIDOS");
    // Eof covers the case of no rows, so the result of opening is not tested. A row "5*Enviado" is
    // cut to "5" and accepts state 5 but not 15, as the whole prefix is compared; a row without
    // "*" is compared entire. A match returns at once, leaving the query open on that row.
    for (AbrirReferencia(query); !query.Eof(); query.Next())
        if (EstadoDeFila(Texto(query.Fields(0))) == estado) return true;
    return false;
}

}  // namespace

bool TConsultasServerData::EstadoPedidoImportable(db::Query& query, int32_t idEstado) {
    // The id in plain decimal: a row holding "05" or "5 " names no state 5.
    return EstadoAceptado(query, rtl::IntToStr(idEstado));
}

bool TConsultasServerData::EstadoPedidoImportableWC(db::Query& query, const std::string& estado) {
    return EstadoAceptado(query, estado);
}

std::string TConsultasServerData::MascaraDecimales() const {
    // The module keeps ownership of the settings; the pointer is only borrowed for this call.
    // While there are none, the mask is the one for no decimals.
    const TConfigAlmacen* config = Modulo().FConfigAlmacen.get();
    // FNDecimales becomes a character count, so it must not be negative.
    const std::string ceros(config ? config->FNDecimales : 0, '0');
    return ",0." + ceros + ";-,0." + ceros;
}

// --- look-ups that log their errors ------------------------------------------------------------

std::vector<std::string> TConsultasServerData::ObtenerAlmacenesExportacion(db::Query& query) {
    static const char* const kPrefijo = "Error al obtener los almacenes de PrestaShop: ";
    try {
        // The order is that of text, not of numbers: "10" comes before "2".
        Sentencia(query, {"SELECT OPTION_VALUE FROM PS_CONFIG WHERE OPTION_NAME = :OPTION_NAME", "ORDER BY OPTION_VALUE"});
        query.ParamByName("OPTION_NAME").SetString("ALMACEN_EXP");
        // Being local to the try block, a list half read when an error strikes is dropped; the
        // caller gets the full list or an empty one.
        std::vector<std::string> almacenes;
        for (Abrir(query); !query.Eof(); query.Next()) almacenes.push_back(Texto(query.Fields(0)));
        return almacenes;
    } catch (const std::exception& e) {
        RegistrarError(kPrefijo + std::string(e.what()));
    } catch (...) {
        RegistrarError(kPrefijo);
    }
    // Reached only after an error was logged. No configured warehouses also give an empty list, so
    // only the log tells the two apart.
    return {};
}

bool TConsultasServerData::FormaPagoEsAnticipo(int32_t formaPago, db::Query& query) {
    static const char* const kPrefijo = "Error al consultar la forma de pago: ";
    try {
        Sentencia(query, {"SELECT ANTICIPO FROM PS_FORMAPAGO WHERE FORMAPAGO_ = :FORMAPAGO_"});
        query.ParamByName("FORMAPAGO_").SetInteger(formaPago);
        // A method without a row, a NULL and any value other than "S" all count as no advance
        // payment.
        return AbrirReferencia(query) && !query.Fields(0).IsNull() && Texto(query.Fields(0)) == "S";
    } catch (const std::exception& e) {
        RegistrarError(kPrefijo + std::string(e.what()));
    } catch (...) {
        RegistrarError(kPrefijo);
    }
    return false;
}

bool TConsultasServerData::ExisteConceptoCobro(const std::string& concepto, db::Query& query) {
    static const char* const kPrefijo = "Error al comprobar conceptos de cobro: ";
    try {
        // Converted inside the try block, so that text which is not a number is logged and
        // answered with false. This happens before the statement is replaced, leaving the query as
        // it was.
        const int32_t codigo = rtl::StrToInt(concepto);
        Sentencia(query, {"SELECT CONCEPTO_ FROM CONCEPTOCARTERA WHERE TIPO_ = :TIPO_ AND CONCEPTO_ = :CONCEPTO_"});
        query.ParamByName("TIPO_").SetString("C");
        query.ParamByName("CONCEPTO_").SetInteger(codigo);
        return AbrirReferencia(query);
    } catch (const std::exception& e) {
        RegistrarError(kPrefijo + std::string(e.what()));
    } catch (...) {
        RegistrarError(kPrefijo);
    }
    return false;
}

int32_t TConsultasServerData::BuscarCliente(const std::string& nif, const std::string& email, db::Query& query) {
    static const char* const kPrefijo = "Error al obtener clientes: ";
    try {
        // ACTIVO <> 'N' also leaves out the customers whose ACTIVO is NULL.
        Sentencia(query, {"SELECT CLIENTE_ FROM CLIENTE", "WHERE UPPER(EMAIL) = :EMAIL AND ACTIVO <> :INACTIVO",
                          "ORDER BY CLIENTE_"});
        query.ParamByName("EMAIL").SetString(rtl::UpperCase(email));
        query.ParamByName("INACTIVO").SetString("N");
        // The e-mail takes precedence: when it finds a customer, the NIF is not looked at, even if
        // it belongs to another one. The 0 given for no row is what triggers the second search.
        int32_t cliente = PrimerEntero(query, 0);
        // Without the test for an empty NIF, an order lacking one would be given to the first
        // active customer stored with an empty NIF.
        if (cliente == 0 && !nif.empty()) {
            // The given NIF is upper-cased, the stored one is taken as it is.
            Sentencia(query, {"SELECT CLIENTE_ FROM CLIENTE", "WHERE NIF = :NIF AND ACTIVO <> :INACTIVO",
                              "ORDER BY CLIENTE_"});
            query.ParamByName("NIF").SetString(rtl::UpperCase(nif));
            query.ParamByName("INACTIVO").SetString("N");
            cliente = PrimerEntero(query, 0);
        }
        return cliente;
    } catch (const std::exception& e) {
        RegistrarError(kPrefijo + std::string(e.what()));
    } catch (...) {
        RegistrarError(kPrefijo);
    }
    return 0;
}

// --- warehouse list helpers -----------------------------------------------------------------------

std::string TConsultasServerData::TextoAlmacenesExportacion(const std::vector<std::string>& almacenes) {
    std::string texto;
    // Each code adds at least its two quotes, so the text is empty only before the first one and
    // that decides the comma. Quotes inside a code are not doubled: this is text for display, and
    // statements use ParametrosLista.
    for (const std::string& almacen : almacenes) texto += (texto.empty() ? "'" : ",'") + almacen + "'";
    return texto;
}

std::string TConsultasServerData::ParametrosLista(const std::string& nombre, size_t n) {
    // An empty pair of brackets would be a syntax error in SQL. Under NOT IN, "(NULL)" selects no
    // rows either, so callers that exclude warehouses must handle the empty list themselves.
    if (n == 0) return "(NULL)";
    std::string texto = "(";
    for (size_t i = 0; i < n; ++i) texto += (i ? ", :" : ":") + nombre + std::to_string(i);
    return texto + ")";
}

void TConsultasServerData::AsignarParametrosLista(db::Command& comando, const std::string& nombre,
                                                  const std::vector<std::string>& valores) {
    // The list must have the length that was given to ParametrosLista, since both number from 0.
    // An empty list binds nothing, which agrees with "(NULL)".
    for (size_t i = 0; i < valores.size(); ++i) comando.ParamByName(nombre + std::to_string(i)).SetString(valores[i]);
}
