// The ERP search dialogs on real databases: what a search text finds, the
// order, the caller's key, and what accepting or cancelling hands back.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/dialogs/ControladorBuscarCliente.h"
#include "desktop/dialogs/ControladorBuscarConceptoCartera.h"
#include "desktop/dialogs/ControladorBuscarTipoVenta.h"
#include "desktop/dialogs/FBuscarCliente.h"
#include "desktop/dialogs/FBuscarTipoVenta.h"
#include "desktop/dialogs/ModeloBusqueda.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/ErpDatabase.h"

namespace prueba_dialogosbusqueda {

using testsupport::TestDatabase;

// Customer 7 has 12 in its name, so a search for 12 finds more than the code 12. García and Vigo
// stand in two columns for 30 but in one for 32. Only 50 has ACTIVO 'N' and counts as blocked; a
// NULL, as in 7, does not block. Customer 30 has two documents, 7 and 50 one each. Prospect 2
// already points to customer 30, so it is left out of the prospects. The expected lists below
// depend on all of this.
const char* kClientes =
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, POBLACION, ACTIVO, DTO) VALUES (7, 'Bar 12 Rosas', 'Lugo', NULL, 2.456);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, POBLACION, ACTIVO, DTO) VALUES (12, 'Ferretería Pons', 'Ourense', 'S', 2.5);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, POBLACION) VALUES (30, 'Ana García López', 'Vigo');"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, POBLACION) VALUES (32, 'Hermanos García de Vigo', 'Cangas');"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, POBLACION) VALUES (40, 'Casa O''Neill', 'Sarria');"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, POBLACION, ACTIVO) VALUES (50, 'Bloqueada SL', 'Vigo', 'N');"
    "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (10, 1, 1, 30);"
    "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (10, 1, 2, 30);"
    "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (9, 1, 1, 7);"
    "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (9, 1, 2, 50);"
    "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, CLIENTE_) VALUES (1, 'Posible Uno', NULL);"
    "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, CLIENTE_) VALUES (2, 'Ya Cliente', 30);"
    "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, CLIENTE_) VALUES (3, 'Posible Tres', '12X', NULL);";

// Concept 1 exists under both C and P, so a number alone does not identify a row: the tests read
// number and type together. The sale types sit in the same script because one environment serves
// all three searches.
const char* kConceptos =
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, CONTRAPARTIDA) VALUES (1, 'C', 'Cobro tienda online', '572');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, CONTRAPARTIDA) VALUES (2, 'C', 'Cobro tarjeta', '570');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, CONTRAPARTIDA) VALUES (1, 'P', 'Pago tienda online', '572');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, CONTRAPARTIDA) VALUES (3, 'P', 'Pago online', '400');"
    "INSERT INTO TIPOVENTA (TIPOVENTA_, DESCTIPOVENTA) VALUES ('WEB', 'Venta por internet');"
    "INSERT INTO TIPOVENTA (TIPOVENTA_, DESCTIPOVENTA) VALUES ('MOST', 'Venta en mostrador');";

// The keys listed, in order.
std::string Claves(const TControladorBusqueda& c, const std::string& campo) {
    // An empty list gives an empty string, which is what the cases expect when nothing matches.
    std::string r;
    for (int f = 0; f < c.NumFilas(); ++f) r += (r.empty() ? "" : ",") + c.Valor(f, campo).AsString();
    return r;
}

// A temporary database, a data folder and a fake window that records errors and enabled actions.
// Controllers built on it keep using all three, so the Entorno has to be declared before them. A
// controller saves its settings in the folder, and two controllers on the same Entorno therefore
// share them.
struct Entorno {
    TestDatabase t;
    std::string carpeta = testsupport::NewTempPath("_datos");
    comunescritorio::TVentanaFalsa ui;
    Entorno() {
        // The folder has to exist before a controller saves its settings in it.
        std::filesystem::create_directories(carpeta);
        // One operand is turned into a std::string because two character pointers cannot be added.
        t.Exec(std::string(kClientes) + kConceptos);
    }
};

// Each case builds a new controller, sets the boxes, types the text and compares the codes in
// order. Take "García Vigo": customer 30 has García in its name and Vigo as its town, which is no
// match, while 32 has both words in its name and is the only one listed.
TEST(BuscarCliente, WhatASearchFindsAndWhatTheBoxesAdd) {
    Entorno e;
    struct Caso {
        const char* texto;
        bool bloqueados, soloCon, posibles;
        const char* codigos;
    } casos[] = {
        {"", false, false, false, "7,12,30,32,40"},
        {"", true, false, false, "7,12,30,32,40,50"},
        // The code holds 12, or a column holds it.
        {"12", false, false, false, "7,12"},
        // Both words in one column; split over two columns is no match.
        {"García Vigo", false, false, false, "32"},
        {"\"García de\"", false, false, false, "32"},
        {"\"García Vigo\"", false, false, false, ""},
        {"O'Neill", false, false, false, "40"},
        {"o'neill sarria", false, false, false, ""},
        {"vigo", false, false, false, "30,32"},
        {"vigo", true, false, false, "30,32,50"},
        // Each customer with documents once, however many it has.
        {"", false, true, false, "7,30"},
        {"", true, true, false, "7,30,50"},
        // Prospects not yet customers.
        {"", false, false, true, "1,3"},
        // Words split by blanks or commas, all in one column.
        {"posible,tres", false, false, true, "3"},
        {"posible,12x", false, false, true, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        TControladorBuscarCliente c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
        // Chosen before showing, because it decides which list the dialog opens with: prospects or
        // customers.
        c.FIniciarPosibles = k.posibles;
        c.Mostrar();
        // The boxes are touched after showing and only when the case asks for them, so the plain
        // cases also check the starting state.
        if (k.bloqueados) c.SetBloqueados(true);
        if (k.soloCon) c.SetSoloConDocumentos(true);
        c.CambiarTexto(k.texto);
        EXPECT_EQ(Claves(c, "CODIGO"), k.codigos);
        EXPECT_TRUE(e.ui.errores.empty()) << e.ui.errores.front();
        // Typed values never reach the statement's text.
        if (*k.texto) {
            // Skipped for the empty text, which find would report at position 0 of any statement.
            EXPECT_EQ(c.SentenciaActual().find(k.texto), std::string::npos);
        }
        // The box is remembered in the shared folder, so it is put back. Otherwise the case after
        // "vigo" with blocked customers would start with them shown and list 50 as well.
        c.SetBloqueados(false);
    }
}

// One controller goes through several showings in a row, so each step starts from what the last
// one left. The order of the steps matters: the code 32 accepted first is the value that the empty
// accept must keep.
TEST(BuscarCliente, OrderKeyAndWhatIsHandedBack) {
    Entorno e;
    TControladorBuscarCliente c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
    c.FValor = rtl::Variant(30);
    c.Mostrar();
    EXPECT_EQ(c.Titulo(), "Buscar Cliente...");
    // The list opens on the caller's key, not on its first row.
    EXPECT_EQ(c.Valor(c.FilaActual(), "CODIGO").AsInteger(), 30);
    // Title clicks: ascending, then descending; typing goes back to the key.
    c.OrdenarPorColumna("NOMBRE");
    // By name: Ana, Bar, Casa, Ferretería, Hermanos.
    EXPECT_EQ(Claves(c, "CODIGO"), "30,7,40,12,32");
    // Sorting moves the rows but the current one is still customer 30.
    EXPECT_EQ(c.Valor(c.FilaActual(), "CODIGO").AsInteger(), 30);
    // A second click on the same column turns the direction round.
    c.OrdenarPorColumna("NOMBRE");
    EXPECT_EQ(Claves(c, "CODIGO"), "32,12,40,7,30");
    // A field the list does not have changes nothing.
    c.OrdenarPorColumna("NOMBRE DESC; DELETE FROM CLIENTE");
    // The name is looked up among the list's fields and does not reach the ORDER BY as text; both
    // the column and the direction stay as they were.
    EXPECT_EQ(Claves(c, "CODIGO"), "32,12,40,7,30");
    // Every unblocked name contains an "a", so all five rows stay and only the order changes, back
    // to ascending code.
    c.CambiarTexto("a");
    EXPECT_EQ(c.CampoOrden(), "CODIGO");
    EXPECT_TRUE(c.Ascendente());
    EXPECT_EQ(Claves(c, "CODIGO"), "7,12,30,32,40");

    // Row 3, counted from zero, of 7, 12, 30, 32, 40 is customer 32.
    c.SetFilaActual(3);
    c.Aceptar();
    EXPECT_EQ(c.Resultado(), TControladorBaseForm::mrOk);
    EXPECT_EQ(c.Codigo(), 32);
    // Accepting an empty list chooses nothing: the code stays as it was.
    c.Mostrar();
    // Showing again resets the result, so an earlier OK cannot be taken for the answer of this
    // round.
    EXPECT_EQ(c.Resultado(), TControladorBaseForm::mrCancel);
    c.CambiarTexto("nadie se llama así");
    EXPECT_FALSE(c.PuedeAceptar());
    // The controller also tells the window, which disables its OK action.
    EXPECT_FALSE(e.ui.habilitados["acOk"]);
    c.Aceptar();
    EXPECT_EQ(c.Resultado(), TControladorBaseForm::mrCancel);
    EXPECT_EQ(c.Codigo(), 32);
    c.Cancelar();
    // Cancelling clears the code to -1, unlike accepting an empty list, which kept 32.
    EXPECT_EQ(c.Codigo(), -1);

    // Several rows at once.
    c.FMultiSeleccion = true;
    c.Mostrar();
    // Showing again has brought back the full list, so rows 0 and 2 are customers 7 and 30. The
    // keys come back as strings.
    c.SetSeleccion({0, 2});
    c.Aceptar();
    EXPECT_EQ(c.Resultado(), TControladorBaseForm::mrOk);
    EXPECT_EQ(c.Seleccionados(), (std::vector<std::string>{"7", "30"}));
    c.Cerrar();
    // Closing switches multiple selection off; a caller has to ask for it again before each use.
    EXPECT_FALSE(c.FMultiSeleccion);
}

// The first controller is gone before the second is built, so the setting can reach it only
// through the data folder that both share.
TEST(BuscarCliente, ShowingBlockedCustomersIsRemembered) {
    Entorno e;
    {
        TControladorBuscarCliente c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
        EXPECT_FALSE(c.Bloqueados());
        c.SetBloqueados(true);
    }
    TControladorBuscarCliente c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
    EXPECT_TRUE(c.Bloqueados());
    EXPECT_EQ(c.RutaColocacion(), (std::filesystem::path(e.carpeta) / "AlmPosMaestros.ini").string());
}

// Customers 7 and 12 are the first two rows in code order. With the 2 passed to the controller,
// 2.456 reads 2,46, and 2.5 reads 2,5 with no zero added.
TEST(BuscarCliente, FloatCellsAreRoundedToTheErpDecimals) {
    Entorno e;
    // A default-built QLocale copies the current default. It is put back at the end because the
    // default is global and would change the number texts of later tests.
    const QLocale antes;
    // The Spanish locale makes the expected decimal separator a comma.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TControladorBuscarCliente c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
    c.Mostrar();
    const int dto = c.IndiceCampo("DTO");
    EXPECT_EQ(TModeloBusqueda::Texto(c, 0, dto).toStdString(), "2,46");
    EXPECT_EQ(TModeloBusqueda::Texto(c, 1, dto).toStdString(), "2,5");
    QLocale::setDefault(antes);
}

// Type X puts no limit on the kind: "572" then finds concept 1 of both C and P. The words still
// have to meet in one column, so "pago 572" finds nothing, with Pago in the description and 572 in
// the contra account.
TEST(BuscarConceptoCartera, OnlyTheKindAskedForIsListed) {
    Entorno e;
    struct Caso {
        const char* tipo;
        const char* texto;
        const char* claves;  // CONCEPTO_/TIPO_
    } casos[] = {
        {"C", "", "1C,2C"},
        {"C", "tienda", "1C"},
        {"C", "online", "1C"},
        {"P", "online", "1P,3P"},
        {"P", "tienda online", "1P"},
        {"P", "pago 572", ""},
        {"X", "572", "1C,1P"},
        {"C", "pago", ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.tipo) + ":" + k.texto);
        TControladorBuscarConceptoCartera c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
        // Set before showing, so that the first list is already limited to the kind.
        c.FTipo = k.tipo;
        c.Mostrar();
        c.CambiarTexto(k.texto);
        std::string r;
        // Number and type are joined by hand because Claves reads a single field.
        for (int f = 0; f < c.NumFilas(); ++f)
            r += (r.empty() ? "" : ",") + c.Valor(f, "CONCEPTO_").AsString() + c.Valor(f, "TIPO_").AsString();
        EXPECT_EQ(r, k.claves);
    }
    TControladorBuscarConceptoCartera c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
    c.FTipo = "C";
    // The same controller type, now opened on a key and accepted without typing anything.
    c.FValor = rtl::Variant(2);
    c.Mostrar();
    EXPECT_EQ(c.Valor(c.FilaActual(), "CONCEPTO_").AsInteger(), 2);
    c.Aceptar();
    EXPECT_EQ(c.Codigo(), 2);
    EXPECT_EQ(c.Descripcion(), "Cobro tarjeta");
    // An empty list is no concept 0.
    c.Mostrar();
    c.CambiarTexto("ninguno");
    c.Aceptar();
    EXPECT_EQ(c.Resultado(), TControladorBaseForm::mrCancel);
    // Accepting an empty list clears the code here, where the customer search keeps its former
    // one. Callers must not expect the same from both.
    EXPECT_EQ(c.Codigo(), -1);
    EXPECT_EQ(c.Descripcion(), "");
}

// The key is a text, so the caller's value is a string Variant and the list is ordered as text,
// MOST before WEB. Then the base query is replaced by one the database refuses.
TEST(BuscarTipoVenta, AcceptingGivesTheCodeAndARefusedStatementIsShown) {
    Entorno e;
    TControladorBuscarTipoVenta c(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
    c.FValor = rtl::Variant(std::string("WEB"));
    c.Mostrar();
    EXPECT_EQ(Claves(c, "TIPOVENTA_"), "MOST,WEB");
    EXPECT_EQ(c.Valor(c.FilaActual(), "TIPOVENTA_").AsString(), "WEB");
    // Both words are in the description of MOST; the other description has only "venta".
    c.CambiarTexto("venta mostrador");
    EXPECT_EQ(Claves(c, "TIPOVENTA_"), "MOST");
    c.Aceptar();
    EXPECT_EQ(c.Codigo(), "MOST");
    c.Mostrar();
    c.CambiarTexto("nada");
    c.Aceptar();
    EXPECT_EQ(c.Resultado(), TControladorBaseForm::mrCancel);

    // A statement the database refuses: its message, an empty list, no OK.
    struct TRoto : TControladorBuscarTipoVenta {
        using TControladorBuscarTipoVenta::TControladorBuscarTipoVenta;
        // Names a table that the database does not have, so preparing the statement fails there
        // and not in the controller's own code.
        void Romper() { FConsultaBase = "SELECT TIPOVENTA_, DESCTIPOVENTA FROM TIPOVENTA_PERDIDA"; }
    } roto(e.ui, e.carpeta, e.t.Db(), e.t.Tr(), 2);
    // Done before showing, because showing runs the query.
    roto.Romper();
    roto.Mostrar();
    EXPECT_EQ(roto.NumFilas(), 0);
    // An ASSERT, since the next line reads the last message and there has to be one.
    ASSERT_FALSE(e.ui.errores.empty());
    EXPECT_NE(e.ui.errores.back().find("TIPOVENTA_PERDIDA"), std::string::npos);
    EXPECT_FALSE(roto.PuedeAceptar());
}

// The flag decides whether a comma splits words, as the blank always does. A closed pair of double
// quotes keeps its words together; an opening quote without its partner is dropped and the words
// split as usual. The apostrophe is an ordinary letter, so o'neill stays whole.
TEST(PartirPalabras, BlanksCommasAndQuotes) {
    using C = TControladorBusqueda;
    struct Caso {
        const char* texto;
        bool coma;
        std::vector<std::string> palabras;
    } casos[] = {
        {"  ana  garcía ", false, {"ana", "garcía"}},
        {"ana,garcía", false, {"ana,garcía"}},
        {"ana,garcía", true, {"ana", "garcía"}},
        {"\"casa de\" pons", false, {"casa de", "pons"}},
        {"\"casa de pons", false, {"casa", "de", "pons"}},
        {"o'neill", false, {"o'neill"}},
    };
    for (const Caso& k : casos) EXPECT_EQ(C::PartirPalabras(k.texto, k.coma), k.palabras) << k.texto;
}

// The sale-type dialog through its widgets: the search box, a title click,
// Esc and OK; Ctrl+Alt+E writes the grid to a file.
TEST(BuscarTipoVentaVentana, SearchOrderAcceptAndExport) {
    // Ejecutar does not return until the dialog closes, so everything done to the widgets is put
    // in timers beforehand and runs inside the dialog's own event loop.
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    TestDatabase erp;
    erp.Exec(kConceptos);
    instalacion::TBDSistema sistema;
    inst.Ini(instalacion::IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    if (!dm.AlmacenDB.Connected()) {
        ASSERT_TRUE(dm.AbrirAlmacenDB());
    }
    TFBuscarTipoVenta v(dm);
    // In and out: the key to open on, and the code chosen after OK.
    std::string codigo = "WEB";
    // Closes the dialog when the steps below have not, so that a failure ends the test instead of
    // hanging it. Using the dialog as the timer's context drops the call should the dialog be
    // destroyed first.
    QTimer::singleShot(5000, &v, [&] {
        if (v.isVisible() && v.Controlador().Resultado() != TControladorBaseForm::mrOk) {
            ADD_FAILURE() << "the dialog was left open";
            v.BotonCerrar()->click();
        }
    });
    QTimer::singleShot(100, &v, [&] {
        // A failed ASSERT leaves only this lambda; the timer above then closes the dialog.
        ASSERT_TRUE(v.isVisible());
        v.activateWindow();
        // Focus and key presses need an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
        EXPECT_EQ(v.Rejilla()->model()->rowCount(), 2);
        // MOST is row 0 and WEB row 1, so the grid opened on the caller's code.
        EXPECT_EQ(v.Rejilla()->currentIndex().row(), 1);
        EXPECT_TRUE(v.EBusqueda()->hasFocus());
        // Both descriptions contain "venta": typing filters, but neither row goes.
        QTest::keyClicks(v.EBusqueda(), "venta");
        EXPECT_EQ(v.Rejilla()->model()->rowCount(), 2);
        // Clicks the title of column 1, the description, five pixels inside its left edge to stay
        // off the resize handle. "Venta en mostrador" sorts before "Venta por internet", so MOST
        // comes first.
        QTest::mouseClick(v.Rejilla()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(v.Rejilla()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
        EXPECT_EQ(v.Rejilla()->model()->index(0, 0).data().toString(), "MOST");
        // Export of the grid.
        const std::string fichero = testsupport::NewTempPath(".csv");
        // Stands in for the file dialog, which would wait for a user; it checks the suggested name
        // and chooses CSV.
        v.PedirFichero = [&](const QString& sugerido, TFormatoExportacion& formato) {
            EXPECT_EQ(sugerido, "busqueda.csv");
            formato = TFormatoExportacion::CSV;
            return QString::fromStdString(fichero);
        };
        // The shortcut is sent to the grid, so the focus is moved there from the search box.
        v.Rejilla()->setFocus();
        QTest::keyClick(v.Rejilla(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        std::ifstream in(fichero);
        std::string todo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The export begins with the column titles and separates its fields with semicolons.
        EXPECT_NE(todo.find("Código;Descripción"), std::string::npos) << todo;
        EXPECT_NE(todo.find("MOST;Venta en mostrador"), std::string::npos) << todo;
        // Row 0 is MOST after the sort, different from the WEB the dialog opened on, so the
        // returned code proves that the choice was handed back.
        v.Rejilla()->selectRow(0);
        v.BotonOk()->click();
    });
    EXPECT_EQ(v.Ejecutar(codigo), TControladorBaseForm::mrOk);
    EXPECT_EQ(codigo, "MOST");
    // Shown again, Esc in the first control is a cancel, though OK was the
    // last button used.
    QTimer::singleShot(100, &v, [&] {
        v.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
        v.EBusqueda()->setFocus();
        QTest::keyClick(v.EBusqueda(), Qt::Key_Escape);
    });
    // Never left open should the key not close it.
    QTimer::singleShot(3000, &v, [&] {
        if (v.isVisible()) {
            ADD_FAILURE() << "Esc did not close the dialog";
            v.BotonCerrar()->click();
        }
    });
    EXPECT_EQ(v.Ejecutar(codigo), TControladorBaseForm::mrCancel);
    // The cancelled round leaves the caller's variable as the first round set it.
    EXPECT_EQ(codigo, "MOST");
    // Using the dialog has left its placement file in the data folder.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dm.FRutaDatos) / "AlmPosMaestros.ini"));
}

// The customer dialog through its widgets: the blocked customers' box, a
// cancel that leaves the caller's code alone.
TEST(BuscarClienteVentana, TheBoxesRebuildTheListAndCancelKeepsTheCode) {
    // The steps run in timers inside Ejecutar, as in the sale type window. The data has six
    // customers, one of them blocked.
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    TestDatabase erp;
    erp.Exec(kClientes);
    instalacion::TBDSistema sistema;
    inst.Ini(instalacion::IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    if (!dm.AlmacenDB.Connected()) {
        ASSERT_TRUE(dm.AbrirAlmacenDB());
    }
    TFBuscarCliente v(dm);
    int codigo = 40;
    // Closes a dialog left open, so that Ejecutar returns and the failure is reported.
    QTimer::singleShot(5000, &v, [&] {
        if (v.isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            v.BotonCerrar()->click();
        }
    });
    QTimer::singleShot(100, &v, [&] {
        EXPECT_EQ(v.windowTitle(), "Buscar Cliente...");
        EXPECT_FALSE(v.Posibles()->isVisible());
        EXPECT_EQ(v.Rejilla()->model()->rowCount(), 5);
        // Customer 40, the caller's code, is the last of 7, 12, 30, 32, 40.
        EXPECT_EQ(v.Rejilla()->currentIndex().row(), 4);
        v.Bloqueados()->click();
        // The blocked customer 50 joins the list.
        EXPECT_EQ(v.Rejilla()->model()->rowCount(), 6);
        v.SoloCon()->click();
        // Both boxes hold together: of the six, only 7, 30 and 50 have documents.
        EXPECT_EQ(v.Rejilla()->model()->rowCount(), 3);
        v.Bloqueados()->click();
        // Without the blocked ones, 7 and 30 are left; the documents box is still on.
        EXPECT_EQ(v.Rejilla()->model()->rowCount(), 2);
        v.BotonCerrar()->click();
    });
    // Closing by the button is not an OK, so the code stays 40.
    EXPECT_FALSE(v.Ejecutar(codigo) == TControladorBaseForm::mrOk);
    EXPECT_EQ(codigo, 40);
}

}  // namespace prueba_dialogosbusqueda
