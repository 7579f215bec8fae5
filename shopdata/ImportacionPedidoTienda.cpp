/*
 * Carries out the steps of an order import that write to the ERP, each callable by itself. Linking
 * a customer commits at once, while saving an order leaves its row, its link row and the optional
 * delivery note to one later commit. The advance takes no query and changes the order object, so
 * it has to be added before the order is saved. Lookups and log lines go through the global data
 * module PrestaShopServerData.
 */
#include "shopdata/ImportacionPedidoTienda.h"

#include <cmath>
#include <memory>

#include "business/core/Ustringsutils.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/sales/PedidoCliente.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"

// NextUtf8Char moves pos past one whole character a turn, so the cut cannot fall inside a
// multi-byte sequence: n = 2 over "añb" stops at byte 3 and gives "añ". A text shorter than n
// comes back whole.
std::string TImportacionPedidoTienda::PrimerosCaracteres(const std::string& texto, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < texto.size(); ++i) rtl::NextUtf8Char(texto, pos);
    return texto.substr(0, pos);
}

bool TImportacionPedidoTienda::ProvinciaDeCodigoPostal(db::Query& query, const std::string& codigoPostal,
                                                       TProvincia& provincia) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const int32_t codigo = dm.ObtenerProvinciaDeCodigoPostal(codigoPostal, query);
    if (codigo < 1) return false;
    // A province is found within its country.
    const auto espana = rtl::TryStrToInt(dm.ObtenerPaisPorIso("ES", query));
    // No number comes back when the ERP has no usable code for "ES"; without a country the
    // province cannot be looked up.
    if (!espana) return false;
    // Loaded into a local object, so that a failed Cargar leaves the caller's province untouched.
    TProvincia encontrada;
    encontrada.SetCodigo(codigo);
    encontrada.GetPais().SetCodigo(*espana);
    if (encontrada.Cargar(query) < 1) return false;
    provincia.Asignar(encontrada);
    provincia.GetPais().SetCodigo(*espana);
    return true;
}

int32_t TImportacionPedidoTienda::EnlazarClientePorEmail(db::Query& query, int64_t idClienteTienda,
                                                        const std::string& email) {
    if (email.empty()) return 0;
    TPrestaShopServerData& dm = *PrestaShopServerData;
    // The first argument stays empty, so the e-mail is the only criterion passed.
    const int32_t codigo = dm.BuscarCliente("", email, query);
    if (codigo < 1) return 0;

    // PS_CLIENTE holds one row per ERP customer: a row with another shop id
    // means that customer already stands for someone else in the shop.
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("SELECT ID_CLIENT FROM PS_CLIENTE WHERE CLIENTE_ = :CODIGO");
    query.ParamByName("CODIGO").SetInteger(codigo);
    query.Open();
    query.First();
    // A row with a null ID_CLIENT, or with this same shop id, goes on to the update below, so
    // repeating the link does no harm.
    if (!query.IsEmpty() && !query.FieldByName("ID_CLIENT").IsNull() &&
        query.FieldByName("ID_CLIENT").AsInteger() != idClienteTienda) {
        // Copied before Close, because the field belongs to the open result.
        const std::string otro = query.FieldByName("ID_CLIENT").AsString();
        query.Close();
        dm.EscribirLog(1, true, "Sistema", "-",
                       "El cliente " + rtl::IntToStr(codigo) + " de Quilto ERP con el email " + email +
                           " ya está enlazado al cliente " + otro + " de la tienda; el cliente " +
                           rtl::IntToStr(idClienteTienda) + " de la tienda se da de alta como cliente nuevo.");
        return 0;
    }
    query.Close();

    query.SQL().Clear();
    // Matching on CLIENTE_ keeps one row per ERP customer: an existing row gets the shop id filled
    // in, and otherwise a new one is inserted.
    query.SQL().Add("UPDATE OR INSERT INTO PS_CLIENTE(ID_CLIENT,CLIENTE_,ENLAZADO) VALUES (:ID,:CODIGO,:ENLAZADO) "
                    "MATCHING (CLIENTE_)");
    query.ParamByName("ID").SetInteger(idClienteTienda);
    query.ParamByName("CODIGO").SetInteger(codigo);
    query.ParamByName("ENLAZADO").SetString("S");
    query.ExecSQL();
    // This also commits whatever else the caller has pending in the same transaction.
    query.GetTransaction().Commit();
    dm.EscribirLog(3, true, "Sistema", "-",
                   "Cliente con código " + rtl::IntToStr(codigo) + " añadido a la tabla de enlace correctamente.");
    return codigo;
}

void TImportacionPedidoTienda::AgregarAnticipo(TPedidoCliente& pedido, double pagado, int32_t conceptoCartera,
                                               const std::string& idPedido) {
    // Both amounts are rounded to cents before they are compared. With a total of 95.00, a payment
    // of 100.00 gives an advance of 95.00 and a payment of 90.00 gives 90.00, each with a warning.
    const double total = Ustringsutils::Redondear(pedido.GetTotal(), 2);
    pagado = Ustringsutils::Redondear(pagado, 2);
    double importe = pagado;
    // Amounts rounded to cents are equal or at least 0.01 apart, so half a cent tells a real
    // difference from floating-point noise.
    if (std::fabs(pagado - total) >= 0.005) {
        std::string aviso = "El pedido " + idPedido + " se ha pagado en la tienda con " + rtl::FloatToStrF(pagado, 2) +
                            " y su total en Quilto ERP es " + rtl::FloatToStrF(total, 2) + ".";
        if (pagado > total) {
            importe = total;
            aviso += " El anticipo se limita al total del pedido.";
        } else {
            aviso += " El anticipo recoge lo pagado en la tienda.";
        }
        PrestaShopServerData->EscribirLog(1, true, "Sistema", "-", aviso);
    }
    // A zero payment, or a payment capped to a zero total, adds no advance; the warning has been
    // logged by then.
    if (importe <= 0) return;

    auto anticipo = std::make_unique<TAnticipoVentaCobro>();
    // The advance owns a document of its own, copied from the order, so it does not depend on the
    // lifetime of the caller's object.
    auto copia = std::make_unique<TSalidaAlmacen>();
    copia->Asignar(pedido);
    copia->SetTipo(pedido.GetTipo());
    copia->SetServido(0);
    anticipo->Vencimiento().SetImporte(importe);
    anticipo->Vencimiento().SetFecha(pedido.GetFecha());
    anticipo->Vencimiento().GetCliente().SetCodigo(pedido.GetCliente().GetCodigo());
    anticipo->SetConceptoCartera(conceptoCartera);
    // The plain pointer is taken before the call because the order in which arguments are
    // evaluated is unspecified: the move could empty copia before get() runs.
    TSalidaAlmacen* documento = copia.get();
    anticipo->SetDocumento(documento, std::move(copia));
    pedido.AgregarAnticipo(std::move(anticipo));
    pedido.SetAnticipo(importe);
    pedido.SetAnticipoTotal(importe);
}

void TImportacionPedidoTienda::GuardarServirEnlazar(db::Query& query, db::Statement& sentencia,
                                                    TPedidoCliente& pedido, int64_t idPedido, bool servir) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    pedido.Insertar(sentencia);
    // The reload comes before the link row, which takes its type, series and number from the order
    // as stored.
    pedido.Cargar(query);

    query.Close();
    query.SQL().Clear();
    query.SQL().Add("INSERT INTO PS_PEDIDO (ID_ORDER,TIPO,SERIE_,NUMERO_,REFERENCIA) "
                    "VALUES (:idorder,:tipo,:serie_,:numero_,:referencia)");
    query.ParamByName("idorder").SetInteger(idPedido);
    query.ParamByName("tipo").SetInteger(pedido.GetTipo());
    query.ParamByName("serie_").SetInteger(pedido.GetSerie().GetCodigo());
    query.ParamByName("numero_").SetInteger(pedido.GetNumero());
    query.ParamByName("referencia").SetString("");
    query.ExecSQL();

    if (servir) {
        pedido.GenerarAlbaran(query, sentencia);  // commits
        dm.EscribirLog(2, false, "", "", "El pedido se sirve a albarán (configuración adicional del módulo)");
    } else {
        // GenerarAlbaran commits in the other branch; here nothing else would, and both the order
        // and its link row would stay pending.
        query.GetTransaction().Commit();
        dm.EscribirLog(2, false, "", "", "El pedido no se sirve a albarán (configuración adicional del módulo)");
    }
}
