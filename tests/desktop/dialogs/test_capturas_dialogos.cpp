// Draws the ERP-side dialogs (search dialogs, name prompt, variant picker)
// filled with demo-like data into build/screenshots/<class>[_<mode>].png;
// a dialog that cannot be built or drawn fails here.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Propiedad.h"
#include "desktop/dialogs/FBuscarCliente.h"
#include "desktop/dialogs/FBuscarConceptoCartera.h"
#include "desktop/dialogs/FBuscarTipoVenta.h"
#include "desktop/dialogs/FPideApellidos.h"
#include "desktop/dialogs/FSeleccionarDesglose.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/ErpDatabase.h"
#include "tests/desktop/TitulosCompletos.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_dialogos {

// Each count checked below comes from these rows: three customers, two collection concepts of type
// C, two sale types. CAMISETA has one property with fixed values and three variants, so the picker
// draws a grid of three rows. VINO has a property whose values are variable and dynamic, so the
// same picker draws a text control. Adding or removing a row here means changing the expected
// counts too. The doubled quote in O''Neill is SQL's escape for a single one.
const char* kDatos =
    "INSERT INTO CLIENTE (CLIENTE_, NIF, NOMBRE, DIRECCION, CPOSTAL, POBLACION, PROVINCIA) VALUES "
    "(1, '12345678Z', 'Ana García López', 'Rúa do Vilar 12', '15705', 'Santiago', 'A Coruña');"
    "INSERT INTO CLIENTE (CLIENTE_, NIF, NOMBRE, DIRECCION, CPOSTAL, POBLACION, PROVINCIA) VALUES "
    "(2, 'B15000001', 'Ferretería Pons SL', 'Avda. de Madrid 4', '36204', 'Vigo', 'Pontevedra');"
    "INSERT INTO CLIENTE (CLIENTE_, NIF, NOMBRE, DIRECCION, CPOSTAL, POBLACION, PROVINCIA) VALUES "
    "(3, '44556677K', 'Casa O''Neill', 'Praza Maior 1', '27600', 'Sarria', 'Lugo');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, CONTRAPARTIDA) VALUES (1, 'C', 'Cobro tienda online', '572');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, CONTRAPARTIDA) VALUES (2, 'C', 'Cobro con tarjeta', '570');"
    "INSERT INTO TIPOVENTA (TIPOVENTA_, DESCTIPOVENTA) VALUES ('WEB', 'Venta por internet');"
    "INSERT INTO TIPOVENTA (TIPOVENTA_, DESCTIPOVENTA) VALUES ('MOST', 'Venta en mostrador');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('CAMISETA', 'Camiseta algodón', 1);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('TALLA', 'Talla', 0);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISETA', 'TALLA');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'M', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'L', 'L', 3);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'CAMISETA', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (2, 'CAMISETA', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (3, 'CAMISETA', 1);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'CAMISETA');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 2, 'CAMISETA');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'L', 3, 'CAMISETA');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('VINO', 'Vino tinto crianza', 6);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1, 1);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('VINO', 'LOTE');";

// Grabs the widget, runs the shared title check, then refuses a null, tiny or single-colour
// picture before writing the PNG. The function returns void because the ASSERT macros need it; a
// failed ASSERT leaves this helper only, and the calling test goes on with the next dialog.
void Guardar(QWidget& w, const std::string& nombre) {
    // Styles are applied and waiting events handled first, so that the picture shows the finished
    // layout and the texts set just before the call.
    w.ensurePolished();
    QCoreApplication::processEvents();
    const QPixmap imagen = w.grab();
    tituloscompletos::Comprobar(w, nombre);
    ASSERT_FALSE(imagen.isNull()) << nombre;
    ASSERT_GT(imagen.width(), 100) << nombre;
    const QImage img = imagen.toImage();
    bool variado = false;
    // Samples every seventh pixel in both directions and stops at the first one that differs from
    // the top left corner. A widget painted in one flat colour never sets the flag and fails.
    for (int y = 0; y < img.height() && !variado; y += 7)
        for (int x = 0; x < img.width() && !variado; x += 7) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado) << nombre;
    // mkpath also succeeds when the folder is already there, so later pictures and repeated runs
    // pass.
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + QString::fromStdString(nombre) + ".png";
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
}

// Shows the dialog without a modal loop, so the test keeps control and can fill widgets and grab
// them. Waiting for the exposure makes sure that the window is really on screen before anything is
// drawn.
void Mostrar(QDialog& d) {
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
}

// The properties are loaded first because the loop over their values runs on that list; the stored
// variants come last. The caller owns the article and has to keep it alive as long as a picker
// works on it.
std::unique_ptr<TArticulo> Articulo(db::Query& q, const std::string& codigo, const std::string& nombre) {
    auto a = std::make_unique<TArticulo>();
    a->SetCodigo(codigo);
    a->SetNombre(nombre);
    a->CargarPropiedades(q);
    for (int i = 0; i < a->GetPropiedades().GetNumPropiedades(); ++i)
        a->GetPropiedades().GetPropiedad(i)->CargarValores(q, "");
    a->GetDesgloses().Cargar(q, true);
    return a;
}

TEST(CapturasDialogos, EveryDialogIsDrawn) {
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    testsupport::TestDatabase erp;
    erp.Exec(kDatos);
    instalacion::TBDSistema sistema;
    inst.Ini(instalacion::IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    // Opened only when the data module has not connected by itself.
    if (!dm.AlmacenDB.Connected()) {
        ASSERT_TRUE(dm.AbrirAlmacenDB());
    }
    {
        TFBuscarCliente v(dm);
        // The key is given before showing, since the list is placed on it when the dialog opens.
        v.Cliente().FValor = rtl::Variant(2);
        Mostrar(v);
        ASSERT_EQ(v.Rejilla()->model()->rowCount(), 3);
        Guardar(v, "FBuscarCliente");
        pantallapequena::Comprobar(v, "FBuscarCliente");
    }
    {
        TFBuscarConceptoCartera v(dm);
        // Both concepts in the data are of type C, hence the two rows expected.
        v.Concepto().FTipo = "C";
        Mostrar(v);
        ASSERT_EQ(v.Rejilla()->model()->rowCount(), 2);
        Guardar(v, "FBuscarConceptoCartera");
        pantallapequena::Comprobar(v, "FBuscarConceptoCartera");
    }
    {
        TFBuscarTipoVenta v(dm);
        Mostrar(v);
        ASSERT_EQ(v.Rejilla()->model()->rowCount(), 2);
        Guardar(v, "FBuscarTipoVenta");
        pantallapequena::Comprobar(v, "FBuscarTipoVenta");
    }
    {
        TFPideApellidos v(dm.FRutaDatos);
        Mostrar(v);
        v.edNombrePila->setText("Ana");
        v.edApellido1->setText("García");
        v.edApellido2->setText("López");
        Guardar(v, "FPideApellidos");
        pantallapequena::Comprobar(v, "FPideApellidos");
    }
    // One query serves both articles, in the transaction rolled back at the end.
    db::Query q(dm.AlmacenDB, dm.TranSIS);
    {
        auto a = Articulo(q, "CAMISETA", "Camiseta algodón");
        TFSeleccionarDesglose v(*a, nullptr, 3, 3, "Sirviendo Pedido 0001/0000042 (Línea negativa)", dm.FRutaDatos);
        Mostrar(v);
        ASSERT_EQ(v.Rejilla()->rowCount(), 3);
        // Column 2 holds the quantity. 2 and 1 add up to the 3 being served, so the picture shows
        // a complete share-out.
        v.Rejilla()->item(1, 2)->setText("2");
        v.Rejilla()->item(2, 2)->setText("1");
        Guardar(v, "FSeleccionarDesglose");
        pantallapequena::Comprobar(v, "FSeleccionarDesglose");
    }
    {
        auto a = Articulo(q, "VINO", "Vino tinto crianza");
        // A negative quantity and an empty title: the picker as a returned lot would open it, with
        // a text control in place of the grid.
        TFSeleccionarDesglose v(*a, nullptr, -2, -2, "", dm.FRutaDatos);
        Mostrar(v);
        qobject_cast<QLineEdit*>(v.ControlPropiedad(0))->setText("L2401");
        // The suffix keeps this picture from overwriting the grid's.
        Guardar(v, "FSeleccionarDesglose_controles");
        pantallapequena::Comprobar(v, "FSeleccionarDesglose_controles");
    }
    dm.TranSIS.Rollback();
}

}  // namespace prueba_capturas_dialogos
