/*
 * Lets the user choose breakdown values and quantities of an article, in a grid or in input
 * controls built at run time. Edits go to FSeleccion, and RefrescarListas, RellenarRejilla and
 * Actualizar copy its state back to the widgets; FRellenando is set while lists and cells are
 * written, so that the signals this causes are ignored. A second controller, FBase, holds the
 * dialog's result and kept settings. SeleccionarDesglose runs the window and applies the selection
 * to a query after OK, and Instalar registers it with TAlbaranVenta.
 */
#include "desktop/dialogs/FSeleccionarDesglose.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/core/ContextoNegocio.h"
#include "business/masterdata/ConfigAlmacen.h"
#include "business/sales/AlbaranVenta.h"
#include "platform/rtl/Number.h"
#include "desktop/dialogs/CajaMensaje.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Keeps only the calendar day; a time of day in the value is dropped.
QDate AFecha(rtl::TDateTime d) {
    const auto p = rtl::DecodeDateTime(d);
    return QDate(p.year, p.month, p.day);
}

rtl::TDateTime DeFecha(const QDate& d) { return rtl::EncodeDate(d.year(), d.month(), d.day()); }

// A quantity typed with a comma or a point.
double LeerCantidad(const QString& texto, bool& ok) {
    QString t = texto.trimmed();
    t.remove(' ');
    // A single comma without a point is the decimal mark: "1,5" is read as 1.5. A lone point is
    // left as it is, so "1.5" gives the same.
    if (t.count(',') == 1 && !t.contains('.')) t.replace(',', '.');
    else if (t.contains(',') && t.contains('.')) {
        // With both signs the points are taken as thousands marks and must go before the comma
        // becomes a point: "1.234,56" turns into "1234,56" and then "1234.56".
        t.remove('.');
        t.replace(',', '.');
    }
    const auto v = rtl::TryStrToFloat(t.toStdString());
    // Empty text counts as a valid zero, so clearing a cell sets its quantity to 0. For other
    // unreadable text ok is false and the returned 0 must not be used.
    ok = v.has_value() || t.isEmpty();
    return v.value_or(0);
}

// These positions follow the order of the header labels set in the constructor; change both
// together.
constexpr int kColValor = 0, kColFecha = 1, kColCantidad = 2, kColStock = 3;

}  // namespace

TFSeleccionarDesglose::TFSeleccionarDesglose(TArticulo& articulo, const TAlmacen* almacen, double maximo,
                                             double pendiente, const std::string& titulo,
                                             const std::string& carpetaDatos, QWidget* padre)
    : TFBaseForm(padre) {
    FBase = std::make_unique<TControladorBaseForm>(*this, carpetaDatos, "FSeleccionarDesglose");
    FSeleccion = std::make_unique<TControladorSeleccionarDesglose>(articulo, almacen, maximo, pendiente);
    setObjectName("FSeleccionarDesglose");
    setWindowTitle(titulo.empty() ? "Seleccionar Desglose" : Q(titulo));
    SetTitulo("Seleccionar Desglose");
    setMinimumSize(570, 375);
    BotonCerrar()->setText("&Cancelar");

    auto* zona = new QVBoxLayout(pnBaseMain);
    auto* pnCabecera = new QWidget(pnBaseMain);
    pnCabecera->setObjectName("pnCabecera");
    auto* cab = new QHBoxLayout(pnCabecera);
    cab->setContentsMargins(0, 0, 0, 0);
    LReferencia = new QLabel(pnCabecera);
    LReferencia->setObjectName("LReferencia");
    LConcepto = new QLabel(pnCabecera);
    LConcepto->setObjectName("LConcepto");
    cab->addWidget(new QLabel("Referencia:", pnCabecera));
    cab->addWidget(LReferencia);
    cab->addSpacing(20);
    cab->addWidget(new QLabel("Concepto:", pnCabecera));
    cab->addWidget(LConcepto, 1);
    zona->addWidget(pnCabecera);

    cpDesgloses = new QGroupBox("Desgloses", pnBaseMain);
    cpDesgloses->setObjectName("cpDesgloses");
    auto* desgloses = new QVBoxLayout(cpDesgloses);
    // This panel and pnGridValores share the group box; AlMostrar shows one of them, depending on
    // ModoRejilla().
    pnControles = new QWidget(cpDesgloses);
    FControlesLayout = new QGridLayout(pnControles);
    // Keeps the controls packed in the top left corner instead of spread over the panel.
    FControlesLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    desgloses->addWidget(pnControles);
    pnGridValores = new QWidget(cpDesgloses);
    pnGridValores->setObjectName("pnGridValores");
    auto* rejilla = new QVBoxLayout(pnGridValores);
    rejilla->setContentsMargins(0, 0, 0, 0);
    dbgValores = new QTableWidget(0, 4, pnGridValores);
    dbgValores->setObjectName("dbgValores");
    // Setting the labels also creates the header items. RellenarRejilla needs the first one to
    // exist, as it replaces its blank text with the controller's title.
    dbgValores->setHorizontalHeaderLabels({"", "Fecha Caducidad", "Cantidad", "Stock"});
    QFont negrita = dbgValores->horizontalHeader()->font();
    negrita.setBold(true);
    dbgValores->horizontalHeader()->setFont(negrita);
    dbgValores->setColumnWidth(kColValor, 321);
    dbgValores->setSelectionMode(QAbstractItemView::SingleSelection);
    // Just moving to a cell opens its editor. RellenarRejilla removes the editable flag outside
    // the quantity column, so only quantities react.
    dbgValores->setEditTriggers(QAbstractItemView::AllEditTriggers);
    rejilla->addWidget(dbgValores, 1);
    auto* marcas = new QHBoxLayout;
    cbEnterNextField = new QCheckBox("Intro pasa a siguiente campo (F7)", pnGridValores);
    cbEnterNextField->setObjectName("cbEnterNextField");
    cbEnterNextField->setChecked(true);
    cbEnterNextField->setFocusPolicy(Qt::ClickFocus);
    cbGenAuto = new QCheckBox("Generar a partir del primer valor (F8)", pnGridValores);
    cbGenAuto->setObjectName("cbGenAuto");
    cbGenAuto->setFocusPolicy(Qt::ClickFocus);
    cbGenAuto->setEnabled(false);  // entry mode only, which this program never asks for
    marcas->addWidget(cbEnterNextField);
    marcas->addWidget(cbGenAuto);
    marcas->addStretch(1);
    rejilla->addLayout(marcas);
    desgloses->addWidget(pnGridValores, 1);
    zona->addWidget(cpDesgloses, 1);

    auto* pnPie = new QWidget(pnBaseMain);
    pnPie->setObjectName("pnPie");
    auto* pie = new QHBoxLayout(pnPie);
    pie->setContentsMargins(0, 0, 0, 0);
    rgOpciones = new QGroupBox("Opciones", pnPie);
    rgOpciones->setObjectName("rgOpciones");
    auto* opciones = new QVBoxLayout(rgOpciones);
    FOpciones = new QButtonGroup(this);
    const char* textos[] = {"Con Stocks en almacén del documento", "Con Stocks en cualquier almacén",
                            "Todos los Desgloses"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(textos[i], rgOpciones);
        // The button ids 0 to 2 are the option numbers given to SetOpcion and stored as
        // rgOpciones.ItemIndex.
        FOpciones->addButton(r, i);
        opciones->addWidget(r);
    }
    pie->addWidget(rgOpciones);
    auto* stock = new QGridLayout;
    LbStock = new QLabel("Stock :", pnPie);
    LAlma = new QLabel("( )", pnPie);
    LStock = new QLabel("0,00", pnPie);
    lbRestan = new QLabel("Restan:", pnPie);
    LStockTeorico = new QLabel("0,00", pnPie);
    LStockTeorico->setObjectName("LStockTeorico");
    LStockTeorico->setStyleSheet("color: red;");
    stock->addWidget(LbStock, 0, 0);
    stock->addWidget(LAlma, 0, 1);
    stock->addWidget(LStock, 0, 2);
    stock->addWidget(lbRestan, 1, 0);
    stock->addWidget(LStockTeorico, 1, 2);
    pie->addLayout(stock);
    pie->addStretch(1);
    zona->addWidget(pnPie);

    // idClicked comes from the user's clicks and not from setChecked, so restoring the option in
    // AlMostrar does not run this.
    connect(FOpciones, &QButtonGroup::idClicked, this, [this](int id) {
        FSeleccion->SetOpcion(id);
        RefrescarListas();
        RellenarRejilla();
        Actualizar();
    });
    connect(dbgValores, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling the grid also emits itemChanged, and those changes must not be sent back to the
        // controller.
        if (FRellenando || item->column() != kColCantidad) return;
        bool ok = false;
        const double v = LeerCantidad(item->text(), ok);
        // Text that is no number changes nothing.
        if (ok) FSeleccion->SetCantidadFila(item->row(), v);
        // The cell then shows the quantity the controller holds, not the text typed, so unreadable
        // text gives way to the previous value. The flag is needed because setText emits
        // itemChanged again.
        FRellenando = true;
        const double puesta = FSeleccion->Filas()[static_cast<size_t>(item->row())].Cantidad;
        item->setText(Q(TControladorSeleccionarDesglose::FormatearNumero(puesta, 4)));
        FRellenando = false;
        Actualizar();
    });
}

TFSeleccionarDesglose::~TFSeleccionarDesglose() = default;

void TFSeleccionarDesglose::AlMostrar() {
    TControladorSeleccionarDesglose& s = *FSeleccion;
    // The ERP's settings, read at each showing.
    const TContextoNegocio& ctx = ContextoNegocio::Actual();
    // With no store configuration the flag falls back to true.
    const bool negativo = ctx.ConfigAlmacen() ? ctx.ConfigAlmacen()->LeerStockNegPropDinManual() : true;
    // Must come first: the mode, the rows and the controls used below are all read from the
    // controller afterwards. The option defaults to 2, all breakdowns.
    s.Inicializar(FBase->LeerEntero("rgOpciones.ItemIndex", 2), negativo, ctx.NDecimales());
    cbEnterNextField->setChecked(FBase->LeerLogico("cbEnterNextField.Checked", true));
    LReferencia->setText(Q(s.Articulo().GetCodigo()));
    LConcepto->setText(Q(s.Articulo().GetNombre()));
    // button() returns null for an id outside 0 to 2, and the marked button then stays as it was.
    if (QAbstractButton* b = FOpciones->button(s.Opcion())) b->setChecked(true);
    rgOpciones->setEnabled(s.OpcionesHabilitadas());
    // The width grows to 570 but is never reduced: 500 becomes 570, while 900 stays. The height is
    // set at each showing, 600 for the grid and 375 for the controls.
    resize(width() < 570 ? 570 : width(), s.ModoRejilla() ? 600 : 375);
    pnGridValores->setVisible(s.ModoRejilla());
    pnControles->setVisible(!s.ModoRejilla());
    // The combo boxes are created empty here, so this has to run before RefrescarListas, which
    // fills them.
    ConstruirControles();
    RellenarRejilla();
    RefrescarListas();
    Actualizar();
    if (s.ModoRejilla()) {
        dbgValores->setFocus();
        if (dbgValores->rowCount() > 0) dbgValores->setCurrentCell(0, kColCantidad);
    } else if (!FWidgets.empty()) {
        FWidgets.front()->setFocus();
    }
}

void TFSeleccionarDesglose::ConstruirControles() {
    // Only direct children are listed, because deleting a widget deletes its own children too; a
    // list with nested ones would hold pointers already freed. The vectors cleared next pointed to
    // these widgets.
    for (QWidget* w : pnControles->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    FWidgets.clear();
    FCaducidades.clear();
    FCantidad = nullptr;
    TControladorSeleccionarDesglose& s = *FSeleccion;
    // The layout column runs ahead of the control index when there are expiry dates: a first
    // control with one takes columns 0 and 1, and the second control starts at 2.
    int columna = 0;
    for (size_t i = 0; i < s.Controles().size(); ++i) {
        const auto& c = s.Controles()[i];
        // The lambdas capture this index by value and look the control up again through the
        // controller, so they hold no reference to c.
        const int ci = static_cast<int>(i);
        auto* etiqueta = new QLabel(Q(c.Etiqueta), pnControles);
        etiqueta->setObjectName(Q("l_prop_" + std::to_string(i)));
        QFont f = etiqueta->font();
        f.setBold(true);
        etiqueta->setFont(f);
        FControlesLayout->addWidget(etiqueta, 0, columna);
        QWidget* w = nullptr;
        switch (c.Tipo) {
            case TControladorSeleccionarDesglose::TTipoControl::Lista: {
                auto* lista = new QComboBox(pnControles);
                connect(lista, &QComboBox::currentTextChanged, this, [this, ci](const QString& t) {
                    // RefrescarListas empties and refills every combo box, this one included,
                    // which changes the current text; without this test the handler would call
                    // itself.
                    if (FRellenando) return;
                    FSeleccion->SetTexto(ci, t.toStdString());
                    FSeleccion->FiltrarCombos();
                    RefrescarListas();
                    Actualizar();
                });
                w = lista;
                break;
            }
            case TControladorSeleccionarDesglose::TTipoControl::Texto: {
                auto* edit = new QLineEdit(pnControles);
                edit->setMaxLength(50);
                edit->setText(Q(c.Texto));
                // textEdited is emitted for the user's typing only, so the setText below does not
                // come back here.
                connect(edit, &QLineEdit::textEdited, this, [this, ci, edit](const QString& t) {
                    FSeleccion->SetTexto(ci, t.toStdString());
                    const QString puesto = Q(FSeleccion->Controles()[static_cast<size_t>(ci)].Texto);
                    // The controller may keep a text other than the one typed. The edit then shows
                    // the kept one, and the cursor is put back because setText moves it to the
                    // end.
                    if (puesto != t) {
                        const int cursor = edit->cursorPosition();
                        edit->setText(puesto);
                        edit->setCursorPosition(cursor);
                    }
                    Actualizar();
                });
                w = edit;
                break;
            }
            case TControladorSeleccionarDesglose::TTipoControl::Fecha: {
                auto* fecha = new QDateEdit(QDate::currentDate(), pnControles);
                fecha->setCalendarPopup(true);
                connect(fecha, &QDateEdit::dateChanged, this, [this, ci](const QDate& d) {
                    // The date is passed as text in year, month, day order, since SetTexto takes a
                    // string for every type of control.
                    FSeleccion->SetTexto(ci, rtl::FormatDateTime("yyyy/mm/dd", DeFecha(d)));
                });
                w = fecha;
                break;
            }
            case TControladorSeleccionarDesglose::TTipoControl::Numero: {
                auto* numero = new QDoubleSpinBox(pnControles);
                numero->setDecimals(6);
                // The spin box's own defaults, two decimals and a maximum of 99.99, would round or
                // cut larger or finer values.
                numero->setRange(-1e12, 1e12);
                // Set before the signal is connected, so showing the starting value does not write
                // it back. Text that is no number shows as 0.
                numero->setValue(rtl::StrToFloatDef(c.Texto, 0));
                connect(numero, &QDoubleSpinBox::valueChanged, this,
                        [this, ci](double v) { FSeleccion->SetTexto(ci, rtl::FloatToStr(v)); });
                w = numero;
                break;
            }
        }
        w->setObjectName(Q(c.Nombre));
        w->setToolTip(Q(c.Ayuda));
        w->setFixedWidth(190);
        FControlesLayout->addWidget(w, 1, columna);
        FWidgets.push_back(w);
        QDateEdit* caducidad = nullptr;
        if (c.ConCaducidad) {
            caducidad = new QDateEdit(AFecha(c.Caducidad), pnControles);
            caducidad->setObjectName(Q("e_prop_fc_" + std::to_string(i)));
            caducidad->setToolTip("Fecha de Caducidad");
            caducidad->setCalendarPopup(true);
            caducidad->setFixedWidth(190);
            connect(caducidad, &QDateEdit::dateChanged, this,
                    [this, ci](const QDate& d) { FSeleccion->SetCaducidad(ci, DeFecha(d)); });
            // The expiry date takes the next column in the same row, to the right of its control.
            FControlesLayout->addWidget(caducidad, 1, ++columna);
        }
        // Null is stored too when there is no expiry date, so FCaducidades, FWidgets and the
        // controller's controls share one index.
        FCaducidades.push_back(caducidad);
        ++columna;
    }
    // The quantity goes in the first free column after the other controls. When the controller
    // wants none, FCantidad stays null.
    if (s.HayCantidad()) {
        auto* etiqueta = new QLabel("Cantidad", pnControles);
        etiqueta->setObjectName("l_cantsel_");
        QFont f = etiqueta->font();
        f.setBold(true);
        etiqueta->setFont(f);
        FControlesLayout->addWidget(etiqueta, 0, columna);
        auto* cantidad = new QDoubleSpinBox(pnControles);
        cantidad->setObjectName("e_cantsel_");
        cantidad->setDecimals(4);
        cantidad->setRange(-1e12, 1e12);
        cantidad->setValue(s.Cantidad());
        cantidad->setToolTip("Cantidad seleccionada para este desglose");
        connect(cantidad, &QDoubleSpinBox::valueChanged, this, [this](double v) { FSeleccion->SetCantidad(v); });
        FControlesLayout->addWidget(cantidad, 1, columna);
        FCantidad = cantidad;
    }
}

void TFSeleccionarDesglose::RefrescarListas() {
    // Clearing and adding items changes the current text, which would otherwise be taken as a
    // choice by the user.
    FRellenando = true;
    for (size_t i = 0; i < FWidgets.size() && i < FSeleccion->Controles().size(); ++i) {
        auto* lista = qobject_cast<QComboBox*>(FWidgets[i]);
        // The other kinds of control share the vector, and the cast gives null for them, so they
        // keep what the user typed.
        if (!lista) continue;
        const auto& c = FSeleccion->Controles()[i];
        lista->clear();
        for (const auto& e : c.Elementos) lista->addItem(Q(e));
        // findText gives -1 for a text that is not in the list; the maximum turns that into 0, the
        // first element.
        lista->setCurrentIndex(std::max(0, static_cast<int>(lista->findText(Q(c.Texto)))));
    }
    FRellenando = false;
}

void TFSeleccionarDesglose::RellenarRejilla() {
    const TControladorSeleccionarDesglose& s = *FSeleccion;
    FRellenando = true;
    // Dropping to zero rows deletes the old items, so no cell of an earlier fill remains.
    dbgValores->setRowCount(0);
    dbgValores->horizontalHeaderItem(kColValor)->setText(Q(s.TituloValor()));
    // A hidden column keeps its number, so the column constants hold with or without expiry dates.
    dbgValores->setColumnHidden(kColFecha, !s.ConCaducidad());
    dbgValores->setColumnHidden(kColStock, false);
    const auto& filas = s.Filas();
    dbgValores->setRowCount(static_cast<int>(filas.size()));
    // Grid row r is element r of Filas(). The itemChanged handler depends on this when it uses the
    // cell's row as an index, so the grid must not be sorted by itself.
    for (size_t r = 0; r < filas.size(); ++r) {
        const int f = static_cast<int>(r);
        auto fija = [&](int col, const QString& texto, bool derecha) {
            auto* item = new QTableWidgetItem(texto);
            if (col != kColCantidad) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (derecha) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item.
            dbgValores->setItem(f, col, item);
        };
        fija(kColValor, Q(filas[r].Valor), false);
        // A date of zero or less means there is none, and the cell is left blank.
        fija(kColFecha, filas[r].FechaCad > 0 ? AFecha(filas[r].FechaCad).toString("dd/MM/yyyy") : QString(), false);
        // Quantities are written with four decimals, stock below with two.
        fija(kColCantidad, Q(TControladorSeleccionarDesglose::FormatearNumero(filas[r].Cantidad, 4)), true);
        fija(kColStock, Q(TControladorSeleccionarDesglose::FormatearNumero(filas[r].Stock, 2)), true);
    }
    FRellenando = false;
}

void TFSeleccionarDesglose::Actualizar() {
    const TControladorSeleccionarDesglose& s = *FSeleccion;
    // Run again after each change that can alter whether the selection may be accepted.
    Habilitar("acOk", s.PuedeAceptar());
    const auto linea = s.MostrarStock();
    LAlma->setText(Q(linea.Almacen));
    LStock->setText(Q(linea.Stock));
    LAlma->setVisible(linea.Visible);
    LStock->setVisible(linea.Visible);
    // The remaining quantity whenever the caller has one pending.
    const bool restan = s.Pendiente() != 0;
    lbRestan->setVisible(restan);
    // With 5 pending and no stock line, only "Restan:" and its figure show. With nothing pending
    // and a stock line, the stock caption, store and stock show together with this figure but
    // without "Restan:". With neither, only the stock caption is left.
    LStockTeorico->setVisible(restan || linea.Visible);
    LbStock->setVisible(!restan || linea.Visible);
    LStockTeorico->setText(Q(s.TextoRestan()));
}

bool TFSeleccionarDesglose::PuedeCerrar() {
    // An empty text means the total is accepted; any other text is the warning to show.
    const std::string aviso = FSeleccion->ComprobarTotal();
    if (aviso.empty()) return true;
    TCajaMensaje::Aviso(this, "Advertencia", aviso);
    // The window stays open, and the base controller is told to cancel because its Resultado() is
    // what SeleccionarDesglose reads in the end.
    FBase->Cancelar();
    return false;
}

void TFSeleccionarDesglose::done(int r) {
    // Stored whatever the result, so a cancelled dialog also keeps the option and the marks.
    FBase->GuardarEntero("rgOpciones.ItemIndex", FSeleccion->Opcion());
    FBase->GuardarLogico("cbEnterNextField.Checked", cbEnterNextField->isChecked());
    FBase->GuardarLogico("cbGenAuto.Checked", cbGenAuto->isChecked());
    TFBaseForm::done(r);
}

bool TFSeleccionarDesglose::Tecla(QWidget* control, QKeyEvent* tecla) {
    const int k = tecla->key();
    // F7 and F8 count as handled even when their box is disabled, so they go no further than here.
    if (k == Qt::Key_F7) {
        if (cbEnterNextField->isEnabled()) cbEnterNextField->toggle();
        return true;
    }
    if (k == Qt::Key_F8) {
        if (cbGenAuto->isEnabled()) cbGenAuto->toggle();
        return true;
    }
    // While a quantity is being typed the focus is in the cell's editor, a descendant of the grid,
    // so both cases are tested.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) &&
        (control == dbgValores || dbgValores->isAncestorOf(control))) {
        // Returning false leaves Enter to the form's common key handling.
        if (!cbEnterNextField->isChecked()) return false;
        const QModelIndex actual = dbgValores->currentIndex();
        if (!actual.isValid()) return false;
        // From the value, its quantity; from a quantity, the next row's.
        const int fila = actual.column() == kColValor ? actual.row() : actual.row() + 1;
        // After the last row there is no next one: with 3 rows, leaving row 2 gives 3, which fails
        // the test, and the cursor stays on that row's quantity.
        if (fila < dbgValores->rowCount()) dbgValores->setCurrentCell(fila, kColCantidad);
        else dbgValores->setCurrentCell(actual.row(), kColCantidad);
        dbgValores->setFocus();
        return true;
    }
    return false;
}

namespace FSeleccionarDesglose {

int SeleccionarDesglose(db::Query& consulta, TArticulo& articulo, const TAlmacen* almacen, double maximo,
                        double pendiente, const std::string& titulo, const std::string& carpetaDatos,
                        QWidget* padre) {
    TFSeleccionarDesglose dialogo(articulo, almacen, maximo, pendiente, titulo, carpetaDatos,
                                  padre ? padre : QApplication::activeWindow());
    dialogo.exec();
    // Any result other than OK is returned as mrCancel, and the query is not touched.
    if (dialogo.Controlador().Resultado() != TControladorBaseForm::mrOk) return TControladorBaseForm::mrCancel;
    // The dialog owns the selection, so it is applied here, while the dialog still exists.
    dialogo.Seleccion().Aplicar(consulta);
    return TControladorBaseForm::mrOk;
}

void Instalar(const std::string& carpetaDatos) {
    // The folder is captured by value because the selector is called after this function has
    // returned.
    TAlbaranVenta::InstalarSelectorDesglose([carpetaDatos](db::Query& consulta, TArticulo& articulo,
                                                           const TAlmacen& almacen, const std::string& texto,
                                                           double cantidad) {
        // The document's quantity serves both as the maximum and as the pending amount, so the
        // remaining figure shows whenever it is not zero. No parent is given, so the active window
        // is used.
        SeleccionarDesglose(consulta, articulo, &almacen, cantidad, cantidad, texto, carpetaDatos);
    });
}

}  // namespace FSeleccionarDesglose
