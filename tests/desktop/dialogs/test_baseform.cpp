// The base of the ERP-side dialogs: the result of each showing, the
// placement file, file stems and the export of a list to a real file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/dialogs/ControladorBaseForm.h"
#include "desktop/dialogs/FPideApellidos.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/support/ErpDatabase.h"

namespace prueba_baseform {

using C = TControladorBaseForm;

// Binary mode keeps the carriage returns and the byte order mark, so callers can compare the
// export byte for byte. A file that cannot be opened reads as an empty string.
std::string LeerFichero(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BaseForm, EachShowingStartsAsACancel) {
    comunescritorio::TVentanaFalsa ui;
    const std::string carpeta = testsupport::NewTempPath("_datos");
    C c(ui, carpeta, "FPrueba");
    // Before any showing the result is already a cancel, so a caller that asks too early never
    // takes it for an OK.
    EXPECT_EQ(c.Resultado(), C::mrCancel);
    c.Mostrar();
    c.Aceptar();
    EXPECT_EQ(c.Resultado(), C::mrOk);
    // Shown again and closed with Esc or the close box: a cancel.
    c.Mostrar();
    EXPECT_EQ(c.Resultado(), C::mrCancel);
    // The later call wins: a cancel after an accept in the same showing leaves no trace of the
    // accept.
    c.Aceptar();
    c.Cancelar();
    EXPECT_EQ(c.Resultado(), C::mrCancel);
}

TEST(BaseForm, ThePlacementFileIsInTheDataFolderAndSharedByInstances) {
    comunescritorio::TVentanaFalsa ui;
    const std::string carpeta = testsupport::NewTempPath("_datos");
    // The folder has to exist before anything is saved; the end of this test shows that saving
    // under a missing one fails.
    std::filesystem::create_directories(carpeta);
    {
        // The "_2" of a second instance is dropped from the section name, which is how both
        // instances come to share one placement. The block destroys this controller before the
        // next one reads, so the values have to come from the file.
        C c(ui, carpeta, "FBuscarCliente_2");
        EXPECT_EQ(c.RutaColocacion(), (std::filesystem::path(carpeta) / "AlmPosMaestros.ini").string());
        EXPECT_EQ(c.Seccion(), "FBuscarCliente");
        c.GuardarEntero("Width", 640);
        c.GuardarLogico("cbBloqueados.Checked", true);
    }
    C otra(ui, carpeta, "FBuscarCliente");
    // The defaults passed here, 0 and false, differ from the stored values, so a key that was not
    // found would fail the check.
    EXPECT_EQ(otra.LeerEntero("Width", 0), 640);
    EXPECT_TRUE(otra.LeerLogico("cbBloqueados.Checked", false));
    // Position 0 means the section header is the very first thing in the file, with no byte order
    // mark or other section before it.
    EXPECT_EQ(LeerFichero(otra.RutaColocacion()).find("[FBuscarCliente]"), 0u);
    // A folder that cannot be written: the dialog goes on and says so.
    C perdida(ui, carpeta + "/no/existe", "FPrueba");
    perdida.GuardarEntero("Width", 1);
    ASSERT_FALSE(ui.informaciones.empty());
    // rfind with position 0 is a "starts with" test; whatever follows the fixed text is left
    // unchecked.
    EXPECT_EQ(ui.informaciones.back().rfind("No se ha podido guardar la posición de la ventana: ", 0), 0u);
}

TEST(BaseForm, FileStemsFromTheListsName) {
    using T = C::TTipoLista;
    // The stem is the name without its prefix, in lower case: "lbArticulos" gives "articulos" and
    // "memNotas" gives "notas". A grid loses even an unfamiliar prefix, as "xxPedidos" does. A
    // default name such as "ListBox1" or "DBGrid1", or a bare prefix such as "lb", leaves an empty
    // stem.
    struct Caso {
        T tipo;
        const char* nombre;
        const char* clase;
        const char* raiz;
    } casos[] = {
        {T::ListBox, "lbArticulos", "TListBox", "articulos"},
        {T::ListBox, "ListBox1", "TListBox", ""},
        {T::Memo, "memNotas", "TMemo", "notas"},
        {T::Rejilla, "dbgLineas", "", "lineas"},
        {T::Rejilla, "DBGrid1", "", ""},
        {T::Rejilla, "dbgBusqueda", "", "busqueda"},
        {T::Rejilla, "xxPedidos", "", "pedidos"},
        {T::ListView, "lvPedidos", "", "pedidos"},
        {T::StringGrid, "sgPrecios", "", "precios"},
        {T::ListBox, "lb", "TListBox", ""},
    };
    for (const Caso& k : casos) EXPECT_EQ(C::RaizFichero(k.tipo, k.nombre, k.clase), k.raiz) << k.nombre;
}

TEST(BaseForm, ExportWritesTheListWithUniqueTitles) {
    comunescritorio::TVentanaFalsa ui;
    const std::string carpeta = testsupport::NewTempPath("_datos");
    C c(ui, carpeta, "FPrueba");
    TTablaExportable t;
    // A repeated title and two blank ones, one empty and one a single space. The second "Precio"
    // becomes "Precio1"; the blanks become "Campo" and then "Campo1", so the numbering starts at
    // the second use.
    t.Titulos = {"Precio", "Precio", "", " "};
    t.Filas = {{"1,5", "2", "a", "b"}, {"3", "4", "c", "d"}};
    const std::string fichero = testsupport::NewTempPath(".csv");
    ASSERT_TRUE(c.Exportar(t, TFormatoExportacion::CSV, fichero));
    // The file starts with the UTF-8 byte order mark and ends every line, the last included, with
    // CR LF. Fields are separated by semicolons, so the comma in "1,5" needs no quotes.
    EXPECT_EQ(LeerFichero(fichero), "\xEF\xBB\xBFPrecio;Precio1;Campo;Campo1\r\n1,5;2;a;b\r\n3;4;c;d\r\n");
    EXPECT_TRUE(ui.errores.empty());
    // Not writable: the reason shown, no file.
    const std::string mala = carpeta + "/no/existe/lista.csv";
    EXPECT_FALSE(c.Exportar(t, TFormatoExportacion::CSV, mala));
    ASSERT_EQ(ui.errores.size(), 1u);
    EXPECT_EQ(ui.errores[0].rfind("No se ha podido exportar la lista a " + mala, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(mala));
}

// Records the keys a widget is given.
class TeclasRecibidas : public QObject {
public:
    std::vector<std::pair<int, bool>> Teclas;  // key, from the keypad
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            Teclas.emplace_back(k->key(), (k->modifiers() & Qt::KeypadModifier) != 0);
        }
        // Returning false lets the key go on to the widget, so recording does not alter what is
        // being tested.
        return false;
    }
};

// F3 runs an edit's search button, the main keyboard's plus is the
// keypad's, Enter keeps the focus in a list view and End goes to OK, or to
// Close when OK is disabled.
TEST(BaseFormVentana, SearchKeyPlusListViewsAndEnd) {
    comunescritorio::Aplicacion();
    const std::string carpeta = testsupport::NewTempPath("_datos");
    std::filesystem::create_directories(carpeta);
    TFPideApellidos v(carpeta);
    // The extra controls go into the container that holds the dialog's own edits, which then owns
    // and deletes them.
    QWidget* zona = v.edApellido2->parentWidget();
    auto* buscar = new QPushButton("...", zona);
    // This property marks the button as a search button for the dialog.
    buscar->setProperty(TFBaseForm::kBotonBusqueda, true);
    auto* lista = new QTreeWidget(zona);
    lista->setObjectName("lvLista");
    new QTreeWidgetItem(lista, QStringList{"uno"});
    zona->layout()->addWidget(buscar);
    zona->layout()->addWidget(lista);
    // The button comes right after edApellido2 in the tab order, with the list behind it. F3 is
    // then expected to press it from edApellido2 but not from edNombrePila, whose count stays at
    // 1.
    QWidget::setTabOrder(v.edApellido2, buscar);
    QWidget::setTabOrder(buscar, lista);
    int buscado = 0;
    QObject::connect(buscar, &QPushButton::clicked, [&] { ++buscado; });
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below mean nothing until
    // this succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));

    v.edApellido2->setFocus();
    QTest::keyClick(v.edApellido2, Qt::Key_F3);
    EXPECT_EQ(buscado, 1);
    v.edNombrePila->setFocus();
    QTest::keyClick(v.edNombrePila, Qt::Key_F3);
    EXPECT_EQ(buscado, 1);

    TeclasRecibidas recibidas;
    // Qt calls the filter installed last first, so the recorder may see the plain plus as well as
    // the one that replaces it. For that reason only the last key recorded is compared.
    v.edNombrePila->installEventFilter(&recibidas);
    QTest::keyClick(v.edNombrePila, Qt::Key_Plus);
    v.edNombrePila->removeEventFilter(&recibidas);
    ASSERT_FALSE(recibidas.Teclas.empty());
    EXPECT_EQ(recibidas.Teclas.back(), std::make_pair(static_cast<int>(Qt::Key_Plus), true));

    lista->setFocus();
    QTest::keyClick(lista, Qt::Key_Return);
    // In an edit Enter moves to the next control; here the list has to keep it.
    EXPECT_TRUE(lista->hasFocus());

    v.edNombrePila->setFocus();
    QTest::keyClick(v.edNombrePila, Qt::Key_End);
    EXPECT_TRUE(v.BotonOk()->hasFocus());
    v.Habilitar("acOk", false);
    v.edNombrePila->setFocus();
    QTest::keyClick(v.edNombrePila, Qt::Key_End);
    EXPECT_TRUE(v.BotonCerrar()->hasFocus());
    v.BotonCerrar()->click();
}

// The keys of the ERP dialogs on the name prompt, and the lists it exports.
TEST(BaseFormVentana, KeysAndTheExportOfFocusedLists) {
    comunescritorio::Aplicacion();
    const std::string carpeta = testsupport::NewTempPath("_datos");
    std::filesystem::create_directories(carpeta);
    TFPideApellidos v(carpeta);
    // Added before the dialog is shown, because a child created in a visible parent stays hidden
    // and could not take the focus.
    auto* caja = new QCheckBox("Marca", v.edApellido2->parentWidget());
    caja->setObjectName("cbMarca");
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    // Enter moves on, Esc back; S and N tick a check box.
    v.edNombrePila->setFocus();
    QTest::keyClick(v.edNombrePila, Qt::Key_Return);
    EXPECT_TRUE(v.edApellido1->hasFocus());
    QTest::keyClick(v.edApellido1, Qt::Key_Escape);
    EXPECT_TRUE(v.edNombrePila->hasFocus());
    caja->setFocus();
    QTest::keyClick(caja, Qt::Key_S);
    EXPECT_TRUE(caja->isChecked());
    QTest::keyClick(caja, Qt::Key_N);
    EXPECT_FALSE(caja->isChecked());
    // OK, then shown again and Esc in the first control: a cancel.
    v.BotonOk()->click();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    v.show();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.edNombrePila->setFocus();
    // From edApellido1 Esc went back one control; the first control has none before it, so the
    // same key closes the dialog.
    QTest::keyClick(v.edNombrePila, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Rejected);

    // A memo and a grid: what they show goes to the file; an empty memo
    // has nothing to export.
    QPlainTextEdit memo;
    memo.setObjectName("memNotas");
    // Each line of the memo becomes a row of one column, titled "Columna1" because a memo has no
    // headings.
    memo.setPlainText("uno\ndos");
    TTablaExportable tabla;
    std::string raiz;
    ASSERT_TRUE(TFBaseForm::TablaDe(&memo, tabla, raiz));
    EXPECT_EQ(raiz, "notas");
    EXPECT_EQ(tabla.Titulos, std::vector<std::string>{"Columna1"});
    EXPECT_EQ(tabla.Filas, (std::vector<std::vector<std::string>>{{"uno"}, {"dos"}}));
    // Lines that hold only blanks count as empty.
    memo.setPlainText("  \n ");
    EXPECT_FALSE(TFBaseForm::TablaDe(&memo, tabla, raiz));

    QStandardItemModel modelo(3, 3);
    modelo.setHorizontalHeaderLabels({"Código", "Oculta", "Nombre"});
    // Each cell holds "row-column", so the expected rows show which cells were left out. The model
    // takes ownership of the items.
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 3; ++c) modelo.setItem(f, c, new QStandardItem(QString("%1-%2").arg(f).arg(c)));
    QTableView rejilla;
    rejilla.setObjectName("dbgLineas");
    rejilla.setModel(&modelo);
    // With the middle column and the middle row hidden, only the corners remain: "0-0" and "0-2",
    // then "2-0" and "2-2". The title "Oculta" goes with its column.
    rejilla.setColumnHidden(1, true);
    rejilla.setRowHidden(1, true);
    ASSERT_TRUE(TFBaseForm::TablaDe(&rejilla, tabla, raiz));
    EXPECT_EQ(raiz, "lineas");
    EXPECT_EQ(tabla.Titulos, (std::vector<std::string>{"Código", "Nombre"}));
    EXPECT_EQ(tabla.Filas, (std::vector<std::vector<std::string>>{{"0-0", "0-2"}, {"2-0", "2-2"}}));
    const std::string fichero = testsupport::NewTempPath(".csv");
    // Stands in for asking the user for a file. The suggested name is the grid's stem plus the
    // format's extension, and the path returned is the one written.
    v.PedirFichero = [&](const QString& sugerido, TFormatoExportacion& formato) {
        EXPECT_EQ(sugerido, "lineas.csv");
        formato = TFormatoExportacion::CSV;
        return QString::fromStdString(fichero);
    };
    ASSERT_TRUE(v.ExportarLista(&rejilla));
    // The literal is split after the byte order mark because the "C" of "Código" is a hexadecimal
    // digit and would be read as part of the \xBF escape.
    EXPECT_EQ(LeerFichero(fichero), "\xEF\xBB\xBF" "Código;Nombre\r\n0-0;0-2\r\n2-0;2-2\r\n");
    QTableView vacia;
    QStandardItemModel nada(0, 2);
    vacia.setModel(&nada);
    // Columns without rows are not enough: the export is refused.
    EXPECT_FALSE(v.ExportarLista(&vacia));
}

}  // namespace prueba_baseform
