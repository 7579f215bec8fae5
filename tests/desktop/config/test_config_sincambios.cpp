// The settings window opened on a settings file that holds every key, or
// almost none, and accepted without touching anything: the file (or what
// the programs read of it) and the connector's rows come out as they went
// in, for either kind of shop, also when the ERP no longer lists the stored
// warehouse or series.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "desktop/config/FPrestaShopConfig.h"
#include "shopdata/TablaAjustes.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/config/ConfigPrueba.h"

namespace config_sincambios {

using configprueba::EsCredencial;

// A stored value of each key as a user's earlier choices leave it (none the
// window's default); the database's address keys as the installation has
// them.
std::string Guardado(const TAjuste& a, int cms) {
    if (a.clave == "CMS") return std::to_string(cms);
    if (a.clave == "IpServidor" || a.clave == "IpEmpresa") return "127.0.0.1";
    if (a.clave == "PuertoServidor" || a.clave == "PuertoEmpresa") return "3050";
    if (a.clave == "Usuario BD") return "SYSDBA";
    // The ERP lists warehouses 01 to 03 and series 1 and 2: neither stored
    // code is among them any more.
    if (a.clave == "Id Almacen PrestaShop") return "0";
    if (a.clave == "Almacen PrestaShop") return "09";
    if (a.clave == "Id Serie PrestaShop") return "1";
    if (a.clave == "Serie PrestaShop") return "7";
    // The chosen warehouse's stock.
    if (a.clave == "Stock a Exportar") return "1";
    if (a.clave == "URL PrestaShop") return "https://tienda.test";
    if (a.clave == "GrupoClienteTarifaAdicional") return cms == 0 ? "3" : "customer";
    if (a.clave == "Medida") return "1";
    return configprueba::ValorDistinto(a);
}

// The settings file's lines, each credential's value read back in the
// clear: the window stores it protected again, which is no change.
std::vector<std::string> Lineas(TPrestaShopServerData& dm) {
    std::vector<std::string> lineas;
    std::string seccion;
    std::istringstream texto(instalacion::Leer(dm.FRutaIni));
    for (std::string l; std::getline(texto, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty() && l.front() == '[') seccion = l.substr(1, l.find(']') - 1);
        const auto igual = l.find('=');
        const TAjuste* a = igual == std::string::npos ? nullptr : TablaAjustes::Buscar(seccion, l.substr(0, igual));
        if (a && EsCredencial(*a)) {
            lineas.push_back(l.substr(0, igual + 1) + "<" +
                             dm.LeerCredencial(a->seccion, a->clave,
                                               a->tipo == TTipoAjuste::ProtegidoUU
                                                   ? rtl::ValueProtector::Legacy::UUEncoded
                                                   : rtl::ValueProtector::Legacy::Plain) +
                             ">");
        } else {
            lineas.push_back(l);
        }
    }
    return lineas;
}

// Accepted untouched, and with the one change of the stock to export to
// "Stock Total": only that line changes.
TEST(ConfigSinCambios, AceptarChangesOnlyWhatTheUserChanged) {
    comunescritorio::Aplicacion();
    for (const int cms : {0, 1})
    for (const bool cambiarStock : {false, true}) {
        SCOPED_TRACE(cms == 0 ? "PrestaShop" : "WooCommerce");
        SCOPED_TRACE(cambiarStock ? "stock total elegido" : "sin cambios");
        // Every key of the table but the database path, which the
        // installation writes; credentials are stored afterwards, as the
        // program stores them.
        std::map<std::string, std::string> secciones;
        std::vector<std::string> orden;
        for (const auto& a : TablaAjustes::Tabla()) {
            if (a.clave == "BD Quilto ERP" || EsCredencial(a)) continue;
            const std::string seccion = a.seccion == "WooCommerce" ? "Woocommerce" : a.seccion;
            if (seccion != "PrestaShop" && !secciones.count(seccion)) orden.push_back(seccion);
            secciones[seccion] += a.clave + "=" + Guardado(a, cms) + "\n";
        }
        std::string extra = secciones["PrestaShop"];
        for (const auto& s : orden) extra += "[" + s + "]\n" + secciones[s];
        configprueba::TEmpresa e("2.4.1.1", extra);
        for (const auto& a : TablaAjustes::Tabla())
            if (EsCredencial(a)) e.dm->EscribirCredencial(a.seccion, a.clave, "secreto " + a.clave);
        e.bd.Exec(cms == 0 ? "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2*Pago aceptado');"
                           : "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', 'processing*processing');");
        e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '01');");
        e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '03');");
        std::vector<std::string> antes = Lineas(*e.dm);
        const std::vector<std::string> filasAntes = e.Config();

        TFPrestaShopConfig w(*e.dm);
        w.show();
        QCoreApplication::processEvents();
        if (cambiarStock) {
            auto* stock = qobject_cast<QComboBox*>(w.Control("cbStockExportar"));
            ASSERT_TRUE(stock);
            ASSERT_EQ(stock->count(), 1);
            ASSERT_EQ(stock->currentIndex(), -1);
            stock->setCurrentIndex(0);
            const auto linea = std::find(antes.begin(), antes.end(), "Stock a Exportar=1");
            ASSERT_NE(linea, antes.end());
            *linea = "Stock a Exportar=0";
        }
        QTest::mouseClick(w.findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
        ASSERT_EQ(w.result(), QDialog::Accepted);
        w.close();

        const std::vector<std::string> despues = Lineas(*e.dm);
        EXPECT_EQ(despues.size(), antes.size());
        for (std::size_t i = 0; i < std::max(antes.size(), despues.size()); ++i) {
            const std::string a = i < antes.size() ? antes[i] : "<nada>";
            const std::string d = i < despues.size() ? despues[i] : "<nada>";
            EXPECT_EQ(d, a) << "línea " << i;
        }
        EXPECT_EQ(e.Config(), filasAntes);
    }
}

// The real window on a settings file that holds only the database's path
// and the shop kind, with no export warehouse stored ("Stock Total") and a
// WooCommerce state its list does not know: accepted untouched, no row
// changes and the absent keys are written as the programs read them; a
// warehouse the user unticks is stored.
TEST(ConfigSinCambios, AceptarOnAnAlmostEmptyFileChangesNothingTheProgramsRead) {
    comunescritorio::Aplicacion();
    for (const int cms : {0, 1})
    for (const bool desmarcar : {false, true}) {
        SCOPED_TRACE(cms == 0 ? "PrestaShop" : "WooCommerce");
        SCOPED_TRACE(desmarcar ? "one warehouse unticked" : "untouched");
        configprueba::TEmpresa e("2.4.1.1", "Stock a Exportar=0\n[Ecommerce]\nCMS=" + std::to_string(cms) + "\n");
        for (const char* v : {"processing*Procesando", "wc-enviado*Enviado", "completed*completed"})
            e.bd.Exec(std::string("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '") + v +
                      "');");
        const std::vector<std::string> filasAntes = e.Config();

        TFPrestaShopConfig w(*e.dm);
        w.show();
        QCoreApplication::processEvents();
        auto* almacenes = qobject_cast<QListWidget*>(w.Control("clAlmacenesExportar"));
        ASSERT_TRUE(almacenes);
        ASSERT_EQ(almacenes->count(), 3);
        for (int i = 0; i < almacenes->count(); ++i) EXPECT_EQ(almacenes->item(i)->checkState(), Qt::Checked);
        if (desmarcar) almacenes->item(1)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(w.findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
        ASSERT_EQ(w.result(), QDialog::Accepted);
        w.close();

        std::vector<std::string> filas = filasAntes;
        if (desmarcar) filas.insert(filas.begin(), {"ALMACEN_EXP|01", "ALMACEN_EXP|03"});
        EXPECT_EQ(e.Config(), filas);
        const auto ini = e.dm->Ini();
        for (const char* clave : {"ExportarCB", "Imagen Stream", "Actualizar descripciones", "Tipo intervalo pedidos",
                                  "Tipo intervalo productos"})
            EXPECT_EQ(ini->ReadInteger("PrestaShop", clave, -1), 0) << clave;
        EXPECT_EQ(ini->ReadInteger("PrestaShop", "Tarifa importar", -1), 1);
        EXPECT_EQ(ini->ReadInteger("PrestaShop", "Stock a Exportar", -1), 0);
    }
}

}  // namespace config_sincambios
