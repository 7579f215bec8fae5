#include "bench/BancoTrabajo.h"

#include "business/receivables/AnticipoVentaCobro.h"
#include "platform/net/CaCertificates.h"
#include "service/TrabajosServicio.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/service/ServidorFirebird.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/WooCommerceStandIn.h"

namespace {

bool EsWC(TTrabajo t) { return t == TTrabajo::PedidosWC || t == TTrabajo::ProductosWC; }
bool EsPedidos(TTrabajo t) { return t == TTrabajo::PedidosPS || t == TTrabajo::PedidosWC; }

TTiendasBanco::TSiembra Siembra(TTrabajo t) {
    switch (t) {
        case TTrabajo::PedidosPS: return TTiendasBanco::TSiembra::PedidosPS;
        case TTrabajo::PedidosWC: return TTiendasBanco::TSiembra::PedidosWC;
        case TTrabajo::ProductosPS: return TTiendasBanco::TSiembra::ProductosPS;
        // Preparar's switch has the same default, so a job without a case of its own is seeded and
        // prepared as WooCommerce products.
        default: return TTiendasBanco::TSiembra::ProductosWC;
    }
}

}  // namespace

// FTrabajo must be set beforehand, as it picks the shop's address and key; for WooCommerce both
// still go under [PrestaShop]. `ajustes` lands in that section too, ahead of [Woocommerce], so it
// can hold only keys that belong there.
void TBancoTrabajo::Instalar(const std::string& ajustes) {
    Reiniciar();
    inst_ = std::make_unique<instalacion::TInstalacion>();
    // The keys are those of default options, so they fit as long as the shops in FTiendas run with
    // the defaults too.
    const testsupport::PrestaShopStandIn::Options ps;
    const testsupport::WooCommerceStandIn::Options wc;
    const bool esWC = EsWC(FTrabajo);
    inst_->Ini("[PrestaShop]\nURL PrestaShop=" + (esWC ? FTiendas.UrlWC() : FTiendas.UrlPS()) +
               "\nWebservice API Key=" + (esWC ? wc.consumerKey : ps.key) + "\nFichero CA=" + FTiendas.FicheroCA() +
               "\n" + ajustes + "\n[Woocommerce]\nClient secret=" + wc.consumerSecret + "\nUser Wordpress=" +
               wc.wpUser + "\nPass Wordpress=" + wc.wpPassword + "\nCliente Defecto=9000\n");
    Arrancar();
}

// n web articles B1..Bn with stock, linked as products primero + 1 ...
// and pending. The numbers 1..n come from two recursive tables of up to a
// thousand rows each (the engine's recursion stops at 1024).
void TBancoTrabajo::Articulos(int n, int primero, const std::string& almacen) {
    // A counts 0..999, B counts 0..MILES, and K joins them as J * 1000 + I + 1. For n = 2500,
    // MILES is 2, K runs from 1 to 3000 and the filter keeps the first 2500.
    const std::string numeros =
        "WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 999), "
        "B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < :MILES), "
        "K (K) AS (SELECT B.J * 1000 + A.I + 1 FROM A CROSS JOIN B) "
        "SELECT ";
    const std::string filtro = " FROM K WHERE K.K <= :N";
    // Stock is the number modulo 7, so every seventh article has none: B7 has 0, B8 has 1. With
    // `primero` at 1000, B1 is linked to product 1001.
    const std::string sentencias[] = {
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) " + numeros +
            "'B' || K.K, 'Articulo ' || K.K, 1, 10, 'S1', 'F1', 'M1', 1" + filtro,
        "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) " + numeros + "'B' || K.K, :ALM, MOD(K.K, 7)" + filtro,
        "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) " + numeros +
            ":PRIMERO + K.K, 'B' || K.K, 'S', 'N'" + filtro,
    };
    for (const std::string& sql : sentencias) {
        db::Statement st(bd_->Db(), bd_->Tr());
        st.SQL().SetText(sql);
        st.ParamByName("N").SetInteger(n);
        // Index of the last block of a thousand: 1000 articles give 0, 1001 give 1.
        st.ParamByName("MILES").SetInteger((n - 1) / 1000);
        // The three statements share this loop, but only one names the warehouse and another the
        // first product, hence the checks.
        if (st.HasParam("ALM")) st.ParamByName("ALM").SetString(almacen);
        if (st.HasParam("PRIMERO")) st.ParamByName("PRIMERO").SetInteger(primero);
        st.ExecQuery();
        st.Unprepare();
    }
    bd_->Tr().Commit();
    // Covers the whole table, so rows that came with the base script are pending as well and
    // Hechos starts from 0 for products.
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N';");
}

// `clientesNuevos` changes the seeding for PrestaShop orders only. The job is stored before the
// switch because Instalar reads it.
void TBancoTrabajo::Preparar(TTrabajo trabajo, int n, bool clientesNuevos) {
    FTrabajo = trabajo;
    FN = n;
    FTiendas.Sembrar(trabajo == TTrabajo::PedidosPS && clientesNuevos ? TTiendasBanco::TSiembra::PedidosPSNuevos
                                                                      : Siembra(trabajo),
                     n);
    switch (trabajo) {
        case TTrabajo::PedidosPS:
            Instalar(pedidoprueba::kAjustesPedido);
            CrearBase(std::string(catalogoprueba::kMaestros) + pedidoprueba::kDatosPedido);
            break;
        case TTrabajo::PedidosWC:
            Instalar("Serie PrestaShop=1\nAlmacen PrestaShop=A01\nArtComisiones=COM\nConceptoCobro=5\n"
                     "Pedido minimo=1000\n");
            CrearBase(pedidoswc::kMaestros);
            break;
        case TTrabajo::ProductosPS:
            Instalar("Stock a Exportar=0\n");
            CrearBase(catalogoprueba::kMaestros);
            Articulos(n, 1000, "A01");
            break;
        default:
            // The warehouse in the settings and the one given to Articulos are the same, so the
            // stock lies where the settings point.
            Instalar("Url webservice=1\nStock a Exportar=1\nAlmacen PrestaShop=1\n");
            CrearBase(catalogowc::kBase);
            Articulos(n, 2000, "1");
            break;
    }
    // The advances of paid orders go to the receivables, as in the service.
    TAnticipoVentaCobro::Instalar();
    // The data module opens a connection of its own to the file that CrearBase made, beside the
    // one in bd_.
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
}

// Builds a past of orders with their delivery notes. An order has three lines and each line is
// linked by two rows, so the count of links is divided by 6 and rounded up: 601 links become 101
// orders, which hold 606.
void TBancoTrabajo::Historia(int enlaces) {
    if (enlaces <= 0) return;
    const int pedidos = (enlaces + 5) / 6;
    // K: 1..N as in Articulos; L: a document's three lines.
    const std::string numeros =
        "WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 999), "
        "B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < :MILES), "
        "K (K) AS (SELECT B.J * 1000 + A.I + 1 FROM A CROSS JOIN B), "
        "L (L) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT L + 1 FROM L WHERE L < 2) "
        "SELECT ";
    const std::string filtro = " FROM K WHERE K.K <= :N";
    const std::string porLinea = " FROM K CROSS JOIN L WHERE K.K <= :N";
    // The customers take codes 1..N (but the default customer's, 9000, kept
    // by the WooCommerce ground): a new customer's code is walked over them.
    const std::string cliente = "CASE WHEN K.K >= 9000 THEN K.K + 1 ELSE K.K END";
    // Order K (kind 9) and its note K (kind 10) share number, series and customer, and their total
    // of 30 is three lines at 10. The customer's code skips 9000: order 8999 has customer 8999,
    // order 9000 has customer 9001. Twenty orders fall on a day, going back from 2024-01-01: K =
    // 45 is dated two days earlier. Shop order ids start at 5000001.
    std::vector<std::string> sentencias = {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO) " + numeros + cliente + ", 'Cliente ' || K.K, 'S'" + filtro,
        "INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_, CLIENTE_, NOMCLI, ALMACEN_, FECHA, FACTURADO, "
        "SERVIDO, PEDIDO, COMPRADO, STOCK, TOTAL) " +
            numeros + "K.K, 1, 9, " + cliente +
            ", 'Cliente ' || K.K, 'A01', DATEADD(-K.K / 20 DAY TO DATE '2024-01-01'), 'N', 1, 0, 0, 'N', 30" + filtro,
        "INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_, CLIENTE_, NOMCLI, ALMACEN_, FECHA, FACTURADO, "
        "SERVIDO, PEDIDO, COMPRADO, STOCK, TOTAL, REFERENCIA) " +
            numeros + "K.K, 1, 10, " + cliente +
            ", 'Cliente ' || K.K, 'A01', DATEADD(-K.K / 20 DAY TO DATE '2024-01-01'), 'N', 0, 0, 0, 'S', 30, "
            "'N/Ped: 0001/' || LPAD(K.K, 7, '0')" + filtro,
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_PEDIDA, "
        "CANT_SERVIDA, SERVIDO, PRECIO, ALMACEN_) " +
            numeros + "9, 1, K.K, L.L, 'TAZ', 'Taza', 1, 1, 1, 1, 10, 'A01'" + porLinea,
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_PEDIDA, "
        "CANT_SERVIDA, SERVIDO, PRECIO, ALMACEN_) " +
            numeros + "10, 1, K.K, L.L, 'TAZ', 'Taza', 1, 0, 1, 0, 10, 'A01'" + porLinea,
        // Each link is two rows: the note line's, pointing at its order
        // line, and the order line's, pointing at the note line.
        "INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
        "NUM_LIN, ES, ES_REF) " +
            numeros + "9, 1, K.K, L.L, 10, 1, K.K, L.L, 'S', 'S'" + porLinea,
        "INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
        "NUM_LIN, ES, ES_REF) " +
            numeros + "10, 1, K.K, L.L, 9, 1, K.K, L.L, 'S', 'S'" + porLinea,
        // The advance of each order: due dates 1..N.
        "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO) " + numeros +
            "K.K, 'C', DATE '2024-01-01', 'Anticipo pedido ' || K.K, 30, 'C'" + filtro,
        "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) " + numeros +
            "K.K, " + cliente + ", 1, K.K, 9, 1" + filtro,
        "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_, REFERENCIA) " + numeros +
            "5000000 + K.K, 9, 1, K.K, ''" + filtro,
    };
    for (const std::string& sql : sentencias) {
        db::Statement st(bd_->Db(), bd_->Tr());
        st.SQL().SetText(sql);
        // N is the number of orders here, not of links; the cross join with L makes the three
        // lines of each.
        st.ParamByName("N").SetInteger(pedidos);
        st.ParamByName("MILES").SetInteger((pedidos - 1) / 1000);
        st.ExecQuery();
        st.Unprepare();
    }
    bd_->Tr().Commit();
    // Moves the series' next numbers past the rows just added. After 100 orders the next one is
    // 101; a counter left behind would hand out numbers already taken.
    bd_->Exec("UPDATE SERIE SET SIGPEDIDOVENTA = " + std::to_string(pedidos + 1) +
              ", SIGALBARANVENTA = " + std::to_string(pedidos + 1) + " WHERE SERIE_ = 1;");
    // The engine's statistics of the grown tables, as a database in use has
    // them.
    bd_->Exec("SET STATISTICS INDEX PK_LINEASALIDA; SET STATISTICS INDEX PK_SALIDAALMACEN;");
}

// Runs the statements in the order given and commits them together. Each must name both :N and
// :MILES, because both are set without a check, and n must be at least 1.
void TBancoTrabajo::Insertar(const std::vector<std::string>& sentencias, int n) {
    for (const std::string& sql : sentencias) {
        db::Statement st(bd_->Db(), bd_->Tr());
        st.SQL().SetText(sql);
        st.ParamByName("N").SetInteger(n);
        st.ParamByName("MILES").SetInteger((n - 1) / 1000);
        st.ExecQuery();
        st.Unprepare();
    }
    bd_->Tr().Commit();
}

// Recomputes the statistics of every index on the given tables. Firebird does not refresh them as
// rows arrive, so after a bulk load its optimizer would still plan with the figures of the small
// tables.
void TBancoTrabajo::Estadisticas(const std::vector<std::string>& tablas) {
    std::string lista;
    for (const std::string& t : tablas) lista += (lista.empty() ? "'" : ", '") + t + "'";
    std::string sql;
    // The index names are read from the system tables, where they are padded with blanks, hence
    // the TRIM. If no index is found, nothing is run.
    for (const std::string& indice :
         Filas("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME IN (" + lista + ")"))
        sql += "SET STATISTICS INDEX " + indice + ";";
    if (!sql.empty()) bd_->Exec(sql);
}

// `variantes` is rounded up to whole articles, but the variants themselves are not: 25 give 3
// articles, the last with 5 variants.
void TBancoTrabajo::Catalogo(int variantes) {
    if (variantes <= 0) return;
    const int articulos = (variantes + 9) / 10;
    // K: 1..N as in Articulos; W: the three warehouses. Variant K is number
    // 1..10 of article G<(K - 1) / 10 + 1>: sizes T1..T5 in colours A and B.
    const std::string numeros =
        "WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 999), "
        "B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < :MILES), "
        "K (K) AS (SELECT B.J * 1000 + A.I + 1 FROM A CROSS JOIN B), "
        "W (W) AS (SELECT 'A01' FROM RDB$DATABASE UNION ALL SELECT 'A02' FROM RDB$DATABASE "
        "UNION ALL SELECT 'A03' FROM RDB$DATABASE) "
        "SELECT ";
    const std::string filtro = " FROM K WHERE K.K <= :N";
    // Variant 13 is number 3 of G2, size T2, colour A. Two neighbouring numbers share a size and
    // differ in colour, so the ten variants of an article are all different.
    const std::string articulo = "'G' || ((K.K - 1) / 10 + 1)";
    const std::string numero = "MOD(K.K - 1, 10) + 1";
    // Articles go in first, with N counting articles; the second batch refers to them and counts
    // variants.
    Insertar({"INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) " + numeros +
                  "'G' || K.K, 'Prenda ' || K.K, 1, 1, 'S'" + filtro,
              "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) " + numeros + "'G' || K.K, 'TALLA'" + filtro,
              "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) " + numeros + "'G' || K.K, 'COLOR'" + filtro},
             articulos);
    // Each variant has a stock row in all three warehouses, so 25 variants make 75, with the same
    // quantity in each. The barcode is 84 and the number padded to 11 digits, which gives 13
    // characters: 8400000000013 for variant 13.
    Insertar({"INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) " + numeros + numero + ", " + articulo + filtro,
              "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) " + numeros +
                  "'TALLA', 'T' || (MOD(K.K - 1, 10) / 2 + 1), " + numero + ", " + articulo + filtro,
              "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) " + numeros +
                  "'COLOR', CASE MOD(K.K - 1, 2) WHEN 0 THEN 'A' ELSE 'B' END, " + numero + ", " + articulo +
                  filtro,
              "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) " + numeros + "W.W, " +
                  numero + ", " + articulo + ", MOD(K.K, 7), 0, 0 FROM K CROSS JOIN W WHERE K.K <= :N",
              "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, IVA_, DESGLOSE_) " + numeros +
                  "'84' || LPAD(K.K, 11, '0'), 'EAN13', " + articulo + ", 1, " + numero + filtro},
             variantes);
    Estadisticas({"ARTICULO", "ART_PROP", "DESGLOSE", "DESG_PROP_VAL", "DESG_ALMACEN", "CODIGOBARRAS"});
}

void TBancoTrabajo::Intrastat(int filas) {
    if (filas <= 0) return;
    // Purchase note (kind 10, series 1) (K - 1) / 5 + 1, line MOD(K - 1, 5).
    const std::string numeros =
        "WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM A WHERE I < 999), "
        "B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < :MILES), "
        "K (K) AS (SELECT B.J * 1000 + A.I + 1 FROM A CROSS JOIN B) "
        "SELECT ";
    Insertar({"INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, "
              "TRANSPORTE_, PUERTO_, REG_, CN8_) " +
              numeros + "'E', 10, 1, (K.K - 1) / 5 + 1, MOD(K.K - 1, 5), 'EXW', 11, 3, 0, 1, 61091000 "
                        "FROM K WHERE K.K <= :N"},
             filas);
    Estadisticas({"INTST_DECLARACION"});
}

void TBancoTrabajo::PasarAServidor(servidorfb::ServidorFirebird& servidor) {
    // The embedded engine lets go of the file once its last attachment here
    // is closed; only then can the server open it.
    const std::string ruta = bd_->Path();
    // The query goes first and the open transaction is committed, so that nothing still depends on
    // the connection when it closes.
    query_.reset();
    if (bd_->Tr().InTransaction()) bd_->Tr().Commit();
    bd_->Db().Close();
    dm_->AlmacenDB.Close();
    dm_->AlmacenDB.SetDatabaseName(servidor.Direccion(ruta));
    dm_->AlmacenDB.SetUser("SYSDBA");
    dm_->AlmacenDB.SetPassword(servidorfb::Password());
    dm_->AlmacenDB.Open();
    // Only the address is kept, so the server must outlive this bench's use of it. From here on
    // Hechos and Ejecutar take their server branches.
    FServidor = &servidor;
}

// Counts the orders linked so far or the products marked as synchronized. The total includes rows
// that were there before, such as those of Historia, so Ejecutar uses the difference between two
// calls.
int TBancoTrabajo::Hechos() {
    const std::string sql = EsPedidos(FTrabajo) ? "SELECT COUNT(*) FROM PS_PEDIDO"
                                                : "SELECT COUNT(*) FROM PS_ARTICULO WHERE PS_SINC = 'S'";
    std::vector<std::string> f;
    // After PasarAServidor the connection of bd_ is closed, so the count goes through the data
    // module's, in a short transaction of its own.
    if (FServidor) {
        db::Transaction tr(dm_->AlmacenDB);
        f = esquemaprueba::Filas(dm_->AlmacenDB, tr, sql);
        if (tr.InTransaction()) tr.Commit();
    } else {
        f = Filas(sql);
    }
    return f.empty() ? 0 : std::stoi(f.front());
}

TBancoTrabajo::TResultado TBancoTrabajo::Ejecutar(int latenciaMs) {
    TResultado r;
    r.trabajo = FTrabajo;
    r.n = FN;
    r.latenciaMs = latenciaMs;
    FTiendas.Latencia(latenciaMs);
    FTiendas.Cero();
    // Noted before the pass, as is the length of the log: 100 orders of history and 20 new ones
    // count 120 afterwards and are reported as 20.
    const int hechosAntes = Hechos();
    const std::size_t lineasAntes = Log().size();
    TTrabajosServicio trabajos;
    // Never set here, so the pass runs until the job itself ends.
    std::atomic<bool> parada{false};

    // The trust store (the system's CA bundle decoded, and "Fichero CA") is
    // built once per process and kept: a service pays for it on its first
    // pass only, so it is built before the measured one.
    net::CaCertificates::For(FTiendas.FicheroCA());
    // Follows the building of the trust store, so that its memory does not count in the pass's
    // peak.
    r.picoDelPase = TMedida::ReiniciarPico();
    // -1 stands for no reading, either without a server or when its processor time could not be
    // read. The server's readings stay outside `antes` and `despues`, so their cost is not charged
    // to the pass.
    const double servidorAntes = FServidor ? TMedida::CpuProcesoMs(FServidor->Proceso()) : -1;
    const TMedida::TEnvios enviosAntes = FServidor ? TMedida::EnviosA(FServidor->puerto) : TMedida::TEnvios{};
    r.antes = TMedida::Ahora();
    try {
        trabajos.Ejecutar(FTrabajo, *dm_, parada);
    } catch (const std::exception& e) {
        // A pass that throws is still reported: its text is kept and the readings below cover what
        // it did until then.
        r.error = e.what();
    }
    r.despues = TMedida::Ahora();
    // Without a first reading, all the server fields keep their defaults, the segments and
    // connections included.
    if (FServidor && servidorAntes >= 0) {
        const double servidorDespues = TMedida::CpuProcesoMs(FServidor->Proceso());
        if (servidorDespues >= 0) r.servidorMs = servidorDespues - servidorAntes;
        const TMedida::TEnvios enviosDespues = TMedida::EnviosA(FServidor->puerto);
        // Both counts are made signed before the subtraction, so a smaller second count gives a
        // negative number instead of a huge one.
        r.idasServidor = static_cast<long long>(enviosDespues.segmentos) - static_cast<long long>(enviosAntes.segmentos);
        r.conexionesServidorAntes = enviosAntes.conexiones;
        r.conexionesServidorDespues = enviosDespues.conexiones;
    }
    // Read before the counting and the copying of the log below, which could raise the peak.
    r.picoKb = TMedida::PicoKb();

    r.ps = FTiendas.CuentaPS();
    r.wc = FTiendas.CuentaWC();
    r.desglose = EsWC(FTrabajo) ? FTiendas.DesgloseWC() : FTiendas.DesglosePS();
    r.hechos = Hechos() - hechosAntes;
    const auto log = Log();
    // Starts at the first entry written since the pass began and stops at three messages, enough
    // to tell what went wrong without copying a long log.
    for (std::size_t i = lineasAntes; i < log.size() && r.fallos.size() < 3; ++i)
        if (log[i].nivel >= 1) r.fallos.push_back(log[i].mensaje);
    // Clears the factory for advances that Preparar's installation put in place for the whole
    // process, so another measured pass needs a new Preparar first.
    TAnticipoVenta::InstalarFabrica(nullptr);
    return r;
}
